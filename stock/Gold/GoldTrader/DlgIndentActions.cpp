// The trade panel's actions: close, stop-loss and take-profit, modify and cancel, from clicks,
// double-clicks, the lists' menus, the tab buttons and keys. Every action goes through the session
// window's guarded openers, so a refused product, a busy trade window or a lost quote connection
// stops it before anything is sent.
#include <cstdlib>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

namespace {

std::string DlgIndentActionsNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// The position id a row's key holds; 0 for anything else.
std::uint32_t KeyId(const CString& key) {
    const std::string s = DlgIndentActionsNarrow(key);
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    return end && *end == 0 ? static_cast<std::uint32_t>(v) : 0;
}

}  // namespace

std::vector<UINT> CDlgIndent::ChiCangMenuItems(int row) const {
    const CString key = PositionKeyAt(row);
    if (key.IsEmpty() || !Store()->FindPositionRow(key)) return {};
    return {CMD_CLOSE, 0, CMD_SLTP, 0, CMD_BATCH_CLOSE};
}

std::vector<UINT> CDlgIndent::GuaDanMenuItems(int row) const {
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    if (!o || o->Status == 2 || o->Status == 5) return {};
    return {CMD_MODIFY, CMD_CANCEL};
}

void CDlgIndent::OnGuaDanRClick(int row) {
    const std::vector<UINT> items = GuaDanMenuItems(row);
    if (items.empty()) return;
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    const std::string code = DlgIndentActionsNarrow(o->Symbol);
    // A product without a trading symbol offers nothing; one whose symbol is switched off, or that
    // may not be closed now, says why instead of offering a menu.
    const TradeProductEntry* e = Store()->FindSymbolEntry(Store()->GetTradeCode(code));
    if (!e || !e->symbol) return;
    if (e->symbol->Enable == 0) {
        if (s_message) s_message(LANG_TEXT(8705), LANG_TEXT(10441), 48);
        return;
    }
    if (!PositionGuard(code)) return;
    ShowMenu(items);
}

