/*
 * Edits how orders and closes are confirmed and which lot size one-click trading uses, on two
 * pages sharing one window. The controls are a draft: ShowSettings fills them from the store's
 * setting block, and the block changes when OnApply reads them back, gets the risk warning
 * accepted where needed, saves and notifies. Cancelling copies the block over the draft again. The
 * labels and headings are painted by OnPaint according to the current page, so a page switch needs
 * both the controls' visibility and a repaint. LoadSettings needs no window and prepares the block
 * itself.
 */
#include "Gold/GoldTrader/DlgTradeSetting.h"

#include <iterator>
#include <utility>

#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "controls/MemDCLy.h"
#include "controls/PublicDraw.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/DataBase.h"
#include "lang/TextRes.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/WinUser.h"

using namespace tradedlg;

namespace {

// The three button messages that act on the settings go through the message map; the page and tab
// messages are handled in WindowProc.
constexpr UINT kOkMsg = WM_USER + 111;
constexpr UINT kDlgTradeSettingCancelMsg = WM_USER + 112;
constexpr UINT kPage1Msg = WM_USER + 113;
constexpr UINT kPage2Msg = WM_USER + 114;
constexpr UINT kRestoreMsg = WM_USER + 115;
constexpr UINT kTabMsg = WM_USER + 2;
constexpr UINT kTabId = 12001;
constexpr int kTradeChanged = 36;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTradeSetting, IBaseSkinDialog)
ON_MESSAGE(kOkMsg, &CDlgTradeSetting::OnApply)
ON_MESSAGE(kDlgTradeSettingCancelMsg, &CDlgTradeSetting::OnCancelButton)
ON_MESSAGE(kRestoreMsg, &CDlgTradeSetting::OnRestore)
END_MESSAGE_MAP()

