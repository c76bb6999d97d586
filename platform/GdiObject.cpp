/*
 * Keeps the process-wide table that ties each GDI handle to its shared data and its wrapper
 * object. A handle is the address of its data, so it is unique for as long as the table holds that
 * data. CGdiObject and the global functions go through Register, Lookup, Wrapper and Unregister,
 * which share one lock. Reference counts decide whether a deleted object goes at once or waits as
 * an orphan for a later Register to drop it. Stock objects stay in the table and refuse deletion.
 */
#include "platform/GdiObject.h"

#include <QDebug>
#include <QHash>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/TextWatch.h"
#include "platform/Brush.h"
#include "platform/Font.h"
#include "platform/Pen.h"
#include "platform/Rgn.h"
#include "platform/qt/GdiData.h"

namespace platform::gdi {
namespace {

// `owner` points to a wrapper that belongs to the program, while `temp` is one the table made
// itself for a handle without an owner and destroys with the entry.
struct Entry {
    DataPtr data;
    CGdiObject* owner = nullptr;
    std::unique_ptr<CGdiObject> temp;
    bool stock = false;
    bool orphan = false;  // deleted while selected in a DC; dropped once no DC holds it
};

struct Table {
    // Recursive because Wrapper constructs a CGdiObject while holding it, and that constructor
    // calls TrackWrapper, which locks again.
    std::recursive_mutex mu;
    std::unordered_map<HGDIOBJ, Entry> entries;
    std::vector<HGDIOBJ> orphans;
    std::unordered_set<const CGdiObject*> wrappers;  // live wrapper objects
};

Table& table() {
    static Table* t = new Table;  // outlives static wrappers destroyed at exit
    return *t;
}

// The wrapper comes back without a handle; Wrapper fills it in. Palettes have no class of their
// own here and get the plain base.
std::unique_ptr<CGdiObject> MakeWrapper(Kind k) {
    switch (k) {
    case Kind::Pen: return std::make_unique<CPen>();
    case Kind::Brush: return std::make_unique<CBrush>();
    case Kind::Font: return std::make_unique<CFont>();
    case Kind::Bitmap: return std::make_unique<CBitmap>();
    case Kind::Region: return std::make_unique<CRgn>();
    case Kind::Palette: return std::make_unique<CGdiObject>();
    }
    return nullptr;
}

}  // namespace

BitmapData::BitmapData() : GdiData(Kind::Bitmap), picture(NewPictureId()) {}

void FontData::SetFont(const QFont& f) {
    font = f;
    // Fonts are made on any thread. The table is bounded: past it, fonts get new serials (their
    // texts are laid out again) and the old ones age out of the text cache.
    struct Serials {
        std::mutex mu;
        QHash<QFont, std::uint64_t> of;
        std::uint64_t next = 1;
    };
    static Serials* s = new Serials;  // its fonts must not outlive the application's font data
    std::lock_guard lock(s->mu);
    // Equal fonts share a serial, so two font objects made from the same description count as one
    // font.
    if (auto it = s->of.constFind(f); it != s->of.constEnd()) {
        serial = *it;
        return;
    }
    // `next` is not reset, so a serial never comes to mean another font: after the first 4096
    // fonts the table is emptied, and a font that had serial 5 gets 4097 or later.
    if (s->of.size() >= 4096) s->of.clear();
    serial = s->next++;
    s->of.insert(f, serial);
}

HGDIOBJ Register(DataPtr data) {
    if (!data) return nullptr;
    auto& t = table();
    // Declared before the lock, so it is destroyed after the mutex is released and the wrappers'
    // destructors run outside it.
    std::vector<std::unique_ptr<CGdiObject>> dead;
    std::lock_guard lock(t.mu);
    // Drop orphans no DC holds any more.
    for (auto it = t.orphans.begin(); it != t.orphans.end();) {
        auto e = t.entries.find(*it);
        if (e == t.entries.end()) {
            it = t.orphans.erase(it);
        } else if (e->second.data.use_count() == 1) {
            // A use count of 1 is the table's own reference. The wrapper's handle is cleared
            // first, or its destructor would try to delete the object again.
            if (e->second.temp) {
                e->second.temp->m_hObject = nullptr;
                dead.push_back(std::move(e->second.temp));
            }
            t.entries.erase(e);
            it = t.orphans.erase(it);
        } else {
            ++it;
        }
    }
    // Taken before the move, which leaves `data` empty.
    HGDIOBJ h = data.get();
    t.entries[h].data = std::move(data);
    return h;
}

// The returned pointer is a reference of its own: the data outlives the lock, and while the caller
// keeps it Unregister sees the object as in use.
DataPtr Lookup(HGDIOBJ h) {
    if (!h) return nullptr;
    auto& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(h);
    return it == t.entries.end() ? nullptr : it->second.data;
}

// Returns false for an unknown handle, a stock object, or one already deleted and waiting as an
// orphan, so a second delete fails without harm to the entry.
bool Unregister(HGDIOBJ h) {
    auto& t = table();
    std::unique_ptr<CGdiObject> temp;
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(h);
    if (it == t.entries.end() || it->second.stock || it->second.orphan) return false;
    if (it->second.data.use_count() > 1) {
        // Still selected somewhere: keep the handle usable until no DC holds it.
        it->second.owner = nullptr;
        it->second.orphan = true;
        t.orphans.push_back(h);
        return true;
    }
    temp = std::move(it->second.temp);
    if (temp) temp->m_hObject = nullptr;  // a temporary wrapper never deletes
    t.entries.erase(it);
    return true;
}

// A stock entry takes no owner, so Wrapper goes on returning the table's own wrapper for it.
void BindWrapper(HGDIOBJ h, CGdiObject* w) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(h);
    if (it != t.entries.end() && !it->second.stock) it->second.owner = w;
}

