#include "DLGKeyAngel.h"

#include <string>
#include <vector>

#include "HotKeys.h"
#include "KBWizardSearch.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"
#include "views/KLineView.h"
#include "views/ReportView.h"

namespace {

void RegisterDLGKeyAngelLayout() {
    static const bool once = [] {
        // A popup without caption and without controls: the search window fills it.
        const std::string layout = "DIALOG 0 0 170 230 0x80800000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDLGKeyAngel::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

CDLGKeyAngel::Hooks& CDLGKeyAngel::GetHooks() {
    static Hooks hooks;
    return hooks;
}

CDLGKeyAngel::CDLGKeyAngel() : CDialog((RegisterDLGKeyAngelLayout(), IDD), nullptr) {}

CDLGKeyAngel::~CDLGKeyAngel() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDLGKeyAngel::CreateWizard(CWnd* mainFrame) {
    m_pFrame = mainFrame;
    if (!CDialog::Create(IDD, mainFrame)) return FALSE;
    ShowWindow(SW_HIDE);
    m_bHidden = 1;
    return TRUE;
}

BOOL CDLGKeyAngel::OnInitDialog() {
    CDialog::OnInitDialog();
    RefreshTitle();
    CRect rc;
    GetClientRect(&rc);
    if (!m_wizard.Create(rc, this)) return FALSE;
    m_wizard.SetSearch(ProgramKBWizardSearch());
    return TRUE;
}

void CDLGKeyAngel::RefreshTitle() {
    if (GetSafeHwnd()) SetWindowText(CTextRes::GetInstance()->LoadStringW(19580, 1));
}

void CDLGKeyAngel::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    if (m_wizard.GetSafeHwnd()) m_wizard.MoveWindow(0, 0, cx, cy);
}

void CDLGKeyAngel::ShowWithChar(wchar_t ch) {
    if (!GetSafeHwnd()) return;
    CRect client(0, 0, 1280, 800);
    CWnd* frame = m_pFrame && m_pFrame->GetSafeHwnd() ? m_pFrame : nullptr;
    if (frame) frame->GetClientRect(&client);
    CPoint at(client.Width() - kWidth, client.Height() - kHeight);
    if (frame) frame->ClientToScreen(&at);
    SetWindowPos(nullptr, at.x, at.y, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_bHidden = 0;
    SetEnterConsumed(0);
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    CString text;
    text.AppendChar(static_cast<char16_t>(ch));
    m_wizard.SetEditText(text);
}

void CDLGKeyAngel::SetEnterConsumed(int on) {
    if (IHotKeyHost* host = GetHotKeyHost())
        if (int* flag = host->GetKeyWizardEnterFlag()) *flag = on;
}

void CDLGKeyAngel::Dismiss() {
    m_bHidden = 1;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    IHotKeyHost* host = GetHotKeyHost();
    if (!host) return;
    int kind = 0;
    if (CWnd* view = host->GetActiveBusinessWnd(&kind); view && view->GetSafeHwnd()) {
        if (CWnd* main = host->GetMainWnd(); main && main->GetSafeHwnd()) main->SetForegroundWindow();
        view->SetFocus();
    }
}

LRESULT CDLGKeyAngel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CKBWizard::kNotifyMessage) {
        // The Enter that chose the entry is spent here: the main window must not take it again.
        if (wParam == VK_RETURN) SetEnterConsumed(1);
        const bool chosen = m_wizard.List().GetNextItem(-1, LVNI_SELECTED) >= 0;
        RunSelection();
        // The entry is carried out: the wizard goes and the keyboard is the view's again.
        if (chosen && !m_bHidden) Dismiss();
        return 1;
    }
    if (message == WM_SHOWWINDOW && !wParam && !m_bHidden) {
        // Hidden by the search window itself (an emptied search line, a double click): the same
        // as a dismissal, so the keyboard does not stay with a hidden window.
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        Dismiss();
        return r;
    }
    if (message == WM_ACTIVATE && LOWORD(wParam) == 0 /* WA_INACTIVE */) {
        if (!m_bHidden) Dismiss();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDLGKeyAngel::RunSelection() {
    const int kind = m_wizard.GetCurSelKind();
    IHotKeyHost* host = GetHotKeyHost();
    int viewKind = 0;
    CWnd* active = host ? host->GetActiveBusinessWnd(&viewKind) : nullptr;
    if (kind == 1) {
        const int id = m_wizard.GetCurSelData();
        WriteLog(LOG_LEVEL_EVENT, u"[wizard] open product %d", id);
        // The chart views take the product when they exist; the quote board otherwise selects it.
        // Each chart keeps its own chart type, and the active pane stays the active one.
        if (IBoardActions* actions = CReportView::GetHooks().actions) {
            actions->OpenChart(id, -1);
        } else if (CReportView* board = GetPageBoard(); board && board->GetSafeHwnd()) {
            board->LinkProduct(id);
        } else {
            GENERAL_LOG("[wizard] product " + std::to_string(id) + ": no view on the page to show it");
        }
    } else if (kind == 0) {
        const CString name = m_wizard.GetCurSelText();
        if (active && viewKind == BUSINESS_KLINE_VIEW) {
            if (GetHooks().applyIndicator)
                GetHooks().applyIndicator(active, name);
            else if (auto* view = dynamic_cast<CKLineView*>(active))
                view->ApplyIndicatorByName(name);
        }
    } else if (kind == -1) {
        const CString name = m_wizard.GetCurSelText();
        const int id = CConfig::GetInstance()->FindHotKeyId(name);
        if (id && host) ExecuteHotKey(id, *host);
    }
}
