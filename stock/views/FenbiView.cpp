/*
 * Shows one product's ticks on a virtual screen, either as a trade strip above a tick list or as a
 * full list that fills the area. OnCreate builds the panes and then joins the data stores, whose
 * postings reach OnDataUpdate and are passed on to the panes. m_nListState says which list is in
 * use; RecalcLayout turns it into places, visibility and focus. Switching lists also posts a
 * maximise or restore for the whole pane.
 */
#include "views/FenbiView.h"

#include <algorithm>
#include <cstring>

#include "Gold/GoldTrader/TradeData.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "platform/MessageQueue.h"

CFenbiView::CFenbiView() {
    m_list.SetHost(this);
    m_full.SetHost(this);
    m_nFixedWidth = kFixedWidth;
}

CFenbiView::~CFenbiView() {
    if (GetSafeHwnd()) DestroyWindow();
}

// Joining and leaving share one list, so a store added here is also left in OnDestroy.
void CFenbiView::RegisterWithStores(bool add) {
    CData* data = CData::GetInstance();
    CDataBase* stores[] = {&data->GetMarketData(), &data->GetKLineData(), &data->GetUptrendData(),
                           &data->GetDetailData(), &data->GetBuySellData(), CState::GetInstance(),
                           data, CConfig::GetInstance()};
    for (CDataBase* s : stores) {
        if (!s) continue;
        if (add) s->AddWnd(m_hWnd);
        else s->RemoveWnd(m_hWnd);
    }
    if (add) {
        CLangPublic::GetInstance()->AddWnd(m_hWnd);
        // The trade store has no removal: a posting to a handle that is gone does nothing.
        CTradeData::GetInstance()->AddWnd(m_hWnd);
    } else {
        CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    }
}

