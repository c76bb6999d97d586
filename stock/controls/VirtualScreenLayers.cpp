// The drawing layers of the host screen and its painting.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "controls/VirtualScreen.h"
#include "platform/PaintDc.h"

namespace {

// Adds the region to what the layer's picture no longer shows right (drawn again where needed).
void MarkStale(VirtualScreenLayer& layer, const CRgn& region) {
    if (layer.staleRegion) {
        layer.staleRegion->CombineRgn(layer.staleRegion.get(), &region, RGN_OR);
    } else {
        layer.staleRegion = std::make_unique<CRgn>();
        layer.staleRegion->CreateRectRgn(0, 0, 0, 0);
        layer.staleRegion->CopyRgn(&region);
    }
}

// What a layer keeps to repaint stays small whatever happens between paints (a hidden screen
// never paints, while its panes go on invalidating and scrolling): past this many rectangles the
// list becomes the box around them.
constexpr std::size_t kMaxDirtyRects = 32;

bool Covers(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

// Two rectangles whose union is a rectangle (side by side along a whole edge, or overlapping so).
bool Joins(const RECT& a, const RECT& b, RECT* out) {
    const bool columns = a.left == b.left && a.right == b.right && a.top <= b.bottom && b.top <= a.bottom;
    const bool rows = a.top == b.top && a.bottom == b.bottom && a.left <= b.right && b.left <= a.right;
    if (!columns && !rows) return false;
    *out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    return true;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Adds rect to what the layer repaints. The union stays what it would be with every rectangle
// kept (a rectangle inside another adds nothing, joined ones become one), so a paint draws the
// same; only past kMaxDirtyRects does it grow to the box around them.
void AddDirty(VirtualScreenLayer& l, const RECT& rect) {
    std::vector<RECT>& list = l.dirtyRects;
    if (IsEmpty(rect)) {
        // Still tells that the layer is dirty somewhere, not everywhere.
        if (list.empty()) list.push_back(rect);
        if (!l.dirtyRegion) {
            l.dirtyRegion = std::make_unique<CRgn>();
            l.dirtyRegion->CreateRectRgn(0, 0, 0, 0);
        }
        return;
    }
    RECT r = rect;
    for (bool again = true; again;) {
        again = false;
        for (auto it = list.begin(); it != list.end();) {
            RECT joined;
            if (Covers(*it, r)) return;  // already dirty there: nothing changes
            if (IsEmpty(*it) || Covers(r, *it)) {
                it = list.erase(it);
            } else if (Joins(*it, r, &joined)) {
                r = joined;
                list.erase(it);
                again = true;
                break;
            } else {
                ++it;
            }
        }
    }
    list.push_back(r);
    if (list.size() > kMaxDirtyRects) {
        CRect box(list.front());
        for (const RECT& d : list) box.UnionRect(&box, &d);
        list.assign(1, box);
        l.dirtyRegion = std::make_unique<CRgn>();
        l.dirtyRegion->CreateRectRgnIndirect(&box);
        return;
    }
    if (l.dirtyRegion) {
        CRgn add;
        add.CreateRectRgnIndirect(&rect);
        l.dirtyRegion->CombineRgn(l.dirtyRegion.get(), &add, RGN_OR);
    } else {
        l.dirtyRegion = std::make_unique<CRgn>();
        l.dirtyRegion->CreateRectRgnIndirect(&rect);
    }
}

}  // namespace

VirtualScreenLayer* CVirtualScreen::FindLayer(int number) const {
    for (const auto& layer : m_layers)
        if (layer->number == number) return layer.get();
    return nullptr;
}

std::vector<int> CVirtualScreen::GetLayerNumbers() const {
    std::vector<int> out;
    for (const auto& layer : m_layers) out.push_back(layer->number);
    return out;
}

void CVirtualScreen::MakeLayerBitmap(VirtualScreenLayer& layer, int width, int height) {
    layer.dc.DeleteDC();
    layer.bitmap.DeleteObject();
    layer.savedBitmap = nullptr;
    layer.nesting = 0;
    layer.bits = nullptr;
    layer.width = 0;
    layer.height = 0;
    layer.dc.CreateCompatibleDC(nullptr);
    if (width <= 0 || height <= 0) return;  // no usable bitmap until the window has a size
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (!layer.bitmap.CreateDIBSection(&info, &bits)) return;
    layer.bits = bits;
    layer.width = width;
    layer.height = height;
}

void CVirtualScreen::AddLayer(int number) {
    if (FindLayer(number)) return;
    auto layer = std::make_unique<VirtualScreenLayer>();
    layer->number = number;
    const CRect client = ClientRect();
    MakeLayerBitmap(*layer, client.Width(), client.Height());
    auto at = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->number > number; });
    m_layers.insert(at, std::move(layer));
    InvalidateLayers(number, client);
}

