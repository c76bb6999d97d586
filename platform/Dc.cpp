/*
 * Implements the GDI device context on QImages. Each CDC owns a DcImpl, whose state holds the
 * selected objects, colours, origins and clip, and whose Target is either an image attached by
 * AttachDcToImage or the selected bitmap. Drawing methods check their arguments, then hand logical
 * shapes to helpers such as DrawLines, FillShape and FillArea. A painter may stay open between
 * calls; a thread has at most one, and it must end before its image is swapped or released. The
 * HDC functions at the end find their CDC through a registry of live DCs and forward to its
 * methods.
 */
#include "platform/Dc.h"

#include <QDebug>
#include <QPainterPath>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "platform/DcBatch.h"
#include "platform/qt/DcImpl.h"
#include "platform/qt/DcOnImage.h"
#include "platform/qt/DcPaint.h"

using namespace platform::gdi;

namespace {

// Addresses of the DCs that are valid now. An HDC is the address of its CDC, so FromHandle can
// test a handle by looking it up, without reading the memory it points to.
struct DcRegistry {
    std::mutex mu;
    std::unordered_set<const CDC*> live;
};

DcRegistry& registry() {
    // Never freed, so a DC destroyed during the program's static cleanup can still take itself off
    // the list.
    static auto* r = new DcRegistry;
    return *r;
}

void Live(CDC* dc, bool on) {
    auto& r = registry();
    std::lock_guard lock(r.mu);
    if (on)
        r.live.insert(dc);
    else
        r.live.erase(dc);
}

// One white pixel shared by all memory DCs until a bitmap of their own is selected, so that such a
// DC has a target from the start. The static initialiser registers it once.
HGDIOBJ DefaultBitmap() {
    static HGDIOBJ h = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.fill(0xFFFFFFFFu);
        auto d = std::make_shared<BitmapData>();
        d->image = img;
        return Register(d);
    }();
    return h;
}

// Each handle is stored next to its shared data, which keeps the object usable while it is
// selected. The bitmap slot stays empty here; CreateCompatibleDC fills it, because an attached DC
// draws on the caller's image.
void SetDefaults(DcState& st) {
    st = DcState{};
    st.hPen = GetStockObject(BLACK_PEN);
    st.pen = Lookup(st.hPen);
    st.hBrush = GetStockObject(WHITE_BRUSH);
    st.brush = Lookup(st.hBrush);
    st.hFont = GetStockObject(SYSTEM_FONT);
    st.font = Lookup(st.hFont);
}

