/*
 * Runs the window that closes an open trading position at the market price, or a batch of
 * positions at once. A single opening copies the position, loads its product's limits and a quote,
 * and then moves through three states: input, sending and result. OnSendClose checks the edits,
 * builds the order and passes it to the trader's session, after which ShowCloseResult or the
 * time-out timer ends the wait. SetState picks the captions and size for a state, and
 * ApplyVisibility, called after it, shows and enables the matching controls. Quotes arrive by
 * timer or from outside through UpdateQuote and change the shown prices during input only.
 */
#include "Gold/GoldTrader/DlgPingCang.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeSide.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "data/DataBase.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/CommTools.h"
#include "platform/AppDir.h"
#include "platform/LayeredWindow.h"
#include "platform/PaintDc.h"
#include "platform/Profile.h"
#include "platform/WinUser.h"

using namespace tradedlg;

namespace {

// The first three numbers are given to the buttons at creation and reach their handlers through
// the message map. The last two belong to the batch radios and are handled in WindowProc, so a new
// number must clash with neither group.
constexpr UINT kConfirmMsg = WM_USER + 222;
constexpr UINT kDlgPingCangCancelMsg = WM_USER + 223;
constexpr UINT kDlgPingCangThirdMsg = WM_USER + 228;
constexpr UINT kSellPositionsMsg = 1350;
constexpr UINT kBuyPositionsMsg = 1351;

// Timer ids must differ within this window, because OnTimer tells its jobs apart by id alone. The
// animation and the time-out run while a close is being sent, the repeat runs while a spin zone is
// held, and the quote timer runs while a position is open in the window.
constexpr UINT_PTR kDlgPingCangAnimTimer = 304;
constexpr UINT_PTR kDlgPingCangTimeoutTimer = 111;
constexpr UINT_PTR kDlgPingCangRepeatTimer = 2000;
constexpr UINT_PTR kDlgPingCangQuoteTimer = CDlgPingCang::kQuoteTimer;

// Spin zones beside the two edits.
const CRect kLotsUp(177, 83, 189, 93), kLotsDown(177, 93, 189, 103);
const CRect kDevUp(177, 113, 189, 123), kDevDown(177, 123, 189, 133);

int g_dlgPingCangAnim = 0;  // the sending animation's counter, shared by every opening

}  // namespace

BEGIN_MESSAGE_MAP(CDlgPingCang, IBaseSkinDialog)
ON_MESSAGE(kConfirmMsg, &CDlgPingCang::OnSendClose)
ON_MESSAGE(kDlgPingCangCancelMsg, &CDlgPingCang::OnCancelButton)
ON_MESSAGE(kDlgPingCangThirdMsg, &CDlgPingCang::OnThirdButton)
END_MESSAGE_MAP()

CDlgPingCang::CDlgPingCang() : IBaseSkinDialog(1667) {
    m_defaultSize = CSize(kWidth, kHeight);
    m_textFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_boldFont.CreateFont(14, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

// Undoes the two AddWnd calls made in OnInitDialog. It has to run while the handle still exists,
// because the handle is the key both lists are given. A window that was never created was never
// added, so there is nothing to remove.
CDlgPingCang::~CDlgPingCang() {
    if (GetSafeHwnd()) {
        CLangPublic::GetInstance()->RemoveWnd(GetSafeHwnd());
        CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
    }
}

// Keeps both pointers without taking ownership. Either may be null: the methods here test them
// before reaching through them, and a null trader also means no session, so nothing can be sent.
void CDlgPingCang::SetTrader(CGoldTraderDlg* trader, CTradeData* store) {
    m_trader = trader;
    m_store = store;
}

BOOL CDlgPingCang::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();

    // The window follows language and skin changes while it lives.
    CLangPublic::GetInstance()->AddWnd(GetSafeHwnd());
    CConfig::GetInstance()->AddWnd(GetSafeHwnd());
    LoadSharedResources();
    // The rectangle only gives the buttons a size to start with; OnSize puts them in place. The
    // fonts are members because the buttons keep a plain pointer to them.
    auto button = [&](CPngButtonEx& b, UINT text, UINT id, UINT msg) {
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 130, 28), this, id, msg);
        b.m_pFont = &m_boldFont;
    };
    button(m_btnOk, 9230, 1364, kConfirmMsg);
    button(m_btnCancel, 9234, 1365, kDlgPingCangCancelMsg);
    button(m_btnSending, 13828, 2011, kDlgPingCangThirdMsg);
    // These two radios only display which side the close trades on. They are created with message
    // 0, and ApplyVisibility keeps them disabled in every state.
    m_radioSell.Create(LANG_TEXT(8998).GetString(), CRect(98, 46, 148, 72), this, 1501, 0);
    m_radioBuy.Create(LANG_TEXT(9002).GetString(), CRect(232, 46, 282, 72), this, 1502, 0);
    m_radioSell.m_pFont = &m_textFont;
    m_radioBuy.m_pFont = &m_textFont;
    auto edit = [&](CEdit& e, UINT id, const CRect& rc) {
        e.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, rc, this, id);
        e.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    };
    edit(m_editLots, 1338, CRect(97, 83, 177, 103));
    edit(m_editDeviation, 1557, CRect(97, 113, 177, 133));
    // A small spot under the amount's label answers ".." to a pointer resting on it.
    if (m_tipDots.Create(this, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
        const CRect spot(75, 90, 87, 102);
        m_tipDots.AddTool(this, u"..", &spot, 1);
        m_tipDots.SetMaxTipWidth(240);
        m_tipDots.SetDelayTime(TTDT_AUTOPOP, 30000);
        m_tipDots.Activate(TRUE);
    }
    // The batch mode's controls, hidden until a batch is opened.
    m_radioBuyPositions.Create(LANG_TEXT(41340).GetString(), CRect(477, 31, 537, 51), this, 1503, kBuyPositionsMsg);
    m_radioSellPositions.Create(LANG_TEXT(41344).GetString(), CRect(541, 31, 601, 51), this, 1504, kSellPositionsMsg);
    m_radioBuyPositions.m_pFont = &m_textFont;
    m_radioSellPositions.m_pFont = &m_textFont;
    const DWORD comboStyle = WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    m_comboShown.Create(comboStyle, CRect(97, 27, 182, 227), this, 2101);
    m_comboProduct.Create(comboStyle, CRect(390, 27, 475, 227), this, 2102);
    for (CComboBox* c : {&m_comboShown, &m_comboProduct})
        c->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_textFont.GetSafeHandle()), TRUE);
    m_gridBatch.Create(CRect(390, 51, 390 + kBatchGridWidth, 251), this, 1376, nullptr);
    m_resultScroll.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 16, 100), this, 1377);
    InitSkinGrid(&m_gridBatch, 0, 5, 10138);
    static const int kColumnWidths[] = {40, 50, 50, 70, 70};
    for (int c = 0; c < 5; ++c) m_gridBatch.SetColumnWidth(c, kColumnWidths[c]);
    // Column 0's tick box: the ticked and the empty box, 13 x 13 each, the colour key showing
    // the row's face through.
    if (m_tickImages.Create(13, 13, ILC_COLOR24 | ILC_MASK, 0, 2)) {
        CBitmap boxes;
        if (boxes.LoadBitmap(1670)) m_tickImages.Add(&boxes, static_cast<COLORREF>(0xFF00FF));
    }
    m_gridBatch.SetImageList(&m_tickImages);
    m_gridBatch.SetEditable(TRUE);
    m_gridBatch.SetNumericEditColumn(BATCH_LOTS);
    // Each row's own limit is its position's volume (set with the row).
    m_gridBatch.SetNumericRange(0.0f, 1e9f);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_radioBuyPositions, &m_radioSellPositions, &m_comboShown, &m_comboProduct,
                                                 &m_gridBatch})
        w->ShowWindow(SW_HIDE);
    // These calls come last because they need the controls above. ChangeSkin and ApplyVisibility
    // return at once while the confirm button has no handle, so an earlier call would leave the
    // window without pictures and with the wrong controls showing.
    ChangeSkin();
    ApplyWidth();
    ApplyVisibility();
    CenterWindow(nullptr);
    // The size may already be the final one: no size change would place the controls.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CDlgPingCang::ChangeSkin() {
    // A skin notice may come before the controls exist. The confirm button is created first and
    // stands for all of them here, as it does in ChangeLanguage, OnSize, SetState and
    // ApplyVisibility.
    if (!m_btnOk.GetSafeHwnd()) return;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    const COLORREF text = white ? 0x000000 : 0xFFFFFF;
    for (CPngButtonEx* b : {&m_btnOk, &m_btnSending}) {
        b->m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
        b->m_crText = text;
    }
    m_btnCancel.m_image.SetImage(white ? 641 : 644, 3, 1, u"png");
    m_btnCancel.m_crText = text;
    // The pictures' rounded corners show the window's face, not a dark square.
    for (CPngButtonEx* b : {&m_btnOk, &m_btnSending, &m_btnCancel}) b->m_crBack = b->m_crPressedBack = Colour(133);
    for (CMySkinRadioButton* r : {&m_radioSell, &m_radioBuy, &m_radioBuyPositions, &m_radioSellPositions})
        SkinRadio(*r, m_radioPictures, r->m_crHighlight);
    // The batch's product lists take the skin's face, as the order window's do.
    for (CTradeComboboxEx* c : {&m_comboShown, &m_comboProduct}) {
        c->SetBkCol(Colour(109));
        c->SetSkin(white ? 1 : 0);
    }
    ColourBatchRows();
    Invalidate(FALSE);
}