void CVirtualScreen::InvalidateLayers(int layer, RECT rect) {
    auto first = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->number == layer; });
    if (first == m_layers.end()) return;
    if (m_lowestDirty == -1 || m_lowestDirty > layer) m_lowestDirty = layer;
    for (auto it = first; it != m_layers.end(); ++it) AddDirty(**it, rect);
    if (GetSafeHwnd()) InvalidateRect(&rect, TRUE);
}

void CVirtualScreen::InvalidateWnd(int layer, CVirtualWnd* pane, const RECT* rect) {
    const VirtualWndNode* node = FindNode(pane);
    if (!node || !IsNodeShown(node)) return;
    RECT area = NodeVisibleRect(node);
    if (rect) {
        RECT r = *rect;
        OffsetRect(&r, area.left, area.top);
        RECT clipped;
        IntersectRect(&clipped, &r, &area);
        area = clipped;
    }
    InvalidateLayers(layer, area);
}

void CVirtualScreen::ScrollWnd(CVirtualWnd* pane, const RECT& rect, int dy) { ScrollWnd(pane, rect, 0, dy); }

void CVirtualScreen::ScrollWnd(CVirtualWnd* pane, const RECT& rect, int dx, int dy) {
    const VirtualWndNode* node = FindNode(pane);
    if (!node || !IsNodeShown(node) || m_layers.empty()) return;
    const RECT visible = NodeVisibleRect(node);
    const POINT o = NodeOrigin(node);
    RECT r = rect;
    OffsetRect(&r, o.x, o.y);
    if (!IntersectRect(&r, &r, &visible) || (dx == 0 && dy == 0)) return;
    VirtualScreenLayer& bottom = *m_layers[0];
    RECT layerRect{0, 0, bottom.width, bottom.height};
    // A screen not shown (its window hidden, as the main window in mini mode) moves nothing: the
    // rect is drawn again once when it shows, however often its panes scroll meanwhile.
    const bool hidden = GetSafeHwnd() && !IsWindowVisible();
    if (hidden || m_layers.size() < 2 || !bottom.bits || !IntersectRect(&r, &r, &layerRect) ||
        std::abs(dy) >= r.bottom - r.top || std::abs(dx) >= r.right - r.left) {
        InvalidateLayers(bottom.number, r);
        return;
    }
    const bool own = node->pane->KeepsOwnPicture() != FALSE;
    // The pixels that move must be there first.
    if (bottom.staleRegion && !own) {
        CRgn need;
        need.CreateRectRgnIndirect(&r);
        KeepComposite(0, need);
    }
    // Parts still waiting for their paint move with the pixels and stay waiting.
    std::vector<RECT> moved;
    for (const RECT& d : bottom.dirtyRects) {
        RECT s;
        if (!IntersectRect(&s, &d, &r)) continue;
        OffsetRect(&s, dx, dy);
        if (IntersectRect(&s, &s, &r)) moved.push_back(s);
    }
    if (own) {
        // Copying the pane's picture onto the window later costs what moving these pixels would.
        CRgn moving;
        moving.CreateRectRgnIndirect(&r);
        MarkStale(bottom, moving);
    }
    ::GdiFlush();
    auto* bits = static_cast<std::uint32_t*>(bottom.bits);
    const std::size_t stride = static_cast<std::size_t>(bottom.width);
    const std::size_t bytes = static_cast<std::size_t>(r.right - r.left - std::abs(dx)) * 4u;
    const int toX = r.left + std::max(dx, 0), fromX = r.left + std::max(-dx, 0);
    auto row = [&](int y, int x) { return bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x); };
    if (!own) {
        if (dy > 0)
            for (int y = r.bottom - 1; y >= r.top + dy; --y) std::memmove(row(y, toX), row(y - dy, fromX), bytes);
        else
            for (int y = r.top; y < r.bottom + dy; ++y) std::memmove(row(y, toX), row(y - dy, fromX), bytes);
    }
    RECT dest = r;
    OffsetRect(&dest, dx, dy);
    IntersectRect(&dest, &dest, &r);
    // What scrolls in: a band along the edge the pixels left, one for each direction.
    std::vector<RECT> exposed;
    if (dy > 0) exposed.push_back(RECT{r.left, r.top, r.right, r.top + dy});
    if (dy < 0) exposed.push_back(RECT{r.left, r.bottom + dy, r.right, r.bottom});
    if (dx > 0) exposed.push_back(RECT{r.left, r.top, r.left + dx, r.bottom});
    if (dx < 0) exposed.push_back(RECT{r.right + dx, r.top, r.right, r.bottom});
    InvalidateLayers(m_layers[1]->number, dest);
    for (const RECT& e : exposed) InvalidateLayers(bottom.number, e);
    for (const RECT& m : moved) InvalidateLayers(bottom.number, m);
}

