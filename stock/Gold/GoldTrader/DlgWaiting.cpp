/*
 * Keeps one waiting window for the whole program and shows or hides it on request. ShowShared
 * creates it on the first show, OnInitDialog sizes it and loads the picture, and StartAnimation
 * then lays the picture window over it. Hiding keeps the dialog alive until ReleaseShared destroys
 * it.
 */
#include "Gold/GoldTrader/DlgWaiting.h"

#include <memory>

#include "platform/AppDir.h"
#include "platform/PaintDc.h"
#include "platform/Resource.h"

namespace {

void RegisterDlgWaitingLayout() {
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 80 80 0x80000000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgWaiting::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

std::unique_ptr<CDlgWaiting>& SharedWindow() {
    static std::unique_ptr<CDlgWaiting> w;
    return w;
}

}  // namespace

// The comma expression registers the layout before the base class receives IDD, so the template
// exists by the time Create looks it up.
CDlgWaiting::CDlgWaiting(CWnd* parent) : CDialog((RegisterDlgWaitingLayout(), IDD), parent) {}

CDlgWaiting::~CDlgWaiting() {
    if (GetSafeHwnd()) DestroyWindow();
}

CDlgWaiting* CDlgWaiting::Shared() { return SharedWindow().get(); }

void CDlgWaiting::ReleaseShared() { SharedWindow().reset(); }

void CDlgWaiting::ShowShared(bool show) {
    std::unique_ptr<CDlgWaiting>& w = SharedWindow();
    // Hiding a window that was never shown must not create one.
    if (!show && !w) return;
    if (!w) {
        w = std::make_unique<CDlgWaiting>();
        if (!w->Create(IDD, nullptr)) {
            // A failed creation leaves no half-made window behind, so the next call tries again.
            w.reset();
            return;
        }
    }
    if (show) {
        w->CenterWindow(nullptr);
        w->ShowWindow(SW_SHOW);
        w->StartAnimation();
    } else {
        // The picture window goes with its frame timer; the picture is loaded again for the next show.
        if (w->m_gif.GetSafeHwnd()) w->m_gif.LoadFromFile((GetAppDir() + u"img/loading.gif").GetString());
        w->ShowWindow(SW_HIDE);
    }
}

BOOL CDlgWaiting::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, kSize, kSize, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_gif.LoadFromFile((GetAppDir() + u"img/loading.gif").GetString());
    CenterWindow(nullptr);
    return TRUE;
}

void CDlgWaiting::StartAnimation() {
    // An existing picture window is kept, so a repeated show does not create a second one.
    if (m_gif.GetSafeHwnd() || !GetSafeHwnd()) return;
    if (!m_gif.GetImage()) m_gif.LoadFromFile((GetAppDir() + u"img/loading.gif").GetString());
    m_gif.Create(GetSafeHwnd(), 0, 0, kSize, kSize);
}

// Only hides, so the shared window stays usable for the next show.
void CDlgWaiting::OnOK() { ShowWindow(SW_HIDE); }

void CDlgWaiting::OnCancel() { ShowWindow(SW_HIDE); }

void CDlgWaiting::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Under the picture window; shows only where no picture was found.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
}