void CDlgPingCang::ChangeLanguage() {
    if (!m_btnOk.GetSafeHwnd()) return;
    m_radioSell.SetWindowText(LANG_TEXT(8998));
    m_radioBuy.SetWindowText(LANG_TEXT(9002));
    m_radioBuyPositions.SetWindowText(LANG_TEXT(41340));
    m_radioSellPositions.SetWindowText(LANG_TEXT(41344));
    // Setting the state it already has changes no state: it fetches the button captions again in
    // the new language and, through ApplyWidth, gives the window the width that language needs.
    SetState(m_nState);
    if (m_bBatch) {
        SetWindowText(LANG_TEXT(41348));
        static const UINT kHeaders[] = {10138, 10142, 10146, 10150, 10154};
        // The loop starts at column 1 because column 0 holds the tick boxes and has no heading to
        // translate.
        for (int c = 1; c < 5; ++c) m_gridBatch.SetItemText(0, c, LANG_TEXT(kHeaders[c]).GetString());
        m_gridBatch.Invalidate(FALSE);
        CRect rc;
        GetClientRect(&rc);
        LayoutBatch(rc.Width(), rc.Height());
    } else {
        CString title;
        title.Format(u"%s #%s", LANG_TEXT(8440).GetString(), m_row.Key.GetString());
        SetWindowText(title);
    }
    Invalidate(FALSE);
}

void CDlgPingCang::ApplyWidth() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    int width = lang == 2 || lang == 3 ? kWideWidth : kWidth;
    int height = kHeight;
    // This stays empty unless a batch result with rows is shown, and the test after SetWindowPos
    // relies on that: in the other cases the window is resized without being moved.
    RECT area{0, 0, 0, 0};
    if (m_bBatch) {
        width = kBatchWidth;
        height = kBatchHeight;
        // A result with more rows than the window holds grows to show them all, as far as the
        // screen allows; what still does not fit scrolls.
        if (ShowsBatchResultRows()) {
            CRect window, client;
            GetWindowRect(&window);
            GetClientRect(&client);
            const int frame = window.Height() - client.Height();
            const int rows = static_cast<int>(m_batchSent.size());
            const int wanted = kBatchResultTop + rows * kBatchResultStep + kBatchResultBottom + frame;
            SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
            const int screen = area.bottom - area.top;
            // The height never drops below the normal batch height. If the work area could not be
            // read, screen is 0 and the wanted height is used uncapped. With 900 wanted and a
            // screen of 800, the window gets 800 and the remaining rows scroll.
            height = std::max(height, screen > 0 ? std::min(wanted, screen) : wanted);
        }
    }
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (area.bottom > area.top) {
        // Grown downwards past the screen's foot: up by as much, so its buttons stay reachable.
        CRect window;
        GetWindowRect(&window);
        if (window.bottom > area.bottom)
            SetWindowPos(nullptr, window.left, std::max<int>(area.top, area.bottom - window.Height()), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_bBatch) LayoutBatchResultScroll();
}

// Also runs while the window is being created, before there are controls, so only the close
// button's rectangle is set before the guard. Confirm and cancel lie either side of the middle
// with a gap of 20: at a width of 300 they cover 10 to 140 and 160 to 290. The sending button
// overlaps both, which works because ApplyVisibility never shows it together with them.
void CDlgPingCang::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    if (!m_btnOk.GetSafeHwnd()) return;
    const int centre = cx / 2;
    m_btnOk.MoveWindow(centre - 140, cy - 48, 130, 28);
    m_btnCancel.MoveWindow(centre + 10, cy - 48, 130, 28);
    m_btnSending.MoveWindow(centre - 60, cy - 43, 130, 28);
    if (m_bBatch) {
        LayoutBatch(cx, cy);
        return;
    }
    m_radioSell.MoveWindow(98, 46, 50, 26);
    m_radioBuy.MoveWindow(232, 46, 50, 26);
    m_editLots.MoveWindow(97, 83, 80, 20);
    m_editDeviation.MoveWindow(97, 113, 80, 20);
}

// Takes the first route there is: the m_message callback, then the trader's windows, then the log.
// A refusal therefore leaves a trace even when no trader is attached.
void CDlgPingCang::Message(const CString& text, UINT type) {
    if (m_message) m_message(text, LANG_TEXT(10441), type, false);
    else if (m_trader && m_trader->GetTradeWindows())
        m_trader->GetTradeWindows()->ShowMessage(text, LANG_TEXT(10441), type, false);
    else WriteLog(LOG_LEVEL_WARNING, u"close window: %s", text.GetString());
}

// ---------------------------------------------------------------------------------------------
// Opening

void CDlgPingCang::LoadParameters() {
    // These defaults stand when the product is not found, so that the edits and price texts still
    // have usable numbers. With m_bHasSymbol false, CheckInputs and IsValidLots accept whatever is
    // typed.
    m_bHasSymbol = false;
    m_nDigits = 2;
    m_dMinLots = 0.01;
    m_dMaxLots = 100;
    m_dLotStep = 0.1;
    m_nMaxDeviation = 500;
    m_dPointSize = 0.01;
    const TradeProductEntry* e = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    if (!e || !e->symbol) return;
    const KVZ3_DATA_SYMBOL& s = *e->symbol;
    m_bHasSymbol = true;
    m_productId = e->productId;
    m_nDigits = s.Digits;
    m_dMinLots = s.MinVolume;
    m_dMaxLots = s.MaxVolume;
    m_dLotStep = s.VolumeStep;
    // A range of 0 becomes 1, so the largest deviation that CheckInputs and the edit work with is
    // at least one point.
    m_nMaxDeviation = s.uRange_ ? s.uRange_ : 1;
    m_dPointSize = m_store->GetPointSize(m_tradeCode);
}