BOOL CVirtualScreen::IsWndDirty(int layer, CVirtualWnd* pane, const RECT* rect) const {
    const VirtualWndNode* node = FindNode(pane);
    if (!node || !IsNodeShown(node)) return FALSE;
    RECT area = NodeVisibleRect(node);
    if (rect) {
        RECT r = *rect;
        OffsetRect(&r, area.left, area.top);
        RECT clipped;
        IntersectRect(&clipped, &r, &area);
        area = clipped;
    }
    return IsLayerRectDirty(layer, area);
}

BOOL CVirtualScreen::IsLayerRectDirty(int layer, RECT rect) const {
    const VirtualScreenLayer* l = FindLayer(layer);
    if (!l) return FALSE;
    if (l->dirtyRects.empty()) return TRUE;
    for (const RECT& d : l->dirtyRects) {
        RECT common;
        if (IntersectRect(&common, &d, &rect)) return TRUE;
    }
    return FALSE;
}

VirtualLayerBits CVirtualScreen::GetLayerBits(int layer) const {
    const VirtualScreenLayer* l = FindLayer(layer);
    if (!l) return {};
    // The bitmap's own size: a reader never walks past the pixels that exist.
    return VirtualLayerBits{l->bits, l->width, l->height};
}

CDC* CVirtualScreen::GetWndDC(int layer, CVirtualWnd* pane) {
    const RECT visible = GetWndVisibleRect(pane);
    const POINT origin = GetWndOrigin(pane);
    if (layer == -1) {
        CDC* dc = GetDC();
        if (!dc) return nullptr;
        CRgn clip;
        clip.CreateRectRgnIndirect(&visible);
        dc->SelectClipRgn(&clip);
        dc->SetViewportOrg(origin);
        return dc;
    }
    VirtualScreenLayer* l = FindLayer(layer);
    if (!l) return nullptr;
    if (l->nesting == 0) {
        l->savedBitmap = l->dc.SelectObject(&l->bitmap);
        CRgn clip;
        clip.CreateRectRgnIndirect(&visible);
        l->dc.SelectClipRgn(&clip);
        l->dc.SetViewportOrg(origin);
    }
    ++l->nesting;
    return &l->dc;
}

void CVirtualScreen::ReleaseWndDC(int layer, CDC* dc) {
    if (layer == -1) {
        if (dc) ReleaseDC(dc);
        return;
    }
    VirtualScreenLayer* l = FindLayer(layer);
    if (!l || l->nesting <= 0) return;
    if (--l->nesting == 0) {
        l->dc.SelectClipRgn(nullptr);
        l->dc.SetViewportOrg(0, 0);
        if (l->savedBitmap) l->dc.SelectObject(l->savedBitmap);
        l->savedBitmap = nullptr;
    }
}

void CVirtualScreen::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    for (auto& layer : m_layers) {
        layer->dirtyRegion.reset();
        layer->dirtyRects.clear();
        layer->staleRegion.reset();
        MakeLayerBitmap(*layer, cx, cy);
    }
    InvalidateLayers(0, RECT{0, 0, cx, cy});
}

