#include "DamagedFileNotices.h"

#include <atomic>

#include "core/TraceLog.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/FileNoticeText.h"
#include "dlg/SkinMessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/WinApp.h"

namespace {

std::atomic<bool> g_ready{false};
std::atomic<bool> g_posted{false};

}  // namespace

void CDamagedFileNotices::Install() {
    // At the level every trace log keeps: these lines are what is left of a file set aside.
    platform::SetDamagedLogSink([](const CString& line) { WriteLogLine(LOG_LEVEL_EVENT, line); });
    platform::SetDamagedNoteListener([] {
        if (g_ready.load()) PostShow();
    });
}

void CDamagedFileNotices::Uninstall() {
    platform::SetDamagedNoteListener(nullptr);
    platform::SetDamagedLogSink(nullptr);
    g_ready = false;
}

void CDamagedFileNotices::SessionReady() {
    g_ready = true;
    PostShow();
}

void CDamagedFileNotices::PostShow() {
    // One show for the notes of a burst (a database and its records found in one go).
    if (g_posted.exchange(true)) return;
    platform::PostToUiThread([] {
        g_posted = false;
        ShowWaiting();
    });
}

void CDamagedFileNotices::MainWindowShown() {
    if (g_ready.load()) PostShow();
}

void CDamagedFileNotices::ShowNow() {
    if (g_ready.load()) ShowWaiting();
}

void CDamagedFileNotices::ShowWaiting() {
    // Told over the main window: one shown before it would stand below it (with no window
    // manager, nothing brings it back up), owned by the login window that goes. The notes wait
    // for the main window to show, unless the session runs in the mini window.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && !main->IsWindowVisible()) {
        CDlgMiniMode* mini = CDlgMiniMode::GetInstance();
        if (!mini || !mini->GetSafeHwnd() || !mini->IsWindowVisible()) return;
    }
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    if (notes.empty()) return;
    SkinMessageBox(MessageText(notes).GetString());
}

CString CDamagedFileNotices::MessageText(const std::vector<platform::DamagedNote>& notes) { return FileNotesText(notes); }
