// The real window that hosts a tree of window-less panes. It keeps their rectangles and
// visibility, routes mouse, keyboard, timer, scroll, command and private messages to them, moves
// and shows the real controls they register, and paints them through numbered drawing layers:
// each layer holds the composite of every layer up to itself, so a change on a high layer is
// redrawn without touching what lies beneath. Layer -1 is drawing straight on the window after
// the composite has been copied, on every paint.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "controls/VirtualWnd.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "platform/Rgn.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CTitleTip;
struct VirtualWndNode;

// One real control registered by a pane.
struct VirtualChildCtrl {
    VirtualWndNode* owner = nullptr;
    CWnd* ctrl = nullptr;  // not owned
    UINT id = 0;
    RECT rect{};  // relative to the owner pane
    int visible = 0;
    CString caption;
};

// One hosted pane.
struct VirtualWndNode {
    CVirtualWnd* pane = nullptr;  // not owned
    VirtualWndNode* parent = nullptr;
    RECT rect{};  // relative to the parent's top-left corner (the client area for a top-level pane)
    int visible = 0;
    std::vector<VirtualWndNode*> children;  // first added is topmost
    std::vector<std::unique_ptr<VirtualChildCtrl>> controls;
    std::map<CWnd*, VirtualChildCtrl*> controlMap;
    std::map<UINT, UINT> timerMap;         // pane timer id -> screen timer id
    std::map<UINT, UINT> reverseTimerMap;  // screen timer id -> pane timer id
};

// One drawing layer: a 32-bit top-down DIB section of the client size.
struct VirtualScreenLayer {
    int number = 0;
    CDC dc;
    CBitmap bitmap;
    CBitmap* savedBitmap = nullptr;
    int nesting = 0;
    void* bits = nullptr;
    int width = 0;
    int height = 0;
    std::unique_ptr<CRgn> dirtyRegion;  // null when clean
    std::vector<RECT> dirtyRects;       // client coordinates, since the last paint
    // Where this layer's own bitmap does not hold its composite: a paint drew this layer straight
    // onto the window (the layers above the bottom one, and the bottom one of panes that allow it).
    // Rebuilt there when a later paint needs it (as the base of a layer above, for a part of the
    // window nothing invalidated, or before a scroll). Null when whole.
    std::unique_ptr<CRgn> staleRegion;
};

// Direct access to a layer's pixels: rows top to bottom, width * 4 bytes each, bytes B, G, R, x.
struct VirtualLayerBits {
    void* bits = nullptr;
    int width = 0;
    int height = 0;
};

class CVirtualScreen : public CWnd {
public:
    CVirtualScreen();
    ~CVirtualScreen() override;

    // Creates the screen as a child window of parent.
    BOOL CreateScreen(CWnd* parent, const RECT& rect, UINT id, DWORD style = WS_CHILD | WS_VISIBLE);

    // The pane tree.
    void AddWnd(CVirtualWnd* pane, CVirtualWnd* parent, BOOL visible, RECT rect);
    void MoveWnd(CVirtualWnd* pane, RECT rect);
    void ShowWnd(CVirtualWnd* pane, BOOL show);
    void SetInitialFocus(CVirtualWnd* pane);
    // The pane that takes the keys from now on (a pane not on the screen changes nothing).
    void SetFocusWnd(CVirtualWnd* pane);
    CVirtualWnd* GetFocusWnd() const;
    RECT GetWndRect(CVirtualWnd* pane) const;
    POINT GetWndOrigin(CVirtualWnd* pane) const;
    RECT GetWndVisibleRect(CVirtualWnd* pane) const;
    POINT WndToScreen(CVirtualWnd* pane, int x, int y) const;
    POINT ScreenToWnd(CVirtualWnd* pane, int x, int y) const;
    // TRUE when the pane and all its ancestors are shown.
    BOOL IsWndShown(CVirtualWnd* pane) const;

    // Pane timers: each call takes a fresh screen timer id (never reused).
    UINT SetWndTimer(CVirtualWnd* pane, UINT id, UINT elapse);
    // Private messages of at least 1024 routed to the pane.
    void RegisterWndMessage(CVirtualWnd* pane, UINT& msg);

    // Real child controls of the screen that move and show with their owner pane.
    void AddChildCtrl(CVirtualWnd* pane, CWnd* ctrl, UINT id, BOOL visible, CString caption, RECT rect);
    void MoveChildCtrl(CVirtualWnd* pane, CWnd* ctrl, RECT rect);
    void ShowChildCtrl(CVirtualWnd* pane, CWnd* ctrl, BOOL show);
    BOOL IsChildCtrlShown(const VirtualChildCtrl* record) const;

    void SetTipText(CString text);
    CString GetTipText() const { return m_tipText; }
    CTitleTip* GetTitleTip() const { return m_titleTip.get(); }