CDlgTradeSetting::CDlgTradeSetting() : IBaseSkinDialog(1701) {
    m_defaultSize = CSize(kWidth, kHeight);
    m_font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_smallFont.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
    m_boldFont.CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

CDlgTradeSetting::~CDlgTradeSetting() {
    // Pairs with AddWnd in OnInitDialog, for a window that still exists when the object goes.
    if (GetSafeHwnd()) CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
}

// True means that stored settings were found. Otherwise the defaults (confirm every order and
// close, each product's own lots) are put in the block and saved at once, and the result is false;
// a null store also gives false and writes nothing.
bool CDlgTradeSetting::LoadSettings(CTradeData* store) {
    if (!store) return false;
    if (store->LoadTradeSetting()) return true;
    TradeSettingBlock& b = store->m_TradeSetting;
    b.TradeMode = 0;
    b.CloseMode = 0;
    b.IsConstVol = false;
    b.ConstVol = 1.0;
    b.LastVol = 1.0;
    b.Stored = 1.0;
    store->SaveTradeSetting();
    return false;
}

// Runs again whenever the window is made anew, so state kept in members, such as the tab items, is
// reset here. The controls get neutral defaults; the stored choices are put in by ShowSettings.
BOOL CDlgTradeSetting::OnInitDialog() {
    IBaseSkinDialog::OnInitDialog();
    LoadSharedResources();
    // The window follows skin changes while it lives, shown or hidden.
    CConfig::GetInstance()->AddWnd(GetSafeHwnd());
    // The rectangle is provisional: OnSize places the buttons from the client size.
    auto button = [&](CPngButtonEx& b, const CString& text, UINT id, UINT msg) {
        b.Create(text.GetString(), CRect(0, 0, 90, 28), this, id, msg);
        b.m_pFont = &m_font;
    };
    button(m_btnOk, LANG_TEXT(9230), 4058, kOkMsg);
    button(m_btnCancel, LANG_TEXT(9234), 4059, kDlgTradeSettingCancelMsg);
    button(m_btnRestore, LANG_TEXT(41360), 4060, kRestoreMsg);
    // The pages' tab bar; its colours are the skin's (ApplySkin).
    m_tab.Create(u"KvzTabBar", u"", 0x56002800, CRect(0, 0, 300, 30), this, kTabId);
    // The bar reports a chosen tab with this message and its zero-based index in wParam, which
    // WindowProc turns into a page number.
    m_tab.m_nNotifyMsg = kTabMsg;
    m_tab.m_nTabHeight = 28;
    m_tab.m_nTabWidth = 110;
    m_tab.m_nGap = 4;
    m_tab.m_nLeftMargin = 10;
    // A window made again (after a language switch) starts its bar afresh.
    m_tab.m_items.clear();
    m_tab.m_nCurSel = -1;
    m_tab.AddItem(LANG_TEXT(11289).GetString(), FALSE);
    m_tab.AddItem(LANG_TEXT(11297).GetString(), TRUE);
    // Each radio is an owner-drawn button (its click comes as BN_CLICKED) painted by the radio:
    // on the pages' ground (ApplySkin), the shared radio mark 12 pixels in.
    auto radio = [&](CRadioEx& r, UINT id, int x, int y) {
        r.Create(u"Button", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, y, x + 32, y + 20), this, id);
        r.m_pMarkImage = CPublicDraw::GetInstance()->GetBitmap(nullptr, 84);
        r.m_bChecked = 0;
    };
    // The numbers are the ids OnCommand switches on; a radio added here needs a case there and a
    // place in its group.
    radio(m_radioConfirm, 4053, 43, 70);
    radio(m_radioOneClick, 4054, 43, 97);
    radio(m_radioDoubleClick, 4055, 43, 124);
    radio(m_radioCloseConfirm, 891, 43, 208);
    radio(m_radioCloseAtOnce, 892, 43, 238);
    radio(m_radioLastLots, 4155, 48, 74);
    radio(m_radioFixedLots, 4156, 48, 109);
    m_comboLots.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, CRect(135, 106, 187, 163), this, 4157);
    m_comboLots.m_bSkinned = 1;
    // Typed lots are limited to numbers with two decimals, the precision that SetPage2 and
    // RefreshLotList use for their texts.
    m_comboLots.m_bNumeric = 1;
    m_comboLots.m_bDecimal = 1;
    m_comboLots.m_nMaxDecimals = 2;
    m_comboLots.m_dMax = 9999.0;
    m_comboLots.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
    ApplySkin();
    MoveWindow(0, 0, kWidth, kHeight);
    SetWindowText(LANG_TEXT(12914));
    SetPage1(0, 0);
    SetPage2(false, 1.0);
    RefreshLotList();
    // Comes after every control exists, since it hides those of the second page and sets the bar's
    // selection.
    SelectPage(1);
    CenterWindow(nullptr);
    // The size may already be the final one: no size change would place the controls.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return TRUE;
}

void CDlgTradeSetting::ApplySkin() {
    if (!m_btnOk.GetSafeHwnd()) return;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // Remembered so that ShowSettings can notice a skin change that did not reach this window.
    m_nSkinWorn = white ? 1 : 0;
    m_btnOk.m_image.SetImage(white ? 640 : 645, 3, 1, u"png");
    m_btnCancel.m_image.SetImage(white ? 641 : 644, 3, 1, u"png");
    m_btnRestore.m_image.SetImage(white ? 641 : 644, 3, 1, u"png");
    for (CPngButtonEx* b : {&m_btnOk, &m_btnCancel, &m_btnRestore}) {
        b->m_crText = white ? 0x000000 : 0xFFFFFF;
        // The picture's rounded corners show the window's face, not a dark square.
        b->m_crBack = b->m_crPressedBack = Colour(150);
    }
    // The pages' tab bar in the skin's colours: the chosen tab in the page's ground, opening into
    // the page, its caption bright; the others on the bar's ground.
    m_tab.UseSkinColours({.ground = 149, .chosenFill = 148, .chosenLine = 148, .bottomLine = 149});
    // The radios stand on the pages' ground (kind 150; kind 148 is a bright green mark colour, no
    // ground).
    for (CRadioEx* r : {&m_radioConfirm, &m_radioOneClick, &m_radioDoubleClick, &m_radioCloseConfirm, &m_radioCloseAtOnce,
                        &m_radioLastLots, &m_radioFixedLots}) {
        r->m_crBack = Colour(150);
        r->m_crText = Colour(156);
    }
    m_comboLots.SetColors(white ? RGB(0xFF, 0xFF, 0xFF) : RGB(0x2B, 0x2A, 0x2A), white ? RGB(0x20, 0x20, 0x20) : RGB(0xE6, 0xE6, 0xE6),
                          white ? RGB(0xB0, 0xB0, 0xB0) : RGB(0x4C, 0x4C, 0x4C));
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// Shared by OnSize and OnPaint so that the label and the lots box stay in line. The box starts at
// 82 + 50 + 3 = 135, or at 200 for languages 2 and 3.
int CDlgTradeSetting::FixedLabelWidth() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang == 2 || lang == 3 ? 115 : 50;
}

