/*
 * Edits one formula: its text, up to eight parameters, up to seven reference lines and the
 * descriptive fields. OnInitDialog copies a stored record into members and controls, or starts
 * empty when m_strOpenName is empty. Parameters live in m_params while the four visible rows show
 * one half of it, so the rows are copied back before the table is used. Typing leads to
 * ColorizeText, the test button to CheckInput, and OnOK runs CheckInput before it writes the
 * record. Both parse a lower-case copy of the text with the same parser, and faults travel through
 * m_nErrorPos and m_strError.
 */
#include "dlg/KlineDlgEditScreenStock.h"

#include <algorithm>
#include <string>

#include "dlg/JoinedText.h"
#include "controls/MemDCLy.h"
#include "core/TraceLog.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/MainIcon.h"
#include "dlg/DialogEDITZBGSHS.h"
#include "dlg/DialogLOGGSSM.h"
#include "dlg/DialogShowHook.h"
#include "dlg/FormulaDialogLook.h"
#include "dlg/FormulaFunctionTable.h"
#include "dlg/KlineDlgCanUsedPeriod.h"
#include "dlg/KlineTreeCtl.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularComputeParent.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaKeywords.h"
#include "formula/FormularGroup.h"
#include "formula/FormularRules.h"
#include "formula/FormularVietnamese.h"
#include "lang/TextRes.h"
#include "platform/CommonDialogs.h"
#include "platform/CtrlTypes.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "platform/PaintDc.h"

namespace {

using KlineDlgEditScreenStockHook = DialogShowHook<CKlineDlgEditScreenStock>;
using formuladlg::Kind;
using formuladlg::ReadFloat;

// Private messages from the tab bar and the skinned buttons, handled in WindowProc; the numbers
// need to be distinct within this dialog.
constexpr UINT kKlineDlgEditScreenStockTabMsg = WM_USER + 100;
constexpr UINT kKlineDlgEditScreenStockOkMsg = WM_USER + 111;
constexpr UINT kKlineDlgEditScreenStockCancelMsg = WM_USER + 112;
constexpr UINT kFunctionMsg = WM_USER + 113;
constexpr UINT kTestMsg = WM_USER + 114;
constexpr UINT kHiddenMsg = WM_USER + 115;
constexpr UINT kGuideMsg = WM_USER + 116;
constexpr UINT kColourMsg = WM_USER + 117;
constexpr UINT kExplainMsg = WM_USER + 118;
// Stands for a parameter cell without a value; FormatParam shows it as an empty field.
constexpr float kEmptyParam = -1000.0f;
// Fault codes for the table are 2011 + 10 * parameter + column, so the default (column 3) of the
// second parameter gives 2011 + 10 + 3 = 2024. Faults in the lines are 3000 plus the character
// index.
constexpr int kParamError = 2011;
constexpr int kLinesError = 3000;
constexpr UINT kScrollCaret = 0x00B7;
constexpr UINT kHelpMsg = 0x0053;  // WM_HELP is swallowed

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Used to clean the lines field and to find out whether a formula has any visible character.
CString WithoutBlanks(const CString& s) {
    CString out;
    for (int i = 0; i < s.GetLength(); ++i)
        if (!IsBlank(s[i])) out.AppendChar(s[i]);
    return out;
}

// Language types above 2 share slot 2, so the result fits the three per-language slots in use.
int LanguageSlot() { return std::min(CTextRes::GetInstance()->GetLangType(), 2); }

// Walks a lines text: calls value(text) for each value and stop(i, code) for a fault at i.
template <class Value>
int WalkLines(const CString& lines, Value&& value) {
    // The result tells three cases apart: -1 for a full walk, i >= 0 when the callback asked to
    // stop at i, and -(i + 2) for a character that cannot belong to a number. In "1.5;x" the x is
    // at 4, so the result is -6. The offset of 2 keeps a fault at index 0 distinct from -1.
    const int n = lines.GetLength();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = lines[i];
        const bool crlf = c == u'\r' && i + 1 < n && lines[i + 1] == u'\n';
        if (c == u';' || crlf) {
            if (value(lines.Mid(start, i - start), i)) return i;
            if (crlf) ++i;
            start = i + 1;
            continue;
        }
        if (!(c == u'.' || c == u'-' || (c >= u'0' && c <= u'9'))) return -(i + 2);
        // The last value has no separator after it and is handed over here.
        if (i == n - 1 && value(lines.Mid(start, n - start), i)) return i;
    }
    return -1;
}

}  // namespace