int CFenbiView::OnCreate(LPCREATESTRUCT cs) {
    IBusinessWnd::OnCreate(cs);
    m_btnFold.Create(u"", CRect(0, 0, 0, 0), this, kFenbiFoldButtonId, WM_FENBIVIEW_FOLD);
    m_btnFold.m_image.SetImage((CConfig::GetInstance()->GetImgDirOfSkin() + u"Size_right.png").GetString(), 2,
                               DIRECT_HORIZONTAL, u"png");
    m_nListState = -1;
    // The screen and its panes start with empty rectangles; RecalcLayout gives them their places.
    m_screen.CreateScreen(this, CRect(0, 0, 0, 0), 0);
    for (int n : {0, 1, 2}) m_screen.AddLayer(n);
    // The full list is added hidden, since the view opens on the strip and the tick list.
    m_screen.AddWnd(&m_full, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_bFullHosted = true;
    m_screen.AddWnd(&m_list, nullptr, TRUE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_strip, nullptr, TRUE, RECT{0, 0, 0, 0});
    m_screen.SetInitialFocus(&m_list);
    if (m_tooltip.Create(&m_screen, 0x90000001)) {
        m_tooltip.AddTool(&m_screen, u"", nullptr, 1);
        m_tooltip.Activate(TRUE);
        m_tooltip.SetMaxTipWidth(200);
    }
    // Joined after the panes exist, because a posting may be handled as soon as the handle is
    // known to a store.
    RegisterWithStores(true);
    if (CState::IsUp(CState::GetInstance()->m_nHistoryState)) m_list.SetActive(TRUE);
    UpdateMaxButton();
    return 0;
}

void CFenbiView::OnDestroy() {
    // The stores are left first, so no new updates are aimed at panes that are being taken down.
    RegisterWithStores(false);
    m_list.SetActive(FALSE);
    m_full.SetActive(FALSE);
    if (m_tooltip.GetSafeHwnd()) m_tooltip.DestroyWindow();
    if (m_screen.GetSafeHwnd()) m_screen.DestroyWindow();
    IBusinessWnd::OnDestroy();
}

void CFenbiView::OnSize(UINT type, int cx, int cy) {
    IBusinessWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CFenbiView::OnSetFocus(CWnd* oldWnd) {
    IBusinessWnd::OnSetFocus(oldWnd);
    if (m_screen.GetSafeHwnd()) m_screen.SetFocus();
}

bool CFenbiView::ShowsExpiry() const {
    // No product, an unknown product and an entry without a symbol all count as having no expiry.
    const TradeProductEntry* e = m_nCodeId ? CTradeData::GetInstance()->FindProduct(ProductIdToKey(m_nCodeId)) : nullptr;
    return e && e->symbol && e->symbol->SymbolType == 2;
}

int CFenbiView::StripHeight() const { return ShowsExpiry() ? 250 : 230; }

void CFenbiView::RecalcLayout() {
    if (!m_screen.GetSafeHwnd()) return;
    CRect c;
    GetClientRect(&c);
    c.DeflateRect(1, 1);
    // A client area of zero size becomes -2 by -2 after the deflation, so it is reset to empty.
    if (c.Width() < 0 || c.Height() < 0) c.SetRectEmpty();
    m_screen.MoveWindow(&c);
    // The maximise/restore button (which switches the lists) stays above the screen.
    if (m_bShowButton && m_btnMax.GetSafeHwnd()) m_btnMax.BringWindowToTop();
    const int W = c.Width(), H = c.Height();
    // A client area of 302 by 602 leaves 300 by 600: the strip takes 0 to 230 and the list 230 to
    // 600. With a height of 100 the strip is cut to 100 and the list gets nothing.
    const int h = std::min(StripHeight(), std::max(H, 0));
    m_screen.MoveWnd(&m_strip, RECT{0, 0, W, h});
    m_screen.MoveWnd(&m_list, RECT{0, h, W, H});
    if (FullPresent()) m_screen.MoveWnd(&m_full, RECT{0, 0, W, H});
    // Any state other than kFullList lays out the strip and the tick list.
    const bool full = m_nListState == kFullList;
    m_screen.ShowWnd(&m_list, full ? FALSE : TRUE);
    m_screen.ShowWnd(&m_strip, full ? FALSE : TRUE);
    if (FullPresent()) m_screen.ShowWnd(&m_full, full ? TRUE : FALSE);
    // The focus target follows the visible list, so keys do not go to a hidden one.
    m_screen.SetInitialFocus(full ? static_cast<CVirtualWnd*>(&m_full) : &m_list);
}

void CFenbiView::SetProduct(int codeId) {
    // Stored before anything else because ShowsExpiry, and through it the strip's height, reads
    // it.
    m_nCodeId = codeId;
    m_list.SetProduct(codeId);
    if (FullPresent()) m_full.SetProduct(codeId);
    m_strip.SetProduct(codeId);
    m_strip.SetExpiryShown(ShowsExpiry() ? 1 : 0);
    const TradeProductEntry* e = CTradeData::GetInstance()->FindProduct(ProductIdToKey(codeId));
    // Set to 1 when the product has a symbol with a non-zero trade status; a product the trade
    // store does not know gives 0.
    m_bTradable = e && e->symbol && e->symbol->TradeStatus != 0 ? 1 : 0;
    // The new product may need a strip of 250 instead of 230, which moves the top of the list.
    RecalcLayout();
}

void CFenbiView::SetProductWithKey(int codeId, int marketKey) {
    // The key is unpacked low byte first: 0x030201 gives 1, 2, 3. The top byte is dropped and the
    // fourth element stays 0.
    m_marketKey[0] = static_cast<std::uint8_t>(marketKey & 0xFF);
    m_marketKey[1] = static_cast<std::uint8_t>((marketKey >> 8) & 0xFF);
    m_marketKey[2] = static_cast<std::uint8_t>((marketKey >> 16) & 0xFF);
    m_marketKey[3] = 0;
    SetProduct(codeId);
    if (m_nListState != kFullList) m_screen.ShowWnd(&m_list, TRUE);
}

PaneRecord* CFenbiView::SavePaneRecord() const {
    auto* record = NewPaneRecord<FenbiPaneRecord>();
    FillPaneHead(record, BUSINESS_TICK_VIEW, static_cast<int>(sizeof(FenbiPaneRecord)));
    return record;
}

void CFenbiView::RestorePaneRecord(const PaneRecord* record) {
    if (!record) return;
    IBusinessWnd::RestorePaneRecord(record);
    RecalcLayout();
    // The record keeps no product: the view starts on the dictionary's first product.
    const std::int32_t first = CData::GetInstance()->GetDict().GetFirstQueryId();
    SymbolInfo info;
    // When the dictionary has no entry for the id the key is 0, and the product is set all the
    // same.
    const int key = CData::GetInstance()->GetDict().GetSymbolInfo(first, &info) ? static_cast<int>(info.Key()) : 0;
    SetProductWithKey(first, key);
}

bool CFenbiView::RefreshData() {
    // When the base class declines the refresh, the panes are left as they are.
    if (!IBusinessWnd::RefreshData()) return false;
    // The list that is shown reloads.
    if (m_nListState == kFullList) {
        if (FullPresent()) m_full.SetActive(TRUE);
    } else {
        m_strip.Activate(0);
        m_list.SetActive(TRUE);
    }
    return true;
}

bool CFenbiView::IsInputChild(HWND target) const {
    // This test has to come first: an edit box not yet created has a null handle, which a null
    // target would match.
    if (!target) return false;
    // The edit accessors are not const; the cast serves to compare handles and changes nothing.
    auto& self = const_cast<CFenbiView&>(*this);
    CTradeWndEx& strip = self.m_strip;
    CFullFenBiWnd& full = self.m_full;
    for (CWnd* w : {static_cast<CWnd*>(&strip.LotsEdit()), static_cast<CWnd*>(&strip.RangeEdit()),
                    static_cast<CWnd*>(&full.m_editFrom), static_cast<CWnd*>(&full.m_editTo)}) {
        if (w->GetSafeHwnd() == target) return true;
    }
    return false;
}

void CFenbiView::UpdateMaxButton() {
    if (m_btnFold.GetSafeHwnd()) {
        const bool white = CConfig::GetInstance()->IsWhiteSkin();
        m_btnFold.m_crText = white ? 0x000000 : 0xFFFFFF;
        m_btnFold.m_crDisabledText = white ? 0x000000 : 0xFFFFFF;
        // The background depends on m_bFolded on the white skin, so a fold has to be followed by a
        // call to this method.
        m_btnFold.m_crBack = white ? (m_bFolded ? 0xFFFFFF : 0xEEEEEE) : 0x1A1A1A;
        m_btnFold.m_crPressedBack = white ? 0xF5F5F5 : 0x141414;
        m_btnFold.m_crArrowFill = white ? 0x000000 : 0xFFFFFF;
        m_btnFold.m_crArrowOutline = white ? 0x646464 : 0xC8C8C8;
        // The old brush is released before a new one is made, since this runs on every skin change
        // and fold.
        m_btnFold.m_frameBrush.DeleteObject();
        m_btnFold.m_frameBrush.CreateSolidBrush(white ? 0xCBC4B9 : 0x4C4C4C);
        m_btnFold.Invalidate(TRUE);
    }
    m_strip.ApplySkin();
    IBusinessWnd::UpdateMaxButton();
}

// The command is chosen from the pane's present state, so each call flips it. Callers must post it
// once per switch.
void CFenbiView::PostMaximiseToggle() { PostPaneCmd(IsMaximised() ? BWC_RESTORE : BWC_MAXIMISE); }

void CFenbiView::ToggleFullTickList() {
    // Going back to the tick list is done here; going to the full list is left to ShowList, which
    // also clears the filter.
    if (m_nListState == kFullList) {
        m_nListState = kTickList;
        if (FullPresent()) m_full.SetActive(FALSE);
        m_list.SetActive(TRUE);
        RecalcLayout();
        PostMaximiseToggle();
        return;
    }
    ShowList(kFullList);
}

void CFenbiView::ShowList(int state) {
    // Asking for the list already in use must do nothing, or the toggle at the end would flip the
    // pane's maximised state without a change of list.
    if (state == m_nListState) return;
    m_nListState = state;
    if (state == kFullList) {
        m_list.SetActive(FALSE);
        if (FullPresent()) {
            // The filter is cleared before activation, so the full list starts without the
            // previous visit's range.
            m_full.ResetFilter();
            m_full.SetActive(TRUE);
        }
    } else {
        if (FullPresent()) m_full.SetActive(FALSE);
        m_list.SetActive(TRUE);
    }
    RecalcLayout();
    PostMaximiseToggle();
}

void CFenbiView::OnFullTickListEscape() {
    // The tick view has no chart to go back to: Escape leaves the full list for the tick list.
    if (m_nListState == kFullList) ToggleFullTickList();
}

void CFenbiView::ToggleFold() {
    if (m_bCollapsed) {
        // Unfolding restores the width saved when folding, for example 300, then 1, then 300
        // again; a saved width of 0 or less falls back to kFixedWidth.
        m_nFixedWidth = m_nSavedFixedWidth > 0 ? m_nSavedFixedWidth : kFixedWidth;
        m_bCollapsed = false;
        m_bFolded = false;
        if (m_screen.GetSafeHwnd()) m_screen.ShowWindow(SW_SHOW);
        SetShowButton(true);
    } else {
        // Has to be saved before the width is overwritten with 1 below.
        m_nSavedFixedWidth = m_nFixedWidth;
        m_bCollapsed = true;
        m_nFixedWidth = 1;
        m_bFolded = true;
        if (m_screen.GetSafeHwnd()) m_screen.ShowWindow(SW_HIDE);
        SetShowButton(false);
    }
    // Called once both flags are set, because the fold button's background is taken from them.
    UpdateMaxButton();
    // The split that holds the view lays its two sides out again.
    if (m_pParent) m_pParent->Layout();
    else Layout();
}

LRESULT CFenbiView::OnDataUpdate(int kind, LPARAM lParam) {
    // Meaningful for the kinds that carry an id; the request note below is a payload and goes by
    // lParam itself.
    const int id = static_cast<int>(lParam);
    switch (kind) {
        case DU_PRODUCT:
            m_strip.OnQuote(id);
            m_list.UpdateData(id, 0);
            break;
        case DU_CONFIG:
            m_strip.ApplySkin();
            RecalcLayout();
            // A configuration change also reloads the lists, so it goes on into the data cases.
            [[fallthrough]];
        case DU_DETAIL:
        case DU_DETAIL_TICK:
        case DU_BOURSE_CLEARED:
        case DU_ALL_QUOTES:
            // The full list is fed while it is shown; ShowList activates it again when it comes
            // back.
            if (FullPresent() && m_nListState == kFullList) m_full.UpdateData(id, 0);
            m_list.UpdateData(id, 0);
            if (kind == DU_CONFIG) {
                // The data may be unchanged after a configuration change, so a repaint is asked
                // for explicitly.
                m_screen.InvalidateWnd(0, &m_list);
                if (FullPresent()) m_screen.InvalidateWnd(0, &m_full);
            }
            break;
        case DU_LANGUAGE:
            m_strip.OnLanguageChange();
            if (FullPresent()) {
                m_full.UpdateData(id, 0);
                m_full.UpdateLanguage();
            }
            m_list.UpdateData(id, 0);
            break;
        case DU_KLINE_REQUEST:
            // Every receiver of the store's request note frees its own copy.
            platform::TakePayload<KLineRequestNote>(lParam);
            break;
        case DU_DETAIL_RESET:
            if (FullPresent()) m_screen.InvalidateWnd(0, &m_full);
            m_screen.InvalidateWnd(0, &m_list);
            // After a reset the symbol may differ in type, so the expiry row and the strip's
            // height are worked out again.
            m_strip.SetExpiryShown(ShowsExpiry() ? 1 : 0);
            RecalcLayout();
            break;
        case DU_TRADE_SYMBOL_UPDATE:
            m_strip.OnSymbolUpdate(static_cast<std::uint32_t>(lParam));
            RecalcLayout();
            break;
        default:
            break;
    }
    return 0;
}

BOOL CFenbiView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        // Escape, in the view's boxes too, goes to the pane that has the screen's focus; the
        // base's "back" is not posted (the pane stays a tick view).
        if (CVirtualWnd* focus = m_screen.GetSafeHwnd() ? m_screen.GetFocusWnd() : nullptr) focus->OnKeyDown(VK_ESCAPE);
        // Escape is consumed even when no pane has the focus.
        return TRUE;
    }
    // Every other key goes on (the frame's accelerators among them); the application hands the
    // keys it does not take to the view's key-down, which gives them to the pane once.
    return IBusinessWnd::PreTranslateMessage(pMsg);
}

void CFenbiView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // The focused pane sees the key first, and the base class gets it afterwards in either case.
    if (m_screen.GetSafeHwnd())
        if (CVirtualWnd* focus = m_screen.GetFocusWnd()) focus->OnKeyDown(ch);
    IBusinessWnd::OnKeyDown(ch, repeat, flags);
}

LRESULT CFenbiView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DATA_UPDATE:
            return OnDataUpdate(static_cast<int>(wParam), lParam);
        // The command in wParam is not looked at: any such message switches the lists, and the
        // pane's own maximise or restore follows from PostMaximiseToggle.
        case WM_BUSINESSWND_CMD:
            // The view's own maximise/restore button switches the lists (the full list maximises).
            ToggleFullTickList();
            return 0;
        case WM_FENBIVIEW_FOLD:
            ToggleFold();
            return 0;
        default:
            return IBusinessWnd::WindowProc(message, wParam, lParam);
    }
}