// Puts the corners in order; right and bottom are exclusive. Norm(10, 0, 4, 5) gives x 4, width 6,
// height 5.
QRect Norm(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

// The GDI complexity code that the clip functions return.
int RegionKind(const QRegion& r) {
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// ---- DcImpl ------------------------------------------------------------------------------------

namespace platform::gdi {

// An attached image takes precedence over a selected bitmap. Null means there is nothing to draw
// on.
QImage* DcImpl::Target() const {
    if (!valid) return nullptr;
    if (external) return external;
    if (st.bitmap && st.bitmap->kind == Kind::Bitmap) return &static_cast<BitmapData*>(st.bitmap.get())->image;
    return nullptr;
}

std::uint64_t DcImpl::PictureId() const {
    // 0 stands for no picture. For a caller's image the shift drops the low half of cacheKey,
    // which changes as the image is modified, so the id stays the same while it is drawn on.
    if (!valid) return 0;
    // A caller's image goes by its pixels' serial (new for every image made), kept apart from
    // the bitmaps' ids by the top bit.
    if (external) return (std::uint64_t{1} << 63) | (static_cast<std::uint64_t>(external->cacheKey()) >> 32);
    if (st.bitmap && st.bitmap->kind == Kind::Bitmap) return static_cast<BitmapData*>(st.bitmap.get())->picture;
    return 0;
}

namespace {
// The DC whose painter is open on this thread: one at a time, so that two never paint the same
// image at once.
thread_local DcImpl* t_keptOwner = nullptr;
}  // namespace

DcImpl::~DcImpl() { EndKeptPainter(); }

// Closes the open painter, if there is one. The thread's owner pointer is cleared too, or it would
// go on pointing at a DC that may be gone. The painter ends before the KeptPainter is released,
// since that may hold the last reference to the bitmap being painted.
void DcImpl::EndKeptPainter() {
    if (!kept) return;
    if (t_keptOwner == this) t_keptOwner = nullptr;
    kept->painter.end();
    kept.reset();
}

void DcImpl::Reset() {
    // Done first, while the bitmap and the image are still in place.
    EndKeptPainter();
    st = DcState{};
    saved.clear();
    external = nullptr;
    deviceOffset = QPoint();
    baseClip = QRegion();
    memoryDc = false;
    valid = false;
}

// Returns a painter open on img and limited to clip, reusing the kept one where possible; null
// when none can be opened. The clip is in image pixels.
KeptPainter* DcImpl::KeptFor(QImage* img, const QRect& clip) {
    // The same QImage can get new pixels, by assignment or by detaching from a shared copy, and
    // the painter would then draw on the old ones. constBits reads the address without causing a
    // detach.
    if (kept && (kept->target != img || kept->bits != img->constBits())) EndKeptPainter();
    if (kept) {
        // The same pixels under another rectangle (the next cell of a paint): the painter stays.
        if (kept->clip != clip) {
            kept->painter.setClipRect(clip);
            kept->clip = clip;
        }
        return kept.get();
    }
    // Another DC's painter on this thread ends before this one opens, which keeps the rule of one
    // per thread.
    if (t_keptOwner && t_keptOwner != this) t_keptOwner->EndKeptPainter();
    auto k = std::make_unique<KeptPainter>();
    // Keeps a bitmap alive for as long as the painter is open on it. An external image belongs to
    // the caller and must outlive the painter, which DetachDcFromImage ends.
    if (!external) k->bitmap = st.bitmap;
    // On failure the new KeptPainter is dropped, and both kept and the owner pointer stay null.
    if (!k->painter.begin(img)) return nullptr;
    k->painter.setClipRect(clip);
    k->target = img;
    // Read after begin, which may detach the image and so move its pixels; an address taken
    // earlier would not match at the next call.
    k->bits = img->constBits();
    k->clip = clip;
    kept = std::move(k);
    t_keptOwner = this;
    return kept.get();
}

void DcImpl::EndAnyKeptPainter() {
    if (t_keptOwner) t_keptOwner->EndKeptPainter();
}

// The clip in image pixels: the image, cut by the paint region and by the DC's own clip, both of
// which are stored in device coordinates and moved by deviceOffset. An empty baseClip means no
// limit, whereas an empty st.clip lets nothing through.
QRegion DcImpl::EffectiveClip() const {
    const QImage* img = Target();
    if (!img) return {};
    QRegion r(img->rect());
    if (external && !baseClip.isEmpty()) r &= baseClip.translated(deviceOffset);
    if (st.clip) r &= st.clip->translated(deviceOffset);
    return r;
}

namespace {

// Narrows r to the one rectangle of `clip` (moved by `offset`) it meets; false when it meets
// more than one.
bool NarrowTo(const QRegion& clip, const QPoint& offset, QRect& r) {
    // An empty clip gives an empty r and still returns true: one rectangle, with nothing in it to
    // draw.
    if (clip.rectCount() <= 1) {
        r = clip.isEmpty() ? QRect() : r & clip.boundingRect().translated(offset);
        return true;
    }
    QRect met;
    int count = 0;
    for (const QRect& c : clip) {
        const QRect part = r & c.translated(offset);
        if (part.isEmpty()) continue;
        // Gives up at the second rectangle met and leaves r unchanged.
        if (++count > 1) return false;
        met = part;
    }
    // When no rectangle was met, this is empty too, and the caller has nothing to draw.
    r = met;
    return true;
}

}  // namespace

// Tries to express the clip as one rectangle, which spares building a region. On false, out is not
// written and the caller must use EffectiveClip. With reach, the area about to be drawn, a clip of
// several rectangles can still qualify: one made of rows 0-9 and 20-29 is a single rectangle for a
// reach in rows 2-5.
bool DcImpl::SimpleClip(QRect* out, const QRect* reach) const {
    const QImage* img = Target();
    if (!img) return false;
    QRect r = img->rect();
    if (reach) r &= *reach;
    if (external && !baseClip.isEmpty()) {
        // Without a reach a region of several rectangles is refused at once, even if only one of
        // them lies in the image.
        if (!reach && baseClip.rectCount() != 1) return false;
        if (!NarrowTo(baseClip, deviceOffset, r)) return false;
    }
    if (st.clip) {
        if (!reach && st.clip->rectCount() > 1) return false;
        if (!NarrowTo(*st.clip, deviceOffset, r)) return false;
    }
    *out = r;
    return true;
}

// The box around the clip, from bounding rectangles only. It can be larger than the real clip, so
// it shows what is surely outside, not what is surely inside.
QRect DcImpl::ClipBounds() const {
    const QImage* img = Target();
    if (!img) return {};
    QRect r = img->rect();
    if (external && !baseClip.isEmpty()) r &= baseClip.boundingRect().translated(deviceOffset);
    if (st.clip) r &= st.clip->boundingRect().translated(deviceOffset);
    return r;
}

}  // namespace platform::gdi

// ---- The window-image hook --------------------------------------------------------------------

namespace platform::qt {

// Points the DC at a caller's image. origin is where device (0, 0) lies in the image: with (30,
// 40), a clip starting at device (0, 0) starts at pixel (30, 40). clip is in device coordinates,
// and an empty one sets no limit.
void AttachDcToImage(CDC& dc, QImage* image, QPoint origin, const QRegion& clip) {
    auto& d = dc.Impl();
    // Only the first attach sets the defaults. A later one keeps the selected objects, colours,
    // origins and clip of the DC.
    if (!d.valid) {
        SetDefaults(d.st);
        d.saved.clear();
        d.valid = true;
        dc.m_hDC = reinterpret_cast<HDC>(&dc);
        dc.m_hAttribDC = dc.m_hDC;
        Live(&dc, true);
    }
    // The painter still refers to the previous image, so it ends before external changes.
    d.EndKeptPainter();
    d.external = image;
    d.deviceOffset = origin;
    d.baseClip = clip;
    d.memoryDc = false;
}

// Must run before the caller's image goes away. The DC stays valid, with its handle, selections
// and attributes, ready for another attach.
void DetachDcFromImage(CDC& dc) {
    auto& d = dc.Impl();
    d.EndKeptPainter();
    d.external = nullptr;
    d.baseClip = QRegion();
}

QImage* DcTargetImage(const CDC& dc) { return dc.Impl().Target(); }

}  // namespace platform::qt

// ---- Batches ----------------------------------------------------------------------------------

void platform::BeginDcBatch(CDC& dc) { ++dc.Impl().batchDepth; }

// Batches nest: with two begun, the first end only counts down and the second closes the painter.
// An end without a begin changes nothing.
void platform::EndDcBatch(CDC& dc) {
    auto& d = dc.Impl();
    if (d.batchDepth > 0 && --d.batchDepth == 0) d.EndKeptPainter();
}

// ---- Life cycle -------------------------------------------------------------------------------

CDC::CDC() : impl_(std::make_unique<DcImpl>()) {}

// Takes the DC off the live list, so its handle stops resolving before the memory is released.
CDC::~CDC() { DeleteDC(); }

// The reference DC is not consulted. Calling this on a DC in use first deletes it, so old
// selections and saved states do not carry over.
BOOL CDC::CreateCompatibleDC(CDC*) {
    DeleteDC();
    auto& d = *impl_;
    SetDefaults(d.st);
    d.st.hBitmap = DefaultBitmap();
    d.st.bitmap = Lookup(d.st.hBitmap);
    d.memoryDc = true;
    d.valid = true;
    m_hDC = reinterpret_cast<HDC>(this);
    m_hAttribDC = m_hDC;
    Live(this, true);
    return TRUE;
}

// Unregisters first, then drops the state, which releases the DC's hold on its selected objects. A
// second call finds the DC invalid and returns FALSE.
BOOL CDC::DeleteDC() {
    if (!impl_->valid) return FALSE;
    Live(this, false);
    impl_->Reset();
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return TRUE;
}

// Null for a handle that is not on the live list, which is how the HDC functions below detect a
// deleted DC.
CDC* CDC::FromHandle(HDC h) {
    if (!h) return nullptr;
    auto& r = registry();
    std::lock_guard lock(r.mu);
    auto* dc = reinterpret_cast<CDC*>(h);
    return r.live.count(dc) ? dc : nullptr;
}

// ---- Selection --------------------------------------------------------------------------------

namespace {

// Swaps one slot of the DC state; returns the previous handle, or null when h is unusable.
HGDIOBJ Swap(DcImpl& d, HGDIOBJ h, Kind k) {
    if (!d.valid) return nullptr;
    // Handle and kind are checked before a slot is touched, so a deleted object or one of the
    // wrong kind leaves the selection as it was.
    DataPtr data = Lookup(h);
    if (!data || data->kind != k) return nullptr;
    HGDIOBJ* slot = nullptr;
    DataPtr* keep = nullptr;
    switch (k) {
    case Kind::Pen: slot = &d.st.hPen, keep = &d.st.pen; break;
    case Kind::Brush: slot = &d.st.hBrush, keep = &d.st.brush; break;
    case Kind::Font: slot = &d.st.hFont, keep = &d.st.font; break;
    case Kind::Bitmap:
        if (!d.memoryDc) return nullptr;  // only memory DCs take bitmaps
        // The open painter draws on the bitmap being replaced, so it ends before the slot lets go
        // of it.
        d.EndKeptPainter();
        slot = &d.st.hBitmap, keep = &d.st.bitmap;
        break;
    default: return nullptr;
    }
    // Handle and data change together; drawing uses the data, while the handle is what callers get
    // back to restore the old selection.
    HGDIOBJ old = *slot;
    *slot = h;
    *keep = std::move(data);
    return old;
}

}  // namespace

CPen* CDC::SelectObject(CPen* pen) {
    // The wrapper is checked before its m_hObject is read. Null from this and the next three
    // overloads means that nothing was selected.
    HGDIOBJ old = IsLiveWrapper(pen) ? Swap(*impl_, pen->m_hObject, Kind::Pen) : nullptr;
    return old ? static_cast<CPen*>(Wrapper(old)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush) {
    HGDIOBJ old = IsLiveWrapper(brush) ? Swap(*impl_, brush->m_hObject, Kind::Brush) : nullptr;
    return old ? static_cast<CBrush*>(Wrapper(old)) : nullptr;
}

CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ old = IsLiveWrapper(font) ? Swap(*impl_, font->m_hObject, Kind::Font) : nullptr;
    return old ? static_cast<CFont*>(Wrapper(old)) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    HGDIOBJ old = IsLiveWrapper(bitmap) ? Swap(*impl_, bitmap->m_hObject, Kind::Bitmap) : nullptr;
    return old ? static_cast<CBitmap*>(Wrapper(old)) : nullptr;
}

// A region becomes the clip and is not kept as a selected object, so the result is a region kind
// instead of a previous object.
int CDC::SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }

CGdiObject* CDC::SelectObject(HGDIOBJ h) {
    DataPtr data = Lookup(h);
    if (!data) return nullptr;
    // Null is returned here even when the region was accepted, as there is no former region object
    // to hand back.
    if (data->kind == Kind::Region) {
        SelectClipRgn(CRgn::FromHandle(static_cast<HRGN>(h)));
        return nullptr;
    }
    // The object's own kind picks the slot, so a handle can never land in a slot of another kind.
    HGDIOBJ old = Swap(*impl_, h, data->kind);
    return old ? Wrapper(old) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }

CPen* CDC::GetCurrentPen() const { return static_cast<CPen*>(Wrapper(impl_->st.hPen)); }
CBrush* CDC::GetCurrentBrush() const { return static_cast<CBrush*>(Wrapper(impl_->st.hBrush)); }
CFont* CDC::GetCurrentFont() const { return static_cast<CFont*>(Wrapper(impl_->st.hFont)); }
CBitmap* CDC::GetCurrentBitmap() const { return static_cast<CBitmap*>(Wrapper(impl_->st.hBitmap)); }

// ---- Attributes -------------------------------------------------------------------------------

#define KVZ3_SWAP_ATTR(field, value) \
    auto old = impl_->st.field;      \
    impl_->st.field = value;         \
    return old

// The macro makes up the whole body, return included. The mask drops the top byte and keeps the 24
// colour bits.
COLORREF CDC::SetTextColor(COLORREF c) { KVZ3_SWAP_ATTR(textColor, c & 0x00FFFFFF); }
COLORREF CDC::GetTextColor() const { return impl_->st.textColor; }
COLORREF CDC::SetBkColor(COLORREF c) { KVZ3_SWAP_ATTR(bkColor, c & 0x00FFFFFF); }
COLORREF CDC::GetBkColor() const { return impl_->st.bkColor; }
int CDC::SetBkMode(int mode) {
    // 0 reports an unknown mode, and the current one stays in force.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    KVZ3_SWAP_ATTR(bkMode, mode);
}
int CDC::GetBkMode() const { return impl_->st.bkMode; }
UINT CDC::SetTextAlign(UINT flags) { KVZ3_SWAP_ATTR(textAlign, flags); }
UINT CDC::GetTextAlign() const { return impl_->st.textAlign; }
int CDC::SetTextCharacterExtra(int extra) { KVZ3_SWAP_ATTR(charExtra, extra); }
int CDC::GetTextCharacterExtra() const { return impl_->st.charExtra; }
int CDC::SetROP2(int mode) {
    // The raster operations are consecutive numbers, so a range check covers them all; 0 is none
    // of them and reports failure.
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    KVZ3_SWAP_ATTR(rop2, mode);
}
int CDC::GetROP2() const { return impl_->st.rop2; }
int CDC::SetStretchBltMode(int mode) { KVZ3_SWAP_ATTR(stretchMode, mode); }
int CDC::GetStretchBltMode() const { return impl_->st.stretchMode; }
int CDC::SetMapMode(int mode) { KVZ3_SWAP_ATTR(mapMode, mode); }
int CDC::GetMapMode() const { return impl_->st.mapMode; }
int CDC::SetPolyFillMode(int mode) { KVZ3_SWAP_ATTR(polyFill, mode); }
int CDC::GetPolyFillMode() const { return impl_->st.polyFill; }
int CDC::SetArcDirection(int dir) { KVZ3_SWAP_ATTR(arcDir, dir); }
int CDC::GetArcDirection() const { return impl_->st.arcDir; }
COLORREF CDC::SetDCBrushColor(COLORREF c) { KVZ3_SWAP_ATTR(dcBrushColor, c & 0x00FFFFFF); }
COLORREF CDC::SetDCPenColor(COLORREF c) { KVZ3_SWAP_ATTR(dcPenColor, c & 0x00FFFFFF); }

#undef KVZ3_SWAP_ATTR

// ---- Coordinates ------------------------------------------------------------------------------

CPoint CDC::SetViewportOrg(int x, int y) {
    // Origins shift coordinates: device = logical + viewportOrg - windowOrg. With a viewport
    // origin of 10 and a window origin of 3, logical 13 lies at device 20.
    const QPoint old = impl_->st.viewportOrg;
    impl_->st.viewportOrg = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    const QPoint old = impl_->st.viewportOrg;
    impl_->st.viewportOrg += QPoint(dx, dy);
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetViewportOrg() const { return CPoint(impl_->st.viewportOrg.x(), impl_->st.viewportOrg.y()); }

CPoint CDC::SetWindowOrg(int x, int y) {
    // The window origin is subtracted, so raising it moves later drawing to the left and up.
    const QPoint old = impl_->st.windowOrg;
    impl_->st.windowOrg = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

CPoint CDC::OffsetWindowOrg(int dx, int dy) {
    const QPoint old = impl_->st.windowOrg;
    impl_->st.windowOrg += QPoint(dx, dy);
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetWindowOrg() const { return CPoint(impl_->st.windowOrg.x(), impl_->st.windowOrg.y()); }

void CDC::LPtoDP(LPPOINT pts, int count) const {
    if (!pts) return;
    for (int i = 0; i < count; ++i) {
        const QPoint p = impl_->LogicalToDevice(pts[i].x, pts[i].y);
        pts[i] = POINT{p.x(), p.y()};
    }
}

void CDC::LPtoDP(LPRECT rc) const {
    // A RECT is laid out as two points, left/top and right/bottom, so it converts as an array of
    // two.
    if (rc) LPtoDP(reinterpret_cast<LPPOINT>(rc), 2);
}

void CDC::DPtoLP(LPPOINT pts, int count) const {
    if (!pts) return;
    // Undoes the shift by both origins: with a viewport origin of 10 and a window origin of 3,
    // device 20 becomes logical 13.
    const QPoint off = impl_->st.viewportOrg - impl_->st.windowOrg;
    for (int i = 0; i < count; ++i) pts[i] = POINT{pts[i].x - off.x(), pts[i].y - off.y()};
}

void CDC::DPtoLP(LPRECT rc) const {
    if (rc) DPtoLP(reinterpret_cast<LPPOINT>(rc), 2);
}

// ---- Clipping ---------------------------------------------------------------------------------

namespace {

// The region everything is drawn within, in device coordinates, before the DC's own clip.
QRegion DeviceBounds(const DcImpl& d) {
    const QImage* img = d.Target();
    if (!img) return {};
    // The image's rectangle is moved back by deviceOffset, since clips are kept in device
    // coordinates and not in image pixels.
    QRegion r(img->rect().translated(-d.deviceOffset));
    if (d.external && !d.baseClip.isEmpty()) r &= d.baseClip;
    return r;
}

// The starting point for combining clips. Without a selected clip it is the drawable area, so that
// a first exclude has something to cut from.
QRegion CurrentClip(const DcImpl& d) { return d.st.clip ? *d.st.clip : DeviceBounds(d); }

// Both corners are converted before they are put in order, so a rectangle given backwards works
// too.
QRect DeviceRect(const DcImpl& d, int l, int t, int r, int b) {
    const QPoint a = d.LogicalToDevice(l, t);
    const QPoint c = d.LogicalToDevice(r, b);
    return Norm(a.x(), a.y(), c.x(), c.y());
}

}  // namespace

int CDC::IntersectClipRect(int l, int t, int r, int b) {
    auto& d = *impl_;
    if (!d.valid) return ERROR;
    // The rectangle is turned into device coordinates now, so changing the origins later does not
    // move the clip. A result with no area is kept as an empty clip, which blocks all drawing,
    // unlike having no clip.
    d.st.clip = CurrentClip(d) & DeviceRect(d, l, t, r, b);
    return RegionKind(*d.st.clip);
}

int CDC::ExcludeClipRect(int l, int t, int r, int b) {
    auto& d = *impl_;
    if (!d.valid) return ERROR;
    // The first exclusion fixes the present drawable area, less the rectangle, as the clip.
    d.st.clip = CurrentClip(d).subtracted(DeviceRect(d, l, t, r, b));
    return RegionKind(*d.st.clip);
}

int CDC::SelectClipRgn(CRgn* rgn) {
    auto& d = *impl_;
    if (!d.valid) return ERROR;
    // Checked before rgn is read. A region object no longer live is an error and does not count as
    // null, which would remove the clip.
    if (rgn && !IsLiveWrapper(rgn)) return ERROR;
    if (!rgn) {
        // Null removes the clip, so only the image and the paint region limit drawing.
        d.st.clip.reset();
        return RegionKind(DeviceBounds(d));
    }
    auto data = LookupAs<RegionData>(rgn->m_hObject, Kind::Region);
    if (!data) return ERROR;
    d.st.clip = data->rgn;  // a copy: later changes of the region do not move the clip
    // The region is stored whole, but the kind returned describes only the part inside the
    // drawable area.
    return RegionKind(*d.st.clip & DeviceBounds(d));
}

int CDC::SelectClipRgn(CRgn* rgn, int mode) {
    auto& d = *impl_;
    if (!d.valid) return ERROR;
    // Copying goes to the other overload, which accepts null to remove the clip. The remaining
    // modes need a region, so null is an error for them.
    if (mode == RGN_COPY) return SelectClipRgn(rgn);
    auto data = rgn ? LookupAs<RegionData>(rgn->m_hObject, Kind::Region) : nullptr;
    if (!data) return ERROR;
    const QRegion cur = CurrentClip(d);
    switch (mode) {
    case RGN_AND: d.st.clip = cur & data->rgn; break;
    case RGN_OR: d.st.clip = cur | data->rgn; break;
    case RGN_XOR: d.st.clip = cur ^ data->rgn; break;
    case RGN_DIFF: d.st.clip = cur - data->rgn; break;
    default: return ERROR;
    }
    return RegionKind(*d.st.clip);
}

int CDC::OffsetClipRgn(int dx, int dy) {
    auto& d = *impl_;
    if (!d.valid) return ERROR;
    // With no clip selected there is nothing to move, and none is created.
    if (!d.st.clip) return RegionKind(DeviceBounds(d));
    d.st.clip->translate(dx, dy);
    return RegionKind(*d.st.clip);
}

int CDC::GetClipBox(LPRECT rc) const {
    auto& d = *impl_;
    if (!rc) return ERROR;
    if (!d.valid) {
        *rc = RECT{0, 0, 0, 0};
        return ERROR;
    }
    // A selected clip can reach beyond the image, so it is cut to the drawable area before its box
    // is taken.
    const QRegion vis = CurrentClip(d) & DeviceBounds(d);
    const QRect b = vis.boundingRect();
    const QPoint off = d.st.viewportOrg - d.st.windowOrg;
    // The right edge is left + width because QRect::right() is the last pixel inside: x 10 with
    // width 5 gives 15, the exclusive edge a RECT needs, not 14. The offset turns the box back
    // into logical coordinates.
    if (vis.isEmpty())
        *rc = RECT{0, 0, 0, 0};
    else
        *rc = RECT{b.left() - off.x(), b.top() - off.y(), b.left() + b.width() - off.x(), b.top() + b.height() - off.y()};
    return RegionKind(vis);
}

// Returns 1 with a copy of the clip, 0 when none is selected (out is then untouched), and -1 on an
// error. The copy is in device coordinates, as SelectClipRgn expects it.
int CDC::GetClipRgn(CRgn* out) const {
    auto& d = *impl_;
    if (!out || !d.valid) return -1;
    if (!d.st.clip) return 0;
    auto data = LookupAs<RegionData>(out->m_hObject, Kind::Region);
    if (!data) {
        // A CRgn that holds no region yet gets an empty one, to have data to write into.
        out->CreateRectRgn(0, 0, 0, 0);
        data = LookupAs<RegionData>(out->m_hObject, Kind::Region);
        if (!data) return -1;
    }
    data->rgn = *d.st.clip;
    return 1;
}

BOOL CDC::PtVisible(int x, int y) const {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    // The point is compared in image pixels, the coordinates EffectiveClip works in.
    return d.EffectiveClip().contains(d.ToImage(x, y));
}

BOOL CDC::RectVisible(LPCRECT rc) const {
    auto& d = *impl_;
    if (!d.valid || !rc) return FALSE;
    const QPoint a = d.ToImage(rc->left, rc->top);
    const QPoint b = d.ToImage(rc->right, rc->bottom);
    const QRect r = Norm(a.x(), a.y(), b.x(), b.y());
    // A selected clip can have a complex shape, so the exact region is built for it; the cheaper
    // tests below serve DCs without one.
    if (d.st.clip) return d.EffectiveClip().intersects(r);
    // Without a selected clip only the image and the paint region count: no region is built (a
    // grid asks this for every cell it might draw).
    const QImage* img = d.Target();
    if (!img) return FALSE;
    const QRect inImage = r & img->rect();
    if (inImage.isEmpty()) return FALSE;
    // baseClip is in device coordinates, so the part inside the image is moved back before they
    // are compared. An empty baseClip sets no limit.
    return !d.external || d.baseClip.isEmpty() || d.baseClip.intersects(inImage.translated(-d.deviceOffset));
}

// ---- Save / restore ---------------------------------------------------------------------------

int CDC::SaveDC() {
    auto& d = *impl_;
    if (!d.valid) return 0;
    // Copies the whole state, including the shared data of the selected objects. The result is the
    // level, counted from 1.
    d.saved.push_back(d.st);
    return static_cast<int>(d.saved.size());
}

BOOL CDC::RestoreDC(int saved) {
    auto& d = *impl_;
    if (!d.valid || d.saved.empty()) return FALSE;
    const int n = static_cast<int>(d.saved.size());
    // A negative number counts back from the latest save: with three levels, -1 gives 3 + 1 - 1 =
    // 3 and -3 gives 1. A positive number is the level itself.
    const int level = saved < 0 ? n + 1 + saved : saved;
    if (level < 1 || level > n) return FALSE;
    d.st = d.saved[static_cast<std::size_t>(level - 1)];
    // The restored level goes as well as those above it: restoring level 2 of 3 leaves one saved
    // state.
    d.saved.resize(static_cast<std::size_t>(level - 1));
    return TRUE;
}

// ---- Lines and shapes -------------------------------------------------------------------------

CPoint CDC::MoveTo(int x, int y) {
    const QPoint old = impl_->st.curPos;
    impl_->st.curPos = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetCurrentPosition() const { return CPoint(impl_->st.curPos.x(), impl_->st.curPos.y()); }

BOOL CDC::LineTo(int x, int y) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    const QPoint pts[2] = {d.st.curPos, QPoint(x, y)};
    // The position moves even when the pen or the clip leaves nothing visible, so a chain of
    // LineTo calls stays connected.
    d.st.curPos = pts[1];
    DrawLines(d, pts, 2, false);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
    auto& d = *impl_;
    // Two points are the least that make a line. The current position is neither used nor moved,
    // unlike in PolylineTo.
    if (!d.valid || !pts || count < 2) return FALSE;
    // Short outlines (a bar's frame) need no allocation.
    QVarLengthArray<QPoint, 16> v(count);
    for (int i = 0; i < count; ++i) v[i] = QPoint(pts[i].x, pts[i].y);
    DrawLines(d, v.constData(), count, false);
    return TRUE;
}

BOOL CDC::PolylineTo(const POINT* pts, int count) {
    auto& d = *impl_;
    if (!d.valid || !pts || count < 1) return FALSE;
    QVector<QPoint> v;
    // The line begins at the current position, so a single point is enough; the position then
    // moves to the last point.
    v << d.st.curPos;
    for (int i = 0; i < count; ++i) v << QPoint(pts[i].x, pts[i].y);
    d.st.curPos = v.back();
    DrawLines(d, v, false);
    return TRUE;
}

BOOL CDC::PolyPolyline(const POINT* pts, const DWORD* counts, int polys) {
    if (!pts || !counts || polys <= 0) return FALSE;
    // Upright two-point lines (a chart's grid) in one pass over the rows they cross.
    if (impl_->valid && std::all_of(counts, counts + polys, [](DWORD c) { return c == 2; })) {
        QVarLengthArray<QPoint, 128> v(2 * static_cast<qsizetype>(polys));
        for (qsizetype i = 0; i < v.size(); ++i) v[i] = QPoint(pts[i].x, pts[i].y);
        // False means these segments cannot be drawn that way, and the loop below draws them one
        // by one.
        if (DrawUprightSegments(*impl_, v.constData(), polys)) return TRUE;
    }
    for (int i = 0; i < polys; ++i) {
        Polyline(pts, static_cast<int>(counts[i]));
        // Advances by the full count even when Polyline refuses a line as too short, so that the
        // next one starts at its own points.
        pts += counts[i];
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
    auto& d = *impl_;
    if (!d.valid || !pts || count < 2) return FALSE;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    QPainterPath path;
    path.addPolygon(QPolygonF(poly));
    path.closeSubpath();
    // The rule matters only where the outline crosses itself: the centre of a five-pointed star is
    // filled with WINDING and left open otherwise.
    path.setFillRule(d.st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // Filled before the outline is drawn, so the pen's line lies on top of the brush.
    FillShape(d, path);
    QVector<QPoint> outline(poly.begin(), poly.end());
    // The first point is repeated so that the outline closes.
    outline << poly.front();
    DrawLines(d, outline, true);
    return TRUE;
}

BOOL CDC::PolyPolygon(const POINT* pts, const INT* counts, int polys) {
    if (!pts || !counts || polys <= 0) return FALSE;
    for (int i = 0; i < polys; ++i) {
        Polygon(pts, counts[i]);
        // Each polygon starts where the previous one's points end, so the counts must add up to
        // the length of pts.
        pts += counts[i];
    }
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    // Right and bottom are exclusive. Rectangle(0, 0, 10, 10) draws its outline on pixels 0 and 9
    // and fills 1 to 8; with a null pen it fills 0 to 8.
    const QRect rc = Norm(l, t, r, b);
    if (rc.isEmpty()) return TRUE;
    const bool nullPen = PenIsNull(d);
    // With a null pen the fill is one pixel smaller on the right and bottom, as in GDI.
    const QRect fill = nullPen ? rc.adjusted(0, 0, -1, -1) : rc.adjusted(1, 1, -1, -1);
    // A rectangle up to two pixels wide or high is all outline when there is a pen, with no inside
    // to fill.
    if (!fill.isEmpty()) {
        QPainterPath p;
        p.addRect(fill);
        FillShape(d, p);
    }
    if (!nullPen) {
        // The far edges are the last pixels inside the rectangle, as the outline runs through
        // pixels and not around them.
        const int x1 = rc.left(), y1 = rc.top(), x2 = rc.left() + rc.width() - 1, y2 = rc.top() + rc.height() - 1;
        const QPoint outline[5] = {QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2), QPoint(x1, y1)};
        DrawLines(d, outline, 5, true);
    }
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    const QRect rc = Norm(l, t, r, b);
    if (rc.isEmpty()) return TRUE;
    QPainterPath path;
    // One less in each direction, so that the outline runs along the last pixel inside the
    // exclusive right and bottom edges.
    const QRectF box(rc.left(), rc.top(), rc.width() - 1, rc.height() - 1);
    // w and h are corner diameters, while Qt takes radii. They are limited to the box first: w 20
    // on a box 12 wide gives a radius of 6.
    path.addRoundedRect(box, std::min<double>(w, rc.width()) / 2.0, std::min<double>(h, rc.height()) / 2.0);
    FillShape(d, path);
    StrokeShape(d, path);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    const QRect rc = Norm(l, t, r, b);
    if (rc.isEmpty()) return TRUE;
    QPainterPath path;
    // As for RoundRect, the box ends on the last pixel inside.
    path.addEllipse(QRectF(rc.left(), rc.top(), rc.width() - 1, rc.height() - 1));
    FillShape(d, path);
    StrokeShape(d, path);
    return TRUE;
}

namespace {

// GDI angles of the radials through (x, y) from the box centre, counter-clockwise in degrees
// with y pointing down on the screen.
double RadialAngle(const QRectF& box, int x, int y) {
    const QPointF c = box.center();
    return std::atan2(-(y - c.y()), x - c.x()) * 180.0 / M_PI;
}

// Builds the path that Arc, Pie and Chord share. kind 0 is the open curve, 1 closes it through the
// centre, and 2 closes it with a straight line between its ends.
QPainterPath ArcPath(const DcImpl& d, int l, int t, int r, int b, int x3, int y3, int x4, int y4, int kind) {
    const QRect rc = Norm(l, t, r, b);
    const QRectF box(rc.left(), rc.top(), rc.width() - 1, rc.height() - 1);
    const double a1 = RadialAngle(box, x3, y3);
    const double a2 = RadialAngle(box, x4, y4);
    // The raw difference may run the wrong way round, so whole turns are added until its sign fits
    // the direction. Counter-clockwise from 170 to -170 gives -340, then 20. Equal angles give a
    // full turn, not an empty arc.
    double span = a2 - a1;
    if (d.st.arcDir == AD_CLOCKWISE) {
        while (span >= 0) span -= 360;
    } else {
        while (span <= 0) span += 360;
    }
    QPainterPath path;
    // From the centre, arcTo first adds the line to the start of the curve; otherwise the path has
    // to begin on the curve itself, or a stray line would be drawn.
    if (kind == 1) path.moveTo(box.center());  // pie
    else path.arcMoveTo(box, a1);
    path.arcTo(box, a1, span);
    if (kind != 0) path.closeSubpath();
    return path;
}

}  // namespace

BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    // An arc is open, so it gets the pen only and no fill.
    StrokeShape(d, ArcPath(d, l, t, r, b, x3, y3, x4, y4, 0));
    return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    const QPainterPath path = ArcPath(d, l, t, r, b, x3, y3, x4, y4, 1);
    FillShape(d, path);
    StrokeShape(d, path);
    return TRUE;
}

BOOL CDC::Chord(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    const QPainterPath path = ArcPath(d, l, t, r, b, x3, y3, x4, y4, 2);
    FillShape(d, path);
    StrokeShape(d, path);
    return TRUE;
}

// ---- Fills ------------------------------------------------------------------------------------

void CDC::FillRect(LPCRECT rc, CBrush* brush) {
    if (rc && brush) FillRect(rc, static_cast<HBRUSH>(brush->m_hObject));
}

int CDC::FillRect(LPCRECT rc, HBRUSH brush) {
    auto& d = *impl_;
    if (!d.valid || !rc) return 0;
    // Small integers are system colour indexes + 1, as Windows accepts for class brushes.
    const auto raw = reinterpret_cast<std::uintptr_t>(brush);
    HGDIOBJ h = brush;
    // A value of 1 therefore means colour index 0. Values up to 31 are not looked up as brush
    // handles.
    if (raw > 0 && raw <= 31) h = GetSysColorBrush(static_cast<int>(raw - 1));
    auto data = LookupAs<BrushData>(h, Kind::Brush);
    if (!data) return 0;
    FillArea(d, QRegion(Norm(rc->left, rc->top, rc->right, rc->bottom)), *data, false);
    return 1;
}

void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
    if (rc) FillSolidRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, c);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    auto& d = *impl_;
    // An empty or negative size returns early, so the background colour is not changed either.
    if (!d.valid || cx <= 0 || cy <= 0) return;
    // The fast path may refuse; the general fill then does the work with a temporary brush that
    // needs no handle.
    if (!FillSolidFast(d, QRect(x, y, cx, cy), c & 0x00FFFFFF)) {
        BrushData b;
        b.color = c & 0x00FFFFFF;
        FillArea(d, QRegion(QRect(x, y, cx, cy)), b, false);
    }
    // MFC sets the background colour as a side effect (it fills through ExtTextOut).
    d.st.bkColor = c & 0x00FFFFFF;
}

void CDC::FrameRect(LPCRECT rc, CBrush* brush) {
    if (rc && brush) ::FrameRect(m_hDC, rc, static_cast<HBRUSH>(brush->m_hObject));
}

void CDC::InvertRect(LPCRECT rc) {
    auto& d = *impl_;
    if (!d.valid || !rc) return;
    BrushData b;
    b.color = 0xFFFFFF;
    // R2_NOT inverts what is already there, so the brush colour has no effect, and a second call
    // restores the pixels.
    FillArea(d, QRegion(Norm(rc->left, rc->top, rc->right, rc->bottom)), b, true, R2_NOT);
}

void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
    if (rc) Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    // The top and left lines stop one pixel short and the other two run the full length, so the
    // top right and bottom left corners take bottomRight. With cx 10 the top line covers 0 to 8
    // and the right line column 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

void CDC::DrawFocusRect(LPCRECT rc) {
    auto& d = *impl_;
    if (!d.valid || !rc) return;
    // Dotted XOR frame: drawing it twice removes it.
    const QRect r = Norm(rc->left, rc->top, rc->right, rc->bottom);
    // The dots are gathered in a region and filled in one go, so a pixel reached by two edges is
    // inverted once; inverting it twice would make it vanish. The side loop starts two rows down
    // because the top row already holds the corner dots.
    QRegion dots;
    for (int x = r.left(); x < r.left() + r.width(); x += 2) {
        dots += QRect(x, r.top(), 1, 1);
        dots += QRect(x, r.top() + r.height() - 1, 1, 1);
    }
    for (int y = r.top() + 2; y < r.top() + r.height() - 1; y += 2) {
        dots += QRect(r.left(), y, 1, 1);
        dots += QRect(r.left() + r.width() - 1, y, 1, 1);
    }
    BrushData b;
    b.color = 0xFFFFFF;
    FillArea(d, dots, b, true, R2_XORPEN);
}

BOOL CDC::FillRgn(CRgn* rgn, CBrush* brush) {
    return rgn && brush ? ::FillRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject), static_cast<HBRUSH>(brush->m_hObject)) : FALSE;
}