    // Layers.
    void AddLayer(int number);
    void InvalidateLayers(int layer, RECT rect);
    void InvalidateWnd(int layer, CVirtualWnd* pane, const RECT* rect = nullptr);
    // Moves what the bottom layer shows in the pane's rect (pane coordinates) dx pixels right and
    // dy pixels down (left, up when negative) without drawing it again; what scrolls in is
    // invalidated, and the layers above are drawn again over what moved. Without a layer above,
    // or for a shift as wide or as high as the rect, the rect is invalidated instead. A pane that
    // keeps its own picture has moved it already: the layer's pixels are not moved but left to
    // be drawn again from the pane where a paint needs them.
    void ScrollWnd(CVirtualWnd* pane, const RECT& rect, int dx, int dy);
    void ScrollWnd(CVirtualWnd* pane, const RECT& rect, int dy);
    BOOL IsWndDirty(int layer, CVirtualWnd* pane, const RECT* rect) const;
    BOOL IsLayerRectDirty(int layer, RECT rect) const;
    VirtualLayerBits GetLayerBits(int layer) const;
    CDC* GetWndDC(int layer, CVirtualWnd* pane);
    void ReleaseWndDC(int layer, CDC* dc);
    int GetLowestDirtyLayer() const { return m_lowestDirty; }
    // The box around everything dirty on any layer (empty when clean): what the next paint changes.
    RECT GetDirtyBox() const;
    // The union of every layer's dirty area (what the window's update region holds).
    void GetDirtyRgn(CRgn* out) const;
    // The rectangles the layer keeps to repaint at the next paint (empty when clean): a bounded
    // few, however long the screen goes unpainted.
    std::vector<RECT> GetDirtyRects(int layer) const;
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    std::vector<int> GetLayerNumbers() const;

    // CWnd.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override { return FALSE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT ch, UINT repeat, UINT flags) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnTimer(UINT_PTR id) override;

    // Recomposes the dirty layers and paints the finished picture on dc (the paint DC).
    void PaintOn(CDC* dc);

private:
    CBrush m_disabledEditBrush;
    COLORREF m_disabledEditColor = CLR_INVALID;
    VirtualWndNode* FindNode(const CVirtualWnd* pane) const;
    bool IsNodeShown(const VirtualWndNode* node) const;
    RECT NodeVisibleRect(const VirtualWndNode* node) const;
    POINT NodeOrigin(const VirtualWndNode* node) const;
    VirtualWndNode* HitTest(POINT point) const;
    VirtualWndNode* HitTestList(const std::vector<VirtualWndNode*>& list, POINT point) const;
    void UpdateCursor();
    void LeaveScreen();
    void RepositionChildCtrls(VirtualWndNode* node);
    void UpdateChildCtrlVisibility(VirtualWndNode* node);
    void PlaceChildCtrl(VirtualChildCtrl* record);
    void OnScrollMessage(UINT code, UINT pos, CScrollBar* bar);
    VirtualScreenLayer* FindLayer(int number) const;
    void MakeLayerBitmap(VirtualScreenLayer& layer, int width, int height);
    // Draws the panes' layer `number` on dc, clipped to clip; panes outside every rectangle of
    // `areas` are skipped.
    void DrawPanes(int number, CDC& dc, const CRgn& clip, const std::vector<RECT>& areas,
                   const std::vector<VirtualWndNode*>& list);
    // Copies the composite of layer `from` onto layer `to` within region (its box, clipped to it).
    void CopyComposite(VirtualScreenLayer& from, VirtualScreenLayer& to, const CRgn& region);
    // Copies the composite of layer `from` onto the paint DC within region (and the DC's clip).
    void CopyCompositeTo(VirtualScreenLayer& from, CDC& dc, const CRgn& region);
    // Makes the composite of the layer at `index` whole within region (rebuilding it from the
    // layers under it where a paint left it stale).
    void KeepComposite(std::size_t index, const CRgn& region);
    // Where the bottom layer is drawn straight onto the window: the shown top-level panes that
    // paint it whole and keep off the layers' pixels (with every shown pane inside them), overlap
    // no other shown top-level pane and lie wholly in the bottom layer's dirty region; of such a
    // pane that keeps its own picture, whatever part the paint changes (`painted`).
    void StraightBottomRgn(const CRgn& dirty, const CRgn& painted, CRgn* out) const;
    bool SubtreeKeepsOffPixels(const VirtualWndNode* node) const;
    void DrawDirect(CDC* dc, const std::vector<VirtualWndNode*>& list);
    CRect ClientRect() const;

    std::vector<std::unique_ptr<VirtualWndNode>> m_nodes;
    std::map<const CVirtualWnd*, VirtualWndNode*> m_paneMap;
    std::vector<VirtualWndNode*> m_topLevel;

    VirtualWndNode* m_pressed = nullptr;
    VirtualWndNode* m_released = nullptr;
    VirtualWndNode* m_focus = nullptr;
    VirtualWndNode* m_hover = nullptr;
    bool m_tracking = false;
    bool m_inside = false;
    bool m_left = false;
    bool m_right = false;
    POINT m_last{-1, -1};

    std::map<UINT, VirtualChildCtrl*> m_ctrlIds;
    std::map<UINT, VirtualWndNode*> m_timers;
    UINT m_nextTimer = 1;
    std::map<UINT, VirtualWndNode*> m_messages;
    UINT m_routeBound = 1024;

    CToolTipCtrl m_tooltip;
    CString m_tipText;
    std::unique_ptr<CTitleTip> m_titleTip;

    std::vector<std::unique_ptr<VirtualScreenLayer>> m_layers;  // ascending by number
    int m_lowestDirty = -1;
};