// Opens the window on one position. Returns false, with the window's current contents untouched,
// while a close is being sent, when the window cannot be created or when the product is unknown.
// True means the position was loaded; it does not tell whether an immediate close went out.
bool CDlgPingCang::ShowClosePosition(const KVZ3_CHICANG_INDENT& row, int noQuickClose, double price) {
    if (m_nState == STATE_SENDING) return false;
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return false;
    const std::string code = m_store ? m_store->GetTradeCode(std::string(row.Code)) : std::string(row.Code);
    const TradeProductEntry* entry = row.Product ? row.Product : (m_store ? m_store->FindSymbolEntry(code) : nullptr);
    if (!entry) {
        Message(LANG_TEXT(26920));
        return false;
    }
    m_bBatch = false;
    m_batchSent.clear();
    // Remembers which session the position id belongs to. OnSendClose compares this number before
    // sending, so an id from an ended session is never sent in a later one.
    m_nSessionGen = m_trader ? m_trader->SessionGeneration() : 0;
    m_row = row;
    // The copied row points at the product entry and does not own it. RecalcProfit reads through
    // this pointer on each quote, so the entry has to outlive the row.
    m_row.Product = const_cast<TradeProductEntry*>(entry);
    // The code must be set before LoadParameters, which looks the product up by m_tradeCode, and
    // the limits must be loaded before the edits get their ranges below.
    m_tradeCode = code;
    m_productId = entry->productId;
    LoadParameters();
    m_name = m_store ? m_store->DisplayName(code) : Wide(code);
    if (m_name.IsEmpty()) m_name = Wide(code);
    // The quote: the last one kept, else the store's, else the caller's price on the close side.
    const bool buyPosition = row.Direction == 1;
    auto kept = m_quotes.find(code);
    if (kept != m_quotes.end()) m_quote = kept->second;
    else if (!(m_productId && tradesvc::GetQuote(m_productId, m_quote))) {
        // Starts from an empty quote and fills only the side this position closes at: a buy
        // position closes at the sell price, any other at the buy price.
        m_quote = TradeQuote{};
        (buyPosition ? m_quote.sell : m_quote.buy) = price;
    }
    m_nCloseSide = buyPosition ? 1 : 0;
    m_radioSell.SetState(buyPosition ? 3 : 2);
    m_radioBuy.SetState(buyPosition ? 2 : 3);
    m_editLots.SetDecimals(2);
    // The upper limit is the position's own volume, not the product's largest order, because a
    // close cannot take more than is open.
    m_editLots.SetRange(0, row.Volume);
    m_editDeviation.SetDecimals(0);
    m_editDeviation.SetRange(0, m_nMaxDeviation);
    m_editLots.SetWindowText(Fixed(row.Volume, 2));
    // Clears what an earlier close left behind. Without this, SetCloseDeal's old deal could be
    // taken for the result of the new close.
    m_bSuccess = true;
    m_nResultCode = 0;
    m_bHasResultDeal = false;
    m_nMarker = 0;
    // The input state has to be set before SetTitleAndDeviation, which fills the deviation in that
    // state only and otherwise stops after the title.
    SetState(STATE_INPUT);
    SetTitleAndDeviation();
    ApplyVisibility();
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    RecalcProfit();
    SetTimer(kDlgPingCangQuoteTimer, 500);
    Invalidate(FALSE);
    // With a CloseMode other than 0, and unless the caller passes noQuickClose, the close goes out
    // at once without a press of the button. When the deviation switch is off, the edit is set to
    // 0 first, so that it shows what OnSendClose will send.
    if (noQuickClose == 0 && m_store && m_store->m_TradeSetting.CloseMode != 0) {
        if (!DeviationDefault()) m_editDeviation.SetWindowText(u"0");
        OnSendClose();
    }
    return true;
}

bool CDlgPingCang::DeviationDefault() const { return !m_trader || m_trader->IsDeviationDefault(); }

// Sets the title, then picks the first deviation shown. Later sources override earlier ones: the
// remembered value, which is 100 for a new position, then the product's range, then the band saved
// for this code if above 0. The result is capped at the largest allowed. With a range of 50, a
// saved 20 gives 20 and a saved 80 gives 50.
void CDlgPingCang::SetTitleAndDeviation() {
    CString title;
    title.Format(u"%s #%s", LANG_TEXT(8440).GetString(), m_row.Key.GetString());
    SetWindowText(title);
    if (m_nState != STATE_INPUT) return;
    if (m_tradeCode != m_rememberedCode || m_row.Key != m_rememberedPos) {
        m_nRememberedDeviation = 100;
        m_rememberedCode = m_tradeCode;
        m_rememberedPos = m_row.Key;
    }
    int deviation = m_nRememberedDeviation;
    const TradeProductEntry* e = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    if (e && e->symbol) deviation = e->symbol->uRange_;
    const int band = LoadBand(m_tradeCode);
    if (band > 0) deviation = band;
    // The remembered value may come from a window with a wider range (the one-click range).
    if (m_bHasSymbol) deviation = std::min(deviation, static_cast<int>(m_nMaxDeviation));
    CString t;
    t.Format(u"%d", deviation);
    m_editDeviation.SetWindowText(t);
    m_nRememberedDeviation = deviation;
}

// Centres only a hidden window, so one that is already open stays where the user moved it. The
// focus goes to the deviation, since the lots are already filled in.
void CDlgPingCang::PrepareShow() {
    if (!GetSafeHwnd()) return;
    if (!IsWindowVisible()) CenterWindow(nullptr);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    m_editDeviation.SetFocus();
}

// ---------------------------------------------------------------------------------------------
// Inputs

int CDlgPingCang::LoadBand(const std::string& tradeCode) {
    // Each trade code has its own section in the file. A missing code, file or entry gives -1,
    // which SetTitleAndDeviation ignores because it takes only bands above 0.
    if (tradeCode.empty()) return -1;
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    if (file.IsEmpty()) return -1;
    const CString v = platform::ProfileString(file, Wide(tradeCode), u"Band", u"-1");
    return static_cast<int>(ParseNumber(v));
}

void CDlgPingCang::SaveBand(const std::string& tradeCode, const CString& text) {
    if (tradeCode.empty()) return;
    // Closing without confirmation with the deviation switch at 0 sends none: the remembered one stays.
    if (m_store && m_store->m_TradeSetting.CloseMode != 0 && !DeviationDefault()) return;
    const CString file = TradeUserFilePath(u"OrderInfo.ini");
    if (file.IsEmpty()) return;
    // The user's folder may not exist before the first save, so it is created along with its
    // parents. A path without a folder part skips this.
    const int slash = file.ReverseFind(u'/');
    if (slash > 0) SHCreateDirectoryExW(nullptr, file.Left(slash).GetString(), nullptr);
    platform::WriteProfileString(file, Wide(tradeCode), u"Band", text);
}

// Stores the deviation of a finished single close as a whole number, cutting off any decimals.
// Batch answers return from ShowCloseResult before this is reached.
void CDlgPingCang::SaveInputs() {
    CString t;
    m_editDeviation.GetWindowText(t);
    CString v;
    v.Format(u"%d", static_cast<int>(ParseNumber(t)));
    SaveBand(m_tradeCode, v);
}

// Tells whether the lots are a whole number of steps; an argument near 0 means "read the edit".
// With a step of 0.1, 0.3 gives a ratio of 3 and n = 3, which passes. 0.25 gives 2.5 and n = 3,
// more than 0.001 away, so it is refused. The margin absorbs floating-point error. With no step,
// only lots of at least 0.0001 are asked for.
bool CDlgPingCang::IsValidLots(double lots) const {
    if (!m_bHasSymbol) return true;
    if (std::fabs(lots) < 0.001) {
        CString t;
        m_editLots.GetWindowText(t);
        lots = ParseNumber(t);
    }
    const double ratio = std::fabs(m_dLotStep) < 1e-6 ? 0 : lots / m_dLotStep;
    const int n = static_cast<int>(ratio + 0.501);
    return n > ratio - 0.001 && n < ratio + 0.001 && lots >= 0.0001;
}