void CDlgTradeSetting::OnSize(UINT type, int cx, int cy) {
    IBaseSkinDialog::OnSize(type, cx, cy);
    m_rcClose = CRect(cx - 20, 3, cx - 5, 18);
    // The close mark above needs only the size; the rest waits until OnInitDialog has made the
    // controls.
    if (!m_btnOk.GetSafeHwnd()) return;
    m_tab.MoveWindow(1, 24, cx - 2, 28);
    m_btnRestore.MoveWindow(cx - 165, cy - 78, 150, 28);  // wide enough for the Vietnamese text
    // The lots box follows its label, which is longer in English and Vietnamese.
    if (m_comboLots.GetSafeHwnd()) m_comboLots.MoveWindow(82 + FixedLabelWidth() + 3, 106, 52, 57);
    // Both buttons are 90 wide and start 170 apart, which leaves a gap of 80. A client width of
    // 420 puts them at 100 and 270.
    m_btnOk.MoveWindow(cx / 3 - 40, cy - 38, 90, 28);
    m_btnCancel.MoveWindow(cx / 3 - 40 + 170, cy - 38, 90, 28);
}

// The chosen radio is found by address, so it must be in the group passed; otherwise the whole
// group ends up unchecked.
void CDlgTradeSetting::Select(CRadioEx& chosen, std::initializer_list<CRadioEx*> group) {
    for (CRadioEx* r : group) {
        r->m_bChecked = r == &chosen ? 1 : 0;
        r->Invalidate(FALSE);
    }
}

void CDlgTradeSetting::SetPage1(int tradeMode, int closeMode) {
    if (!m_radioConfirm.GetSafeHwnd()) return;
    // An unknown mode falls back to the confirming choice, the most cautious one.
    Select(tradeMode == 1 ? m_radioOneClick : (tradeMode == 2 ? m_radioDoubleClick : m_radioConfirm),
           {&m_radioConfirm, &m_radioOneClick, &m_radioDoubleClick});
    Select(closeMode == 1 ? m_radioCloseAtOnce : m_radioCloseConfirm, {&m_radioCloseConfirm, &m_radioCloseAtOnce});
}

// The inverse of SetPage1. Without a window both values are 0, the confirming modes.
void CDlgTradeSetting::GetPage1(int& tradeMode, int& closeMode) const {
    tradeMode = 0;
    closeMode = 0;
    if (!m_radioConfirm.GetSafeHwnd()) return;
    tradeMode = m_radioOneClick.m_bChecked ? 1 : (m_radioDoubleClick.m_bChecked ? 2 : 0);
    closeMode = m_radioCloseAtOnce.m_bChecked ? 1 : 0;
}

void CDlgTradeSetting::SetPage2(bool fixed, double lots) {
    if (!m_radioLastLots.GetSafeHwnd()) return;
    // The lots box is left alone here and keeps whatever it shows.
    if (!fixed) {
        Select(m_radioLastLots, {&m_radioLastLots, &m_radioFixedLots});
        return;
    }
    Select(m_radioFixedLots, {&m_radioLastLots, &m_radioFixedLots});
    m_comboLots.EnableWindow(TRUE);
    const CString text = Fixed(lots, 2);
    // The list entries are formatted by the same call, so a preset is found by exact text and
    // selected; another size is shown as typed text.
    const int i = m_comboLots.FindStringExact(-1, text.GetString());
    if (i >= 0) m_comboLots.SetCurSel(i);
    else m_comboLots.SetWindowText(text);
}