BOOL CDC::FrameRgn(CRgn* rgn, CBrush* brush, int w, int h) {
    return rgn && brush ? ::FrameRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject), static_cast<HBRUSH>(brush->m_hObject), w, h)
                        : FALSE;
}

BOOL CDC::PaintRgn(CRgn* rgn) {
    auto& d = *impl_;
    auto r = rgn ? LookupAs<RegionData>(rgn->m_hObject, Kind::Region) : nullptr;
    // The brush is taken from the DC's own state, so the caller passes none; the region is in
    // device coordinates and ignores the origins.
    auto b = std::static_pointer_cast<BrushData>(d.st.brush);
    if (!d.valid || !r || !b) return FALSE;
    FillDeviceRegion(d, r->rgn, *b, true);
    return TRUE;
}

BOOL CDC::InvertRgn(CRgn* rgn) {
    auto& d = *impl_;
    auto r = rgn ? LookupAs<RegionData>(rgn->m_hObject, Kind::Region) : nullptr;
    if (!d.valid || !r) return FALSE;
    BrushData b;
    b.color = 0xFFFFFF;
    FillDeviceRegion(d, r->rgn, b, true, R2_NOT);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
    auto& d = *impl_;
    if (!d.valid) return FALSE;
    // A negative width or height reaches to the left or up: x 10 with w -4 covers pixels 6 to 9.
    const QRect rc = Norm(x, y, x + w, y + h);
    auto brush = std::static_pointer_cast<BrushData>(d.st.brush);
    BrushData tmp;
    switch (rop) {
    case PATCOPY:
        if (brush) FillArea(d, QRegion(rc), *brush, false);
        return TRUE;
    case PATINVERT:
        // XOR with the brush, so the same call made again restores the pixels.
        if (brush) FillArea(d, QRegion(rc), *brush, true, R2_XORPEN);
        return TRUE;
    case DSTINVERT: tmp.color = 0xFFFFFF; FillArea(d, QRegion(rc), tmp, true, R2_NOT); return TRUE;
    case BLACKNESS: tmp.color = 0; FillArea(d, QRegion(rc), tmp, false); return TRUE;
    case WHITENESS: tmp.color = 0xFFFFFF; FillArea(d, QRegion(rc), tmp, false); return TRUE;
    // Other raster operations are refused, with nothing drawn.
    default: return FALSE;
    }
}