// Checks the lots first, then the deviation, and stops at the first problem, so at most one
// message appears. An empty deviation is refused with its own text instead of being read as 0. A
// batch skips the lots, because its edit shows only a total.
bool CDlgPingCang::CheckInputs(bool showMessages) {
    if (!m_bHasSymbol) return true;
    CString lotsText;
    m_editLots.GetWindowText(lotsText);
    const double lots = ParseNumber(lotsText);
    // More than the position holds is refused here as well: the broker would refuse it anyway.
    if (!m_bBatch && (!IsValidLots(0) || lots > m_row.Volume + 0.0001)) {
        if (showMessages) Message(LANG_TEXT(10417));
        return false;
    }
    const double maximum = m_nMaxDeviation;
    CString t;
    m_editDeviation.GetWindowText(t);
    t.Trim(u' ');
    if (t.IsEmpty()) {
        if (showMessages) Message(LANG_TEXT(10313));
        return false;
    }
    const double dev = ParseNumber(t);
    // The small margin lets the largest value itself pass despite rounding. With a maximum of 50,
    // 50 is accepted while 51 is refused with a text ending in "(0 50)".
    if (dev < 0 || dev > maximum + 0.0001) {
        if (showMessages) {
            CString m;
            m.Format(u"%s(%d %d)", LANG_TEXT(10325).GetString(), 0, static_cast<int>(maximum + 0.501));
            Message(m);
        }
        return false;
    }
    return true;
}

// The close trades against the position, so side 1, a buy position being sold, takes the sell
// price. The sent order, the painted range and the batch sending all start from this price.
double CDlgPingCang::ClosePrice() const { return m_nCloseSide == 1 ? m_quote.sell : m_quote.buy; }

// Turns the deviation from points into a price distance. With a point of 0.01, a deviation of 50
// and a close price of 2400.00, the distance is 0.50 and the range runs from 2399.50 to 2400.50.
void CDlgPingCang::AcceptableRange(double& low, double& high) const {
    CString t;
    m_editDeviation.GetWindowText(t);
    const double span = ParseNumber(t) * m_dPointSize;
    // Painted around the close price.
    const double ref = ClosePrice();
    low = ref - span;
    high = ref + span;
}

// Prices the lots now in the edit, not the whole position, so it must run again after each change
// of lots or quote. Without a store or product the profit shown is 0.
void CDlgPingCang::RecalcProfit() {
    CString t;
    m_editLots.GetWindowText(t);
    // From the prices the window shows: the store's entry is priced by a later notice and may lag.
    m_dExpectedProfit = m_store && m_row.Product ? m_store->CalcFloatingProfitAt(m_row.Direction, m_row.Product, m_row.OpenPrice,
                                                                                  ParseNumber(t), m_quote.buy, m_quote.sell)
                                                 : 0;
}

// ---------------------------------------------------------------------------------------------
// Sending

LRESULT CDlgPingCang::OnSendClose(WPARAM, LPARAM) {
    // The confirm button and Enter both come here, and the state decides what they do. After a
    // success it leads to the positions. After a refusal it goes to the order window if that is
    // open, or back to input for another try. After a time-out it does nothing, since the outcome
    // is unknown and a second close must not follow by accident.
    if (m_nState == STATE_RESULT) {
        if (m_nResultCode == 0) {
            // "View Position": the panel shows its positions.
            if (m_trader && m_trader->GetTradeWindows()) m_trader->GetTradeWindows()->ShowTradePanePage(0);
            HideWindow();
        } else if (m_nResultCode != kTimeoutResult) {
            if (m_trader && m_trader->GetTradeWindows() && m_trader->GetTradeWindows()->IsTradeDlgOpen())
                m_trader->GetTradeWindows()->ActivateTradeDlg();
            else {
                SetState(STATE_INPUT);
                ApplyVisibility();
                Invalidate(FALSE);
            }
        }
        return 0;
    }
    if (m_nState == STATE_SENDING) {
        ApplyVisibility();
        return 0;
    }
    // The lots a cell shows are the lots sent: an edit still open ends first, and lots it
    // refuses stop the confirm.
    if (m_bBatch && !EndBatchEdit()) return 0;
    // A window left over from an earlier session holds that session's position ids.
    if (m_trader && m_trader->SessionGeneration() != m_nSessionGen) {
        WriteLog(LOG_LEVEL_EVENT, u"close window: position %s belongs to an ended session, nothing sent", m_row.Key.GetString());
        EndSession();
        return 0;
    }
    if (!CheckInputs(true)) return 0;
    CString t;
    m_editDeviation.GetWindowText(t);
    int deviation = static_cast<int>(ParseNumber(t));
    // The edit may hold decimals, while the order takes whole points. The same cut-off number is
    // saved as the band, so the next opening proposes what was used.
    t.Format(u"%d", deviation);
    if (!m_bBatch) SaveBand(m_tradeCode, t);
    const TradeProductEntry* e = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    // Comes after the band is handled, so a forced 0 is never stored as the user's own choice.
    if (e && e->symbol && m_store->m_TradeSetting.CloseMode != 0 && !DeviationDefault()) deviation = 0;
    m_editLots.GetWindowText(t);
    const double lots = ParseNumber(t);
    double price = ClosePrice();
    // The order's price is given the product's number of decimals, so that it carries no more
    // digits than the product quotes.
    if (e && e->symbol) price = RoundTo(price, e->symbol->Digits);
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return 0;
    if (m_bBatch) {
        // When the batch sends nothing, the window stays in input with its timers off, ready for
        // another try.
        if (!SendBatch(deviation, price)) return 0;
        SetState(STATE_SENDING);
        ApplyVisibility();
        Invalidate(FALSE);
        SetTimer(kDlgPingCangAnimTimer, 300);
        SetTimer(kDlgPingCangTimeoutTimer, m_timeoutMs);
        return 0;
    }
    // The row's key is the position id written as text, the same number the title shows after the
    // "#".
    const std::uint32_t posId = static_cast<std::uint32_t>(ParseNumber(m_row.Key));
    KVZ3_DATA_ORDER order = MakeCloseOrder(std::string(m_row.Code), posId, m_row.Direction == 1, deviation, lots, price);
    m_dSentVolume = lots;
    // ShowsPosition compares answers with this id, so it is set before the order goes out. The
    // previous order is cleared at the same time, so that its position id cannot match as well.
    m_nClosingPosition = posId;
    m_closeOrder = KVZ3_DATA_ORDER{};
    WriteLog(LOG_LEVEL_DETAIL,
             u"【市价平仓】id=%d,posid=%d,accountid=%d,dir=%d,type=%d,status=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f\n",
             static_cast<int>(order.SecondID), static_cast<int>(order.PositionID), static_cast<int>(order.AccountID),
             static_cast<int>(order.Direction), static_cast<int>(order.Type), static_cast<int>(order.Status),
             order.Symbol.GetString(), order.Lots, static_cast<int>(order.Deviation), order.Price);
    // What the close goes with, in the day's log whatever its level: a refused close is read
    // against it.
    WriteLog(LOG_LEVEL_EVENT, u"close sent: posid=%u,volume=%.2f,price=%.6f,deviation=%d (largest %u),seq=%u", posId, order.Lots,
             order.Price, static_cast<int>(order.Deviation), m_nMaxDeviation, order.Seq);
    if (!session->PendOrder(0, order)) {
        // The link is down: nothing went out, so nothing waits for an answer.
        m_store->RemoveRequest(order.Seq);
        m_nClosingPosition = 0;
        WriteLog(LOG_LEVEL_DETAIL, u"close not sent: the trading link is down, seq=%u", order.Seq);
        Message(LANG_TEXT(10697), 48);
        return 0;
    }
    // ApplyVisibility reads the state, so SetState goes first. The two timers start only after the
    // order was accepted for sending; from here the window leaves this state by an answer, by the
    // time-out or by the end of the session.
    SetState(STATE_SENDING);
    ApplyVisibility();
    Invalidate(FALSE);
    SetTimer(kDlgPingCangAnimTimer, 300);
    SetTimer(kDlgPingCangTimeoutTimer, m_timeoutMs);
    return 0;
}

// Keeps the broker's order while an answer is awaited. Its position id gives ShowsPosition a
// second number to match. Outside the sending state it is ignored, so a late notice cannot disturb
// a finished result.
void CDlgPingCang::SetCloseOrder(const KVZ3_DATA_ORDER& order) {
    if (m_nState != STATE_SENDING) return;
    m_closeOrder = order;
}