// False only when fixed lots are chosen and the box is blank, after telling the user or, with no
// message function set, the log. With the other radio the box is not read and lots comes back as
// 1.0, which OnApply then stores as ConstVol.
bool CDlgTradeSetting::GetPage2(bool& fixed, double& lots) {
    fixed = false;
    lots = 1.0;
    if (!m_radioFixedLots.GetSafeHwnd() || !m_radioFixedLots.m_bChecked) return true;
    CString t;
    m_comboLots.GetWindowText(t);
    t.Trim();
    if (t.IsEmpty()) {
        if (m_message) m_message(LANG_TEXT(11657));
        else WriteLog(LOG_LEVEL_WARNING, u"trade settings: %s", LANG_TEXT(11657).GetString());
        return false;
    }
    fixed = true;
    lots = ParseNumber(t);
    return true;
}

// Fills the list with the presets of the first tradable product; with no store or no such product
// it stays empty. It can change what the box shows, so callers that want the fixed size displayed
// call SetPage2 afterwards.
void CDlgTradeSetting::RefreshLotList() {
    if (!m_comboLots.GetSafeHwnd()) return;
    m_comboLots.ResetContent();
    const TradeProductEntry* e = m_store ? m_store->GetFirstTradableSymbol() : nullptr;
    if (!e || !e->symbol) return;
    for (double v : e->symbol->LotPresets) m_comboLots.AddString(Fixed(v, 2).GetString());
    // Index 2 is the third preset; a list of one or two entries gets no selection.
    if (m_comboLots.GetCount() > 2) m_comboLots.SetCurSel(2);
}

void CDlgTradeSetting::SelectPage(int page) {
    // Any number other than 2 means the first page.
    m_nPage = page == 2 ? 2 : 1;
    ApplyPageVisibility();
    Invalidate(FALSE);
}

void CDlgTradeSetting::ApplyPageVisibility() {
    if (!m_radioConfirm.GetSafeHwnd()) return;
    const int one = m_nPage == 1 ? SW_SHOW : SW_HIDE, two = m_nPage == 2 ? SW_SHOW : SW_HIDE;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_radioConfirm, &m_radioOneClick, &m_radioDoubleClick, &m_radioCloseConfirm,
                                                 &m_radioCloseAtOnce})
        w->ShowWindow(one);
    for (CWnd* w : std::initializer_list<CWnd*>{&m_radioLastLots, &m_radioFixedLots, &m_comboLots}) w->ShowWindow(two);
    // Pages count from 1 and tabs from 0, so page 2 is tab 1. When the click came from the bar
    // itself the two may already agree and nothing is redrawn.
    if (m_tab.GetSafeHwnd() && m_tab.GetCurSel() != m_nPage - 1) {
        m_tab.m_nCurSel = m_nPage - 1;
        m_tab.Invalidate(FALSE);
    }
}

// Creates the window on first use and gives up if that fails. The list is refilled before SetPage2
// so that the stored size can be looked up in it. Calling this while the window is open replaces
// unsaved changes with the stored settings and returns to the first page.
void CDlgTradeSetting::ShowSettings() {
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return;
    // A skin chosen while no notice could reach the window (made again meanwhile) is worn now.
    if (m_nSkinWorn != (CColorManager::GetInstance()->m_nSkin == 1 ? 1 : 0)) ApplySkin();
    RefreshLotList();
    if (m_store) {
        const TradeSettingBlock& b = m_store->m_TradeSetting;
        SetPage1(b.TradeMode, b.CloseMode);
        SetPage2(b.IsConstVol, b.ConstVol);
    }
    SelectPage(1);
    // An open window stays where the user has moved it.
    if (!IsWindowVisible()) CenterWindow(nullptr);
    ShowWindow(SW_SHOW);
    BringWindowToTop();
}