void CDlgIndent::ShowMenu(const std::vector<UINT>& items) {
    if (items.empty()) return;
    HMENU menu = CreatePopupMenu();
    for (UINT id : items) {
        if (id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT text = id == CMD_CLOSE         ? 8906
                          : id == CMD_SLTP        ? 12894
                          : id == CMD_BATCH_CLOSE ? 39950
                          : id == CMD_MODIFY      ? 11505
                                                  : 11509;
        AppendMenuW(menu, MF_STRING, id, LANG_TEXT(text).GetString());
    }
    POINT pt{};
    GetCursorPos(&pt);
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (cmd) OnMenuCommand(cmd);
}

bool CDlgIndent::PositionGuard(const std::string& code, bool priceCell) {
    CTradeData* store = Store();
    if (store->CanClosePosition(code)) return true;
    int enable = -1, status = -1;
    store->QuerySymbolStatus(code, enable, status);
    // On the close-price cell a close-only product's refusal is captioned with the hours' text.
    const bool closeOnly = enable == 1 && status == 3;
    if (s_message) s_message(CGoldTraderDlg::GetCloseForbidText(enable, status), LANG_TEXT(priceCell && closeOnly ? 8029 : 10441), 48);
    return false;
}

void CDlgIndent::OnChiCangClick(int row, int col) {
    if (row < 0) return;
    CGoldTraderDlg* trader = Trader();
    if (row >= 1 && (col == 4 || col == 5 || col == 6) && trader) {
        const KVZ3_CHICANG_INDENT* r = Store()->FindPositionRow(PositionKeyAt(row));
        if (!r || !r->Product) return;
        const std::uint32_t posId = KeyId(r->Key);
        if (col == 4) {
            if (!PositionGuard(std::string(r->Code), true)) return;
            // In double-click mode a single click on the price does nothing.
            if (GetCloseMode() == 2) return;
            trader->CancelOrderOrClose(r->Product->productId, posId, 0, true, r->OpenPrice);
        } else {
            if (!PositionGuard(std::string(r->Code))) return;
            trader->OpenDealWindowById(r->Product->productId, posId, 0);
        }
    }
    if (m_gridChiCang.GetSafeHwnd()) m_gridChiCang.Invalidate(FALSE);
}

void CDlgIndent::OnChiCangDblClk(int row, int col) {
    if (row < 1 || col == 5 || col == 6) return;
    if (col != 4) {
        // Any other column of the row: the close window, as the row's menu opens it.
        m_gridChiCang.SetFocusCell(row, 0);
        OnMenuCommand(CMD_CLOSE);
        return;
    }
    if (GetCloseMode() != 2) return;
    CGoldTraderDlg* trader = Trader();
    const KVZ3_CHICANG_INDENT* r = Store()->FindPositionRow(PositionKeyAt(row));
    if (!trader || !r || !r->Product) return;
    trader->CancelOrderOrClose(r->Product->productId, KeyId(r->Key), 0, true, r->OpenPrice);
}

void CDlgIndent::OnGuaDanClick(int row, int col) {
    if (row < 1) return;
    if (col == 4 || col == 5 || col == 6) {
        m_gridGuaDan.SetFocusCell(row, 0);
        OnMenuCommand(CMD_MODIFY);
    }
    if (m_gridGuaDan.GetSafeHwnd()) m_gridGuaDan.Invalidate(TRUE);
}

void CDlgIndent::OnGuaDanCellButton(int row, int col) {
    if (row < 1 || col != 9) return;
    m_gridGuaDan.SetFocusCell(row, 0);
    OnMenuCommand(CMD_CANCEL);
}

void CDlgIndent::OnChiCangCellButton(int row, int col) {
    if (row < 1 || col != 11) return;
    m_gridChiCang.SetFocusCell(row, 0);
    OnMenuCommand(CMD_CLOSE);
}

void CDlgIndent::OnGuaDanDblClick(int row, int col) {
    if (row < 1 || col == 4 || col == 5 || col == 6) return;
    m_gridGuaDan.SetFocusCell(row, 0);
    OnMenuCommand(CMD_CANCEL);
}

void CDlgIndent::CancelOrderRow(int row) {
    CGoldTraderDlg* trader = Trader();
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    if (!trader || !o) return;
    const TradeProductEntry* e = Store()->FindSymbolEntry(Store()->GetTradeCode(DlgIndentActionsNarrow(o->Symbol)));
    trader->CancelOrderOrClose(e ? e->productId : 0, o->id, 4);
}

void CDlgIndent::OnMenuCommand(UINT id) {
    CGoldTraderDlg* trader = Trader();
    if (!trader) return;
    ITradeWindows* windows = trader->GetTradeWindows();
    if (id == CMD_CLOSE || id == CMD_SLTP || id == CMD_BATCH_CLOSE) {
        const int row = m_gridChiCang.GetFocusCell().row;
        const KVZ3_CHICANG_INDENT* r = Store()->FindPositionRow(PositionKeyAt(row));
        if (!r || !r->Product) return;
        const auto posId = KeyId(r->Key);
        if (id == CMD_BATCH_CLOSE) {
            // Every position of the row's product on the row's side.
            trader->OpenBatchClose(std::string(r->Code), r->Direction == 1);
        } else if (id == CMD_CLOSE) {
            // The menu always opens the close window, whatever the close mode.
            trader->CancelOrderOrClose(r->Product->productId, posId, 0);
        } else {
            if (!PositionGuard(std::string(r->Code))) return;
            trader->OpenDealWindowById(r->Product->productId, posId, 0);
        }
        return;
    }
    if (id != CMD_MODIFY && id != CMD_CANCEL) return;
    const int row = m_gridGuaDan.GetFocusCell().row;
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    if (!o) return;
    const std::string code = DlgIndentActionsNarrow(o->Symbol);
    if (!PositionGuard(code)) return;
    if (windows && windows->IsTradeDlgOpen()) {
        windows->ActivateTradeDlg();
        return;
    }
    if (!trader->CheckQuoteConnection()) return;
    if (id == CMD_MODIFY) {
        int enable = -1, status = -1;
        Store()->QuerySymbolStatus(code, enable, status);
        // Close-only products may not be changed.
        if (enable == 1 && status == 3) {
            if (s_message) s_message(LANG_TEXT(10390), LANG_TEXT(10441), 48);
            return;
        }
        const TradeProductEntry* e = Store()->FindSymbolEntry(Store()->GetTradeCode(code));
        trader->OpenDealWindowById(e ? e->productId : 0, o->id, 4);
    } else {
        CancelOrderRow(row);
    }
}

int CDlgIndent::SelectedOrderRow() const {
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r)
        if (m_gridGuaDan.IsCellSelected(r, 0) && Store()->GetOrder(OrderIdAt(r))) return r;
    const int focus = m_gridGuaDan.GetFocusCell().row;
    return focus >= 1 && Store()->GetOrder(OrderIdAt(focus)) ? focus : -1;
}