// The deal may come separately from the result. It is kept here so that ShowCloseResult can report
// it even when called with a null deal.
void CDlgPingCang::SetCloseDeal(const KVZ3_DATA_DEAL& deal) {
    if (m_nState != STATE_SENDING) return;
    m_resultDeal = deal;
    m_bHasResultDeal = true;
}

bool CDlgPingCang::ShowsPosition(std::uint32_t positionId) const {
    // Id 0 is refused first because an idle window holds 0 in both ids compared below, and so
    // would claim an answer that names no position.
    if (positionId == 0 || m_nState != STATE_SENDING) return false;
    // A batch waits for an answer about each of its positions.
    if (m_bBatch)
        return std::any_of(m_batchSent.begin(), m_batchSent.end(),
                           [&](const BatchClose& b) { return b.position == positionId && !b.answered; });
    return positionId == m_nClosingPosition || positionId == m_closeOrder.PositionID;
}

// Ends the wait for a single close, or passes the answer on when a batch is waiting. The sequence
// number serves the batch only. A null deal leaves the one kept by SetCloseDeal in place.
void CDlgPingCang::ShowCloseResult(const KVZ3_DATA_DEAL* deal, int code, std::uint32_t seq) {
    ApplyVisibility();
    // Answers that come after the result, or for a request the window no longer waits for.
    if (m_nState != STATE_SENDING) return;
    if (m_bBatch) {
        OnBatchAnswer(deal, code, seq);
        return;
    }
    if (deal) {
        m_resultDeal = *deal;
        m_bHasResultDeal = true;
    }
    // Both values must be set before SetState, which chooses the button captions from them.
    m_nResultCode = code;
    m_bSuccess = code == 0;
    // A close that went through: the panel turns to the positions at once (and, hidden in mini
    // mode, shows).
    if (ITradeWindows* windows = m_bSuccess && m_trader ? m_trader->GetTradeWindows() : nullptr)
        windows->ShowTradePanePage(CDlgIndent::TAB_POSITIONS);
    // Only the time-out has to be stopped here. The animation timer stops itself at its next tick,
    // when it finds the result state, and resets its counter there.
    KillTimer(kDlgPingCangTimeoutTimer);
    SaveInputs();
    PlayTradeSound(SOUND_DEAL_CLOSE, u"deal_close.wav");
    SetState(STATE_RESULT);
    ApplyVisibility();
    Invalidate(FALSE);
    if (code == 0 && m_trader && m_bHasResultDeal && !m_bBatch) {
        CString line;
        line.Format(u"平仓成功,交易账号=\"%s\",订单号=\"%d\",方向=\"%s\",手数=\"%.2f\",产品=\"%s\"，价格=\"%f\"",
                    m_store ? m_store->GetLoginAccount().GetString() : u"", static_cast<int>(m_resultDeal.OrderID),
                    LANG_TEXT(tradeside::TextId(tradeside::DealSide(m_resultDeal))).GetString(), m_dSentVolume,
                    m_name.GetString(), m_resultDeal.Price);
        m_trader->SetTradeSummary(line);
    }
    // With the ids back at 0 the window no longer claims this position, so later notices about it
    // are left to others.
    m_closeOrder.id = 0;
    m_closeOrder.SecondID = 0;
    m_closeOrder.PositionID = 0;
    m_nClosingPosition = 0;
}

// Describes the closed position from the deal, so OpenPrice and OpenTime carry the price and time
// of the close. The direction is the position's own, not the deal's opposite one. Without a deal
// it returns false and leaves pos untouched.
bool CDlgPingCang::GetResultPosition(_st_Data2_Pos& pos) const {
    if (!m_bHasResultDeal) return false;
    pos.id = m_resultDeal.PositionID;
    pos.AccountID = m_store ? m_store->m_Account.AccID : 0;
    pos.OrderID = m_resultDeal.OrderID;
    pos.Direction = m_bBatch ? (m_nPositionSide == 1 ? 1 : 2) : m_row.Direction;
    pos.Lots = m_resultDeal.Lots;
    pos.Symbol = m_resultDeal.Symbol;
    pos.OpenPrice = m_resultDeal.Price;
    pos.OpenTime = m_resultDeal.Time;
    return true;
}

// Changes the state, the captions and the size, but shows or hides nothing, so callers follow it
// with ApplyVisibility. For the result state, m_nResultCode and m_bSuccess must already be set.
// After a time-out only the middle button gets a caption, as it is the only one shown.
void CDlgPingCang::SetState(int state) {
    m_nState = state;
    if (!m_btnOk.GetSafeHwnd()) return;
    if (state != STATE_RESULT) {
        m_btnOk.SetWindowText(LANG_TEXT(9230));
        m_btnCancel.SetWindowText(LANG_TEXT(9234));
    } else if (m_nResultCode == kTimeoutResult) {
        m_btnSending.SetWindowText(LANG_TEXT(9230));
    } else if (m_bSuccess) {
        m_btnOk.SetWindowText(LANG_TEXT(12589));
        m_btnCancel.SetWindowText(LANG_TEXT(12593));
    } else {
        m_btnOk.SetWindowText(LANG_TEXT(16428));
        m_btnCancel.SetWindowText(LANG_TEXT(12597));
    }
    ApplyWidth();
}

// Derives what is shown and enabled from the state, the result code and the batch flag alone, so
// it may be called at any time and as often as needed.
void CDlgPingCang::ApplyVisibility() {
    if (!m_btnOk.GetSafeHwnd()) return;
    const bool input = m_nState == STATE_INPUT, result = m_nState == STATE_RESULT;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_radioSell, &m_radioBuy, &m_editLots, &m_editDeviation}) {
        w->ShowWindow(result ? SW_HIDE : SW_SHOW);
        // Only the two edits can be used, and only during input. While sending they stay visible
        // but locked, so what is on the screen is what was sent.
        w->EnableWindow(input && (w == &m_editLots || w == &m_editDeviation));
    }
    const bool timeout = result && m_nResultCode == kTimeoutResult;
    const bool sending = m_nState == STATE_SENDING;
    m_btnOk.ShowWindow(sending || timeout ? SW_HIDE : SW_SHOW);
    m_btnCancel.ShowWindow(sending || timeout ? SW_HIDE : SW_SHOW);
    // One button stands in for the other two while sending and after a time-out. It is disabled
    // while it shows the progress and becomes a real button only once the time-out is reached.
    m_btnSending.ShowWindow(sending || timeout ? SW_SHOW : SW_HIDE);
    m_btnSending.EnableWindow(timeout);
    if (sending) m_btnSending.SetWindowText(LANG_TEXT(13828));
    for (CWnd* w : std::initializer_list<CWnd*>{&m_radioBuyPositions, &m_radioSellPositions, &m_comboShown, &m_comboProduct,
                                                 &m_gridBatch}) {
        w->ShowWindow(m_bBatch && !result ? SW_SHOW : SW_HIDE);
        w->EnableWindow(input && w != &m_comboShown);
    }
    // The lots edit of a batch shows the total of the ticked positions.
    if (m_bBatch) m_editLots.EnableWindow(FALSE);
    m_gridBatch.SetEditable(input ? TRUE : FALSE);
    LayoutBatchResultScroll();
}

// ---------------------------------------------------------------------------------------------
// Buttons, keys and timers

LRESULT CDlgPingCang::OnCancelButton(WPARAM, LPARAM) {
    // While a close is on its way there is nothing to cancel, because the order cannot be called
    // back from here.
    if (m_nState == STATE_SENDING) return 0;
    // "View P&L" after a close: the panel opens on the day's profit and loss.
    if (m_nState == STATE_RESULT && m_bSuccess && m_trader && m_trader->GetTradeWindows())
        m_trader->GetTradeWindows()->ShowTradePanePage(CDlgIndent::TAB_PROFIT);
    HideWindow();
    return 0;
}

