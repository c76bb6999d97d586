/*
 * Moves text between CString and the desktop clipboard through Qt; each call returns false when
 * there is no clipboard to use, and a failed read leaves the caller's string untouched.
 */
#include "platform/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

bool SetClipboardText(const CString& text) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    cb->setText(QString::fromUtf16(text.GetString(), text.GetLength()));
    return true;
}

bool ClipboardHasText() {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* d = cb ? cb->mimeData() : nullptr;
    return d && d->hasText();
}

bool GetClipboardText(CString* text) {
    // A true answer also means the clipboard pointer was non-null just now.
    if (!text || !ClipboardHasText()) return false;
    const QString s = QGuiApplication::clipboard()->text();
    *text = CString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<int>(s.size()));
    return true;
}

}  // namespace platform