// Replaces the captions held by controls. Headings and radio labels are looked up during painting,
// so the final redraw renews them.
void CDlgTradeSetting::ChangeLanguage() {
    if (!GetSafeHwnd()) return;
    SetWindowText(LANG_TEXT(12914));
    const UINT tabs[] = {11289, 11297};
    for (std::size_t i = 0; i < m_tab.m_items.size() && i < std::size(tabs); ++i) m_tab.m_items[i].caption = LANG_TEXT(tabs[i]);
    m_tab.RecalcLayout();
    m_tab.Invalidate(FALSE);
    m_btnOk.SetWindowText(LANG_TEXT(9230));
    m_btnCancel.SetWindowText(LANG_TEXT(9234));
    m_btnRestore.SetWindowText(LANG_TEXT(41360));
    // The lots box stands after its label, whose width depends on the language.
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Nothing is written until the input and the warning have both passed; an early return leaves the
// window open with the draft intact.
LRESULT CDlgTradeSetting::OnApply(WPARAM, LPARAM) {
    bool fixed = false;
    double lots = 1.0;
    if (!GetPage2(fixed, lots) || !m_store) return 0;
    int mode = 0, close = 0;
    GetPage1(mode, close);
    TradeSettingBlock& b = m_store->m_TradeSetting;
    // A faster way of trading is switched on only after the risk warning is accepted.
    if (((mode == 1 || mode == 2) && mode != b.TradeMode) || (close == 1 && b.CloseMode != 1)) {
        // With no disclaimer function set, the change counts as refused.
        if (!m_disclaimer || m_disclaimer() != IDOK) return 0;
    }
    // The reference points into the store, so these writes are live before the save.
    b.IsConstVol = fixed;
    b.ConstVol = lots;
    b.CloseMode = close;
    b.TradeMode = mode;
    m_store->SaveTradeSetting();
    // One-click lots: the fixed size for every product, or back to each product's own.
    std::vector<TradeProductEntry*> products;
    m_store->CopyProducts(products);
    // Applied to the products in memory at once: with fixed lots of 0.5 each entry gets 0.5, and
    // switching back restores its own value from ownLots.
    for (TradeProductEntry* e : products)
        if (e) e->defaultLots = fixed ? lots : e->ownLots;
    RefreshLotList();
    // Refilling the list may have selected another preset; this shows the saved size again.
    SetPage2(b.IsConstVol, b.ConstVol);
    // Sent after the block and the products' lots are updated, so a receiver that reads them sees
    // the new values.
    tradesvc::NotifyTradeChanged(kTradeChanged, 0);
    m_store->Notify(kTradeChanged, 0);  // the trade panel's close mode
    ShowWindow(SW_HIDE);
    return 0;
}

// Throws the draft away by loading the stored values back into the controls, then hides the window
// without saving.
LRESULT CDlgTradeSetting::OnCancelButton(WPARAM, LPARAM) {
    if (m_store) {
        SetPage1(m_store->m_TradeSetting.TradeMode, m_store->m_TradeSetting.CloseMode);
        SetPage2(m_store->m_TradeSetting.IsConstVol, m_store->m_TradeSetting.ConstVol);
    }
    ShowWindow(SW_HIDE);
    return 0;
}

// Resets the visible page only, to the same choices LoadSettings uses as defaults. It changes the
// draft; the store keeps its values until OnApply.
LRESULT CDlgTradeSetting::OnRestore(WPARAM, LPARAM) {
    if (m_nPage == 1) SetPage1(0, 0);
    else SetPage2(false, 1.0);
    return 0;
}

// Only hides: the OK button has a message of its own that leads to OnApply.
void CDlgTradeSetting::OnOK() { ShowWindow(SW_HIDE); }

void CDlgTradeSetting::OnCancel() { OnCancelButton(); }

BOOL CDlgTradeSetting::PreTranslateMessage(MSG* msg) {
    // 13 is the Enter key. Swallowing it keeps a press in the lots box from reaching the dialog's
    // default handling.
    if (msg->wParam == 13 && msg->message == WM_KEYDOWN) return TRUE;
    return IBaseSkinDialog::PreTranslateMessage(msg);
}

BOOL CDlgTradeSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        // The radio pressed becomes the only one of its group.
        CRadioEx* trade[] = {&m_radioConfirm, &m_radioOneClick, &m_radioDoubleClick};
        CRadioEx* close[] = {&m_radioCloseConfirm, &m_radioCloseAtOnce};
        CRadioEx* lots[] = {&m_radioLastLots, &m_radioFixedLots};
        // Order mode, close mode and lots are separate groups, so a click clears only its own
        // neighbours. Nothing is saved here; other ids go on to the base class.
        switch (LOWORD(wParam)) {
        case 4053: Select(*trade[0], {trade[0], trade[1], trade[2]}); return TRUE;
        case 4054: Select(*trade[1], {trade[0], trade[1], trade[2]}); return TRUE;
        case 4055: Select(*trade[2], {trade[0], trade[1], trade[2]}); return TRUE;
        case 891: Select(*close[0], {close[0], close[1]}); return TRUE;
        case 892: Select(*close[1], {close[0], close[1]}); return TRUE;
        case 4155: Select(*lots[0], {lots[0], lots[1]}); return TRUE;
        case 4156: Select(*lots[1], {lots[0], lots[1]}); return TRUE;
        default: break;
        }
    }
    return IBaseSkinDialog::OnCommand(wParam, lParam);
}