LRESULT CDlgPingCang::OnThirdButton(WPARAM, LPARAM) {
    if (m_nState != STATE_RESULT) return 0;
    // After a time-out the close may or may not have happened, so the lists are fetched again to
    // show the truth. Once the session has ended this is left out, since there is no link to ask
    // and the reconnection loads them.
    if (m_nResultCode == kTimeoutResult && !m_bSessionEnded) ReloadAllTradeLists(m_trader);
    HideWindow();
    return 0;
}

// Either keeps the window with its message or resets it completely. It stays if a close was still
// waiting, or if a visible window shows a time-out or a batch result; in all other cases the
// state, timers, ids and row are cleared and it is hidden.
void CDlgPingCang::EndSession() {
    // A close still with the broker when the session ends (its link dropped): nobody knows what
    // became of it, which the window keeps saying as its time-out does; the reconnection loads
    // the lists.
    const bool waiting = m_nState == STATE_SENDING;
    // A batch's result stays too: the user has not read which positions closed.
    const bool batchResult = m_bBatch && !m_batchSent.empty() && m_nState == STATE_RESULT;
    if (GetSafeHwnd() && (waiting || ((batchResult || (m_nState == STATE_RESULT && m_nResultCode == kTimeoutResult)) &&
                                      IsWindowVisible()))) {
        // Calls the time-out handler directly, so an unanswered close ends exactly as a real
        // time-out does: timers stopped, result set and a hidden window shown again. The flags
        // were taken beforehand because this call changes the state.
        if (waiting) OnTimer(kDlgPingCangTimeoutTimer);
        m_bSessionEnded = true;
        // A batch that timed out shows its rows from now on: the window takes their height.
        if (m_bBatch) ApplyWidth();
        WriteLog(LOG_LEVEL_EVENT, u"close window: the session ended with a close of unknown outcome");
        return;
    }
    for (UINT_PTR id : {kDlgPingCangAnimTimer, kDlgPingCangTimeoutTimer, kDlgPingCangRepeatTimer, kDlgPingCangQuoteTimer}) KillTimer(id);
    m_nHeldZone = -1;
    m_nState = STATE_INPUT;
    m_closeOrder = KVZ3_DATA_ORDER{};
    m_nClosingPosition = 0;
    m_batchSent.clear();
    m_nResultFirst = 0;
    m_row = KVZ3_CHICANG_INDENT{};
    if (GetSafeHwnd()) {
        // A scroll of the batch list in progress ends with the window.
        if (m_gridBatch.GetSafeHwnd()) {
            m_gridBatch.SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
            m_gridBatch.SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
        }
        ShowWindow(SW_HIDE);
    }
}

// Removes a result left from before the login. A window in input or still sending is not touched.
void CDlgPingCang::EndForLogin() {
    if (GetSafeHwnd() && m_nState == STATE_RESULT) HideWindow();
}

// Hides the window and returns it to input for the next opening. If a close is still being sent,
// its ids and state are kept, so the answer is still recognised while the window is hidden.
void CDlgPingCang::HideWindow() {
    m_bSessionEnded = false;
    m_nResultFirst = 0;
    KillTimer(kDlgPingCangQuoteTimer);
    KillTimer(kDlgPingCangRepeatTimer);
    m_nHeldZone = -1;
    if (m_nState != STATE_SENDING) {
        m_closeOrder = KVZ3_DATA_ORDER{};
        m_nClosingPosition = 0;
        m_batchSent.clear();
        m_nState = STATE_INPUT;
    }
    ShowWindow(SW_HIDE);
}

void CDlgPingCang::OnOK() {
    if (m_nState == STATE_INPUT) OnSendClose();
}

// Esc and the caption's close button end here. Nothing happens while sending; after a time-out the
// lists are loaded again, as the middle button does.
void CDlgPingCang::OnCancel() {
    if (m_nState == STATE_SENDING) return;
    if (m_nState == STATE_RESULT && m_nResultCode == kTimeoutResult && !m_bSessionEnded) ReloadAllTradeLists(m_trader);
    HideWindow();
}

void CDlgPingCang::OnLButtonUp(UINT flags, CPoint point) {
    KillTimer(kDlgPingCangRepeatTimer);
    // The held zone is cleared before the capture is released, because releasing it calls
    // OnCaptureChanged, which does the same clean-up and then finds nothing left to do.
    m_nHeldZone = -1;
    if (GetCapture() == this) ReleaseCapture();
    // The caption's close button: after a time-out the lists are loaded again first.
    if (m_bPressed && m_nHover == 0) {
        m_bPressed = 0;
        if (m_nState == STATE_SENDING) {
            // Only hides, without HideWindow: the state and the timers go on, so the answer is
            // still taken, and a time-out brings the window back on its own.
            ShowWindow(SW_HIDE);
            return;
        }
        OnCancel();
        return;
    }
    IBaseSkinDialog::OnLButtonUp(flags, point);
}

void CDlgPingCang::OnCaptureChanged(CWnd* wnd) {
    // Another window took the mouse: the button-up will not come here.
    KillTimer(kDlgPingCangRepeatTimer);
    m_nHeldZone = -1;
    IBaseSkinDialog::OnCaptureChanged(wnd);
}

// Moves the lots by one step, or the deviation by one point. With step 0.1, smallest 0.1 and a
// position of 0.25, going up from 0.2 stops at 0.25. Going down gives 0.15, then 0.1 instead of
// 0.05, and then stays. In a batch the lots are a total and cannot be stepped.
void CDlgPingCang::Step(bool lots, bool up) {
    if (m_nState != STATE_INPUT || (lots && m_bBatch)) return;
    CString t;
    if (lots) {
        m_editLots.GetWindowText(t);
        double v = ParseNumber(t);
        if (up) v = v + m_dLotStep > m_row.Volume ? m_row.Volume : v + m_dLotStep;
        else if (std::fabs(v - m_dMinLots) < 0.001) return;
        else if (v - m_dLotStep < m_dMinLots - 0.0001) v = std::min(m_row.Volume, m_dMinLots);
        else v -= m_dLotStep;
        m_editLots.SetValue(v);
        RecalcProfit();
    } else {
        m_editDeviation.GetWindowText(t);
        CString v;
        v.Format(u"%d", static_cast<int>(ParseNumber(t)) + (up ? 1 : -1));
        m_editDeviation.SetWindowText(v);
    }
    Invalidate(FALSE);
}

BOOL CDlgPingCang::PreTranslateMessage(MSG* msg) {
    // The tip answers the pointer only while a time-out's result is shown.
    if (m_tipDots.GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST && m_nState == STATE_RESULT &&
        m_nResultCode == kTimeoutResult)
        m_tipDots.RelayEvent(msg);
    // Keys typed into a lots cell of the batch list are the cell editor's: Enter ends that edit
    // and sends nothing, Esc takes the old lots back and keeps the window.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && m_gridBatch.GetSafeHwnd() && msg->hwnd &&
        ::IsChild(m_gridBatch.GetSafeHwnd(), msg->hwnd))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // Enter acts as the confirm button in input and in the result. It is swallowed in every
        // state, so the dialog does not handle the same key again through OnOK and confirm twice.
        if (msg->wParam == VK_RETURN) {
            if (m_nState != STATE_SENDING) OnSendClose();
            return TRUE;
        }
        // The arrow keys step the edit that has the focus and are then passed on as usual.
        if (msg->wParam == VK_UP || msg->wParam == VK_DOWN) {
            const bool up = msg->wParam == VK_UP;
            if (msg->hwnd == m_editLots.GetSafeHwnd()) Step(true, up);
            else if (msg->hwnd == m_editDeviation.GetSafeHwnd()) Step(false, up);
        }
    }
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

