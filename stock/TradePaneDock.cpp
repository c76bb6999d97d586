#include "TradePaneDock.h"

#include <algorithm>
#include <memory>

#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/DlgIndentTop.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "TradeWindowHost.h"
#include "core/TraceLog.h"
#include "views/PaneManager.h"

namespace {

std::unique_ptr<CPaneManager>& Dock() {
    static auto* dock = new std::unique_ptr<CPaneManager>();
    return *dock;
}

}  // namespace

void CreateTradePaneDock(CWnd* frame, void (*relayout)(CWnd* frame)) {
    auto& dock = Dock();
    dock = std::make_unique<CPaneManager>();
    if (!dock->Create(frame, [frame, relayout] {
            if (relayout) relayout(frame);
        })) {
        WriteLog(LOG_LEVEL_WARNING, u"trade pane: dock not created");
        dock.reset();
        return;
    }
    CTradeWindowHost& host = CGoldTrade::GetInstance()->GetWindowHost();
    CDlgIndent* panel = host.EnsurePanel(dock.get());
    if (!panel) {
        WriteLog(LOG_LEVEL_WARNING, u"trade pane: panel not created");
        return;
    }
    // The panel's messages and sounds go through the program's own services.
    CDlgIndent::s_message = [](const CString& text, const CString& caption, UINT type) {
        return CGoldTrade::GetInstance()->GetWindowHost().ShowMessage(text, caption, type, false);
    };
    // The panel's, the account summary's and the mini window's warnings are trade sounds: the
    // facade keeps the last one and its switch decides.
    CDlgIndent::s_soundPlayer = [](int kind, const CString& file) { tradedlg::PlayTradeSound(kind, file.GetString()); };
    CDlgIndent::s_openDeposit = [] { CGoldTrade::GetInstance()->OpenWebMenu(u"存款"); };
    CDlgIndent::s_disclaimer = [] { return CGoldTrade::GetInstance()->GetWindowHost().ShowTradeDisclaimer(); };
    dock->Attach(panel);
}

int LayoutTradePaneDock(int left, int top, int bottom, int width) {
    CPaneManager* dock = Dock().get();
    if (!dock || !dock->GetSafeHwnd()) return bottom;
    const int h = std::min(dock->GetDockHeight(), std::max(0, bottom - top - 100));
    if (h <= 0) {
        dock->ShowWindow(SW_HIDE);
        return bottom;
    }
    dock->MoveWindow(left, bottom - h, width, h);
    dock->ShowWindow(SW_SHOW);
    return bottom - h;
}

void DestroyTradePaneDock() {
    // The panel's window goes with the dock's; the trade windows make it again for a new frame.
    Dock().reset();
}

HWND TradePaneCaption() {
    CPaneManager* dock = Dock().get();
    auto* panel = dock ? dynamic_cast<CDlgIndent*>(dock->GetPane()) : nullptr;
    CWnd* strip = panel ? panel->GetTopStrip() : nullptr;
    return strip ? strip->GetSafeHwnd() : nullptr;
}

bool HandleTradePaneCommand(unsigned id, CWnd* frame) {
    if (id != 33721 && id != 33732) return false;
    CGoldTrade::GetInstance()->GetWindowHost().ShowAccountSummary(frame);
    return true;
}