void CVirtualScreen::DrawPanes(int number, CDC& dc, const CRgn& clip, const std::vector<RECT>& areas,
                               const std::vector<VirtualWndNode*>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        VirtualWndNode* node = *it;
        if (!node->visible) continue;
        const RECT vis = NodeVisibleRect(node);
        bool touched = areas.empty();
        for (const RECT& a : areas) {
            RECT common;
            if (IntersectRect(&common, &a, &vis)) {
                touched = true;
                break;
            }
        }
        // Nor is a pane the clip leaves out (a paint of several parts drawn apart).
        if (!touched || !clip.RectInRegion(&vis)) continue;
        dc.SelectClipRgn(const_cast<CRgn*>(&clip));
        dc.IntersectClipRect(&vis);
        dc.SetViewportOrg(NodeOrigin(node));
        node->pane->Draw(number, &dc);
        dc.SetViewportOrg(0, 0);
        dc.SelectClipRgn(nullptr);
        DrawPanes(number, dc, clip, areas, node->children);
    }
}

void CVirtualScreen::CopyComposite(VirtualScreenLayer& from, VirtualScreenLayer& to, const CRgn& region) {
    CBitmap* oldTo = to.dc.SelectObject(&to.bitmap);
    CopyCompositeTo(from, to.dc, region);
    if (oldTo) to.dc.SelectObject(oldTo);
}

void CVirtualScreen::KeepComposite(std::size_t index, const CRgn& region) {
    if (index >= m_layers.size()) return;
    VirtualScreenLayer& layer = *m_layers[index];
    if (!layer.staleRegion || !layer.bits) return;
    CRgn need;
    need.CreateRectRgn(0, 0, 0, 0);
    need.CombineRgn(layer.staleRegion.get(), &region, RGN_AND);
    CRect box;
    need.GetRgnBox(&box);
    if (box.IsRectEmpty()) return;
    // The bottom layer has nothing beneath: its panes paint every pixel there.
    if (index > 0) {
        KeepComposite(index - 1, need);
        CopyComposite(*m_layers[index - 1], layer, need);
    }
    CBitmap* old = layer.dc.SelectObject(&layer.bitmap);
    DrawPanes(layer.number, layer.dc, need, {box}, m_topLevel);
    if (old) layer.dc.SelectObject(old);
    layer.staleRegion->CombineRgn(layer.staleRegion.get(), &need, RGN_DIFF);
    CRect left;
    layer.staleRegion->GetRgnBox(&left);
    if (left.IsRectEmpty()) layer.staleRegion.reset();
}

bool CVirtualScreen::SubtreeKeepsOffPixels(const VirtualWndNode* node) const {
    if (!node->pane->KeepsOffLayerPixels()) return false;
    for (const VirtualWndNode* child : node->children)
        if (child->visible && !SubtreeKeepsOffPixels(child)) return false;
    return true;
}

void CVirtualScreen::StraightBottomRgn(const CRgn& dirty, const CRgn& painted, CRgn* out) const {
    out->SetRectRgn(0, 0, 0, 0);
    for (const VirtualWndNode* node : m_topLevel) {
        if (!node->visible || !node->pane->PaintsWholeBottom() || !SubtreeKeepsOffPixels(node)) continue;
        const RECT vis = NodeVisibleRect(node);
        if (vis.right <= vis.left || vis.bottom <= vis.top) continue;
        // Panes drawn over one another keep their order only through the picture.
        const bool alone = std::none_of(m_topLevel.begin(), m_topLevel.end(), [&](const VirtualWndNode* other) {
            if (other == node || !other->visible) return false;
            const RECT o = NodeVisibleRect(other);
            RECT common;
            return IntersectRect(&common, &o, &vis) != 0;
        });
        if (!alone) continue;
        CRgn r;
        r.CreateRectRgnIndirect(&vis);
        if (node->pane->KeepsOwnPicture()) {
            // Its picture is copied wherever it is drawn: straight is one copy, not two.
            r.CombineRgn(&r, &painted, RGN_AND);
            out->CombineRgn(out, &r, RGN_OR);
            continue;
        }
        // Only a repaint of all of it: a part repainted through the picture copies little and
        // keeps the picture whole under the repaints of the layers above that follow.
        CRgn left;
        left.CreateRectRgn(0, 0, 0, 0);
        left.CombineRgn(&r, &dirty, RGN_DIFF);
        CRect leftBox;
        left.GetRgnBox(&leftBox);
        if (!leftBox.IsRectEmpty()) continue;
        out->CombineRgn(out, &r, RGN_OR);
    }
}