// ---- Pixels -----------------------------------------------------------------------------------

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
    auto& d = *impl_;
    QImage* img = d.Target();
    if (!img) return CLR_INVALID;
    const QPoint p = d.ToImage(x, y);
    // A point outside the clip is neither written nor read, and CLR_INVALID tells the caller so.
    if (!d.EffectiveClip().contains(p)) return CLR_INVALID;
    WritePixel(*img, p.x(), p.y(), c & 0x00FFFFFF);
    // Read back, so the caller learns the colour the image really holds, which can differ in a
    // format with fewer colour bits.
    return ReadPixel(*img, p.x(), p.y());
}

COLORREF CDC::GetPixel(int x, int y) const {
    auto& d = *impl_;
    QImage* img = d.Target();
    if (!img) return CLR_INVALID;
    const QPoint p = d.ToImage(x, y);
    if (!d.EffectiveClip().contains(p)) return CLR_INVALID;
    return ReadPixel(*img, p.x(), p.y());
}

// Changes the pixels of one row that have the colour from to the colour to; x1 is included, x2 is
// not. With dash above 0 only every other run of dash pixels is treated, counted from x1;
// otherwise the whole stretch is.
void CDC::RecolorRow(int y, int x1, int x2, COLORREF from, COLORREF to, int dash) {
    auto& d = *impl_;
    QImage* img = d.Target();
    if (!img || x2 <= x1) return;
    const QPoint start = d.ToImage(x1, y);
    const QRect row(start.x(), start.y(), x2 - x1, 1);
    // A one-rectangle clip (a chart's grid rows) needs no region.
    QRect simple;
    // The row is passed as the reach, so even a clip of several rectangles counts as simple when
    // the row meets only one.
    const bool oneRect = d.SimpleClip(&simple, &row);
    const QRegion clip = oneRect ? QRegion(simple & row) : d.EffectiveClip() & row;
    if (clip.isEmpty()) return;
    // COLORREF keeps red in the lowest byte and QImage's 32-bit pixels keep it in the third, so
    // red and blue change places: 0x0000FF becomes 0xFF0000.
    const auto rgb = [](COLORREF c) { return (c & 0xFFu) << 16 | (c & 0xFF00u) | ((c >> 16) & 0xFFu); };
    const std::uint32_t match = rgb(from), put = 0xFF000000u | rgb(to);
    const auto f = img->format();
    // In these formats a pixel is one 32-bit word, which can be compared directly. Other formats
    // take the slower ReadPixel and WritePixel path below.
    const bool fast = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    auto* line = fast ? reinterpret_cast<std::uint32_t*>(img->scanLine(start.y())) : nullptr;
    // Pixels from a to b (inclusive) of the row; every pixel is written back, changed or not, so
    // that the loop runs on several pixels at once.
    const auto span = [&](int a, int b) {
        for (int x = a; x <= b; ++x) {
            const std::uint32_t px = line[x];
            // The top byte is left out of the comparison, as it may hold alpha or be unused; a
            // replaced pixel becomes opaque.
            line[x] = (px & 0xFFFFFFu) == match ? put : px;
        }
    };
    for (const QRect& r : clip) {
        if (line && dash <= 0) {
            span(r.left(), r.right());
            continue;
        }
        if (line) {
            // The dashes' runs: the first dash pixels of every 2 * dash from the row's start.
            const int period = 2 * dash;
            // Steps back to the start of the dash period that the clip begins in, so the pattern
            // does not depend on the clip. With the row at 10, dash 3 and a clip from 18, x starts
            // at 18 - 8 % 6 = 16; its run 16-18 is cut to pixel 18, and the next is 22-24.
            for (int x = r.left() - (r.left() - start.x()) % period; x <= r.right(); x += period)
                span(std::max(x, r.left()), std::min(x + dash - 1, r.right()));
            continue;
        }
        for (int x = r.left(); x <= r.right(); ++x) {
            // The same pattern pixel by pixel: with dash 3, offsets 0 to 2 are treated and 3 to 5
            // are skipped.
            if (dash > 0 && (x - start.x()) % (2 * dash) >= dash) continue;
            if (ReadPixel(*img, x, start.y()) == (from & 0xFFFFFFu)) WritePixel(*img, x, start.y(), to & 0xFFFFFFu);
        }
    }
}

