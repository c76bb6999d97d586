/*
 * Keeps one guide window in a function-local static and routes each request through Show, which
 * creates the object when needed and lets Open build whatever is absent: window, view, page.
 * Closing hides the window and posts kReleaseView, so the view is dropped later and Open makes a
 * new one next time.
 */
#include "dlg/DlgUserGuide.h"

#include "lang/TextRes.h"
#include "web/ZPHtmlView.h"

namespace {

std::unique_ptr<CDlgUserGuide>& Instance() {
    static std::unique_ptr<CDlgUserGuide> guide;
    return guide;
}

constexpr int kWidth = 1000, kHeight = 700;
constexpr UINT kViewId = 1;
constexpr UINT kTitleText = 47532;  // the menu item's words

}  // namespace

CDlgUserGuide::CDlgUserGuide() = default;

CDlgUserGuide::~CDlgUserGuide() {
    if (GetSafeHwnd()) DestroyWindow();
}

bool CDlgUserGuide::Show(const CString& file, CWnd* owner) {
    if (!Instance()) Instance() = std::make_unique<CDlgUserGuide>();
    // A failed Open discards the whole instance, so a view whose creation failed is not taken for
    // a usable one by the next call.
    if (Instance()->Open(file, owner)) return true;
    Instance().reset();
    return false;
}

CDlgUserGuide* CDlgUserGuide::Current() { return Instance().get(); }

void CDlgUserGuide::Release() { Instance().reset(); }

bool CDlgUserGuide::Open(const CString& file, CWnd* owner) {
    if (!GetSafeHwnd()) {
        if (!CreateEx(0, u"KvzUserGuide", u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, kWidth, kHeight),
                      owner && owner->GetSafeHwnd() ? owner : nullptr, 0))
            return false;
        CenterWindow();
    }
    if (!m_view) {
        m_view = std::make_unique<CZPHtmlView>();
        m_view->m_bOpenLinks = TRUE;  // the guide's web links go to the desktop's browser, if any
        CRect client;
        GetClientRect(&client);
        if (!m_view->CreateView(client, this, kViewId)) return false;
    }
    SetWindowText(LANG_TEXT(kTitleText));
    if (!m_view->Navigate(file)) return false;
    m_file = file;
    ShowWindow(SW_SHOW);
    BringWindowToTop();
    return true;
}

void CDlgUserGuide::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_view && m_view->GetSafeHwnd()) m_view->MoveWindow(0, 0, cx, cy);
}

void CDlgUserGuide::OnClose() {
    // The page goes once the closing handler has returned.
    ShowWindow(SW_HIDE);
    if (m_view) PostMessage(kReleaseView, 0, 0);
}

LRESULT CDlgUserGuide::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReleaseView) {
        // If Show has made the window visible again before this message arrives, the view is in
        // use and stays.
        if (!IsWindowVisible()) m_view.reset();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
