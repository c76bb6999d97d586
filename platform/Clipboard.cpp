/*
 * Provides the Windows global memory and clipboard calls for text. A memory handle is no address
 * but a key into one table of byte blocks, guarded by a mutex. Setting data decodes a block and
 * passes its text to the platform clipboard; getting data does the reverse into a new block. Both
 * need a successful OpenClipboard first, which works only on the UI thread. Blocks handed out by
 * GetClipboardData stay owned here, until the same format is requested again or the clipboard is
 * emptied.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ClipboardText.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"

namespace {

struct Blocks {
    std::mutex mu;
    std::map<std::uintptr_t, std::vector<std::uint8_t>> items;
    // Only ever rises, so the handle of a freed block is not given out again.
    std::uintptr_t next = 0x100010;
};

Blocks& blocks() {
    // Never deleted, so the table still works for calls made while static objects are destroyed at
    // exit.
    static auto* b = new Blocks;
    return *b;
}

// The caller must hold mu; locking here would deadlock, as the mutex is not recursive.
std::vector<std::uint8_t>* Block(HGLOBAL h) {
    auto& b = blocks();
    auto it = b.items.find(reinterpret_cast<std::uintptr_t>(h));
    return it == b.items.end() ? nullptr : &it->second;
}

bool g_open = false;
HGLOBAL g_given[2] = {nullptr, nullptr};  // blocks handed out by GetClipboardData (text, unicode)

void FreeGiven() {
    for (HGLOBAL& h : g_given) {
        if (h) GlobalFree(h);
        h = nullptr;
    }
}

// Text of a block up to its first terminator (or its end).
CString TextOfBlock(UINT format, const std::vector<std::uint8_t>& bytes) {
    if (format == CF_UNICODETEXT) {
        // An odd last byte is dropped: 5 bytes give 2 units.
        const std::size_t units = bytes.size() / 2;
        std::u16string s(units, u'\0');
        std::memcpy(s.data(), bytes.data(), units * 2);
        // c_str() adds a terminator, so the search ends even if the block has none.
        s.resize(std::char_traits<char16_t>::length(s.c_str()));
        return CString(s.c_str(), static_cast<int>(s.size()));
    }
    std::string s(bytes.begin(), bytes.end());
    s.resize(std::strlen(s.c_str()));
    const std::u16string w = platform::Utf8ToUtf16(s);
    return CString(w.c_str(), static_cast<int>(w.size()));
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
    auto& b = blocks();
    std::lock_guard<std::mutex> lock(b.mu);
    const std::uintptr_t id = b.next;
    b.next += 16;
    // At least one byte, so that locking a block of size 0 still gives a usable pointer.
    b.items[id] = std::vector<std::uint8_t>(std::max<SIZE_T>(bytes, 1), 0);  // always zeroed
    return reinterpret_cast<HGLOBAL>(id);
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(blocks().mu);
    auto* v = Block(mem);
    // The pointer outlives the mutex: map entries do not move and blocks are not resized, so it
    // holds until GlobalFree.
    return v ? v->data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(blocks().mu);
    return Block(mem) ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(blocks().mu);
    // Null means success; an unknown handle is returned unchanged.
    return blocks().items.erase(reinterpret_cast<std::uintptr_t>(mem)) ? nullptr : mem;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(blocks().mu);
    auto* v = Block(mem);
    return v ? v->size() : 0;
}

BOOL OpenClipboard(HWND) {
    if (g_open || !platform::IsUiThread()) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_open) return FALSE;
    g_open = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!g_open) return FALSE;
    FreeGiven();
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE mem) {
    if (!g_open || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
    std::vector<std::uint8_t> bytes;
    {
        // The bytes are copied in this inner scope so the mutex is released before GlobalFree
        // locks it again.
        std::lock_guard<std::mutex> lock(blocks().mu);
        auto* v = Block(mem);
        if (!v) return nullptr;
        bytes = *v;
    }
    if (!platform::SetClipboardText(TextOfBlock(format, bytes))) return nullptr;
    // Freed only after success; on the failures above the caller still owns the block. The handle
    // returned below is just a sign of success.
    GlobalFree(mem);  // the clipboard owns it now
    return mem;
}

HANDLE GetClipboardData(UINT format) {
    if (!g_open || (format != CF_TEXT && format != CF_UNICODETEXT)) return nullptr;
    CString text;
    if (!platform::GetClipboardText(&text)) return nullptr;
    HGLOBAL& slot = g_given[format == CF_UNICODETEXT ? 1 : 0];
    // Ends the life of the block and pointer from the previous request for this format.
    if (slot) GlobalFree(slot);
    if (format == CF_UNICODETEXT) {
        const std::size_t n = static_cast<std::size_t>(text.GetLength());
        // Room for a terminator, which is already there because GlobalAlloc zeroes the block:
        // "abc" takes 8 bytes, of which 6 are copied.
        slot = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * 2);
        std::memcpy(GlobalLock(slot), text.GetString(), n * 2);
    } else {
        const std::string u8 = platform::Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
        slot = GlobalAlloc(GMEM_MOVEABLE, u8.size() + 1);
        std::memcpy(GlobalLock(slot), u8.data(), u8.size());
    }
    GlobalUnlock(slot);
    return slot;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
    return platform::ClipboardHasText() ? TRUE : FALSE;
}