int CDC::GetDeviceCaps(int index) const {
    const QImage* img = impl_->Target();
    switch (index) {
    case HORZRES: return img ? img->width() : 0;
    case VERTRES: return img ? img->height() : 0;
    case BITSPIXEL: return 32;
    // A printer page's resolution is the printer's (the print job marks its pages); every other
    // image is the screen's 96.
    case LOGPIXELSX:
    case LOGPIXELSY: {
        // An image without the mark gives an empty text, which converts to 0, so it falls back to
        // 96, as does a DC without an image.
        const int dpi = img ? img->text(QStringLiteral("kvz3-dpi")).toInt() : 0;
        return dpi > 0 ? dpi : 96;
    }
    default: return 0;
    }
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return DrawIconOn(*this, x, y, icon); }

// ---- Win32 entry points -----------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
    // The CDC lives on the heap and belongs to whoever holds the handle, until DeleteDC(HDC)
    // deletes it.
    auto* dc = new CDC;
    dc->CreateCompatibleDC(nullptr);
    return dc->m_hDC;
}

BOOL DeleteDC(HDC h) {
    CDC* dc = CDC::FromHandle(h);
    // A handle that is not live is refused before anything is deleted.
    if (!dc) return FALSE;
    delete dc;  // only DCs made by CreateCompatibleDC(HDC) are deleted through their handle
    return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
    CDC* dc = CDC::FromHandle(h);
    if (!dc) return nullptr;
    CGdiObject* old = dc->SelectObject(obj);
    // Null means failure, or that obj was a region, which has become the clip.
    return old ? old->m_hObject : nullptr;
}

