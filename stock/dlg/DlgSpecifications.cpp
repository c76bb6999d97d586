/*
 * Turns a product's JSON sheet into a two-column table in a modal dialog. ShowFor gets the text
 * from the trade store and hands it to SetSpecText before DoModal, since OnInitDialog creates the
 * grid and calls FillSheet at once. FillSheet parses the text and appends rows through AddRow;
 * margins come either from the sheet or from the store's level records. Level rows sit directly
 * under a head row whose cell keeps their count, and OnCellButton relies on that count and order
 * to fold them.
 */
#include "dlg/DlgSpecifications.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ColorManager.h"
#include "platform/PaintDc.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "grid/GridCellBase.h"
#include "grid/GridPublic.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"
#include "platform/Utf.h"

namespace {

void RegisterDlgSpecificationsLayout() {
    // Registered once per process, and before the base constructor receives IDD.
    static const bool once = [] {
        // The name label ends at 10 + 24 = 34 and the note starts at 556; OnInitDialog puts the
        // grid into the gap between them, from 40 to 550. Button 1 is IDOK.
        const std::string layout =
            "DIALOG 0 0 352 630 0x90C800C8\n"
            "CONTROL Static 33801 8 10 336 24 0x50000000\n"
            "CONTROL Static 2062 8 556 336 34 0x50000000\n"
            "CONTROL Button 1 136 594 80 26 0x50010001\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgSpecifications::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

COLORREF DlgSpecificationsKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
CString T(UINT id) { return LANG_TEXT(id); }
CString FromUtf8(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }
// A missing key or a value of another type gives an empty string, so its row still appears with a
// blank value. The value passed in must be an object, which FillSheet checks first.
CString Str(const Json::Value& v, const char* key) {
    const Json::Value& x = v[key];
    return x.isString() ? FromUtf8(x.asString()) : CString();
}
// Accepts whole numbers and booleans; the unsigned test is reached only by values too large for
// the signed type. A missing key, a fraction or a number written as a string gives 0.
long long Int(const Json::Value& v, const char* key) {
    const Json::Value& x = v[key];
    if (x.isInt64()) return x.asInt64();
    if (x.isUInt64()) return static_cast<long long>(x.asUInt64());
    if (x.isBool()) return x.asBool() ? 1 : 0;
    return 0;
}
// Languages 2 and 3 share the word order used for the hedged margin and the level heading.
bool EnglishLike() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang == 2 || lang == 3;
}
CString Money(double v) {
    CString s;
    s.Format(u"%.2f", v);
    return s;
}

// Every skin number other than 1 counts as dark.
bool DarkSkin() { return CColorManager::GetInstance()->m_nSkin != 1; }
// The white skin's pale blue level rows; the black skin's a shade above its cells.
COLORREF LevelBack() { return DarkSkin() ? DlgSpecificationsKind(90) : RGB(230, 240, 255); }
// The note's red, lighter on the black skin's dark ground so it reads.
COLORREF NoteText() { return DarkSkin() ? RGB(255, 110, 100) : RGB(254, 1, 0); }
// Background of a selected cell in the white skin; AddRow uses a colour from the table in the dark
// one.
constexpr COLORREF kThird = RGB(187, 212, 250);
// Also the height OnCellButton gives back to a hidden row, so both must use this one value.
constexpr int kDlgSpecificationsRowHeight = 26;

}  // namespace

CDlgSpecifications::CDlgSpecifications(CWnd* parent) : CDialog((RegisterDlgSpecificationsLayout(), IDD), parent) {
    CConfig::GetInstance();
    // If the picture does not load, the bitmap has no handle, and AddMarginLevelRows then passes
    // no picture to the cell.
    m_bmpButton.LoadFromFile(GetAppDir() + u"img/cell-right-btn.bmp");
}

CDlgSpecifications::~CDlgSpecifications() = default;

// The buffer is freed on every path, so the caller must not touch it afterwards. A null buffer or
// a count of zero or less leaves the earlier text in place.
void CDlgSpecifications::SetSpecText(char* bytes, int count) {
    if (bytes && count > 0) m_sheet.assign(bytes, static_cast<std::size_t>(count));
    delete[] bytes;
}

bool CDlgSpecifications::ShowFor(std::int32_t productId, CWnd* parent) {
    char* buffer = nullptr;
    int length = 0;
    CTradeData::GetInstance()->BuildProductSheet(productId, buffer, length);
    // A buffer may come back with no length, so it is freed here too; delete[] accepts null.
    if (!buffer || length <= 0) {
        delete[] buffer;
        WriteLog(LOG_LEVEL_WARNING, u"no product sheet for product %d", productId);
        return false;
    }
    CDlgSpecifications dlg(parent);
    // Ownership of the buffer passes to the dialog here, which is why nothing is freed after this
    // call.
    dlg.SetSpecText(buffer, length);
    dlg.DoModal();
    return true;
}

INT_PTR CDlgSpecifications::DoModal() {
    if (!DialogShowHook<CDlgSpecifications>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CDlgSpecifications::OnInitDialog() {
    CDialog::OnInitDialog();
    // The grid is not part of the template, so it has to be created before any row or colour is
    // set.
    m_grid.Create(CRect(5, 40, 345, 550), this, kGridId);
    GetGridPublic()->InitListGrid({T(13062), T(13066)}, &m_grid);
    // The list set-up gives the header the same colour as its titles in the white skin: the
    // dialog's strip and text colours keep the titles readable in both skins, and below the rows
    // the table shows the dialog's ground rather than the header's colour.
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
        m_grid.SetItemBkColour(0, c, DlgSpecificationsKind(92));
        m_grid.SetItemFgColour(0, c, DlgSpecificationsKind(91));
    }
    m_grid.m_crGridBkColour = DlgSpecificationsKind(50);
    // Language 3 gets a wider label column.
    m_grid.SetColumnWidth(0, CTextRes::GetInstance()->GetLangType() == 3 ? 158 : 105);
    m_grid.SetColumnWidth(1, 216);
    m_grid.m_bEditable = FALSE;
    m_grid.ShowWindow(SW_SHOW);
    // The title and the name start empty and are set only at the end of FillSheet, so a refused
    // sheet leaves both blank.
    SetWindowText(u"");
    if (CWnd* w = GetDlgItem(kNameLabel)) w->SetWindowText(u"");
    if (CWnd* w = GetDlgItem(IDOK)) w->SetWindowText(T(9230));
    if (CWnd* w = GetDlgItem(kNoteLabel)) w->SetWindowText(T(13519));
    // Must come before FillSheet, where AddMarginRows uses it to choose between flat and level
    // margins.
    m_bLevelMargin = CTradeData::GetInstance()->m_Group.LevelMargin == 1;
    FillSheet();
    DialogShowHook<CDlgSpecifications>::Schedule(this);
    return TRUE;
}

// Returns 1 for an added row and 0 when the grid refuses it. A row number at or past the end
// becomes -1, which appends; callers pass the current row count and then use that number as the
// new row's index.
int CDlgSpecifications::AddRow(const CString& label, const CString& value, int row) {
    const int r = m_grid.InsertRow(label, row >= m_grid.GetRowCount() ? -1 : row);
    if (r < 0) return 0;
    m_grid.SetItemText(r, 1, value);
    m_grid.SetItemExtraText(r, 1, TRUE, value, 1000);
    m_grid.SetRowHeight(r, kDlgSpecificationsRowHeight);
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
        m_grid.SetItemBkColour(r, c, DlgSpecificationsKind(48));
        m_grid.SetItemFgColour(r, c, DlgSpecificationsKind(89));
        if (CGridCellBase* cell = m_grid.GetCell(r, c)) cell->SetSelBackClr(DarkSkin() ? DlgSpecificationsKind(177) : kThird);
    }
    return 1;
}

void CDlgSpecifications::FillSheet() {
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The empty test comes first, and the object test last because valid JSON may also be an array
    // or a plain number, on which a lookup by key would fail. The rows are cleared only after all
    // three have passed.
    if (m_sheet.empty() || !reader->parse(m_sheet.data(), m_sheet.data() + m_sheet.size(), &v, &errors) ||
        !v.isObject()) {
        WriteLog(LOG_LEVEL_WARNING, u"product sheet refused: not a JSON object (%d bytes)", static_cast<int>(m_sheet.size()));
        return;
    }
    while (m_grid.GetRowCount() > m_grid.GetFixedRowCount()) m_grid.DeleteRow(m_grid.GetRowCount() - 1);
    // The row count is read anew at each call, so rows appear in the order of the calls.
    auto add = [&](const CString& label, const CString& value) { AddRow(label, value, m_grid.GetRowCount()); };
    // Only the low byte is the type, so 258 counts as 2. A missing type reads as 0 and takes the
    // branch with two currencies.
    const int type = static_cast<int>(Int(v, "symbolType") & 0xFF);
    const std::uint32_t symbolId = static_cast<std::uint32_t>(Int(v, "symbolID"));

    add(T(13379), Str(v, "contractSize"));
    if (type == 0) {
        add(T(13383), Str(v, "baseCurrency"));
        add(T(13387), Str(v, "profitCurrency"));
    } else {
        add(T(13511), Str(v, "marginCurrency"));
    }
    CString s;
    s.Format(u"%d", static_cast<int>(Int(v, "digits")));
    add(T(13507), s);
    add(T(13367), Str(v, "pointDiff"));
    // The amounts are texts in the sheet and are joined as they are: "0.01" and "50" give "0.01 ~
    // 50", each followed by the unit text.
    s.Format(u"%s%s ~ %s%s", Str(v, "minVolume").GetString(), T(13768).GetString(), Str(v, "maxVolume").GetString(),
             T(13768).GetString());
    add(T(13503), s);
    add(T(13375), Str(v, "minSLRange"));
    s.Format(u"%s%s", Str(v, "volumeStep").GetString(), T(13852).GetString());
    add(T(13499), s);
    AddMarginRows(symbolId, static_cast<unsigned>(Int(v, "marginInitial")), static_cast<unsigned>(Int(v, "holidayMarginInitial")));
    // The level records carry no hedged percentage of their own: the sheet's stands.
    const int hedged = static_cast<int>(Int(v, "marginHedged"));
    // With 50 the number leads in languages 2 and 3 ("50% " and then the text); in the others the
    // text comes first and "50%" follows directly.
    if (EnglishLike()) s.Format(u"%d%% %s", hedged, T(13495).GetString());
    else s.Format(u"%s%d%%", T(13495).GetString(), hedged);
    add(T(13491), s);
    s.Format(u"%s / %s", Str(v, "buyRate").GetString(), Str(v, "saleRate").GetString());
    add(T(13487), s);
    add(T(13435), Str(v, "threeDayInterest"));
    const Json::Value& times = v["tradeTime"];
    // Seven rows are added in every case; a missing array, a short one or an entry that is not a
    // string leaves that day's hours blank.
    for (int day = 0; day < 7; ++day) {
        CString value;
        if (times.isArray() && day < static_cast<int>(times.size()) && times[day].isString())
            value = FromUtf8(times[day].asString());
        // The weekday texts are four numbers apart: day 0 is 26804 and day 6 is 26804 + 24 =
        // 26828.
        s.Format(u"%s:%s", T(static_cast<UINT>(26804 + day * 4)).GetString(), value.GetString());
        // Only the first day carries the label, so the seven rows read as one group.
        add(day == 0 ? T(13483) : CString(), s);
    }
    // The time of day of the settlement the broker named with today's deals; none known, none shown.
    const std::int64_t settlement = CTradeData::GetInstance()->m_nMarginLevelTime;
    // The last eight characters are the length of a time such as 21:00:00, which drops the date
    // before it.
    add(T(13479), settlement > 0 ? FormatUserTime(settlement).Right(8) : CString());
    // Shown only when the sheet asks for it and the type is 2.
    if (Int(v, "showEndTime") != 0 && type == 2) add(T(13896), Str(v, "endTime"));
    SetWindowText(T(7443));
    if (CWnd* w = GetDlgItem(kNameLabel)) w->SetWindowText(Str(v, "showName"));
    // The scroll range depends on the rows, so it is worked out again once they are all in.
    m_grid.ResetScrollBars();
    m_grid.Invalidate();
}

void CDlgSpecifications::AddMarginRows(std::uint32_t symbolId, unsigned initial, unsigned holiday) {
    // Level margins replace the flat rows entirely: the first call adds the normal group and the
    // second the holiday group, and the sheet's two amounts go unused.
    if (m_bLevelMargin) {
        AddMarginLevelRows(symbolId, 0);
        AddMarginLevelRows(symbolId, 1);
        return;
    }
    const CString currency = CTradeData::GetInstance()->m_Group.Currency;
    // Builds an amount with its unit per lot. Without conversion 1000 becomes "1000.00" plus the
    // unit; with it, the amount is first turned into the account currency.
    auto value = [&](unsigned amount, UINT unit, bool convert) {
        CString perLot, s;
        perLot.Format(u"%s/%s", T(unit).GetString(), T(13852).GetString());
        if (convert) s.Format(u"%s%s", FormatRate2(ToAccountCurrency(amount)).GetString(), perLot.GetString());
        else s.Format(u"%.2f%s", static_cast<double>(amount), perLot.GetString());
        return s;
    };
    if (currency == u"USD") {
        AddRow(T(13443), value(initial, 13451, false), m_grid.GetRowCount());
        AddRow(T(13447), value(holiday, 13451, false), m_grid.GetRowCount());
    } else if (currency == u"CNY") {
        AddRow(T(13443), value(initial, 13455, true), m_grid.GetRowCount());
        AddRow(T(13447), value(holiday, 13455, true), m_grid.GetRowCount());
    }
}

void CDlgSpecifications::AddMarginLevelRows(std::uint32_t symbolId, int kind) {
    std::vector<KVZ3_SYMBOL_MARGIN_LEVEL> levels;
    CTradeData::GetInstance()->CopySymbolMarginLevels(symbolId, levels);
    // Works on the local copy, so the store's order is untouched. Ascending order matters: the
    // first level supplies the head row's amount, and the last one is shown without an upper
    // limit.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const KVZ3_SYMBOL_MARGIN_LEVEL& a, const KVZ3_SYMBOL_MARGIN_LEVEL& b) { return a.RangeMin < b.RangeMin; });
    const int n = static_cast<int>(levels.size());
    const CString currency = CTradeData::GetInstance()->m_Group.Currency;
    const bool usd = currency == u"USD";
    // An account in neither of the two named currencies shows its own currency code as the unit.
    const CString unit = usd ? T(13451) : currency == u"CNY" ? T(13455) : currency;
    // The level records hold one initial margin; the holiday rows show it too.
    auto amount = [&](double m) { return usd ? Money(m) : FormatRate2(ToAccountCurrency(m)); };
    // The lowest level's margin, or 0 when the product has no levels.
    const double first = n > 0 ? levels.front().MarginInit : 0.0;
    CString head;
    // With one level or none, the head row states the amount alone; with more, text 13459 goes in
    // front of it and the levels follow below.
    if (n <= 1) head.Format(u"%s%s/%s", amount(first).GetString(), unit.GetString(), T(13852).GetString());
    else head.Format(u"%s%s%s/%s", T(13459).GetString(), amount(first).GetString(), unit.GetString(), T(13852).GetString());
    // Taken before AddRow, when the count equals the index the new row will get.
    const int headRow = m_grid.GetRowCount();
    AddRow(T(kind == 0 ? 13443 : 13447), head, headRow);
    m_grid.SetItemFgColour(headRow, 1, RGB(65, 133, 238));
    if (n <= 1) return;
    // The level count is stored in the cell along with its picture, and OnCellButton later reads
    // it to know how many rows belong to this head.
    if (CGridCellBase* cell = m_grid.GetCell(headRow, 1))
        cell->SetStatePicture(n, m_bmpButton.GetSafeHandle() ? &m_bmpButton : nullptr, 2, FALSE);
    // Adds a row with an empty label whose value is split at the bar into two parts, so the texts
    // passed in must contain one bar between range and margin.
    auto levelRow = [&](const CString& value) {
        const int r = m_grid.GetRowCount();
        AddRow(CString(), value, r);
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.SetItemBkColour(r, c, LevelBack());
        if (CGridCellBase* cell = m_grid.GetCell(r, 1))
            cell->SetSplitText(u"|", DlgSpecificationsKind(98), DlgSpecificationsKind(98), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    CString sub;
    if (EnglishLike()) sub.Format(u"%s|%s", T(11184).GetString(), T(13467).GetString());
    else sub.Format(u"%s%s|%s", T(11184).GetString(), T(13463).GetString(), T(13467).GetString());
    levelRow(sub);
    // With levels 0 to 10 and 10 to 50 the rows read "0.00<…≤10.00" and ">10.00": the last level
    // shows only its lower bound, and its RangeMax is not used.
    for (int i = 0; i < n; ++i) {
        CString range, margin, row;
        if (i + 1 < n) range.Format(u"%.2f<%s≤%.2f", levels[i].RangeMin, T(11184).GetString(), levels[i].RangeMax);
        else range.Format(u"%s>%.2f", T(11184).GetString(), levels[i].RangeMin);
        margin.Format(u"%s%s/%s", amount(levels[i].MarginInit).GetString(), unit.GetString(), T(13852).GetString());
        row.Format(u"%s|%s", range.GetString(), margin.GetString());
        levelRow(row);
    }
}

// Folds or unfolds the group under a head row. A stored count of 0 means the cell heads no group,
// and nothing happens.
void CDlgSpecifications::OnCellButton(int row, int col) {
    CGridCellBase* cell = m_grid.GetCell(row, col);
    const int n = cell ? cell->GetStatePictureValue() : 0;
    if (n == 0) return;
    // The group is the heading row plus n levels, so n = 3 under row 10 covers rows 11 to 14. A
    // height of 0 hides a row without deleting it, and each row flips by its own height.
    for (int r = row + 1; r <= row + n + 1 && n + 1 < m_grid.GetRowCount() && r < m_grid.GetRowCount(); ++r)
        m_grid.SetRowHeight(r, m_grid.GetRowHeight(r) > 0 ? 0 : kDlgSpecificationsRowHeight);
    m_grid.ResetScrollBars();
    m_grid.Invalidate();
}

BOOL CDlgSpecifications::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    // The control id is checked before the grid's own fields are read, because notices from other
    // controls carry different structures behind the common header.
    if (!nm || nm->hdr.idFrom != kGridId) return CDialog::OnNotify(wParam, lParam, result);
    switch (static_cast<int>(nm->hdr.code)) {
        case GVN_STATEPICTURE: OnCellButton(nm->iRow, nm->iColumn); break;
        // Plain clicks are reported as handled and do nothing.
        case GVN_CLICK: case GVN_DBLCLICK: break;
        default: return CDialog::OnNotify(wParam, lParam, result);
    }
    if (result) *result = 0;
    return TRUE;
}

HBRUSH CDlgSpecifications::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    if (ctlColor != CTLCOLOR_STATIC || !dc) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    const bool note = wnd && wnd->GetDlgCtrlID() == static_cast<int>(kNoteLabel);
    CBrush& brush = note ? m_brNote : m_brStatic;
    // Each brush is made on first use and kept by the dialog, which still owns it after the handle
    // is returned. It keeps that first colour for as long as the dialog lives.
    if (!brush.GetSafeHandle()) brush.CreateSolidBrush(DlgSpecificationsKind(note ? 50 : 177));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(note ? NoteText() : DlgSpecificationsKind(89));
    return static_cast<HBRUSH>(brush.GetSafeHandle());
}

// Claims the background as erased, which avoids flicker; OnPaint fills the whole client area
// instead.
BOOL CDlgSpecifications::OnEraseBkgnd(CDC*) { return TRUE; }

void CDlgSpecifications::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, DlgSpecificationsKind(50));
}

// Skips the header but includes folded level rows, since those keep their texts at height 0.
std::vector<std::pair<CString, CString>> CDlgSpecifications::Rows() const {
    std::vector<std::pair<CString, CString>> rows;
    for (int r = m_grid.GetFixedRowCount(); r < m_grid.GetRowCount(); ++r)
        rows.emplace_back(m_grid.GetItemText(r, 0), m_grid.GetItemText(r, 1));
    return rows;
}
