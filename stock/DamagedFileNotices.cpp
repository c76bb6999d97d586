#include "DamagedFileNotices.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/TraceLog.h"
#include "dlg/DlgMiniMode.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/WinApp.h"
#include "platform/Utf.h"

namespace {

constexpr int kDamagedText = 42700;      // damaged files, kept aside, defaults used
constexpr int kUnusableText = 42704;     // files or folders that cannot be read or written
constexpr int kKeptAsText = 42708;       // "Copy:"
constexpr int kNotKeptText = 42712;      // no copy could be kept
constexpr int kNotSavedText = 42800;     // files that could not be written, kept as they were

// The system's reason for a failed write in the interface language.
CString WriteErrorText(int error) {
    switch (error) {
        case ENOSPC: return LANG_TEXT(42804);
        case EACCES:
        case EPERM: return LANG_TEXT(42808);
        case EROFS: return LANG_TEXT(42812);
        case EDQUOT: return LANG_TEXT(42816);
        case EFBIG: return LANG_TEXT(42820);
        default: break;
    }
    CString text;
    text.Format(u"%s %d (%s)", LANG_TEXT(42824).GetString(), error, platform::Utf8ToUtf16(std::strerror(error)).c_str());
    return text;
}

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

CString CDamagedFileNotices::MessageText(const std::vector<platform::DamagedNote>& notes) {
    CString damaged, unusable, notSaved;
    for (const platform::DamagedNote& n : notes) {
        CString line = u"\n" + n.path;
        if (!n.record.IsEmpty()) line += u" (" + n.record + u")";
        if (n.writeError) {
            notSaved += line + u"\n    " + WriteErrorText(n.writeError);
            continue;
        }
        if (n.unusable) {
            unusable += line;
            continue;
        }
        line += u"\n    ";
        line += n.kept.IsEmpty() ? LANG_TEXT(kNotKeptText) : LANG_TEXT(kKeptAsText) + u" " + n.kept;
        damaged += line;
    }
    CString text;
    if (!damaged.IsEmpty()) text += LANG_TEXT(kDamagedText) + damaged;
    if (!unusable.IsEmpty()) text += (text.IsEmpty() ? CString() : CString(u"\n\n")) + LANG_TEXT(kUnusableText) + unusable;
    if (!notSaved.IsEmpty()) text += (text.IsEmpty() ? CString() : CString(u"\n\n")) + LANG_TEXT(kNotSavedText) + notSaved;
    return text;
}
