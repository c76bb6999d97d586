/*
 * Turns the text of a dialog layout into a DialogTemplate and creates child windows from it. Load
 * fetches the resource bytes and hands them to Parse, which cuts lines into words and numbers and
 * keeps the controls in file order; CreateControls later makes them in that same order. The window
 * object of a control comes from a factory registered for its class or, failing that, from
 * detail::MakeControlObject. The factory table is shared by the whole process, so a class has to
 * be registered before a layout that names it is created; parsing does not consult it.
 */
#include "platform/DialogTemplate.h"

#include <QDebug>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>

#include "platform/Resource.h"
#include "platform/Wnd.h"
#include "platform/detail/ControlClass.h"
#include "platform/detail/WndWidget.h"

namespace platform {

namespace {

// Class names match without regard to case only because both users of the map fold the name first;
// a new access has to fold it too, and hold mu.
struct Factories {
    std::mutex mu;
    std::map<QString, ControlFactory> byClass;  // lower-case class name
};

// Never deleted, so the table outlives the static objects that may still use it at exit.
Factories& factories() {
    static auto* f = new Factories;
    return *f;
}

CString ToC(const QString& s) { return CString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<int>(s.size())); }

// Splits a layout line into words; a double-quoted word may hold spaces and \" escapes.
bool SplitWords(const QString& line, QStringList& words) {
    words.clear();
    int i = 0;
    const int n = static_cast<int>(line.size());
    while (i < n) {
        while (i < n && line[i].isSpace()) ++i;
        if (i >= n) break;
        QString word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character literally, except that \n gives a line
                // break: "a\"b" becomes a"b. A backslash at the very end of the line escapes
                // nothing, and the word counts as unclosed.
                if (line[i] == '\\' && i + 1 < n) {
                    const QChar c = line[i + 1];
                    word += c == 'n' ? QChar('\n') : c;
                    i += 2;
                } else if (line[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) return false;
            // Once the quotes are gone, only this mark tells "5" (a text) from 5 (a number); it
            // also keeps "" as a word.
            word.prepend(QChar(0x1));  // marks a quoted word
        } else {
            while (i < n && !line[i].isSpace()) word += line[i++];
        }
        words << word;
    }
    return true;
}

// Base 0 lets the prefix choose: 0x10 is 16, 010 is 8, 10 is 10. The unsigned second try takes
// values above the signed 64-bit maximum.
bool ToNumber(const QString& s, long long& out) {
    bool ok = false;
    out = s.toLongLong(&ok, 0);
    if (!ok) out = static_cast<long long>(s.toULongLong(&ok, 0));
    return ok;
}

bool IsQuoted(const QString& w) { return !w.isEmpty() && w[0] == QChar(0x1); }
QString Unquote(const QString& w) { return IsQuoted(w) ? w.mid(1) : w; }

// Reads numbers from words[from..from+count) into out; false when one is not a number.
bool Numbers(const QStringList& words, int from, int count, std::vector<long long>& out) {
    out.clear();
    if (words.size() < from + count) return false;
    for (int i = from; i < from + count; ++i) {
        long long v = 0;
        if (IsQuoted(words[i]) || !ToNumber(words[i], v)) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace

// Registering a name again replaces its factory.
void RegisterControlClass(const CString& className, ControlFactory factory) {
    auto& f = factories();
    std::lock_guard<std::mutex> lock(f.mu);
    f.byClass[QString::fromUtf16(className.GetString(), className.GetLength()).toLower()] = std::move(factory);
}

// Fills out as it reads, so after a failure out may hold part of a layout.
bool DialogTemplate::Parse(const std::string& text, DialogTemplate& out, std::string* error) {
    out = DialogTemplate{};
    bool haveDialog = false;
    const QStringList lines = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).split('\n');
    int lineNo = 0;
    // lineNo is captured by reference: the message names the line being read, counted from 1, and
    // the checks after the loop name the last one.
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    for (const QString& raw : lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        QStringList w;
        if (!SplitWords(line, w)) return fail("unclosed quote");
        std::vector<long long> num;
        const QString kind = w[0].toUpper();
        if (kind == "DIALOG") {
            if (!Numbers(w, 1, 5, num)) return fail("DIALOG needs x y cx cy style");
            out.x = static_cast<int>(num[0]);
            out.y = static_cast<int>(num[1]);
            out.cx = static_cast<int>(num[2]);
            out.cy = static_cast<int>(num[3]);
            out.style = static_cast<DWORD>(num[4]);
            // Word 0 is the keyword and 1 to 5 are the numbers. After them, an unquoted 5 is the
            // extended style while "5" is the caption.
            int next = 6;
            long long ex = 0;
            if (w.size() > next && !IsQuoted(w[next]) && ToNumber(w[next], ex)) {
                out.exStyle = static_cast<DWORD>(ex);
                ++next;
            }
            if (w.size() > next) out.caption = ToC(Unquote(w[next]));
            haveDialog = true;
        } else if (kind == "CONTROL") {
            if (!haveDialog) return fail("CONTROL before DIALOG");
            if (w.size() < 3 || IsQuoted(w[1])) return fail("CONTROL needs a class");
            if (!Numbers(w, 2, 6, num)) return fail("CONTROL needs id x y cx cy style");
            DialogItem item;
            item.className = ToC(w[1]);
            item.id = static_cast<UINT>(num[0]);
            item.x = static_cast<int>(num[1]);
            item.y = static_cast<int>(num[2]);
            item.cx = static_cast<int>(num[3]);
            item.cy = static_cast<int>(num[4]);
            item.style = static_cast<DWORD>(num[5]);
            // Two words (keyword and class) and six numbers come first.
            int next = 8;
            long long ex = 0;
            if (w.size() > next && !IsQuoted(w[next]) && ToNumber(w[next], ex)) {
                item.exStyle = static_cast<DWORD>(ex);
                ++next;
            }
            if (w.size() > next) item.text = ToC(Unquote(w[next]));
            out.items.push_back(std::move(item));
        } else {
            return fail("unknown line");
        }
    }
    if (!haveDialog) return fail("no DIALOG line");
    if (out.cx < 0 || out.cy < 0) return fail("negative size");
    return true;
}

bool DialogTemplate::Load(UINT id, DialogTemplate& out) {
    const auto bytes = Resource::Find(ResType::Dialog, id);
    if (!bytes) return false;
    std::string error;
    if (!Parse(std::string(bytes->begin(), bytes->end()), out, &error)) {
        qWarning("dialog layout %u rejected: %s", id, error.c_str());
        return false;
    }
    return true;
}

bool DialogTemplate::CreateControls(CWnd* dialog) const {
    if (!dialog || !IsWindow(dialog->m_hWnd)) return false;
    for (const DialogItem& item : items) {
        ControlFactory make;
        {
            // The factory is copied out and called after the lock is released, so a factory may
            // itself register a class; std::mutex is not recursive.
            auto& f = factories();
            std::lock_guard<std::mutex> lock(f.mu);
            auto it = f.byClass.find(QString::fromUtf16(item.className.GetString(), item.className.GetLength()).toLower());
            if (it != f.byClass.end()) make = it->second;
        }
        CWnd* ctrl = make ? make() : detail::MakeControlObject(item.className);
        if (!ctrl) ctrl = new CWnd;
        if (!ctrl->CreateEx(item.exStyle, item.className.GetString(), item.text.GetString(), item.style | WS_CHILD,
                            item.x, item.y, item.cx, item.cy, dialog->m_hWnd,
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), nullptr)) {
            // No window owns the object yet, so it is deleted here. Controls made before it stay
            // with the dialog.
            delete ctrl;
            qWarning("dialog control %u of class %s could not be created", item.id,
                     QString::fromUtf16(item.className.GetString()).toUtf8().constData());
            return false;
        }
        // Set only after creation succeeded, as the failure path above deletes the object itself.
        if (detail::WndState* st = detail::StateOf(ctrl->m_hWnd)) st->ownsObject = true;
    }
    return true;
}

}  // namespace platform
