// The user's positions and pending orders of the charted product drawn as lines on a K-line
// chart's main pane: one at each open or order price, one per stop-loss and take-profit, and the
// average price of each side. Order, stop-loss and take-profit lines can be picked up and
// dropped at a new price, which opens the matching trade window; the label's set button opens a
// menu. It reads the trade store and sends no request itself.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "platform/CString.h"
#include "platform/Geometry.h"

class CDC;
class CKLineWnd;

enum TradeLineKind : std::int16_t {
    TLK_POSITION = 0,
    TLK_POSITION_SL = 1,
    TLK_POSITION_TP = 2,
    TLK_POSITION_ALL = 3,
    TLK_ORDER = 4,
    TLK_ORDER_SL = 5,
    TLK_ORDER_TP = 6,
    TLK_ORDER_ALL = 7,
};

enum TradeItemChange : std::int16_t { TIC_REMOVED = 0, TIC_ADDED = 1, TIC_UPDATED = 2 };

struct TradeLine {
    std::int16_t direction = 0;
    std::int16_t kind = 0;
    std::uint32_t itemId = 0;
    double volume = 0;
    std::int32_t labelPos = 0;
    float lengthRatio = 0;
    std::uint8_t customLength = 0;
    double price = 0;
    std::uint64_t itemTime = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    RECT label{};
    std::uint8_t useStoredY = 0;
};

struct AverageLine {
    std::int16_t direction = 0;
    double volume = 0;
    std::int32_t labelPos = 0;
    float lengthRatio = 1.0f;
    std::uint8_t customLength = 0;
    double price = 0;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    RECT label{};
};

class CKlineTradeLineMgr {
public:
    // Travel (pixels) between pick-up and release that makes the release a drop.
    static constexpr int kDragDistance = 3;
    CKlineTradeLineMgr();
    ~CKlineTradeLineMgr();
    CKlineTradeLineMgr(const CKlineTradeLineMgr&) = delete;
    CKlineTradeLineMgr& operator=(const CKlineTradeLineMgr&) = delete;

    void SetWnd(CKLineWnd* wnd) { m_pWnd = wnd; }
    // The view's chart number (the position-line habit "JYX" is kept per number).
    void SetChartNumber(int n) { m_nChart = n; }
    int LoadShowMode(int chart);
    void SetShowMode(int flag);
    int GetShowMode() const { return m_bShowPositions; }
    void SetAverageLines(int on) { m_bShowAverage = on; }
    void SetOrderLines(int on) { m_bShowOrders = on; }

    void Reload(std::int32_t productId);
    void OnTradeItemChange(std::uint32_t itemId, int kind, int change, std::int32_t productId);
    void RefreshAverageLines(std::int32_t productId);

    void Draw(CDC* dc);
    void DrawPriceTags(CDC* dc);
    // Where the lines' price tags sit on the price axis (its scale leaves these places free).
    std::vector<RECT> PriceTagRects(CDC* dc);
    void DrawOverlay(CDC* dc);

    void OnMouseMove(int x, int y);
    BOOL OnLButtonDown(int x, int y);
    BOOL OnLButtonUp(int x, int y);
    BOOL OnRButtonUp();
    void OnMouseEnter();
    void OnMouseLeave();
    BOOL OnSetCursor();
    void ApplyTheme() {}
    BOOL IsHolding() const { return m_bHolding; }
    BOOL IsArmed() const { return m_bArmed; }
    BOOL IsAdjusting() const { return m_bAdjusting; }
    const TradeLine& GetCurrent() const { return m_current; }
    // The two length handles of a line (start, end), as drawn; hit-tested 1 px larger.
    static RECT StartHandle(const TradeLine& l) { return RECT{l.x1 + 12, l.y1 - 3, l.x1 + 18, l.y1 + 3}; }
    static RECT EndHandle(const TradeLine& l) { return RECT{l.x2 - 24, l.y2 - 3, l.x2 - 18, l.y2 + 3}; }
    // The tip text last given to the chart's tooltip (shared by every chart: one mouse).
    static const CString& LastTip();

    const std::list<TradeLine>& GetLines() const { return m_lines; }
    const AverageLine& GetAverage(bool buy) const { return buy ? m_buyAverage : m_sellAverage; }
    int GetDigits() const { return m_nDigits; }

    // Every trade-line object of the process whose chart shows productId takes the change.
    static void NotifyAll(std::int32_t productId, std::uint32_t itemId, int kind, int change);

private:
    void RemoveItemLines(std::uint32_t itemId, int kind, std::vector<TradeLine>* kept);
    void AddItemLines(std::uint32_t itemId, int kind, const std::vector<TradeLine>* kept);
    void MakePositionLines(const void* row, std::vector<TradeLine>& out) const;
    void MakeOrderLines(const void* order, std::vector<TradeLine>& out) const;
    int PriceY(double price) const;
    bool InBand(int y) const;
    // shift: how far right of its usual start the line and its label stand (kept apart from others).
    void DrawLine(CDC* dc, TradeLine& line, COLORREF colour, bool ghost, int shift = 0);
    struct PriceTag {
        RECT box;
        CString text;
    };
    // The tags with the tags' font selected into dc.
    std::vector<PriceTag> LayOutPriceTags(CDC* dc) const;
    void DrawAverageLine(CDC* dc, AverageLine& line);
    int StartX(int labelPos, std::uint8_t custom, float ratio) const;
    void EndInteraction();
    // Puts a held line back where it was (a right click, or a press on a label while holding).
    void CancelHold();
    // Lets the held line go at (x, y): a moved line opens its trade window, a length is kept.
    void Drop(int x, int y);
    // The row of the held line's ghost for the mouse at y.
    int GhostY(int y) const;
    void RepaintLines();
    // 0 nothing chosen, 1 the menu failed, 2 one candidate (the hovered line), 3 a line chosen.
    int PickLine(int x, int y);
    bool HitLine(int x, int y, TradeLine* found) const;
    void UpdateTip(bool on, int x, int y);
    void InvalidateOverlay();
    void ShowLineMenu(const TradeLine& line);
    void ShowAverageLineMenu(AverageLine& line);
    int TitleOffset() const;

    CKLineWnd* m_pWnd = nullptr;
    int m_nChart = 0;
    int m_nDigits = 5;
    std::list<TradeLine> m_lines;
    TradeLine m_current;
    AverageLine m_buyAverage, m_sellAverage;
    POINT m_ptPress{}, m_ptLast{};
    int m_bArmed = 0, m_bHolding = 0, m_bGhost = 0, m_bHandles = 0, m_bAdjusting = 0, m_bOverHandle = 0;
    int m_bShowPositions = 0, m_bShowAverage = 0, m_bShowOrders = 0;
    std::int16_t m_hoverKind = 0;
    std::uint32_t m_hoverId = 0;
    int m_nClicks = 0;
    RECT m_plot{};
};