// A new formula starts out usable in every period. The term set here comes from the text
// catalogue; OnOK turns it into one of the stored terms.
CKlineDlgEditScreenStock::CKlineDlgEditScreenStock(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    m_usablePeriods.fill(1);
    m_strTerm = LANG_TEXT(19480);
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

// The icon is loaded by this object and has to be released by it.
CKlineDlgEditScreenStock::~CKlineDlgEditScreenStock() {
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
}

// A refusal by the hook looks to the caller like a cancelled dialog.
INT_PTR CKlineDlgEditScreenStock::DoModal() {
    if (!KlineDlgEditScreenStockHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// The parameter rows, the term and the parameter guide are not part of this exchange. The rows go
// through CopyRowsToTable and FillRowsFromTable instead, so UpdateData alone does not bring
// m_params up to date.
void CKlineDlgEditScreenStock::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, static_cast<int>(kNameId), m_strName);
    DDX_Text(pDX, static_cast<int>(kPasswordId), m_strPassword);
    DDX_Text(pDX, static_cast<int>(kDescriptionId), m_strDescription);
    DDX_Text(pDX, static_cast<int>(kExplanationId), m_strExplanation);
    DDX_Text(pDX, static_cast<int>(kGroupId), m_strGroup);
    DDX_Text(pDX, static_cast<int>(kLinesId), m_strLines);
    DDX_Text(pDX, static_cast<int>(kResultId), m_strResult);
    DDX_Check(pDX, static_cast<int>(kProtectId), m_bProtect);
    DDX_Check(pDX, static_cast<int>(kFavouriteId), m_bFavourite);
}

CString CKlineDlgEditScreenStock::TextOfEdit() {
    CString text;
    if (m_edit.GetSafeHwnd()) m_edit.GetWindowText(text);
    return text;
}

// Four decimals are printed and the tail is cut: 2.5000 becomes 2.5, and 20.0000 becomes "20." and
// then 20. The empty mark is compared exactly, which works because it is a constant that is stored
// and read back unchanged.
CString CKlineDlgEditScreenStock::FormatParam(float value) {
    if (value == kEmptyParam) return CString();
    CString s;
    s.Format(u"%.4f", static_cast<double>(value));
    s.TrimRight(u'0');
    s.TrimRight(u'.');
    return s;
}

// Builds the controls first and fills them afterwards; m_bOpened stays false meanwhile, so
// OnCommand ignores text changes made by the filling. Derived dialogs call this before they set
// captions, and they schedule the show hook themselves.
BOOL CKlineDlgEditScreenStock::OnInitDialog() {
    CDialog::OnInitDialog();
    // The program's icon file, as the main window shows it.
    if (!m_hMainIcon) m_hMainIcon = LoadMainIcon();
    if (m_hMainIcon) SetIcon(m_hMainIcon, TRUE);
    m_bOpened = false;
    LocalizeFormulaFunctionTable();

    m_edit.SubclassDlgItem(kTextId, this);
    // Columns 1 to 3 hold numbers and get the numeric edit class; column 0 is the name and stays a
    // plain edit.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m_numbers[r][c].SubclassDlgItem(kRowIds[r][c + 1], this);

    // The template's tab control only marks the place: it is hidden, and the skinned tab bar is
    // created in its rectangle.
    CRect tabPlace;
    if (CWnd* t = GetDlgItem(static_cast<int>(kTabPlaceId))) {
        t->GetWindowRect(&tabPlace);
        ScreenToClient(&tabPlace);
        t->ShowWindow(SW_HIDE);
    }
    m_tab.Create(u"KvzTabBar", u"", WS_CHILD | WS_VISIBLE, tabPlace, this, kTabId);
    m_tab.m_nNotifyMsg = kKlineDlgEditScreenStockTabMsg;
    m_tab.m_nTabHeight = 24;
    m_tab.UseSkinColours();
    m_tab.AddItem(LANG_TEXT(16048).GetString(), TRUE);
    m_tab.AddItem(LANG_TEXT(16052).GetString(), TRUE);
    m_tab.m_nCurSel = 0;

    formuladlg::MakeButton(this, m_btnOk, IDOK, 0, kKlineDlgEditScreenStockOkMsg, &m_font);
    formuladlg::MakeButton(this, m_btnCancel, IDCANCEL, 0, kKlineDlgEditScreenStockCancelMsg, &m_font);
    formuladlg::MakeButton(this, m_btnFunction, 919, 0, kFunctionMsg, &m_font);
    formuladlg::MakeButton(this, m_btnTest, 924, 0, kTestMsg, &m_font);
    formuladlg::MakeButton(this, m_btnHidden, 1228, 0, kHiddenMsg, &m_font);
    formuladlg::MakeButton(this, m_btnGuide, 1227, 0, kGuideMsg, &m_font);
    formuladlg::MakeButton(this, m_btnColour, 1229, 0, kColourMsg, &m_font);
    formuladlg::MakeButton(this, m_btnExplain, 1131, 0, kExplainMsg, &m_font);
    // This button exists but is not offered; its message is accepted without effect in WindowProc.
    m_btnHidden.ShowWindow(SW_HIDE);
    for (UINT id : {927u, kUsablePeriodsId})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);

    CFormularContent* r = nullptr;
    if (!m_strOpenName.IsEmpty()) {
        r = CData::GetInstance()->GetKLineData().FindFormular(m_strOpenName);
        if (!r) {
            // The callers pass a name the store holds; anything else opens nothing.
            WriteLog(LOG_LEVEL_WARNING, u"formula editor: no formula named %s", m_strOpenName.GetString());
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    m_pRecord = r;
    if (r) {
        m_strName = m_strOpenName;
        m_bMainAtOpen = r->data.onMainChart == 1;
        CheckRadioButton(GetSafeHwnd(), kMainId, kSubId, m_bMainAtOpen ? kMainId : kSubId);
        // Reference lines are not editable for a formula that opens on the main chart.
        if (m_bMainAtOpen)
            if (CWnd* w = GetDlgItem(static_cast<int>(kLinesId))) w->EnableWindow(FALSE);
        for (UINT id : {kMainId, kSubId})
            if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(r->data.isSystem ? FALSE : TRUE);
        m_strLines.Empty();
        // The lines are stored from the front, and the first unused entry ends them. A stored 80
        // appears as "80.00;".
        for (float v : r->data.referenceLines) {
            if (!CFormularContent::IsReferenceLine(v)) break;
            CString one;
            one.Format(u"%.2f;", static_cast<double>(v));
            m_strLines += one;
        }
        m_strDescription = r->description;
        m_bProtect = r->data.passwordProtected != 0 ? 1 : 0;
        if (m_bProtect) {
            m_strPassword = r->password;
        } else if (CWnd* w = GetDlgItem(static_cast<int>(kPasswordId))) {
            w->EnableWindow(FALSE);
        }
        // A system formula keeps its name and its chart placement, though other fields can be
        // edited; OnOK asks before saving it.
        if (r->data.isSystem)
            if (CWnd* w = GetDlgItem(static_cast<int>(kNameId))) w->SendMessage(EM_SETREADONLY, TRUE);
        m_strExplanation = r->note1;
        // Trims the record's own text, not a copy.
        r->source.Trim();
        CHARFORMAT cf{};
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_SIZE;
        // Character height is in twentieths of a point, so 200 means 10 points.
        cf.yHeight = 200;
        m_edit.SetDefaultCharFormat(cf);
        m_edit.SendMessage(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
        m_edit.SetWindowText(r->source);
        m_edit.SetFocus();
        m_bFavourite = r->data.frequentlyUsed != 0 ? 1 : 0;
        m_bFavouriteAtOpen = r->data.frequentlyUsed == 1;
        // While the number of favourite sub-chart formulas is at its minimum, the favourite box of
        // such a formula is locked, so that it cannot be taken out of the favourites.
        if (r->data.frequentlyUsed && m_nFavouriteSubCharts <= CKlineTreeCtl::kMinFavouriteSubCharts &&
            r->data.onMainChart == 0)
            if (CWnd* w = GetDlgItem(static_cast<int>(kFavouriteId))) w->EnableWindow(FALSE);
        // The first call fills the four rows on screen, the second the table of eight behind them;
        // both are needed because paging and checking work on the table.
        FillParamFields(true);
        FillParamFields(false);
        std::copy(std::begin(r->data.periodFlags), std::end(r->data.periodFlags), m_usablePeriods.begin());
        m_strTerm = r->term;
        m_strGroup = r->group;
        m_strParamGuide = r->note2;
        UpdateData(FALSE);
    } else {
        m_strExplanation.Empty();
        CheckRadioButton(GetSafeHwnd(), kMainId, kSubId, kSubId);
        m_bProtect = 0;
        if (CWnd* w = GetDlgItem(static_cast<int>(kPasswordId))) w->EnableWindow(FALSE);
        // A formula created from the favourites list is a favourite from the start, and the box is
        // fixed.
        if (CurrentFormularTab == kTreeFavourites) {
            m_bFavourite = 1;
            if (CWnd* w = GetDlgItem(static_cast<int>(kFavouriteId))) w->EnableWindow(FALSE);
        }
        UpdateData(FALSE);
    }
    // A locked formula opens with an empty text. OnOK returns early for such a record, so the
    // empty text does not replace the stored source.
    if (r && r->IsLocked()) m_edit.SetWindowText(u"");
    ColorizeText();
    // A rich edit does not send EN_CHANGE until it is asked to. Asking after the first colouring
    // keeps the set-up from starting further rounds.
    m_edit.SetEventMask(m_edit.GetEventMask() | ENM_CHANGE);
    m_bOpened = true;
    // Posted, so OnSize lays out the text field once initialisation is over.
    PostMessage(WM_SIZE, 0, 0);
    return TRUE;
}

// Takes the record's parameters into the visible rows or into m_params. Entries past the count
// become empty strings, which clears whatever stood there before.
void CKlineDlgEditScreenStock::FillParamFields(bool visibleOnly) {
    CFormularContent* r = m_pRecord;
    if (!r) return;
    // The record has room for eight parameters; a larger count is treated as unusable and reset in
    // the record itself.
    if (r->data.paramCount > 8) r->data.paramCount = 0;
    const int count = r->data.paramCount;
    const int rows = visibleOnly ? 4 : 8;
    for (int p = 0; p < rows; ++p) {
        std::array<CString, 4> cells;
        if (p < count) {
            cells[0] = r->paramNames[static_cast<std::size_t>(p)];
            cells[1] = FormatParam(r->data.paramMax[p]);
            cells[2] = FormatParam(r->data.paramMin[p]);
            cells[3] = FormatParam(r->data.paramDefault[p]);
        }
        if (visibleOnly) {
            for (int c = 0; c < 4; ++c)
                if (CWnd* w = GetDlgItem(static_cast<int>(kRowIds[p][c]))) w->SetWindowText(cells[static_cast<std::size_t>(c)]);
        } else {
            m_params[static_cast<std::size_t>(p)] = cells;
        }
    }
}

// Row and column refer to the visible page, not to the whole table. Positions outside the 4 by 4
// grid give an empty text.
CString CKlineDlgEditScreenStock::GetParamCellText(int row, int column) {
    CString s;
    if (row < 0 || row > 3 || column < 0 || column > 3) return s;
    if (CWnd* w = GetDlgItem(static_cast<int>(kRowIds[row][column]))) w->GetWindowText(s);
    return s;
}

// firstParam is 0 or 4, the first parameter of the page on screen; another start above 4 would run
// past the eight rows of m_params.
void CKlineDlgEditScreenStock::CopyRowsToTable(int firstParam) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_params[static_cast<std::size_t>(firstParam + r)][static_cast<std::size_t>(c)] = GetParamCellText(r, c);
}

void CKlineDlgEditScreenStock::FillRowsFromTable(int firstParam) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (CWnd* w = GetDlgItem(static_cast<int>(kRowIds[r][c])))
                w->SetWindowText(m_params[static_cast<std::size_t>(firstParam + r)][static_cast<std::size_t>(c)]);
}

// The page being left is saved to the table before the other one is shown, since both use the same
// edits. m_nParamPage is updated last, so during the copying it still names the old page.
void CKlineDlgEditScreenStock::OnParamPageChanged(int index) {
    if (index == m_nParamPage) return;
    if (index == 0) {
        CopyRowsToTable(4);
        FillRowsFromTable(0);
    } else {
        // The second page opens once the four names of the first are filled in, which keeps the
        // parameters without gaps. Otherwise the tab is set back and the page number stays 0.
        for (int r = 0; r < 4; ++r)
            if (GetParamCellText(r, 0).IsEmpty()) {
                m_tab.SetCurSel(0);
                return;
            }
        CopyRowsToTable(0);
        FillRowsFromTable(4);
    }
    UpdateData(FALSE);
    m_nParamPage = index;
}

// Tests the characters, not the form of the number, and an empty text passes; CheckInput therefore
// looks for empty cells first. An exponent such as "1e3" is refused because of the letter.
bool CKlineDlgEditScreenStock::IsNumberText(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (!(c == u'+' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9'))) return false;
    }
    return true;
}

// Leaves the reason in m_strError; the caller adds the position.
bool CKlineDlgEditScreenStock::IsValidParamName(CString name) {
    const int fault = ParamNameFault(name);
    if (fault) m_strError = LANG_TEXT(fault);
    return fault == 0;
}

// Checks the parameters, then the lines, then the formula, and reports one fault in m_strResult
// with the focus on its field. A later step may replace an earlier fault: a bad line takes
// precedence over a bad parameter, and an empty formula over both. OnOK relies on its side effects
// too, namely the refreshed m_params and the lines without blanks.
void CKlineDlgEditScreenStock::CheckInput() {
    UpdateData(TRUE);
    CString text = TextOfEdit();
    CopyRowsToTable(m_nParamPage * 4);
    m_nErrorPos = kNoError;
    m_strError.Empty();
    auto fail = [&](int code, const CString& message) {
        m_nErrorPos = code;
        m_strError = message;
    };

    for (int p = 0; p < 8; ++p) {
        const auto& row = m_params[static_cast<std::size_t>(p)];
        // A row with no numbers ends the table, even if it has a name; the rows after it are not
        // checked.
        if (row[1].IsEmpty() && row[2].IsEmpty() && row[3].IsEmpty()) break;
        const int code = kParamError + 10 * p;
        if (row[0].IsEmpty()) {
            fail(code, LANG_TEXT(18564));
            break;
        }
        if (!IsValidParamName(row[0])) {
            m_nErrorPos = code;
            break;
        }
        bool bad = false;
        for (int c = 1; c <= 3 && !bad; ++c) {
            const CString& v = row[static_cast<std::size_t>(c)];
            if (v.IsEmpty()) {
                fail(code + c, LANG_TEXT(19484));
                bad = true;
            } else if (!IsNumberText(v)) {
                fail(code + c, LANG_TEXT(19488));
                bad = true;
            }
        }
        if (bad) break;
        const float mx = ReadFloat(row[1]), mn = ReadFloat(row[2]), df = ReadFloat(row[3]);
        // The default must lie within the limits, ends included: with maximum 100 and minimum 1,
        // both 1 and 100 pass.
        if (df > mx || mn > df) {
            fail(code + 3, LANG_TEXT(19492));
            break;
        }
    }

    m_strLines = WithoutBlanks(m_strLines);
    int values = 0;
    // Empty values between separators are not counted. The callback stops the walk at the eighth
    // value, as the record holds seven.
    const int walked = WalkLines(m_strLines, [&](const CString& v, int) {
        if (v.IsEmpty()) return false;
        return ++values == 8;
    });
    // A non-negative result is the place of the eighth value; below -1 the index is unpacked
    // again, so -6 gives 6 - 2 = 4 and the code 3004.
    if (walked >= 0) fail(kLinesError + walked, LANG_TEXT(19500));
    else if (walked < -1) fail(kLinesError + (-walked - 2), LANG_TEXT(19496));

    if (WithoutBlanks(text).IsEmpty()) {
        m_nErrorPos = 0;
        m_strError = LANG_TEXT(19564);
        m_strResult = m_strError;
        m_edit.SetFocus();
        UpdateData(FALSE);
        return;
    }
    // One closing semicolon is dropped before parsing. Cutting at the end leaves the other
    // positions as they are in the edit.
    if (!text.IsEmpty() && text[text.GetLength() - 1] == u';') text = text.Left(text.GetLength() - 1);
    text.MakeLower();

    // Whether the fault lies in the fields is kept in a flag and not read from the code, since a
    // position in a long formula could have the same value as a field code.
    const bool earlier = m_nErrorPos != kNoError;
    bool toTable = earlier;
    {
        KLineBar bar{};
        bar.field8 = 0xFFFFFFFFu;
        CFormularComputeParent check(0, 0, &bar, text);
        AddExtraKeyWords();
        for (int p = 0; p < 8; ++p) {
            auto& row = m_params[static_cast<std::size_t>(p)];
            if (row[0].IsEmpty() || row[3].IsEmpty()) continue;
            // The formula was put into lower case, so the names must be as well or they would not
            // match.
            row[0].MakeLower();
            const int added = check.AddPara(row[0], ReadFloat(row[3]));
            // Results 1 and 2 are refusals, each with its own message. The focus then goes to the
            // first row.
            if (added == 1 || added == 2) {
                fail(kParamError, LANG_TEXT(added == 1 ? 19504 : 19508));
                toTable = true;
                break;
            }
            if (earlier) break;  // only up to the first complete row
        }
        if (!toTable) {
            check.ParseFormular();
            m_nErrorPos = check.GetErrorPosition();
            m_strError = check.GetMessage();
            if (m_nErrorPos == kNoError) {
                // A formula that parses can still fail: it needs at least one output and no more
                // than kMaxOutputs. The fault is placed at the end of the text.
                if (check.GetOutputCount() == 0) fail(text.GetLength(), LANG_TEXT(19524));
                else if (check.GetOutputCount() > CFormularComputeParent::kMaxOutputs) fail(text.GetLength(), LANG_TEXT(19528));
            }
        }
    }

    if (!toTable) {
        if (m_nErrorPos != kNoError) {
            const int pos = m_nErrorPos;
            m_edit.SetSel(pos, pos);  // the control scrolls the caret into view
        }
        // A fault in the formula says where it is, as the caret alone does not once it moves.
        m_strResult = m_nErrorPos == kNoError ? LANG_TEXT(19512) : WithPlace(m_strError, TextOfEdit(), m_nErrorPos);
        m_edit.SetFocus();
        UpdateData(FALSE);
        return;
    }
    // Without the 2000, a table fault is 11 + 10 * row + column and a lines fault is 1000 plus the
    // index. From 2024 comes 24, so p = 13 / 10 = 1 and c = 13 % 10 = 3.
    m_nErrorPos -= 2000;
    const int code = m_nErrorPos;
    const int p = (code - 11) / 10, c = (code - 11) % 10;
    if (code >= 11 && code <= 44 && c >= 0 && c <= 3 && p <= 3) {
        if (CWnd* w = GetDlgItem(static_cast<int>(kRowIds[p][c]))) w->SetFocus();
    } else if (CWnd* lines = GetDlgItem(static_cast<int>(kLinesId))) {
        lines->SetFocus();
        if (code >= 1000) {
            // Equal start and end put the caret at the faulty character without selecting
            // anything.
            lines->SendMessage(EM_SETSEL, static_cast<WPARAM>(code - 1000), code - 1000);
            lines->SendMessage(kScrollCaret);
        }
    }
    m_strResult = m_strError;
    UpdateData(FALSE);
}

// Meant to be called after the captions are set, since the fit is worked out from the text a
// control has at that moment.
void CKlineDlgEditScreenStock::FitLabels() {
    // A label cut in half or a box's text running out of the dialog takes a smaller size (or, at
    // the smallest, shows whole as its tooltip).
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        const CString cls = child->GetClassName();
        // The low four bits of a button's style hold its kind. Check boxes and radio buttons are
        // fitted; push buttons, owner-drawn buttons and group boxes are not.
        const DWORD type = static_cast<DWORD>(child->GetStyle()) & 0x0F;
        const bool box = cls.CompareNoCase(u"Button") == 0 && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON &&
                         type != BS_OWNERDRAW && type != BS_GROUPBOX;
        if (cls.CompareNoCase(u"Static") == 0 || box) m_fitter.Fit(*child);
    }
}

CString CKlineDlgEditScreenStock::WithPlace(const CString& message, const CString& text, int position) {
    int line = 1, column = 1;
    for (int i = 0; i < position && i < text.GetLength(); ++i) {
        if (text[i] == u'\n') {
            ++line;
            column = 1;
        } else if (text[i] != u'\r') {
            ++column;
        }
    }
    CString out;
    out.Format(LANG_TEXT(kErrorPlaceText), message.GetString(), line, column);
    return out;
}

// Parses the whole text and paints it token by token with the colour of the token's kind. A
// refused parameter gives a notice and leaves the colours as they were. An empty text is left
// alone.
void CKlineDlgEditScreenStock::ColorizeText() {
    CString text = TextOfEdit();
    if (text.IsEmpty()) return;
    // Parameters typed since the last check count too, so their names colour as known words.
    CopyRowsToTable(m_nParamPage * 4);
    text.MakeLower();
    KLineBar bar{};
    bar.field8 = 0xFFFFFFFFu;
    CFormularComputeParent check(0, 0, &bar, text);
    check.SetTokenRecordSwitch(true);
    AddExtraKeyWords();
    for (auto& row : m_params) {
        if (row[0].IsEmpty() || row[3].IsEmpty()) continue;
        row[0].MakeLower();
        const int added = check.AddPara(row[0], ReadFloat(row[3]));
        if (added == 1 || added == 2) {
            SkinMessageBox(LANG_TEXT(18668).GetString());
            return;
        }
    }
    check.ParseFormular();
    // Every edit colours the whole text again: the plain colour first, so typed characters never
    // keep a neighbour's colour, then the tokens read before any fault.
    const int error = check.GetErrorPosition();
    int count = check.GetTokenRecordCount();
    const TokenInfoRecord* tokens = check.GetTokenRecords();
    // Tokens at or after the fault are dropped, because the parser's reading is not reliable from
    // there on; that part keeps the plain colour.
    if (error != kNoError)
        while (count > 0 && tokens[count - 1].position >= error) --count;
    const int len = text.GetLength();
    // Drawing is off while the selection jumps about, so the user sees the finished result; the
    // redraw at the end brings it to the screen.
    m_edit.SetRedraw(FALSE);
    long selStart = 0, selEnd = 0;
    m_edit.GetSel(selStart, selEnd);
    m_edit.SetSel(0, -1);
    m_edit.SetSelectionColor(kPlainColour);
    for (int j = 0; j < count; ++j) {
        const int kind = tokens[j].kind;
        // The kind indexes kTokenColours, so values outside 0 to 9 are skipped.
        if (kind < 0 || kind > 9) continue;
        const int start = std::clamp(tokens[j].position, 0, len - 1);
        const int last = error != kNoError && j + 1 == count ? std::min(error, len - 1) : len - 1;
        // A token is coloured up to the start of the next one: with tokens at 0 and 3 the first
        // covers characters 0 to 2, including blanks after it. The clamping keeps positions inside
        // the text.
        const int end = std::clamp(j + 1 < count ? tokens[j + 1].position : last, 0, len - 1);
        m_edit.SetSel(start, end);
        m_edit.SetSelectionColor(kTokenColours[kind]);
    }
    // Colouring works through the selection, so the user's own selection is put back or the caret
    // would jump while typing.
    m_edit.SetSel(selStart, selEnd);
    m_edit.SetRedraw(TRUE);
    m_edit.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Splits in the same way as WalkLines but does not report faults. Unused places keep the no-line
// value, and values past the seventh are dropped. "80;;20" gives 80 and 20 in the first two
// places, as empty pieces take none.
std::array<float, 7> CKlineDlgEditScreenStock::ParseLines(const CString& lines) {
    std::array<float, 7> out;
    out.fill(CFormularContent::kNoReferenceLine);
    std::size_t k = 0;
    const int n = lines.GetLength();
    int start = 0;
    auto take = [&](int from, int to) {
        const CString v = lines.Mid(from, to - from);
        if (!v.IsEmpty() && k < out.size()) out[k++] = ReadFloat(v);
    };
    for (int i = 0; i < n; ++i) {
        const char16_t c = lines[i];
        const bool crlf = c == u'\r' && i + 1 < n && lines[i + 1] == u'\n';
        if (c == u';' || crlf) {
            take(start, i);
            if (crlf) ++i;
            start = i + 1;
        } else if (i == n - 1) {
            take(start, n);
        }
    }
    return out;
}

// Saves in a fixed order: name, content check, identity of the record, then the fields. The
// questions and refusals all come before the fields are written, so a return leaves an existing
// record's saved settings unedited by this method.
void CKlineDlgEditScreenStock::OnOK() {
    UpdateData(TRUE);
    if (m_pRecord && m_pRecord->IsLocked()) return;
    if (const int fault = FormularNameFault(m_strName)) {
        SkinMessageBox(LANG_TEXT(fault).GetString());
        if (CWnd* w = GetDlgItem(static_cast<int>(kNameId))) w->SetFocus();
        return;
    }
    // A faulty formula may still be saved if the user confirms it. The call is needed even for a
    // good one, because it brings the visible rows into m_params.
    CheckInput();
    if (m_nErrorPos != kNoError &&
        SkinMessageBox(LANG_TEXT(18652).GetString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    auto& store = CData::GetInstance()->GetKLineData();
    const bool isNew = m_strOpenName.IsEmpty();
    if (isNew) {
        if (store.FindFormular(m_strName)) {
            SkinMessageBox((m_strName + LANG_TEXT(18664)).GetString());
            m_pRecord = nullptr;
            return;
        }
        // The record is put into the store before it is filled; from here to the end there is no
        // early return, so it does not stay half filled.
        auto* record = new CFormularContent();
        record->name = m_strName;
        store.AddFormular(record);
        m_pRecord = record;
        record->data.isSystem = 0;
        record->groupByLang[static_cast<std::size_t>(LanguageSlot())] = m_strGroup;
    } else {
        if (!m_pRecord) return;
        // The record itself is passed along so that its own present name does not count as taken.
        if (store.IsFormularNameUsed(m_strName, m_pRecord)) {
            SkinMessageBox(joined::NamedNotice(m_strName, 18656).GetString());
            return;
        }
        if (m_pRecord->data.isSystem && SkinMessageBox(LANG_TEXT(18660).GetString(), MB_YESNO) != IDYES) return;
    }
    CFormularContent* r = m_pRecord;
    const auto lines = ParseLines(m_strLines);
    std::copy(lines.begin(), lines.end(), std::begin(r->data.referenceLines));
    const bool mainNow = IsDlgButtonChecked(GetSafeHwnd(), kMainId) == BST_CHECKED;
    r->data.onMainChart = mainNow ? 1 : 0;

    int count = 0;
    // Parameters are saved up to the first row that lacks a name or a default; rows after such a
    // gap are not counted.
    while (count < 8 && !m_params[static_cast<std::size_t>(count)][0].IsEmpty() &&
           !m_params[static_cast<std::size_t>(count)][3].IsEmpty())
        ++count;
    bool renamed = false;
    for (int i = 0; i < count; ++i) {
        const auto& row = m_params[static_cast<std::size_t>(i)];
        CString lower = row[0];
        lower.MakeLower();
        // Names are compared in lower case, as they are stored, so a change of case alone does not
        // count as a rename.
        if (r->paramNames[static_cast<std::size_t>(i)] != lower) renamed = true;
        r->paramNames[static_cast<std::size_t>(i)] = lower;
        r->data.paramMax[i] = ReadFloat(row[1]);
        r->data.paramMin[i] = ReadFloat(row[2]);
        r->data.paramDefault[i] = ReadFloat(row[3]);
    }
    r->data.paramCount = static_cast<std::uint8_t>(count);

    r->source = TextOfEdit();
    if (m_bProtect) {
        r->password = m_strPassword;
        r->data.passwordProtected = 1;
    } else {
        r->data.passwordProtected = 0;
        r->password.Empty();
    }
    r->description = m_strDescription;
    r->name = m_strName;
    r->note1 = m_strExplanation;
    // The term is stored as one of three fixed Chinese words whatever the interface language;
    // anything else, such as a translated text, becomes the middle one.
    if (m_strTerm != u"长期" && m_strTerm != u"中期" && m_strTerm != u"短期") m_strTerm = u"中期";
    r->term = m_strTerm;
    std::copy(m_usablePeriods.begin(), m_usablePeriods.end(), std::begin(r->data.periodFlags));
    r->note2 = m_strParamGuide;
    r->group = m_strGroup;
    // A built-in group keeps its name in each language's slot, whatever language it was chosen in.
    ApplyGroupLanguage(r);
    AddFormularGroup(r->group, 0);
    const bool favouriteNow = m_bFavourite != 0;
    r->data.frequentlyUsed = favouriteNow ? 1 : 0;
    const auto slot = static_cast<std::size_t>(LanguageSlot());
    // A shipped indicator's Vietnamese description stands in for the English slot: saved
    // unchanged, the English text stays in its slot.
    if (CTextRes::GetInstance()->GetLangType() < 3 || r->description != VietnameseFormularText(r->descriptionByLang[slot]))
        r->descriptionByLang[slot] = r->description;
    // The notes go both into the current fields and into the slot of the interface language,
    // leaving the other languages' texts as they were.
    r->note2ByLang[slot] = r->note2;
    r->note1ByLang[slot] = r->note1;

    const bool f0 = m_bFavouriteAtOpen, m0 = m_bMainAtOpen;
    if (f0 && !favouriteNow && !mainNow) --m_nFavouriteSubCharts;
    else if (!f0 && favouriteNow && !mainNow) ++m_nFavouriteSubCharts;
    else if (f0 && favouriteNow && m0 && !mainNow) ++m_nFavouriteSubCharts;
    else if (f0 && favouriteNow && !m0 && mainNow) --m_nFavouriteSubCharts;

    // Values set per period survive a change of limits or defaults. They are reset when the number
    // of parameters or a name changes, because they would otherwise belong to another parameter.
    if (static_cast<int>(r->periodParams.size()) != count || renamed) r->ResetPeriodParams();
    r->CheckFormular();
    // Comes after the record is complete, so that listeners do not recompute from old fields.
    CConfig::GetInstance()->NotifyIndicatorsChanged();
    EndDialog(IDOK);
}

// The part before "--" is inserted, so "MA--average" gives "MA". Three names are replaced by a
// fuller pattern that shows the arguments or the leading comma they need.
CString CKlineDlgEditScreenStock::InsertedFunctionText(const CString& chosen) {
    const int dash = chosen.Find(u"--");
    // A name line without a description (the English and Vietnamese ones) inserts as a whole.
    CString text = dash < 0 ? chosen : chosen.Left(dash);
    if (text == u"LINETHICK") text = u",LINETHICK2";
    else if (text == u"PARTLINE") text = u"PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2...)";
    else if (text == u"RGB") text = u"RGB(r , g, b)";
    return text;
}

void CKlineDlgEditScreenStock::InsertFunction() {
    UpdateData(TRUE);
    CDialogEDITZBGSHS dlg(this);
    if (dlg.DoModal() != IDOK) return;
    // The new text replaces the selection, or goes in at the caret when nothing is selected.
    m_edit.SetFocus();
    m_edit.ReplaceSel(InsertedFunctionText(dlg.m_strChosen).GetString(), TRUE);
    UpdateData(TRUE);
    ColorizeText();
}

void CKlineDlgEditScreenStock::InsertColor() {
    CColorDialog dlg(0, 0, this);
    if (dlg.DoModal() != IDOK) return;
    CString text;
    // The colour value has blue in its high byte and red in its low one, so pure red is written as
    // ",COLOR0000FF".
    text.Format(u",COLOR%06X", static_cast<unsigned>(dlg.GetColor()));
    m_edit.ReplaceSel(text.GetString(), TRUE);
    ColorizeText();
}

// Works on the member and not on the record; the guide reaches the record when OnOK saves, and a
// cancelled editor leaves the stored one unchanged.
void CKlineDlgEditScreenStock::EditParamGuide() {
    UpdateData(TRUE);
    CDialogLOGGSSM dlg(this);
    dlg.m_bReadOnly = 0;
    dlg.m_nMode = CDialogLOGGSSM::kParamGuide;
    dlg.m_strText = m_strParamGuide;
    if (dlg.DoModal() == IDOK) m_strParamGuide = dlg.m_strText;
    UpdateData(FALSE);
}

void CKlineDlgEditScreenStock::EditExplanation() {
    UpdateData(TRUE);
    CDialogLOGGSSM dlg(this);
    dlg.m_bReadOnly = 0;
    dlg.m_nMode = CDialogLOGGSSM::kExplanation;
    dlg.m_strText = m_strExplanation;
    if (dlg.DoModal() == IDOK) m_strExplanation = dlg.m_strText;
    UpdateData(FALSE);
}

// Hands over a copy of the flags and takes the result back on IDOK, so cancelling the sub-dialog
// keeps the former choice.
void CKlineDlgEditScreenStock::OnUsablePeriods() {
    CKlineDlgCanUsedPeriod dlg(this);
    dlg.SetFlags(m_usablePeriods.data());
    if (dlg.DoModal() == IDOK) dlg.GetFlags(m_usablePeriods.data());
}

BOOL CKlineDlgEditScreenStock::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == kProtectId && code == BN_CLICKED) {
        // The password field follows the box at once, but the typed text is kept; OnOK decides
        // from the box whether a password is stored.
        if (CWnd* w = GetDlgItem(static_cast<int>(kPasswordId)))
            w->EnableWindow(IsDlgButtonChecked(GetSafeHwnd(), kProtectId) == BST_CHECKED);
        return TRUE;
    }
    if (id == kUsablePeriodsId && code == BN_CLICKED) {
        OnUsablePeriods();
        return TRUE;
    }
    if (id == kTextId && code == EN_CHANGE) {
        // Changes made while OnInitDialog fills the controls are ignored, since the table and the
        // parameters may not be ready yet.
        if (m_bOpened) {
            UpdateData(TRUE);
            ColorizeText();
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CKlineDlgEditScreenStock::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The tab bar passes the index of the chosen page in wParam.
        case kKlineDlgEditScreenStockTabMsg: OnParamPageChanged(static_cast<int>(wParam)); return 1;
        case kKlineDlgEditScreenStockOkMsg: OnOK(); return 0;
        case kKlineDlgEditScreenStockCancelMsg: OnCancel(); return 0;
        case kFunctionMsg: InsertFunction(); return 0;
        case kTestMsg: CheckInput(); return 0;
        case kHiddenMsg: return 0;
        case kGuideMsg: EditParamGuide(); return 0;
        case kColourMsg: InsertColor(); return 0;
        case kExplainMsg: EditExplanation(); return 0;
        case kHelpMsg: return TRUE;
        default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

// Ignores the given size and asks for the client area instead, because OnInitDialog posts this
// message with zeros.
void CKlineDlgEditScreenStock::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (!m_edit.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    CRect row;
    if (CWnd* w = GetDlgItem(971)) {
        w->GetWindowRect(&row);
        ScreenToClient(&row);
    }
    // The text field fills the space from 12 below the last parameter row down to a margin of 5,
    // so it grows with the window while the fields above stay put.
    m_edit.MoveWindow(5, row.bottom + 12, client.Width() - 10, client.bottom - 5 - (row.bottom + 12));
}

// Draws into a memory buffer to avoid flicker. The frame around the parameter rows has fixed
// coordinates, so moving these rows in a template means changing the rectangle too.
void CKlineDlgEditScreenStock::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, Kind(48));
    CBrush frame;
    frame.CreateSolidBrush(Kind(166));
    CRect box(11, 125, 215, 235);
    dc.FrameRect(&box, &frame);
}

HBRUSH CKlineDlgEditScreenStock::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
    const int id = wnd ? wnd->GetDlgCtrlID() : 0;
    const bool box = id == static_cast<int>(kProtectId) || id == static_cast<int>(kFavouriteId) ||
                     id == static_cast<int>(kMainId) || id == static_cast<int>(kSubId);
    // Check boxes and radio buttons may ask for colours under another control type than labels, so
    // they are recognised by id. Disabled and read-only edits ask as static controls and get the
    // same background as the labels.
    if (!dc || (ctlColor != CTLCOLOR_STATIC && !box)) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (id == static_cast<int>(kGroupId) || id == static_cast<int>(kResultId))
        if (ctlColor != CTLCOLOR_STATIC) return CDialog::OnCtlColor(dc, wnd, ctlColor);
    return formuladlg::StaticColour(dc, m_brBack);
}