LRESULT CDlgTradeSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DATA_UPDATE) {
        // Other data updates are swallowed without action.
        if (static_cast<int>(wParam) == DU_CONFIG) ApplySkin();
        return 0;
    }
    // Signed off while the handle is still valid, as a window made again registers under its new
    // handle. The message still goes on to the base class.
    if (message == WM_DESTROY) CConfig::GetInstance()->RemoveWnd(GetSafeHwnd());
    if (message == kPage1Msg || message == kPage2Msg) {
        SelectPage(message == kPage1Msg ? 1 : 2);
        return 0;
    }
    if (message == kTabMsg) {
        SelectPage(static_cast<int>(wParam) + 1);
        return 0;
    }
    return IBaseSkinDialog::WindowProc(message, wParam, lParam);
}

void CDlgTradeSetting::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, Colour(150), FALSE);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_boldFont);
    auto text = [&](const CString& s, int x, int y, int w, int h, COLORREF c) {
        dc.SetTextColor(c);
        CRect r(x, y, x + w, y + h);
        dc.DrawText(s.GetString(), s.GetLength(), &r, DT_LEFT | DT_WORDBREAK);
    };
    const COLORREF head = Colour(155), body = Colour(156);
    if (m_nPage == 1) {
        text(LANG_TEXT(11513), 12, 56, 700, 20, head);
        text(LANG_TEXT(11517), 12, 184, 700, 20, head);
        dc.SelectObject(&m_smallFont);
        const struct {
            CRadioEx* radio;
            UINT id;
        } rows[] = {{&m_radioConfirm, 11521}, {&m_radioOneClick, 11525}, {&m_radioDoubleClick, 11529},
                    {&m_radioCloseConfirm, 11533}, {&m_radioCloseAtOnce, 11537}};
        // Each label is placed from its radio's actual rectangle, converted from screen to client
        // coordinates, so moving a radio moves its text. The first radio spans 43 to 75 from the
        // left with its top at 70, so its label starts at 75, 73.
        for (const auto& r : rows) {
            CRect wr;
            r.radio->GetWindowRect(&wr);
            ScreenToClient(&wr);
            text(LANG_TEXT(r.id), wr.right, wr.top + 3, rc.Width() - wr.right - 20, 28, body);
        }
    } else {
        const int lang = CTextRes::GetInstance()->GetLangType();
        const bool latin = lang == 2 || lang == 3;
        CString heading;
        // Languages 2 and 3 take a space and a plain colon; the others join the words and use the
        // full-width colon.
        heading.Format(latin ? u"%s %s:" : u"%s%s：", LANG_TEXT(11028).GetString(), LANG_TEXT(11297).GetString());
        text(heading, 12, 56, 300, 20, head);
        dc.SelectObject(&m_smallFont);
        CString last, fixed;
        // The translated text is itself the format string, so each language must keep its one
        // string placeholder.
        last.Format(LANG_TEXT(41364).GetString(), LANG_TEXT(11184).GetString());
        fixed.Format(LANG_TEXT(41368).GetString(), LANG_TEXT(11184).GetString());
        text(last, 82, 77, 300, 20, body);
        text(fixed, 82, 112, FixedLabelWidth(), 20, body);
    }
    // The rule runs 90 pixels above the bottom, 12 above the restore button that OnSize puts at
    // 78.
    CPen line(PS_SOLID, 1, Colour(158));
    CPen* op = dc.SelectObject(&line);
    dc.MoveTo(12, rc.bottom - 90);
    dc.LineTo(rc.right - 12, rc.bottom - 90);
    // The pen must leave the context before it is destroyed at the end of the function.
    dc.SelectObject(op);
    dc.SelectObject(old);
}
