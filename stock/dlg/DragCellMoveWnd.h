// The translucent picture of a quote-board row that follows the cursor while the row is dragged.
// A drag starts only past 5 pixels; at the end the picture glides to the centre of the drop
// target under the cursor (a registered kind of chart view) or back to where it came from,
// fading on the way, and the drop is reported when the glide ends.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Wnd.h"

class CDragCellMoveWnd : public CWnd {
public:
    static constexpr UINT kGlideTimer = 100;
    static constexpr UINT kGlideMs = 15;
    static constexpr BYTE kAlpha = 178;
    static constexpr int kThreshold = 5;

    using TargetTest = std::function<bool(CWnd*)>;
    using DropHandler = std::function<void(HWND target)>;

    CDragCellMoveWnd() = default;
    ~CDragCellMoveWnd() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    void AddTarget(TargetTest test) { m_targets.push_back(std::move(test)); }
    void SetDropHandler(DropHandler h) { m_drop = std::move(h); }
    // Where targets are looked for: the windows under the point inside this one (the main view).
    void SetTargetHost(HWND host) { m_host = host; }

    // Button down on an item: start point, grab offset; the picture hides and any glide stops.
    void BeginDrag(int x, int y, int dx, int dy);
    // Every mouse move; true while a drag runs. `Started()` tells the owner to render the item.
    bool OnDragMove(int x, int y);
    void EndDrag(bool cancel, int x, int y);
    // The item's picture (0x00RRGGBB pixels) and its screen rectangle when the drag started.
    void SetDragImage(const std::vector<std::uint32_t>& pixels, int width, int height, const RECT& screenRect);
    HWND FindTarget(int x, int y) const;
    void StartGlide(CPoint destination);
    void OnGlideStep();

    bool Started() const { return m_bStarted; }
    bool Dragging() const { return m_bDragging; }
    bool ButtonDown() const { return m_bButtonDown; }
    int GlideDx() const { return m_dx; }
    int GlideDy() const { return m_dy; }
    int AlphaStep() const { return m_nAlphaStep; }
    HWND Target() const { return m_target; }
    CRect ImageRect() const { return m_rcImage; }

    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CBitmap m_bitmap;
    CRect m_rcImage;
    CPoint m_grab;
    HWND m_target = nullptr;
    bool m_bDragging = false;
    bool m_bButtonDown = false;
    CPoint m_start, m_last;
    bool m_bStarted = false;
    int m_dx = 0, m_dy = 0;
    int m_nAlphaStep = 0;
    int m_nTick = 0;
    std::vector<TargetTest> m_targets;
    DropHandler m_drop;
    HWND m_host = nullptr;
};
