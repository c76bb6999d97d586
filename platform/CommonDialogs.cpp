/*
 * Turns requests for a file, colour or font into Qt dialogs and brings the answers back in Windows
 * terms. Each DoModal packs its object's members into a CommonDialogRequest, passes it to
 * RunCommonDialog and copies results back only when that returns true, so a cancel leaves the
 * object as it was. RunCommonDialog gives the request to the installed hook if there is one,
 * otherwise to RunDesktop, which writes the choice into the same request. The hook is the state
 * shared by all dialogs. The file name getters cut pieces from the stored path, so they have
 * content only after a DoModal that returned IDOK.
 */
#include "platform/CommonDialogs.h"
#include "platform/detail/ControlClass.h"

#include <QColorDialog>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <mutex>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/GdiData.h"

namespace platform {

namespace {

// Guards g_hook: hold it for every read or swap, but not while the hook runs.
std::mutex g_dialogMutex;
CommonDialogHook g_hook;

using detail::ToQ;
using detail::FromQ;

// "Text (*.txt)|*.txt|All (*.*)|*.*||" -> "Text (*.txt);;All (*.*)"
QString QtFilter(const CString& filter) {
    // Pieces are read in pairs and an empty description ends the list. "Text|*.txt;*.log||" splits
    // into "Text", "*.txt;*.log", "", "" and gives "Text (*.txt *.log)"; a last piece without a
    // partner is ignored.
    const QStringList parts = ToQ(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        if (patterns.isEmpty()) {
            // The description is the pattern: listed as it stands, never as "*.xj ()"; several
            // ("*.xj;*.fnc") are listed the way the desktop's dialog reads several.
            out << QString(parts[i]).replace(';', ' ');
            continue;
        }
        // Qt takes the patterns from the parentheses, so they are added only when the description
        // has none of its own.
        out << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return out.join(";;");
}

using detail::RunModal;

// Gives the top-level window around the handle's widget, or null, in which case the dialog opens
// without a parent.
QWidget* ParentOf(HWND h) {
    detail::WndWidget* w = detail::WidgetOf(h);
    return w ? w->window() : nullptr;
}

bool RunDesktop(CommonDialogRequest& r) {
    switch (r.kind) {
    case CommonDialogKind::OpenFile:
    case CommonDialogKind::SaveFile: {
        const bool save = r.kind == CommonDialogKind::SaveFile;
        QFileDialog dlg(ParentOf(r.owner), ToQ(r.title), ToQ(r.initialDir), QtFilter(r.filter));
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.defaultExt.IsEmpty()) dlg.setDefaultSuffix(ToQ(r.defaultExt));
        if (!r.fileName.IsEmpty()) dlg.selectFile(ToQ(r.fileName));
        if (!RunModal(dlg) || dlg.selectedFiles().isEmpty()) return false;
        r.fileName = FromQ(dlg.selectedFiles().first());
        return true;
    }
    case CommonDialogKind::Colour: {
        QColorDialog dlg(gdi::ToQColor(r.colour), ParentOf(r.owner));
        if (!RunModal(dlg)) return false;
        r.colour = gdi::FromQRgb(dlg.selectedColor().rgb());
        return true;
    }
    case CommonDialogKind::Font: {
        QFontDialog dlg(gdi::MakeQFont(r.font), ParentOf(r.owner));
        if (!RunModal(dlg)) return false;
        const QFont f = dlg.selectedFont();
        // One place is kept for the closing zero; the fill before the copy supplies it and clears
        // the rest of the old name.
        const QString family = f.family().left(LF_FACESIZE - 1);
        std::fill(std::begin(r.font.lfFaceName), std::end(r.font.lfFaceName), u'\0');
        std::copy(family.utf16(), family.utf16() + family.size(), r.font.lfFaceName);
        // QFontInfo gives a pixel size even for a font set in points, where QFont's own
        // pixelSize() is -1. The minus sign marks a character height, not a cell height, in a
        // LOGFONT.
        r.font.lfHeight = -QFontInfo(f).pixelSize();
        r.font.lfWeight = f.bold() ? FW_BOLD : FW_NORMAL;
        r.font.lfItalic = f.italic() ? 1 : 0;
        r.font.lfUnderline = f.underline() ? 1 : 0;
        r.font.lfStrikeOut = f.strikeOut() ? 1 : 0;
        return true;
    }
    }
    return false;
}

}  // namespace

// Handing back the old hook lets a caller restore it later; an empty hook brings the desktop
// dialogs back.
CommonDialogHook SetCommonDialogHook(CommonDialogHook hook) {
    std::lock_guard<std::mutex> lock(g_dialogMutex);
    CommonDialogHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

bool RunCommonDialog(CommonDialogRequest& request) {
    CommonDialogHook hook;
    {
        std::lock_guard<std::mutex> lock(g_dialogMutex);
        // The copy lets the hook run after the lock is released, so it can itself set a hook or
        // open another dialog without deadlocking on this non-recursive mutex.
        hook = g_hook;
    }
    if (hook) return hook(request);
    // Qt widgets may be used only on the GUI thread, so a call from another thread is cancelled
    // too. The hook is tried earlier and so answers on any thread.
    if (IsHeadless() || !IsUiThread()) {
        qWarning("common dialog cancelled: no display to show it on");
        return false;
    }
    return RunDesktop(request);
}

CString DesktopFileFilter(const CString& filter) { return FromQ(QtFilter(filter)); }

}  // namespace platform

// ---- CFileDialog ---------------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter, CWnd* parent)
    : m_open(openFileDialog != FALSE),
      m_defExt(defExt ? defExt : u""),
      m_fileName(fileName ? fileName : u""),
      m_filter(filter ? filter : u""),
      m_parent(parent) {
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal() {
    platform::CommonDialogRequest r;
    r.kind = m_open ? platform::CommonDialogKind::OpenFile : platform::CommonDialogKind::SaveFile;
    r.owner = m_parent ? m_parent->m_hWnd : ::GetActiveWindow();
    r.title = CString(m_ofn.lpstrTitle ? m_ofn.lpstrTitle : u"");
    r.initialDir = CString(m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"");
    r.fileName = m_fileName;
    r.filter = m_filter;
    r.defaultExt = m_defExt;
    if (!platform::RunCommonDialog(r) || r.fileName.IsEmpty()) return IDCANCEL;
    // Must be set before the extension test below, since GetFileExt reads m_path. With default
    // "txt", "/a.b/report" becomes "/a.b/report.txt": the folder's dot does not count.
    m_path = r.fileName;
    // A name typed without an extension gets the default one, as the Windows dialog does.
    if (!m_defExt.IsEmpty() && GetFileExt().IsEmpty()) m_path += CString(u".") + m_defExt;
    return IDOK;
}

CString CFileDialog::GetFileName() const {
    // Either separator may come last. With neither, both searches give -1 and Mid(0) returns the
    // whole path.
    const int slash = std::max(m_path.ReverseFind(u'/'), m_path.ReverseFind(u'\\'));
    return m_path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // Only the last dot splits: "a.tar.gz" has the title "a.tar" and the extension "gz".
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const {
    const int slash = std::max(m_path.ReverseFind(u'/'), m_path.ReverseFind(u'\\'));
    return slash < 0 ? CString() : m_path.Left(slash);
}

// ---- CColorDialog --------------------------------------------------------------------------------

CColorDialog::CColorDialog(COLORREF init, DWORD flags, CWnd* parent) : m_parent(parent) {
    m_cc.rgbResult = init;
    m_cc.Flags = flags;
}

INT_PTR CColorDialog::DoModal() {
    platform::CommonDialogRequest r;
    r.kind = platform::CommonDialogKind::Colour;
    r.owner = m_parent ? m_parent->m_hWnd : ::GetActiveWindow();
    r.colour = m_cc.rgbResult;
    if (!platform::RunCommonDialog(r)) return IDCANCEL;
    // Keeps the three colour bytes and clears the top one, whatever the hook put there.
    m_cc.rgbResult = r.colour & 0x00FFFFFF;
    return IDOK;
}

// ---- CFontDialog ---------------------------------------------------------------------------------

CFontDialog::CFontDialog(const LOGFONTW* initial, DWORD flags, void*, CWnd* parent) : m_parent(parent) {
    if (initial) m_lf = *initial;
    m_cf.Flags = flags;
}

INT_PTR CFontDialog::DoModal() {
    platform::CommonDialogRequest r;
    r.kind = platform::CommonDialogKind::Font;
    r.owner = m_parent ? m_parent->m_hWnd : ::GetActiveWindow();
    r.font = m_lf;
    r.colour = m_cf.rgbColors;
    if (!platform::RunCommonDialog(r)) return IDCANCEL;
    m_lf = r.font;
    // RunDesktop leaves the colour of a font request alone, so without a hook this writes back the
    // value sent in.
    if (m_cf.Flags & CF_EFFECTS) m_cf.rgbColors = r.colour & 0x00FFFFFF;
    return IDOK;
}

void CFontDialog::GetCurrentFont(LOGFONTW* font) const {
    if (font) *font = m_lf;
}

CString CFontDialog::GetFaceName() const { return CString(m_lf.lfFaceName); }

int CFontDialog::GetSize() const {
    // Pixel height at 96 dpi to tenths of a point.
    const int px = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
    // A point is 1/72 inch, so tenths are px * 720 / 96: a height of -16 gives 120, or 12 points.
    // MulDiv rounds to nearest, so 15 pixels give 113.
    return MulDiv(px, 720, 96);
}