void CVirtualScreen::DrawDirect(CDC* dc, const std::vector<VirtualWndNode*>& list) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        VirtualWndNode* node = *it;
        if (!node->visible) continue;
        const int saved = dc->SaveDC();
        const RECT vis = NodeVisibleRect(node);
        dc->IntersectClipRect(&vis);
        dc->SetViewportOrg(NodeOrigin(node));
        node->pane->Draw(-1, dc);
        dc->RestoreDC(saved);
        DrawDirect(dc, node->children);
    }
}

RECT CVirtualScreen::GetDirtyBox() const {
    CRect box(0, 0, 0, 0);
    for (const auto& layer : m_layers) {
        if (!layer->dirtyRegion) continue;
        CRect r;
        layer->dirtyRegion->GetRgnBox(&r);
        if (box.IsRectEmpty())
            box = r;
        else
            box.UnionRect(&box, &r);
    }
    return box;
}

std::vector<RECT> CVirtualScreen::GetDirtyRects(int layer) const {
    const VirtualScreenLayer* l = FindLayer(layer);
    return l ? l->dirtyRects : std::vector<RECT>{};
}

void CVirtualScreen::GetDirtyRgn(CRgn* out) const {
    out->DeleteObject();
    out->CreateRectRgn(0, 0, 0, 0);
    for (const auto& layer : m_layers)
        if (layer->dirtyRegion) out->CombineRgn(out, layer->dirtyRegion.get(), RGN_OR);
}

void CVirtualScreen::CopyCompositeTo(VirtualScreenLayer& from, CDC& dc, const CRgn& region) {
    const CRect client = ClientRect();
    CRect box;
    region.GetRgnBox(&box);
    box.IntersectRect(&box, &client);
    if (box.IsRectEmpty()) return;
    const int saved = dc.SaveDC();
    dc.SelectClipRgn(const_cast<CRgn*>(&region), RGN_AND);
    CBitmap* old = from.dc.SelectObject(&from.bitmap);
    dc.BitBlt(box.left, box.top, box.Width(), box.Height(), &from.dc, box.left, box.top, SRCCOPY);
    if (old) from.dc.SelectObject(old);
    dc.RestoreDC(saved);
}