LRESULT CDlgPingCang::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The language and skin notices come from the two lists the window joined in OnInitDialog.
    // They are dealt with here and do not reach the base class.
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_LANGUAGE) ChangeLanguage();
        else if (wParam == DU_CONFIG) ChangeSkin();
        return 0;
    }
    if (message == kBuyPositionsMsg || message == kSellPositionsMsg) {
        // A press checks the radio pressed.
        const bool buy = message == kBuyPositionsMsg;
        // The argument is true for buy positions. A press on the buy radio passes its own tick; a
        // press on the sell radio passes true only if that radio is not ticked, so a normal press
        // there gives false.
        OnBatchSide(buy ? m_radioBuyPositions.GetCheck() != 0 : m_radioSellPositions.GetCheck() == 0);
        return 0;
    }
    if (message == CtrlDll::WM_GRID2_EDITEND) {
        // The message carries a heap object that this window must free. Holding it in a unique_ptr
        // frees it on every path out of this block.
        std::unique_ptr<CtrlDll::GridEditEnd> edit(reinterpret_cast<CtrlDll::GridEditEnd*>(lParam));
        if (edit) OnBatchCellEdited(edit->row, edit->column);
        return 0;
    }
    if (ShowsBatchResultRows() && message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == m_resultScroll.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        const int room = BatchResultRoom(client.Height());
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollBatchResult(m_nResultFirst - 1); break;
        case SB_LINEDOWN: ScrollBatchResult(m_nResultFirst + 1); break;
        case SB_PAGEUP: ScrollBatchResult(m_nResultFirst - room); break;
        case SB_PAGEDOWN: ScrollBatchResult(m_nResultFirst + room); break;
        case SB_TOP: ScrollBatchResult(0); break;
        case SB_BOTTOM: ScrollBatchResult(static_cast<int>(m_batchSent.size())); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollBatchResult(static_cast<short>(HIWORD(wParam))); break;
        default: break;
        }
        return 0;
    }
    if (ShowsBatchResultRows() && message == WM_MOUSEWHEEL) {
        // One notch moves three rows, and turning away from the user goes back towards the first:
        // 120 gives 1 notch and 3 rows up, -240 gives -2 and 6 rows down.
        const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
        ScrollBatchResult(m_nResultFirst - 3 * notches);
        return 0;
    }
    if (message == kBatchRefusalMsg) {
        if (!m_batchRefusal.IsEmpty()) Message(m_batchRefusal, 48);
        // Emptied after it was shown, so another such message with no new text behind it shows
        // nothing.
        m_batchRefusal.Empty();
        return 0;
    }
    if (message == WM_NOTIFY && lParam) {
        const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
        // Every notification begins with the common header, so the sender's id and code can be
        // read from any of them. The row and column exist only in the grid's own, so they are read
        // after both checks.
        if (nm->hdr.idFrom == 1376 && static_cast<int>(nm->hdr.code) == GVN_CLICK) {
            OnBatchGridClick(nm->iRow, nm->iColumn);
            return 0;
        }
        if (nm->hdr.idFrom == 1376 && static_cast<int>(nm->hdr.code) == GVN_ENDLABELEDIT)
            return OnBatchLotsEditEnd(nm->iRow, nm->iColumn);
    }
    // 2102 is the product list of the batch. A change is taken only during input, since a running
    // batch must keep its product.
    if (message == WM_COMMAND && LOWORD(wParam) == 2102 && HIWORD(wParam) == CBN_SELCHANGE) {
        if (m_nState == STATE_INPUT) OnBatchProductChanged();
        return 0;
    }
    if (message == WM_LBUTTONDOWN && !m_bBatch) {
        // Client coordinates can be negative, so each half of lParam is read as a signed number.
        const CPoint p(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // The order of this table matters: the first two zones belong to the lots and the even
        // ones step up. Index 2, kDevUp, thus gives Step(false, true). OnTimer uses the same rule
        // for the held zone.
        const CRect* zones[] = {&kLotsUp, &kLotsDown, &kDevUp, &kDevDown};
        for (int i = 0; i < 4; ++i)
            if (zones[i]->PtInRect(p)) {
                // One step now and more while the button is held.
                m_nHeldZone = i;
                SetTimer(kDlgPingCangRepeatTimer, 300);
                // The button may come up outside the window: it still ends the repeat.
                SetCapture();
                Step(i < 2, i % 2 == 0);
                return 0;
            }
    }
    // A change of lots changes the expected profit, and a change of deviation changes the range
    // painted beside it, so either one repaints. The message still goes on to the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        if (LOWORD(wParam) == 1338) RecalcProfit();
        Invalidate(FALSE);
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

// Handles the four timers of this window and passes any other id to the base class.
void CDlgPingCang::OnTimer(UINT_PTR id) {
    if (id == kDlgPingCangTimeoutTimer) {
        KillTimer(kDlgPingCangTimeoutTimer);
        KillTimer(kDlgPingCangAnimTimer);
        // A time-out counts only while an answer is still awaited; if the result came first, it is
        // left as it is. The success flag and code are set before SetState because the caption
        // depends on them.
        if (m_nState == STATE_SENDING) {
            m_bSuccess = false;
            m_nResultCode = kTimeoutResult;
            SetState(STATE_RESULT);
            ApplyVisibility();
            if (!IsWindowVisible()) ShowWindow(SW_SHOW);
            Invalidate(FALSE);
        }
        return;
    }
    if (id == kDlgPingCangAnimTimer) {
        if (m_nState == STATE_RESULT) {
            KillTimer(kDlgPingCangAnimTimer);
            g_dlgPingCangAnim = 0;
            return;
        }
        // Three texts take turns on the button: a counter of 3 gives the first again, 4 the
        // second.
        static const UINT kTexts[] = {13828, 13832, 13836};
        m_btnSending.SetWindowText(LANG_TEXT(kTexts[g_dlgPingCangAnim % 3]));
        ++g_dlgPingCangAnim;
        return;
    }
    if (id == kDlgPingCangQuoteTimer) {
        TradeQuote q;
        // The quote goes through UpdateQuote like one from outside, so the marker, the profit and
        // the repaint follow the same rules.
        if (m_productId && tradesvc::GetQuote(m_productId, q)) UpdateQuote(q, m_tradeCode);
        return;
    }
    if (id == kDlgPingCangRepeatTimer) {
        if (m_nHeldZone >= 0) Step(m_nHeldZone < 2, m_nHeldZone % 2 == 0);
        else KillTimer(kDlgPingCangRepeatTimer);
        return;
    }
    IBaseSkinDialog::OnTimer(id);
}

// Keeps the last quote of each code, including codes not on show, so a later opening has a price
// at once. The window itself follows only its own code and only during input; while sending and in
// the result, the prices stand still.
void CDlgPingCang::UpdateQuote(const TradeQuote& quote, const std::string& code) {
    const auto prev = m_quotes.find(code);
    // The old price is read before the entry is overwritten. For the first quote of a code, the
    // new price serves as the old one, so no rise or fall is shown.
    const double before = prev != m_quotes.end() ? prev->second.price : quote.price;
    m_quotes[code] = quote;
    if (code != m_tradeCode || m_nState != STATE_INPUT) return;
    // The marker keeps its direction when the price stays the same: after a move from 2400.10 to
    // 2400.30 it is 1, and a repeated 2400.30 leaves it at 1.
    m_nMarker = quote.price > before + 0.00001 ? 1 : (quote.price < before - 0.00001 ? -1 : m_nMarker);
    const bool moved = std::fabs(quote.buy - m_quote.buy) > 1e-9 || std::fabs(quote.sell - m_quote.sell) > 1e-9;
    m_quote = quote;
    if (m_bBatch) {
        if (moved) RecalcBatch();
        return;
    }
    RecalcProfit();
    if (moved) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Painting

CString CDlgPingCang::PriceText(double v) const { return Fixed(v, m_nDigits); }

// Gives the window's contents as lines of text for its state. OnPaint uses these lines for a
// successful close only and draws the other states with its own calls, so a change of wording
// there has to be made in both places.
std::vector<CString> CDlgPingCang::ViewLines() const {
    if (m_bBatch) return BatchViewLines();
    std::vector<CString> lines;
    CString s;
    if (m_nState != STATE_RESULT) {
        s.Format(u"%s  %s", LANG_TEXT(26908).GetString(), m_name.GetString());
        lines.push_back(s);
        s.Format(u"%s  %s  %s", LANG_TEXT(12569).GetString(), PriceText(m_quote.sell).GetString(),
                 PriceText(m_quote.buy).GetString());
        lines.push_back(s);
        double low = 0, high = 0;
        AcceptableRange(low, high);
        s.Format(u"%s%s(%s - %s)", LANG_TEXT(8364).GetString(), CString().GetString(), PriceText(low).GetString(),
                 PriceText(high).GetString());
        lines.push_back(s);
        s.Format(u"%s %.2f", LANG_TEXT(12581).GetString(), RoundTo(m_dExpectedProfit, 2));
        lines.push_back(s);
        return lines;
    }
    if (m_nResultCode == kTimeoutResult) {
        lines.push_back(LANG_TEXT(7639));
        lines.push_back(LANG_TEXT(12934));
        return lines;
    }
    if (!m_bSuccess) {
        lines.push_back(LANG_TEXT(11685));
        lines.push_back(GetRetCodeText(m_nResultCode));
        return lines;
    }
    // OnPaint takes the first line as the heading without checking the size, so a success always
    // has at least this one.
    lines.push_back(LANG_TEXT(9190));
    if (m_bHasResultDeal) {
        lines.push_back(FormatUserTime(m_resultDeal.Time));
        // The position closed, by the number the panel showed it under.
        const std::uint32_t position = m_resultDeal.PositionID ? m_resultDeal.PositionID : m_nClosingPosition;
        s.Format(u"%s #%u", m_name.GetString(), position);
        lines.push_back(s);
        CString f;
        // The format is built in two passes, because the number of decimals depends on the
        // product. With 2 digits, the doubled percent signs leave "%.2f" for the lots and "@%.2f"
        // for the price. The inserted texts become part of the second format, so they must not
        // contain percent signs themselves.
        f.Format(u"%s  %s %%.2f%s  @%%.%df", LANG_TEXT(8440).GetString(),
                 LANG_TEXT(tradeside::TextId(tradeside::DealSide(m_resultDeal))).GetString(), LANG_TEXT(13856).GetString(),
                 m_nDigits);
        s.Format(f.GetString(), m_dSentVolume, m_resultDeal.Price);
        lines.push_back(s);
    }
    return lines;
}

// Draws the whole window through a memory DC, from the frame up. The font selected at the start is
// put back on both ways out, so none of the window's fonts stays selected when the DC goes.
void CDlgPingCang::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, Colour(133), FALSE);
    dc.SetBkMode(TRANSPARENT);
    const COLORREF text = Colour(128);
    CFont* old = dc.SelectObject(&m_textFont);
    if (m_bBatch) {
        PaintBatch(&dc, rc);
        dc.SelectObject(old);
        return;
    }
    auto line = [&](const CString& s, int x, int y, int w, COLORREF c, UINT fmt = DT_LEFT) {
        dc.SetTextColor(c);
        CRect r(x, y, x + w, y + 20);
        dc.DrawText(s.GetString(), s.GetLength(), &r, fmt | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    if (m_nState != STATE_RESULT) {
        CString s;
        s.Format(u"%s  %s", LANG_TEXT(26908).GetString(), m_name.GetString());
        line(s, 20, 26, rc.Width() - 40, text);
        line(LANG_TEXT(12569), 20, 49, 75, text);
        const COLORREF priceColour = Colour(m_nMarker > 0 ? 174 : (m_nMarker < 0 ? 175 : 176));
        line(PriceText(m_quote.sell), 152, 49, 76, priceColour);
        line(PriceText(m_quote.buy), 286, 49, rc.Width() - 296, priceColour);
        // After a move each price carries the rise or fall picture.
        if (m_nMarker != 0) {
            Image* img = nullptr;
            if (LoadPngFromResource(m_nMarker > 0 ? 459 : 460, &img) && img) {
                // The picture follows the price text but never starts beyond 226, which keeps it
                // clear of the buy price at 286. A text 40 wide puts it at 196; one 80 wide would
                // put it at 236 and is held at 226.
                DrawImage(&dc, img, std::min(152 + static_cast<int>(dc.GetTextExtent(PriceText(m_quote.sell)).cx) + 4, 226), 54);
                DrawImage(&dc, img, 286 + static_cast<int>(dc.GetTextExtent(PriceText(m_quote.buy)).cx) + 4, 54);
                // The loader hands over a new image on each paint, so it is deleted here after
                // both drawings.
                delete img;
            }
        }
        line(LANG_TEXT(12577), 20, 83, 75, text);
        line(LANG_TEXT(12573), 20, 113, 75, text);
        double low = 0, high = 0;
        AcceptableRange(low, high);
        s.Format(u"%s(%s - %s)", LANG_TEXT(8364).GetString(), PriceText(low).GetString(), PriceText(high).GetString());
        line(s, 195, 113, rc.Width() - 205, text);
        line(LANG_TEXT(12581), 20, 143, 110, text);
        const double p = RoundTo(m_dExpectedProfit, 2);
        s.Format(u"%.2f", p);
        // The colour follows the rounded figure, so it agrees with the text: -0.004 is shown as
        // zero and takes the same colour as a gain, while -0.01 takes the loss colour.
        line(s, 135, 143, 120, Colour(p > 0.001 ? 174 : (p < -0.001 ? 173 : 174)));
        // Spin arrows beside the two edits.
        for (const CRect* z : {&kLotsUp, &kLotsDown, &kDevUp, &kDevDown}) {
            const bool up = z == &kLotsUp || z == &kDevUp;
            const int cx = z->CenterPoint().x, cy = z->CenterPoint().y;
            // Builds a small triangle around the zone's centre, pointing up or down. For kLotsUp
            // the centre is (183, 88), which gives the corners (180, 90), (187, 90) and (183, 86).
            POINT tri[3] = {{cx - 3, up ? cy + 2 : cy - 2}, {cx + 4, up ? cy + 2 : cy - 2}, {cx, up ? cy - 2 : cy + 2}};
            CBrush b(text);
            CPen pen(PS_SOLID, 1, text);
            CBrush* ob = dc.SelectObject(&b);
            CPen* op = dc.SelectObject(&pen);
            dc.Polygon(tri, 3);
            // The old brush and pen go back before the local ones are destroyed at the end of the
            // loop body, because a GDI object must not be deleted while it is selected.
            dc.SelectObject(ob);
            dc.SelectObject(op);
        }
    } else if (m_nResultCode == kTimeoutResult) {
        DrawResultIcon(&dc, ICON_ATTENTION, 119, 30);
        dc.SelectObject(&m_boldFont);
        line(LANG_TEXT(7639), 160, 36, rc.Width() - 170, Colour(140));
        DrawTimeoutAdvice(&dc, &m_textFont, 40, 72, rc.Width() - 70);
    } else if (!m_bSuccess) {
        DrawResultIcon(&dc, ICON_FAILURE, 119, 30);
        dc.SelectObject(&m_boldFont);
        line(LANG_TEXT(11685), 160, 36, rc.Width() - 170, Colour(140));
        dc.SelectObject(&m_textFont);
        const CString why = GetRetCodeText(m_nResultCode);
        dc.SetTextColor(Colour(140));
        // A reason shorter than 15 characters starts further right, under the heading; a longer
        // one starts at 160 to have more width for its lines.
        const int x = why.GetLength() < 15 ? 200 : 160;
        tradedlg::DrawTextLines(&dc, why, CRect(x, 70, rc.Width() - 20, 150));
    } else {
        const std::vector<CString> lines = ViewLines();
        DrawResultIcon(&dc, ICON_SUCCESS, 119, 30);
        dc.SelectObject(&m_boldFont);
        line(lines[0], 160, 36, rc.Width() - 170, Colour(174));
        dc.SelectObject(&m_textFont);
        // The lines after the heading are 26 apart: the first at 70, the second at 96, the third
        // at 122.
        for (std::size_t i = 1; i < lines.size(); ++i) line(lines[i], 60, 70 + static_cast<int>(i - 1) * 26, rc.Width() - 80, text);
    }
    dc.SelectObject(old);
}