COLORREF SetTextColor(HDC h, COLORREF c) {
    CDC* dc = CDC::FromHandle(h);
    // This and the forwarders below answer a handle that is not live with the failure value of
    // their own function: CLR_INVALID, 0, FALSE or ERROR.
    return dc ? dc->SetTextColor(c) : CLR_INVALID;
}
COLORREF SetBkColor(HDC h, COLORREF c) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SetBkColor(c) : CLR_INVALID;
}
int SetBkMode(HDC h, int mode) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SetBkMode(mode) : 0;
}
int SetROP2(HDC h, int mode) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SetROP2(mode) : 0;
}
int FillRect(HDC h, const RECT* rc, HBRUSH brush) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->FillRect(rc, brush) : 0;
}

int FrameRect(HDC h, const RECT* rc, HBRUSH brush) {
    CDC* dc = CDC::FromHandle(h);
    if (!dc || !rc) return 0;
    auto data = LookupAs<BrushData>(brush, Kind::Brush);
    if (!data) return 0;
    const QRect r = Norm(rc->left, rc->top, rc->right, rc->bottom);
    if (r.isEmpty()) return 1;
    QRegion frame(r);
    // Taking out the inside leaves a band one pixel wide. A rectangle up to two pixels wide or
    // high has no inside and is filled completely.
    frame -= QRegion(r.adjusted(1, 1, -1, -1));
    FillArea(dc->Impl(), frame, *data, false);
    return 1;
}

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
    CDC* dc = CDC::FromHandle(h);
    if (!dc) return FALSE;
    const CPoint p = dc->MoveTo(x, y);
    // The previous position is optional, so a null old is allowed.
    if (old) *old = POINT{p.x, p.y};
    return TRUE;
}
BOOL LineTo(HDC h, int x, int y) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->LineTo(x, y) : FALSE;
}
BOOL Rectangle(HDC h, int l, int t, int r, int b) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->Rectangle(l, t, r, b) : FALSE;
}
int SaveDC(HDC h) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SaveDC() : 0;
}
BOOL RestoreDC(HDC h, int saved) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->RestoreDC(saved) : FALSE;
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT old) {
    CDC* dc = CDC::FromHandle(h);
    if (!dc) return FALSE;
    const CPoint p = dc->SetViewportOrg(x, y);
    if (old) *old = POINT{p.x, p.y};
    return TRUE;
}
int IntersectClipRect(HDC h, int l, int t, int r, int b) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->IntersectClipRect(l, t, r, b) : ERROR;
}
int SelectClipRgn(HDC h, HRGN rgn) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SelectClipRgn(CRgn::FromHandle(rgn)) : ERROR;
}
int GetClipBox(HDC h, LPRECT rc) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->GetClipBox(rc) : ERROR;
}
COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->SetPixel(x, y, c) : CLR_INVALID;
}
COLORREF GetPixel(HDC h, int x, int y) {
    CDC* dc = CDC::FromHandle(h);
    return dc ? dc->GetPixel(x, y) : CLR_INVALID;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH brush) {
    CDC* dc = CDC::FromHandle(h);
    auto r = LookupAs<RegionData>(rgn, Kind::Region);
    auto b = LookupAs<BrushData>(brush, Kind::Brush);
    // All three lookups are tested together, so nothing is drawn unless the DC, the region and the
    // brush all exist.
    if (!dc || !r || !b) return FALSE;
    FillDeviceRegion(dc->Impl(), r->rgn, *b, false);
    return TRUE;
}

BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH brush, int w, int hgt) {
    CDC* dc = CDC::FromHandle(h);
    auto r = LookupAs<RegionData>(rgn, Kind::Region);
    auto b = LookupAs<BrushData>(brush, Kind::Brush);
    if (!dc || !r || !b || w <= 0 || hgt <= 0) return FALSE;
    // The frame is the part of the region within w/h pixels of its outside.
    QRegion inner = r->rgn;
    // A pixel stays in inner only if the pixels w to either side and hgt above and below are in
    // the region too. For columns 0 to 9 with w 2, the shifted copies cover 2-11 and -2-7, so
    // inner is 2-7 and the frame is 0, 1, 8 and 9.
    inner &= r->rgn.translated(w, 0);
    inner &= r->rgn.translated(-w, 0);
    inner &= r->rgn.translated(0, hgt);
    inner &= r->rgn.translated(0, -hgt);
    FillDeviceRegion(dc->Impl(), r->rgn - inner, *b, false);
    return TRUE;
}