// Clears the owner only if it is still `w`. When a second wrapper has since been bound to the
// handle, the first one's going leaves that binding alone.
void UnbindWrapper(HGDIOBJ h, CGdiObject* w) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(h);
    if (it != t.entries.end() && it->second.owner == w) it->second.owner = nullptr;
}

void TrackWrapper(const CGdiObject* w, bool live) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    if (live)
        t.wrappers.insert(w);
    else
        t.wrappers.erase(w);
}

// Only compares the address and never reads through `w`, so a pointer to a wrapper already
// destroyed may be passed.
bool IsLiveWrapper(const CGdiObject* w) {
    if (!w) return false;
    auto& t = table();
    std::lock_guard lock(t.mu);
    return t.wrappers.count(w) != 0;
}

CGdiObject* Wrapper(HGDIOBJ h) {
    if (!h) return nullptr;
    auto& t = table();
    std::lock_guard lock(t.mu);
    auto it = t.entries.find(h);
    if (it == t.entries.end()) return nullptr;
    Entry& e = it->second;
    if (e.owner) return e.owner;
    // Made once and kept in the entry, so repeated calls give the same pointer, valid until the
    // entry is erased. The handle is set directly rather than by Attach, which would bind the
    // temporary as an owner.
    if (!e.temp) {
        e.temp = MakeWrapper(e.data->kind);
        if (e.temp) e.temp->m_hObject = h;
    }
    return e.temp.get();
}

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// The channels are taken one by one because the byte orders differ: red is 0x000000FF as a
// COLORREF and 0xFFFF0000 as a QRgb. Alpha is dropped.
COLORREF FromQRgb(QRgb c) { return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c))); }

namespace {

// Sets the stock flag under the same lock that adds the entry, so no other thread can delete the
// object in between.
HGDIOBJ MakeStock(DataPtr d) {
    auto& t = table();
    std::lock_guard lock(t.mu);
    HGDIOBJ h = d.get();
    Entry& e = t.entries[h];
    e.data = std::move(d);
    e.stock = true;
    return h;
}

HGDIOBJ StockPen(int style, COLORREF c) {
    auto p = std::make_shared<PenData>();
    p->style = style;
    p->color = c;
    return MakeStock(p);
}

HGDIOBJ StockBrush(UINT style, COLORREF c) {
    auto b = std::make_shared<BrushData>();
    b->style = style;
    b->color = c;
    return MakeStock(b);
}

HGDIOBJ StockFont(const char16_t* face, LONG height, LONG weight) {
    auto f = std::make_shared<FontData>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = DEFAULT_CHARSET;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->lf.lfFaceName[i] = face[i];
    f->SetFont(MakeQFont(f->lf));
    return MakeStock(f);
}

}  // namespace
}  // namespace platform::gdi

using namespace platform::gdi;