void CVirtualScreen::PaintOn(CDC* dc) {
    const CRect client = ClientRect();
    // What the paint may change: the DC's clip, bounded by the client area.
    CRect box;
    if (dc->GetClipBox(&box) == NULLREGION || box.IsRectEmpty()) box = client;
    box.IntersectRect(&box, &client);
    CRgn rest;  // the part of the paint no layer is dirty in
    rest.CreateRectRgnIndirect(&box);
    // Draws on the paint DC within area, as far as the DC's own clip lets it.
    CRgn ownClip;
    const bool hasOwnClip = dc->GetClipRgn(&ownClip) == 1;
    auto limited = [&](const CRgn& area, CRgn& out) {
        out.CreateRectRgn(0, 0, 0, 0);
        out.CopyRgn(&area);
        if (hasOwnClip) out.CombineRgn(&out, &ownClip, RGN_AND);
    };
    auto lowest = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->number == m_lowestDirty; });
    if (m_lowestDirty != -1 && lowest != m_layers.end() && m_layers.back()->bits) {
        // The dirty layers are the lowest dirty one and all above it, each dirty area holding the
        // one below. The bottom layer keeps its own composite (panes read its pixels and redraw it
        // in strips); the layers above it are drawn straight onto the window over the composite
        // beneath them, their own composites left stale there until a later paint needs them: a
        // full repaint copies the picture once instead of once per layer.
        const std::size_t first = static_cast<std::size_t>(lowest - m_layers.begin());
        const std::size_t topIndex = m_layers.size() - 1;
        VirtualScreenLayer& top = *m_layers[topIndex];
        auto regionOf = [&](VirtualScreenLayer& l) -> const CRgn& {
            if (!l.dirtyRegion) {
                l.dirtyRegion = std::make_unique<CRgn>();
                l.dirtyRegion->CreateRectRgnIndirect(&client);
            }
            return *l.dirtyRegion;
        };
        std::size_t fromIndex = first;  // the first layer drawn onto the window
        // The bottom layer's dirty part that panes draw straight onto the window (a full repaint
        // of a chart then copies no picture); the layer's own picture is left stale there.
        CRgn straight;
        straight.CreateRectRgn(0, 0, 0, 0);
        CRect straightBox(0, 0, 0, 0);
        if (first == 0) {
            VirtualScreenLayer& bottom = *m_layers[0];
            const CRgn& dirty = regionOf(bottom);
            StraightBottomRgn(dirty, regionOf(top), &straight);
            straight.GetRgnBox(&straightBox);
            CRgn inPicture;
            inPicture.CreateRectRgn(0, 0, 0, 0);
            inPicture.CombineRgn(&dirty, &straight, RGN_DIFF);
            CRect pictureBox;
            inPicture.GetRgnBox(&pictureBox);
            if (!pictureBox.IsRectEmpty()) {
                CBitmap* old = bottom.dc.SelectObject(&bottom.bitmap);
                DrawPanes(bottom.number, bottom.dc, inPicture, bottom.dirtyRects, m_topLevel);
                if (old) bottom.dc.SelectObject(old);
                if (bottom.staleRegion) {
                    bottom.staleRegion->CombineRgn(bottom.staleRegion.get(), &inPicture, RGN_DIFF);
                    CRect staleBox;
                    bottom.staleRegion->GetRgnBox(&staleBox);
                    if (staleBox.IsRectEmpty()) bottom.staleRegion.reset();
                }
            }
            fromIndex = 1;
        }
        const CRgn& area = regionOf(top);
        rest.CombineRgn(&rest, &area, RGN_DIFF);
        CRgn copied;  // what the window takes from the composite beneath the first layer drawn on it
        copied.CreateRectRgn(0, 0, 0, 0);
        copied.CopyRgn(&area);
        if (!straightBox.IsRectEmpty()) copied.CombineRgn(&copied, &straight, RGN_DIFF);
        // The straight part first: a pane's bottom layer is drawn there for what it invalidated,
        // before any stale part of its picture under the copy is drawn again (the two never meet).
        if (!straightBox.IsRectEmpty()) {
            VirtualScreenLayer& bottom = *m_layers[0];
            CRgn onWindow;
            limited(straight, onWindow);
            // Over what the paint changes there (a scroll of a pane keeping its own picture
            // leaves only the layers above dirty where its pixels moved).
            DrawPanes(bottom.number, *dc, onWindow, top.dirtyRects, m_topLevel);
            MarkStale(bottom, straight);
        }
        KeepComposite(fromIndex - 1, copied);
        CopyCompositeTo(*m_layers[fromIndex - 1], *dc, copied);
        CRgn onWindow;
        limited(area, onWindow);
        for (std::size_t i = fromIndex; i <= topIndex; ++i) {
            VirtualScreenLayer& l = *m_layers[i];
            // Drawn over the whole dirty area: the copy beneath replaced what this layer had
            // drawn there.
            DrawPanes(l.number, *dc, onWindow, top.dirtyRects, m_topLevel);
            const CRgn& own = regionOf(l);
            MarkStale(l, own);
        }
        if (hasOwnClip)
            dc->SelectClipRgn(&ownClip);
        else
            dc->SelectClipRgn(nullptr);
    }
    m_lowestDirty = -1;
    for (auto& layer : m_layers) {
        layer->dirtyRegion.reset();
        layer->dirtyRects.clear();
    }
    if (!m_layers.empty() && m_layers.back()->bits) {
        // Where nothing changed the window gets the finished picture (an uncovered part): the top
        // layer's composite, made whole there first.
        CRect restBox;
        rest.GetRgnBox(&restBox);
        if (!restBox.IsRectEmpty()) {
            KeepComposite(m_layers.size() - 1, rest);
            CopyCompositeTo(*m_layers.back(), *dc, rest);
        }
    }
    DrawDirect(dc, m_topLevel);
}

void CVirtualScreen::OnPaint() {
    CPaintDC dc(this);
    PaintOn(&dc);
}