void CDlgIndent::OnModifyButton() {
    CGoldTraderDlg* trader = Trader();
    ITradeWindows* windows = trader ? trader->GetTradeWindows() : nullptr;
    if (windows && windows->IsTradeDlgOpen()) {
        windows->ActivateTradeDlg();
        return;
    }
    const int row = SelectedOrderRow();
    if (row < 0) {
        if (s_message) s_message(LANG_TEXT(11557), LANG_TEXT(11549), 0);
        return;
    }
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    // The order window's opener checks the quote connection.
    if (!o || !trader || !ButtonGuard(DlgIndentActionsNarrow(o->Symbol), false)) return;
    m_gridGuaDan.SetFocusCell(row, 0);
    const TradeProductEntry* e = Store()->FindSymbolEntry(Store()->GetTradeCode(DlgIndentActionsNarrow(o->Symbol)));
    trader->OpenDealWindowById(e ? e->productId : 0, o->id, 4);
}

void CDlgIndent::OnCancelButton() {
    CGoldTraderDlg* trader = Trader();
    ITradeWindows* windows = trader ? trader->GetTradeWindows() : nullptr;
    if (windows && windows->IsTradeDlgOpen()) {
        windows->ActivateTradeDlg();
        return;
    }
    const int row = SelectedOrderRow();
    if (row < 0) {
        if (s_message) s_message(LANG_TEXT(11545), LANG_TEXT(11549), 0);
        return;
    }
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(OrderIdAt(row));
    if (!o || !trader || !ButtonGuard(DlgIndentActionsNarrow(o->Symbol), true) || !trader->CheckQuoteConnection()) return;
    m_gridGuaDan.SetFocusCell(row, 0);
    CancelOrderRow(row);
}

bool CDlgIndent::ButtonGuard(const std::string& code, bool cancel) {
    // The buttons ask whether the product trades at all before the hour's check: a product
    // closed for the night is told the hour, not that it cannot be traded.
    CTradeData* store = Store();
    if (store->IsSymbolTradable(code) != 1) {
        if (s_message) s_message(LANG_TEXT(11553), LANG_TEXT(10441), 0);
        return false;
    }
    int result = 0;
    if (cancel ? store->CanClosePosition(code) : store->CanOpenPosition(result, code)) return true;
    if (s_message) s_message(LANG_TEXT(8029), LANG_TEXT(10441), 48);
    return false;
}

void CDlgIndent::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // Enter closes the focused position; Delete cancels the focused order.
    if (m_nCurTab == TAB_POSITIONS && ch == VK_RETURN) OnMenuCommand(CMD_CLOSE);
    else if (m_nCurTab == TAB_ORDERS && ch == VK_DELETE) OnMenuCommand(CMD_CANCEL);
    else CWnd::OnKeyDown(ch, repeat, flags);
}
