// The real window that hosts window-less tiles (the trade cells of the market-depth board) as a
// grid of equal tiles with 6-pixel gaps, scrolled by whole rows. The tiles are a pool of views
// over a longer list of items: tile i shows item (first visible item + i). The owner hears about
// scrolls and resizes through message 6139.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "controls/TilePopup.h"
#include "controls/VirtualWndBase.h"
#include "grid/GridCtrl.h"  // IDragMoveCellHander: a tile is dragged as a grid row is
#include "platform/CString.h"
#include "platform/ScrollBar.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

constexpr UINT WM_TRADEVIRTUALWND_NOTIFY = WM_USER + 5115;  // 6139

class CTradeVirtualWnd : public CWnd {
public:
    static constexpr UINT kId = 55000;
    static constexpr UINT kScrollBarId = 51001;
    static constexpr int kScrollBarWidth = 16;

    CTradeVirtualWnd();
    ~CTradeVirtualWnd() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent);
    void RecalcLayout();
    void LayoutTiles();
    void SetCurrentTile(int index);
    void ShowScrollBarCtl(BOOL show);
    BOOL IsScrollBarShown() const;
    virtual void ResetComboSelections();
    BOOL SetToolTip(const CString& text, const RECT& rect);
    BOOL ShowTips(BOOL show, const CString& text, const RECT& rect);
    // A timer of a tile: the host's id is its own; the tile hears its own id.
    UINT SetTileTimer(CVirtualWndBase* tile, int id, UINT elapse);
    void KillTileTimer(CVirtualWndBase* tile, int id);

    std::vector<CVirtualWndBase*> m_tiles;  // not owned
    int m_nCols = 0;
    int m_nRows = 0;
    int m_nScrollPos = 0;
    int m_nContentHeight = 0;
    int m_nHGap = 6;
    int m_nVGap = 6;
    int m_nHover = -1;
    int m_nPressed = -1;
    int m_nCurrent = -1;
    int m_bTracking = 0;
    int m_nTileWidth = 242;
    int m_nTileHeight = 160;
    int m_nFirstVisible = 0;
    int m_nLastVisible = -1;
    CScrollBar m_scrollBar;
    int m_nScrollBarTop = 0;
    CWnd* m_pNotifyWnd = nullptr;
    int m_bNotifyOnScroll = 0;
    IDragMoveCellHander* m_pDragHandler = nullptr;
    int m_nItemCount = 0;
    CString m_strTip;  // what the tip popup shows
    ITilePopup* m_pTips = nullptr;  // not owned

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(CWnd* wnd) override;

private:
    CWnd* NotifyWnd();
    void Notify(WPARAM w, LPARAM l);
    void SetScrollPosition(int pos);
    bool ValidTile(int i) const { return i >= 0 && i < static_cast<int>(m_tiles.size()); }

    std::list<int> m_freeTimerIds;
    int m_nNextTimerId = 100;
    std::map<UINT, CVirtualWndBase*> m_tileTimers;
    CToolTipCtrl m_tooltip;
};