HGDIOBJ GetStockObject(int which) {
    // Built together on the first call. The position is the Windows stock number, so the nullptr
    // at 9 must stay to keep OEM_FIXED_FONT at 10. Numbers 9 and 15 and those out of range give
    // null.
    static const HGDIOBJ objects[] = {
        StockBrush(BS_SOLID, RGB(255, 255, 255)),  // WHITE_BRUSH
        StockBrush(BS_SOLID, RGB(192, 192, 192)),  // LTGRAY_BRUSH
        StockBrush(BS_SOLID, RGB(128, 128, 128)),  // GRAY_BRUSH
        StockBrush(BS_SOLID, RGB(64, 64, 64)),     // DKGRAY_BRUSH
        StockBrush(BS_SOLID, RGB(0, 0, 0)),        // BLACK_BRUSH
        StockBrush(BS_NULL, 0),                    // NULL_BRUSH
        StockPen(PS_SOLID, RGB(255, 255, 255)),    // WHITE_PEN
        StockPen(PS_SOLID, RGB(0, 0, 0)),          // BLACK_PEN
        StockPen(PS_NULL, 0),                      // NULL_PEN
        nullptr,
        StockFont(u"Courier New", -13, FW_NORMAL),          // OEM_FIXED_FONT
        StockFont(u"Courier New", -13, FW_NORMAL),          // ANSI_FIXED_FONT
        StockFont(u"Microsoft Sans Serif", -12, FW_NORMAL),  // ANSI_VAR_FONT
        StockFont(u"Microsoft Sans Serif", -13, FW_BOLD),    // SYSTEM_FONT
        StockFont(u"Microsoft Sans Serif", -13, FW_NORMAL),  // DEVICE_DEFAULT_FONT
        nullptr,                                            // DEFAULT_PALETTE
        StockFont(u"Courier New", -13, FW_NORMAL),          // SYSTEM_FIXED_FONT
        StockFont(u"Microsoft Sans Serif", -11, FW_NORMAL),  // DEFAULT_GUI_FONT
        StockBrush(BS_SOLID, RGB(255, 255, 255)),           // DC_BRUSH (colour from the DC)
        StockPen(PS_SOLID, RGB(0, 0, 0)),                   // DC_PEN
    };
    if (which < 0 || which >= static_cast<int>(std::size(objects))) return nullptr;
    return objects[which];
}

CGdiObject::CGdiObject() { TrackWrapper(this, true); }

// Deletes the object it still holds; call Detach first to let the object outlive the wrapper.
CGdiObject::~CGdiObject() {
    DeleteObject();
    TrackWrapper(this, false);
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
    // Checked before the current object is deleted, so a bad handle leaves the wrapper as it was.
    if (!h || !Lookup(h)) return FALSE;
    if (m_hObject) DeleteObject();
    m_hObject = h;
    BindWrapper(h, this);
    return TRUE;
}

// The object stays in the table without an owner, and deleting it becomes the caller's task.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h) UnbindWrapper(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // Lets go of the handle before unregistering, so the wrapper ends up empty even when
    // Unregister refuses, as it does for a stock object.
    HGDIOBJ h = Detach();
    return Unregister(h) ? TRUE : FALSE;
}

BOOL CGdiObject::Own(HGDIOBJ h) {
    // A failed creation arrives here as a null handle and keeps the object held so far.
    if (!h) return FALSE;
    DeleteObject();
    m_hObject = h;
    BindWrapper(h, this);
    return TRUE;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return Wrapper(h); }

int CGdiObject::GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }

BOOL DeleteObject(HGDIOBJ h) {
    CGdiObject* w = nullptr;
    {
        // The inner block matters: `d` is a reference, and if it were still alive at Unregister
        // the object would count as in use and be kept as an orphan instead of freed.
        DataPtr d = Lookup(h);
        if (!d) return FALSE;
        w = Wrapper(h);
    }
    // The owning wrapper forgets the handle so its destructor does not delete a reused one.
    if (w && w->m_hObject == h) {
        UnbindWrapper(h, w);
        w->m_hObject = nullptr;
    }
    return Unregister(h) ? TRUE : FALSE;
}

// Returns the number of bytes written. A null `out` asks for the size needed, and a buffer smaller
// than that gets nothing and returns 0.
int GetObject(HGDIOBJ h, int size, void* out) {
    DataPtr d = Lookup(h);
    if (!d) return 0;
    switch (d->kind) {
    case Kind::Pen: {
        auto* p = static_cast<PenData*>(d.get());
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        if (!out) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        *static_cast<LOGPEN*>(out) = lp;
        return sizeof(LOGPEN);
    }
    case Kind::Brush: {
        auto* b = static_cast<BrushData*>(d.get());
        LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->hatch)};
        if (!out) return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        *static_cast<LOGBRUSH*>(out) = lb;
        return sizeof(LOGBRUSH);
    }
    case Kind::Font: {
        auto* f = static_cast<FontData*>(d.get());
        if (!out) return sizeof(LOGFONTW);
        if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
        *static_cast<LOGFONTW*>(out) = f->lf;
        return sizeof(LOGFONTW);
    }
    case Kind::Bitmap: {
        auto* b = static_cast<BitmapData*>(d.get());
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        bm.bmWidthBytes = static_cast<LONG>(b->image.bytesPerLine());
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(b->bitsPixel);
        // Only a DIB section exposes its pixels; other bitmaps report a null address.
        bm.bmBits = b->dibSection ? b->image.bits() : nullptr;
        if (!out) return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        *static_cast<BITMAP*>(out) = bm;
        return sizeof(BITMAP);
    }
    // Regions and palettes have no structure to return here.
    default: return 0;
    }
}
