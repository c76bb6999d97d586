/*
 * Draws a chart's positions, orders and their stop-loss and take-profit levels as labelled
 * horizontal lines, and lets the user drag them. Reload rebuilds m_lines from the CTradeData
 * store, while NotifyAll passes single changes to the managers whose window shows that product.
 * Draw sets m_plot and writes each visible line's coordinates and label box back into the line;
 * the mouse methods test against those, so they depend on an earlier paint. m_current is a copy of
 * the line under the mouse, and the parity of m_nClicks tells a pick-up from a drop. A drop opens
 * the deal window and leaves the line's price alone.
 */
#include "chart/KlineTradeLineMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "chart/KLineWnd.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Cursor.h"
#include "platform/Menu.h"
#include "platform/Pen.h"
#include "platform/Utf.h"
#include "platform/Wnd.h"

namespace {

// The registry is a function-local static, so it exists by the time the first constructor runs,
// whatever order globals are set up in. It holds bare pointers and owns none of the managers.
std::vector<CKlineTradeLineMgr*>& Managers() {
    static std::vector<CKlineTradeLineMgr*> list;
    return list;
}

constexpr COLORREF kLineColour = RGB(236, 122, 0);

// The two ALL kinds stand for a main line together with its stop-loss and take-profit lines; other
// kinds match only themselves. An order group therefore takes in kinds 4 to 6, and a position
// group 0 to 2.
bool GroupMatches(int lineKind, int kind) {
    if (kind == TLK_POSITION_ALL) return lineKind >= 0 && lineKind <= 2;
    if (kind == TLK_ORDER_ALL) return lineKind >= 4 && lineKind <= 6;
    return lineKind == kind;
}

// A level within 0.001 of zero counts as not set: 0.0005 gives no line, while 0.001 gives one.
bool NonZero(double v) { return v <= -0.001 || v >= 0.001; }

// The right and bottom edges are outside, so rectangles that touch never both claim the same
// pixel.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT Grown(RECT r) {
    InflateRect(&r, 1, 1);
    return r;
}

// One text for all managers, not one per chart: UpdateTip compares with whatever tip any manager
// set last.
CString& TipText() {
    static CString text;
    return text;
}

// The symbol is first turned into its trade code, and the raw symbol is tried when that finds
// nothing. The result is 0 when there is no entry or the entry has no symbol; AddItemLines takes 0
// to mean that the order cannot be placed on a chart.
std::int32_t OrderProductId(const KVZ3_DATA_ORDER& o) {
    CTradeData* store = CTradeData::GetInstance();
    const std::string code = store->GetTradeCode(platform::Utf16ToUtf8(o.Symbol.GetString()));
    TradeProductEntry* e = store->FindSymbolEntry(code);
    if (!e) e = store->FindSymbolEntryW(o.Symbol);
    return e && e->symbol ? e->productId : 0;
}

std::int32_t RowProductId(const KVZ3_CHICANG_INDENT& row) { return row.Product ? row.Product->productId : 0; }

}  // namespace

CKlineTradeLineMgr::CKlineTradeLineMgr() {
    CUserUsageHabit* h = CUserUsageHabit::GetInstance();
    m_bShowPositions = h->ReadInt(u"ChartParas", u"DealLine", 0) != 0;
    m_bShowAverage = h->ReadInt(u"ChartParas", u"DealAverageLine", 0) != 0;
    m_bShowOrders = h->ReadInt(u"ChartParas", u"ConsignLine", 0) != 0;
    // From here on NotifyAll can reach this object, so the destructor has to take the pointer out
    // again.
    Managers().push_back(this);
}

CKlineTradeLineMgr::~CKlineTradeLineMgr() {
    auto& m = Managers();
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

void CKlineTradeLineMgr::NotifyAll(std::int32_t productId, std::uint32_t itemId, int kind, int change) {
    // The loop walks a copy, so its iterators stay valid if a callback adds a manager to the
    // registry or removes one. Managers without a window, without loaded data or showing another
    // product are passed over.
    const std::vector<CKlineTradeLineMgr*> list = Managers();
    for (CKlineTradeLineMgr* m : list)
        if (m->m_pWnd && m->m_pWnd->m_bData && m->m_pWnd->m_nId == productId) m->OnTradeItemChange(itemId, kind, change, productId);
}

// The flag already held serves as the default when the chart has no stored value. The chart number
// is kept because SetShowMode saves under it, so this call has to come before SetShowMode.
int CKlineTradeLineMgr::LoadShowMode(int chart) {
    m_nChart = chart;
    m_bShowPositions = CUserUsageHabit::GetInstance()->GetChartBool(chart, u"JYX", m_bShowPositions);
    return m_bShowPositions;
}

void CKlineTradeLineMgr::SetShowMode(int flag) {
    m_bShowPositions = flag ? 1 : 0;
    if (m_pWnd) Reload(m_pWnd->m_nId);
    CUserUsageHabit::GetInstance()->SetChartBool(m_nChart, u"JYX", m_bShowPositions);
}

// Appends one line for the open price and one for each level that is set, all with the same itemId
// and itemTime. An item is thus found by itemId, and a single line only by itemId and kind
// together. The levels start at label position 1, the middle of the plot, which keeps their labels
// away from the main line's label at the left.
void CKlineTradeLineMgr::MakePositionLines(const void* p, std::vector<TradeLine>& out) const {
    const auto& row = *static_cast<const KVZ3_CHICANG_INDENT*>(p);
    TradeLine l;
    l.kind = TLK_POSITION;
    l.direction = row.Direction;
    // The row key is the id in decimal text; AddItemLines formats the id back into such a key to
    // find the row again. Text that does not start with a number gives 0.
    l.itemId = static_cast<std::uint32_t>(std::strtoul(platform::Utf16ToUtf8(row.Key.GetString()).c_str(), nullptr, 10));
    l.volume = row.Volume;
    l.price = row.OpenPrice;
    l.itemTime = static_cast<std::uint64_t>(row.OpenTime);
    l.labelPos = 0;
    out.push_back(l);
    if (NonZero(row.StopLoss)) {
        TradeLine s = l;
        s.kind = TLK_POSITION_SL;
        s.price = row.StopLoss;
        s.labelPos = 1;
        out.push_back(s);
    }
    if (NonZero(row.TakeProfit)) {
        TradeLine t = l;
        t.kind = TLK_POSITION_TP;
        t.price = row.TakeProfit;
        t.labelPos = 1;
        out.push_back(t);
    }
}

// Works like MakePositionLines, with the order's own price as the main line and kinds from the
// order group.
void CKlineTradeLineMgr::MakeOrderLines(const void* p, std::vector<TradeLine>& out) const {
    const auto& o = *static_cast<const KVZ3_DATA_ORDER*>(p);
    TradeLine l;
    l.kind = TLK_ORDER;
    l.direction = o.Direction;
    l.itemId = o.id;
    l.volume = o.Lots;
    l.price = o.Price;
    l.itemTime = static_cast<std::uint64_t>(o.OrderTime);
    out.push_back(l);
    if (NonZero(o.StopLoss)) {
        TradeLine s = l;
        s.kind = TLK_ORDER_SL;
        s.price = o.StopLoss;
        s.labelPos = 1;
        out.push_back(s);
    }
    if (NonZero(o.TakeProfit)) {
        TradeLine t = l;
        t.kind = TLK_ORDER_TP;
        t.price = o.TakeProfit;
        t.labelPos = 1;
        out.push_back(t);
    }
}

// Rebuilds all lines from the store, so label positions and custom lengths set by the user fall
// back to their defaults. Changes to single items go through OnTradeItemChange, which can keep
// them.
void CKlineTradeLineMgr::Reload(std::int32_t productId) {
    m_lines.clear();
    CTradeData* store = CTradeData::GetInstance();
    std::vector<TradeLine> made;
    if (m_bShowPositions)
        for (const auto& [key, row] : store->m_positionRows)
            if (row && row->Product && RowProductId(*row) == productId) MakePositionLines(row, made);
    if (m_bShowOrders)
        for (const auto& [id, order] : store->m_orders)
            if (order && OrderProductId(*order) == productId) MakeOrderLines(order, made);
    // Older items come first, and this order decides who keeps its place when labels or price tags
    // collide. The sort must be stable because an item's lines share one time: a main line then
    // stays ahead of its own levels.
    std::stable_sort(made.begin(), made.end(), [](const TradeLine& a, const TradeLine& b) { return a.itemTime < b.itemTime; });
    m_lines.assign(made.begin(), made.end());
    RefreshAverageLines(productId);
    // The digits are used for the price in the average labels. If the product is not found, the
    // previous number of digits stays in force.
    if (TradeProductEntry* e = store->FindProductById(productId); e && e->symbol) m_nDigits = e->symbol->Digits;
}

// Removed lines are copied to kept, if given, so that AddItemLines can restore how they looked.
// The iterator is taken from erase because the old one is no longer valid.
void CKlineTradeLineMgr::RemoveItemLines(std::uint32_t itemId, int kind, std::vector<TradeLine>* kept) {
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (it->itemId != itemId || !GroupMatches(it->kind, kind)) {
            ++it;
            continue;
        }
        if (kept) kept->push_back(*it);
        it = m_lines.erase(it);
        // A single kind occurs once per item, so the search can stop; a group has to go through
        // the whole container to find the levels as well.
        if (kind != TLK_POSITION_ALL && kind != TLK_ORDER_ALL) break;
    }
}

// Builds the item's lines afresh from the store and appends them, so an item that has left the
// store adds nothing. Kinds 0 to 3 are looked up as positions, the others as orders.
void CKlineTradeLineMgr::AddItemLines(std::uint32_t itemId, int kind, const std::vector<TradeLine>* kept) {
    CTradeData* store = CTradeData::GetInstance();
    std::vector<TradeLine> made;
    if (kind >= 0 && kind <= 3) {
        CString key;
        key.Format(u"%d", static_cast<int>(itemId));
        KVZ3_CHICANG_INDENT* row = store->FindPositionRow(key);
        if (row && row->Product) MakePositionLines(row, made);
    } else {
        KVZ3_DATA_ORDER* order = store->GetOrder(itemId);
        if (order && OrderProductId(*order)) MakeOrderLines(order, made);
    }
    for (TradeLine& l : made) {
        if (kept)
            for (const TradeLine& k : *kept)
                if (k.itemId == l.itemId && k.kind == l.kind) {
                    l.labelPos = k.labelPos;
                    l.lengthRatio = k.lengthRatio;
                    l.customLength = k.customLength;
                }
        m_lines.push_back(l);
    }
}

void CKlineTradeLineMgr::OnTradeItemChange(std::uint32_t itemId, int kind, int change, std::int32_t productId) {
    if (change == TIC_REMOVED) {
        // The line being pointed at or held is about to go. The interaction is ended first, which
        // also frees the cursor, and the even click count makes the next press a pick-up again.
        if (m_bArmed && m_current.itemId == itemId && GroupMatches(m_current.kind, kind)) {
            EndInteraction();
            m_nClicks = 2;
        }
        RemoveItemLines(itemId, kind, nullptr);
    } else if (change == TIC_ADDED) {
        if (m_bShowPositions) AddItemLines(itemId, kind, nullptr);
    } else if (change == TIC_UPDATED) {
        if (m_bShowPositions) {
            std::vector<TradeLine> kept;
            // The order matters: removing fills kept, and adding then reads it. Adding first would
            // leave the old lines beside the new ones for the removal to take out together.
            RemoveItemLines(itemId, kind, &kept);
            AddItemLines(itemId, kind, &kept);
        }
    }
    RefreshAverageLines(productId);
    RepaintLines();
}

// Computes the volume-weighted open price for each direction over all rows of the product. One lot
// at 100 and three at 104 give (100 + 312) / 4 = 103. It reads the store, not m_lines, so the
// averages do not depend on whether position lines are shown.
void CKlineTradeLineMgr::RefreshAverageLines(std::int32_t productId) {
    m_buyAverage = AverageLine();
    m_sellAverage = AverageLine();
    double vol[2] = {0, 0}, sum[2] = {0, 0};
    for (const auto& [key, row] : CTradeData::GetInstance()->m_positionRows) {
        if (!row || RowProductId(*row) != productId) continue;
        const int side = row->Direction == 1 ? 0 : 1;
        vol[side] += row->Volume;
        sum[side] += row->Volume * row->OpenPrice;
    }
    if (vol[0] > 0 || vol[1] > 0) {
        m_buyAverage.direction = 1;
        m_buyAverage.volume = vol[0];
        // A side without volume gets price 0 in place of a division by zero. Its volume of 0 keeps
        // DrawAverageLine from drawing it and OnLButtonDown from offering its menu.
        m_buyAverage.price = std::fabs(vol[0]) < 1e-6 ? 0 : sum[0] / vol[0];
        m_sellAverage.direction = 2;
        m_sellAverage.volume = vol[1];
        m_sellAverage.price = std::fabs(vol[1]) < 1e-6 ? 0 : sum[1] / vol[1];
    }
}

// ---- geometry

// The main pane's top: its title row lies inside the 22 px above the plot.
int CKlineTradeLineMgr::TitleOffset() const { return m_pWnd ? m_pWnd->GetPaneRectTop(0) : 0; }

const CString& CKlineTradeLineMgr::LastTip() { return TipText(); }

// Without a window the result is -1; callers that test it with InBand get false in that case, so
// the value is not drawn.
int CKlineTradeLineMgr::PriceY(double price) const {
    if (!m_pWnd) return -1;
    return ToIntWithTolerance(m_pWnd->AxisToY(static_cast<float>(m_pWnd->PriceToAxis(static_cast<float>(price), 0, -1)), 0));
}

// Both limits are exclusive and match the edges that Draw gives m_plot. With T = 0 and H = 300 the
// rows 23 to 290 pass, while m_plot runs from 22 to 291.
bool CKlineTradeLineMgr::InBand(int y) const {
    if (!m_pWnd || m_pWnd->m_vecPane.empty()) return false;
    const int T = TitleOffset(), H = m_pWnd->m_vecPane[0]->height;
    return T + 22 < y && y < H + T - 9;
}

// Gives the x where a line begins, with its label to the left of it. For a plot from 0 to 800 the
// positions 0, 1 and 2 give 101, 400 and 690; the 101 leaves room for the label's 100 px. A custom
// ratio is the mouse x divided by the plot width, without the plot's left edge, so multiplying by
// the width returns the same x: 300 / 800 = 0.375, and back to 300.
int CKlineTradeLineMgr::StartX(int labelPos, std::uint8_t custom, float ratio) const {
    const int w = m_plot.right - m_plot.left;
    if (custom) return static_cast<int>(ratio * static_cast<float>(w));
    if (labelPos == 1) return m_plot.left + w / 2;
    if (labelPos == 2) return m_plot.right - 110;
    return m_plot.left + 101;
}

void CKlineTradeLineMgr::RepaintLines() {
    if (m_pWnd && m_pWnd->m_pScreen) m_pWnd->m_pScreen->InvalidateWnd(1, m_pWnd);
}

// Handles and the ghost live on the top layer: moving them repaints the plot there only.
void CKlineTradeLineMgr::InvalidateOverlay() {
    if (m_pWnd && m_pWnd->m_pScreen) m_pWnd->m_pScreen->InvalidateWnd(2, m_pWnd, &m_plot);
}

// ---- painting

void CKlineTradeLineMgr::Draw(CDC* dc) {
    if (!m_pWnd || !m_pWnd->HasBars()) return;
    const int T = TitleOffset(), H = m_pWnd->m_vecPane[0]->height;
    // Hit tests, the ghost's limits and the cursor clip all use this rectangle until the next
    // paint. Its bottom works out as T + H - 9, the limit that InBand uses.
    m_plot = RECT{m_pWnd->GetChartLeft(), T + 22, m_pWnd->GetChartLeft() + m_pWnd->m_nWidth - m_pWnd->m_nAxisWidth - 1, T + 22 + H - 31};
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&m_plot);
    // Lines close together keep their labels apart: a label that would overlap one laid out
    // before it moves right along its line, past that label and its number.
    std::vector<RECT> taken;
    for (TradeLine& l : m_lines) {
        int shift = 0;
        const int y = l.useStoredY ? l.y1 : PriceY(l.price);
        if (InBand(PriceY(l.price))) {
            CString id;
            id.Format(u"#%d", static_cast<int>(l.itemId));
            const CSize isz = dc->GetTextExtent(id);
            const int x1 = StartX(l.labelPos, l.customLength, l.lengthRatio);
            // The box covers the label left of the start and the number right of it, and is at
            // least 10 px high above the line. It must follow the measures in DrawLine, or labels
            // could overlap unnoticed.
            RECT box{x1 - 100, y - std::max<int>(10, isz.cy), x1 + isz.cx, y + 10};
            // A move past one box can land on another that was already checked, so the pass
            // repeats until nothing overlaps. Each step goes right by more than 4 px, so the loop
            // ends, at the latest at the plot's right edge. Example: boxes of 1 to 131 at the same
            // height give a step of 131 + 4 - 1 = 134, so the second line starts at 235 and not at
            // 101.
            for (bool moved = true; moved && box.right < m_plot.right;) {
                moved = false;
                for (const RECT& t : taken) {
                    RECT overlap{};
                    if (!IntersectRect(&overlap, &t, &box)) continue;
                    const int step = t.right + 4 - box.left;
                    OffsetRect(&box, step, 0);
                    shift += step;
                    moved = true;
                }
            }
            taken.push_back(box);
        }
        DrawLine(dc, l, kLineColour, false, shift);
    }
    if (m_bShowAverage) {
        DrawAverageLine(dc, m_sellAverage);
        DrawAverageLine(dc, m_buyAverage);
    }
    dc->RestoreDC(saved);
}

// Paints a line and stores its ends and label box in it for the mouse methods. A line outside the
// band returns early and keeps its old coordinates, which is why HitLine and PickLine test InBand
// again. The shift goes into x1 only, not into the label position, so each paint lays the labels
// out anew.
void CKlineTradeLineMgr::DrawLine(CDC* dc, TradeLine& line, COLORREF colour, bool ghost, int shift) {
    // A ghost is drawn only while its line's own price is on screen.
    if (!InBand(PriceY(line.price))) return;
    const int y = line.useStoredY ? line.y1 : PriceY(line.price);
    CPen pen;
    if (line.kind == TLK_POSITION) {
        pen.CreatePen(PS_SOLID, 1, colour);
    } else {
        const LOGBRUSH brush{BS_SOLID, colour, 0};
        const DWORD dashes[2] = {7, 4};
        pen.CreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 1, &brush, 2, dashes);
    }
    CPen* op = dc->SelectObject(&pen);
    line.x1 = StartX(line.labelPos, line.customLength, line.lengthRatio) + shift;
    // A ghost brings its own row in y1 and y2, which must survive; other lines take the row of
    // their price.
    if (!line.useStoredY) line.y1 = line.y2 = y;
    line.x2 = m_plot.right;
    dc->MoveTo(line.x1, y);
    dc->LineTo(line.x2, y);
    dc->SelectObject(op);
    CTextRes* tr = CTextRes::GetInstance();
    CString id;
    id.Format(u"#%d", static_cast<int>(line.itemId));
    const CSize isz = dc->GetTextExtent(id);
    RECT ir{line.x1, y - isz.cy, line.x1 + isz.cx, y};
    dc->SetTextColor(colour);
    dc->DrawText(id, &ir, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    line.label = RECT{line.x1 - 100, y - 10, line.x1, y + 10};
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    dc->FillSolidRect(&line.label, white ? RGB(245, 245, 245) : RGB(40, 40, 40));
    // Id and kind are both compared, since a position and its levels share an id and only one
    // button should light up.
    const bool hovered = !ghost && m_hoverId == line.itemId && m_hoverKind == line.kind;
    // This 18 by 18 px button is worked out again from the label in OnMouseMove and OnLButtonDown.
    // A change of its size or place has to be made in all three.
    const RECT set{line.label.left + 1, line.label.top + 1, line.label.left + 19, line.label.bottom - 1};
    if (!ghost) dc->FillSolidRect(&set, hovered ? kLineColour : RGB(120, 120, 120));
    CString dir = tr->LoadStringW(line.direction == 1 ? 9002 : 8998, 1);
    if (line.kind == 1 || line.kind == 5) dir += tr->LoadStringW(9938, 1);
    if (line.kind == 2 || line.kind == 6) dir += tr->LoadStringW(9942, 1);
    const int dw = dc->GetTextExtent(dir).cx + 6;
    RECT db{line.label.left + 19, line.label.top, line.label.left + 19 + dw, line.label.bottom};
    if (!ghost) dc->FillSolidRect(&db, line.direction == 1 ? RGB(224, 77, 77) : RGB(58, 113, 144));
    dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(dir, &db, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    CString vol = FormatPrice(false, 2, line.volume);
    if (vol.IsEmpty()) vol = u"---";
    RECT vb{db.right, line.label.top, db.right + dc->GetTextExtent(vol).cx + 3, line.label.bottom};
    dc->SetTextColor(white && !ghost ? RGB(50, 50, 50) : RGB(205, 205, 205));
    dc->DrawText(vol, &vb, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CKlineTradeLineMgr::DrawAverageLine(CDC* dc, AverageLine& line) {
    // Skips a side without positions, whose price of 0 means nothing.
    if (line.volume < 0.001) return;
    const int y = PriceY(line.price);
    if (!InBand(y)) return;
    CPen pen(PS_SOLID, 1, RGB(255, 128, 192));
    CPen* op = dc->SelectObject(&pen);
    line.x1 = StartX(line.labelPos, line.customLength, line.lengthRatio);
    line.y1 = line.y2 = y;
    line.x2 = m_plot.right;
    dc->MoveTo(line.x1, y);
    dc->LineTo(line.x2, y);
    dc->SelectObject(op);
    // The label reaches 10 px past the line's start, unlike that of a trade line, which gives the
    // price text more room.
    line.label = RECT{line.x1 - 100, y - 10, line.x1 + 10, y + 10};
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    dc->FillSolidRect(&line.label, white ? RGB(245, 245, 245) : RGB(40, 40, 40));
    dc->FillSolidRect(line.label.left + 1, line.label.top + 1, 18, 18, RGB(120, 120, 120));
    const CString dir = CTextRes::GetInstance()->LoadStringW(line.direction == 1 ? 9002 : 8998, 1);
    const int dw = dc->GetTextExtent(dir).cx + 6;
    RECT db{line.label.left + 19, line.label.top, line.label.left + 19 + dw, line.label.bottom};
    dc->FillSolidRect(&db, line.direction == 1 ? RGB(224, 77, 77) : RGB(58, 113, 144));
    dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(dir, &db, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const CString p = FormatPrice(false, m_nDigits, line.price);
    RECT pb{db.right, line.label.top, line.label.right, line.label.bottom};
    dc->SetTextColor(white ? RGB(50, 50, 50) : RGB(205, 205, 205));
    dc->DrawText(p, &pb, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Measures text with the font selected in dc, so callers must have a PriceTagFont in scope first.
// Tags are placed in the order of m_lines, and the earlier one wins a clash.
std::vector<CKlineTradeLineMgr::PriceTag> CKlineTradeLineMgr::LayOutPriceTags(CDC* dc) const {
    std::vector<PriceTag> tags;
    if (m_lines.empty() || !m_pWnd || !m_pWnd->HasBars()) return tags;
    const int T = TitleOffset(), H = m_pWnd->m_vecPane[0]->height;
    // A tag that would stand under the quote's own labels or under an earlier tag is left out,
    // as the axis leaves out its labels there: a tag half hidden reads as another price.
    std::vector<RECT> taken = m_pWnd->QuoteLabelRects(dc);
    for (const TradeLine& l : m_lines) {
        const int y = PriceY(l.price);
        if (!(T + 22 < y && y <= H + T - 9)) continue;
        PriceTag tag{RECT{}, FormatFloatPrice(m_pWnd->m_nDigits, static_cast<float>(l.price), false)};
        const CSize sz = dc->GetTextExtent(tag.text);
        RECT& r = tag.box;
        r = RECT{m_pWnd->GetAxisLeft() + 7, y - (sz.cy + 3) / 2, m_pWnd->GetAxisLeft() + 7 + sz.cx, y - (sz.cy + 3) / 2 + sz.cy + 3};
        // A tag near an edge is pushed back inside the pane and no longer sits centred on its
        // line. With T = 0 and a text 12 px high, a price at row 25 gives a top of 18, which moves
        // down 4 px to 22.
        if (r.top < T + 22)
            OffsetRect(&r, 0, T + 22 - r.top);
        else if (r.bottom > H + T - 9)
            OffsetRect(&r, 0, H + T - 9 - r.bottom);
        r.right += 5;
        RECT overlap{};
        if (std::any_of(taken.begin(), taken.end(), [&](const RECT& t) { return IntersectRect(&overlap, &t, &r) != FALSE; }))
            continue;
        taken.push_back(r);
        tags.push_back(tag);
    }
    return tags;
}

namespace {
// The tags' font, selected for the life of the scope.
class PriceTagFont {
public:
    explicit PriceTagFont(CDC* dc) : m_dc(dc) {
        LOGFONTW lf = CConfig::GetInstance()->m_aFonts[1];
        // A height of 0 would leave the size to the system's default; a negative value asks for a
        // character height of 12.
        if (lf.lfHeight == 0) lf.lfHeight = -12;
        m_font.CreateFontIndirect(&lf);
        m_old = dc->SelectObject(&m_font);
    }
    // The old font goes back before m_font is destroyed, because members are destroyed after this
    // body and a font still selected in a device context must not be deleted.
    ~PriceTagFont() { m_dc->SelectObject(m_old); }
    PriceTagFont(const PriceTagFont&) = delete;
    PriceTagFont& operator=(const PriceTagFont&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};
}  // namespace

// Uses the same font and layout as DrawPriceTags, so for the same device context and state these
// are the very boxes that get painted.
std::vector<RECT> CKlineTradeLineMgr::PriceTagRects(CDC* dc) {
    std::vector<RECT> rects;
    if (m_lines.empty() || !m_pWnd || !m_pWnd->HasBars()) return rects;
    const PriceTagFont font(dc);
    for (const PriceTag& t : LayOutPriceTags(dc)) rects.push_back(t.box);
    return rects;
}

void CKlineTradeLineMgr::DrawPriceTags(CDC* dc) {
    if (m_lines.empty() || !m_pWnd || !m_pWnd->HasBars()) return;
    const PriceTagFont font(dc);
    CPen pen(PS_SOLID, 1, kLineColour);
    CBrush brush;
    brush.CreateSolidBrush(kLineColour);
    CPen* op = dc->SelectObject(&pen);
    CBrush* ob = dc->SelectObject(&brush);
    for (PriceTag& tag : LayOutPriceTags(dc)) {
        const RECT& r = tag.box;
        dc->RoundRect(r.left, r.top, r.right, r.bottom, 2, 2);
        dc->SetTextColor(CColorManager::GetInstance()->GetColor(52));
        dc->DrawText(tag.text, &tag.box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The old brush and pen are put back here, before the local ones go out of scope and are
    // deleted.
    dc->SelectObject(ob);
    dc->SelectObject(op);
}

void CKlineTradeLineMgr::DrawOverlay(CDC* dc) {
    // A length change shows nothing on this layer: OnMouseMove alters the line itself and repaints
    // its band on the layer below.
    if (m_bAdjusting || (!m_bGhost && !m_bArmed)) return;
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&m_plot);
    // The ghost flag is set by the first mouse move after a pick-up, so until then the handles
    // remain visible.
    if (m_bGhost && m_bHolding) {
        // The held line follows the mouse up and down, kept inside the plot.
        TradeLine copy = m_current;
        copy.useStoredY = 1;
        const int y1 = GhostY(m_ptLast.y);
        copy.y2 += y1 - copy.y1;
        copy.y1 = y1;
        DrawLine(dc, copy, RGB(255, 0, 255), true);
    } else if (m_bArmed) {
        CPen pen(PS_SOLID, 1, kLineColour);
        CPen* op = dc->SelectObject(&pen);
        CGdiObject* ob = dc->SelectStockObject(NULL_BRUSH);
        const RECT a = StartHandle(m_current), b = EndHandle(m_current);
        dc->Rectangle(&a);
        if (!EqualRect(&a, &b)) dc->Rectangle(&b);
        dc->SelectObject(ob);
        dc->SelectObject(op);
    }
    dc->RestoreDC(saved);
}

// ---- mouse

bool CKlineTradeLineMgr::HitLine(int x, int y, TradeLine* found) const {
    // A line is hit within 2 px of its row and from its start to the right, so the label is not
    // part of it. When several lines match, the first in m_lines is reported.
    if (x < m_plot.left || x > m_plot.right || y < m_plot.top || y > m_plot.bottom) return false;
    for (const TradeLine& l : m_lines) {
        if (!InBand(PriceY(l.price)) || std::abs(l.y1 - y) > 2 || l.x1 > x) continue;
        if (found) *found = l;
        return true;
    }
    return false;
}

// Besides the text this sets m_bOverHandle, which OnSetCursor reads. Callers have to clear that
// flag beforehand, as OnMouseMove does, and m_current must already be the line under the mouse.
// Passing false for on clears the tip.
void CKlineTradeLineMgr::UpdateTip(bool on, int x, int y) {
    CString text;
    const bool inside = x >= m_plot.left && x <= m_plot.right && y >= m_plot.top && y <= m_plot.bottom;
    if (on && inside) {
        if (Inside(StartHandle(m_current), x, y) || Inside(EndHandle(m_current), x, y)) {
            text = CTextRes::GetInstance()->LoadStringW(10924, 1);
            m_bOverHandle = 1;
        } else if (m_current.kind != TLK_POSITION) {
            text = CTextRes::GetInstance()->LoadStringW(10912, 1);
        }
    }
    // The screen is told only when the text changes, not on each mouse move.
    if (text == TipText()) return;
    TipText() = text;
    if (m_pWnd && m_pWnd->m_pScreen) m_pWnd->m_pScreen->SetTipText(text);
}

void CKlineTradeLineMgr::OnMouseMove(int x, int y) {
    m_bOverHandle = 0;
    std::int16_t kind = 0;
    std::uint32_t id = 0;
    for (const TradeLine& l : m_lines) {
        const RECT set{l.label.left + 1, l.label.top + 1, l.label.left + 19, l.label.bottom - 1};
        if (Inside(set, x, y)) {
            kind = l.kind;
            id = l.itemId;
            break;
        }
    }
    // Id 0 with kind 0 stands for no button. The repaint is done only on a change, since it
    // redraws the lines' layer.
    if (kind != m_hoverKind || id != m_hoverId) {
        m_hoverKind = kind;
        m_hoverId = id;
        RepaintLines();
    }
    if (m_bHolding) {
        m_ptLast = POINT{x, y};
        m_bGhost = 1;
        UpdateTip(false, x, y);
        if (m_bAdjusting) {
            // The new length goes into the line in m_lines while m_current keeps the old one, from
            // which CancelHold restores it.
            for (TradeLine& l : m_lines)
                if (l.itemId == m_current.itemId && l.kind == m_current.kind) {
                    l.customLength = 1;
                    const int w = std::max(static_cast<int>(m_plot.right - m_plot.left), 1);
                    l.lengthRatio = static_cast<float>(x) / static_cast<float>(w);
                }
            if (m_pWnd && m_pWnd->m_pScreen) {
                const int ly = PriceY(m_current.price);
                const RECT band{m_plot.left, ly - 10, m_plot.right, ly + 10};
                m_pWnd->m_pScreen->InvalidateWnd(1, m_pWnd, &band);
            }
        } else {
            InvalidateOverlay();
        }
        return;
    }
    TradeLine hit;
    if (!HitLine(x, y, &hit)) {
        UpdateTip(false, x, y);
        if (m_bArmed || m_bHandles) InvalidateOverlay();
        m_bArmed = 0;
        m_bHandles = 0;
        return;
    }
    // Has to be worked out before m_current is overwritten. m_current is then refreshed even for
    // the same line, so its row follows a chart that has scrolled or rescaled.
    const bool moved = !m_bArmed || hit.itemId != m_current.itemId || hit.kind != m_current.kind;
    m_current = hit;
    m_bArmed = 1;
    m_bHandles = 1;
    if (moved) InvalidateOverlay();
    UpdateTip(true, x, y);
}

// Returns 2 when there is no choice to make, 3 when the user chose a line, now in m_current, and 0
// or 1 when the pick-up should be given up. Position lines are not offered, as an open price
// cannot be moved.
int CKlineTradeLineMgr::PickLine(int x, int y) {
    std::vector<TradeLine> candidates;
    for (const TradeLine& l : m_lines)
        if (l.kind != TLK_POSITION && InBand(PriceY(l.price)) && std::abs(l.y1 - y) <= 2 && l.x1 <= x)
            candidates.push_back(l);
    if (candidates.size() < 2) return 2;
    if (!m_pWnd || !m_pWnd->m_pScreen) return 1;
    CTextRes* tr = CTextRes::GetInstance();
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const TradeLine& l = candidates[i];
        CString side = tr->LoadStringW(l.direction == 1 ? 9002 : 8998, 1);
        if (l.kind == TLK_POSITION_SL || l.kind == TLK_ORDER_SL) side += tr->LoadStringW(9938, 1);
        if (l.kind == TLK_POSITION_TP || l.kind == TLK_ORDER_TP) side += tr->LoadStringW(9942, 1);
        CString item;
        item.Format(u"%s|%s|%0.2f|#%d", tr->LoadStringW(l.kind <= TLK_POSITION_ALL ? 8633 : 8641, 1).GetString(),
                    side.GetString(), l.price, static_cast<int>(l.itemId));
        // Ids start at 1 because TrackPopupMenu returns 0 when the menu is closed without a
        // choice.
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(i + 1), item);
    }
    POINT pt = m_pWnd->m_pScreen->WndToScreen(m_pWnd, x, y);
    m_pWnd->m_pScreen->ClientToScreen(&pt);
    const int cmd = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, m_pWnd->m_pScreen->GetSafeHwnd(), nullptr);
    DestroyMenu(menu);
    if (cmd < 0) return 1;
    if (cmd == 0 || static_cast<std::size_t>(cmd) > candidates.size()) return 0;
    const TradeLine& chosen = candidates[static_cast<std::size_t>(cmd - 1)];
    // The line may have gone while the menu was open.
    for (const TradeLine& l : m_lines)
        if (l.itemId == chosen.itemId && l.kind == chosen.kind) {
            m_current = l;
            return 3;
        }
    return 0;
}

BOOL CKlineTradeLineMgr::OnLButtonDown(int x, int y) {
    // A label's set button opens its menu; a line held at that moment is put back first, so a
    // press on a label never drops a line at the label's price.
    if (!m_bArmed || m_bHolding) {
        for (const TradeLine& l : m_lines) {
            const RECT set{l.label.left + 1, l.label.top + 1, l.label.left + 19, l.label.bottom - 1};
            if (Inside(set, x, y)) {
                // A copy is needed: CancelHold and the message loop of the menu can both change
                // m_lines while the menu still works with this line.
                const TradeLine line = l;
                if (m_bHolding) CancelHold();
                ShowLineMenu(line);
                return TRUE;
            }
        }
        for (AverageLine* a : {&m_buyAverage, &m_sellAverage}) {
            const RECT set{a->label.left + 1, a->label.top + 1, a->label.left + 19, a->label.bottom - 1};
            if (a->volume >= 0.001 && Inside(set, x, y)) {
                if (m_bHolding) CancelHold();
                ShowAverageLineMenu(*a);
                return TRUE;
            }
        }
        if (!m_bArmed) return FALSE;
    }
    // An even count means pick up and an odd one drop. From 2, a press picks up and leaves 3; the
    // next press sees 3, drops and leaves 4. Any way out that picks nothing up has to set the
    // count back to even.
    const int clicks = m_nClicks++;
    if (clicks % 2 == 0) {
        // Pick-up. Lines lying on one another are told apart by a menu.
        m_ptPress = m_ptLast = POINT{x, y};
        if (!m_bHolding && PickLine(x, y) < 2) {
            EndInteraction();
            m_nClicks = clicks;
            RepaintLines();
            InvalidateOverlay();
            return TRUE;
        }
        // The handles are tested one pixel larger than drawn on each side, which makes them easier
        // to catch.
        const bool inHandle = Inside(Grown(StartHandle(m_current)), x, y) || Inside(Grown(EndHandle(m_current)), x, y);
        m_bAdjusting = inHandle ? 1 : 0;
        if (!inHandle && m_current.kind == TLK_POSITION) {
            --m_nClicks;  // an open price cannot be moved
            return TRUE;
        }
        m_bHolding = 1;
        UpdateTip(false, x, y);
        if (m_pWnd && m_pWnd->m_pScreen) {
            // The mouse stays in the plot while a line is held (in one row while a length changes).
            RECT clip = m_plot;
            // One row high and 100 px in from both sides, so the label left of the start always
            // fits in the plot.
            if (m_bAdjusting) clip = RECT{m_plot.left + 100, m_current.y1, m_plot.right - 100, m_current.y1 + 1};
            POINT a = m_pWnd->m_pScreen->WndToScreen(m_pWnd, clip.left, clip.top);
            POINT b = m_pWnd->m_pScreen->WndToScreen(m_pWnd, clip.right, clip.bottom);
            m_pWnd->m_pScreen->ClientToScreen(&a);
            m_pWnd->m_pScreen->ClientToScreen(&b);
            const RECT screenClip{a.x, a.y, b.x, b.y};
            // The clip holds for the whole desktop and takes screen coordinates. EndInteraction
            // releases it, so each path that ends a hold must go through there.
            ClipCursor(&screenClip);
        }
        return TRUE;
    }
    Drop(x, y);
    return TRUE;
}

// Takes the mouse's travel since the press, not its position, so a line caught 1 px off does not
// jump. In a plot from 22 to 291, a line at 280 pressed at 281 and dragged to 300 comes to 299 and
// is held at 290.
int CKlineTradeLineMgr::GhostY(int y) const {
    // The ghost moves with the mouse from the pick-up point and stays inside the plot.
    const int dy = y - m_ptPress.y;
    int y1 = m_current.y1 + dy, y2 = m_current.y2 + dy;
    for (int* end : {&y1, &y2}) {
        const int clamped = std::clamp(*end, static_cast<int>(m_plot.top + 1), static_cast<int>(m_plot.bottom - 1));
        const int shift = clamped - *end;
        y1 += shift;
        y2 += shift;
    }
    return y1;
}

void CKlineTradeLineMgr::Drop(int x, int y) {
    if (m_bAdjusting) {
        // Sets the length once more from the drop point, which may differ from the last mouse
        // move.
        for (TradeLine& l : m_lines)
            if (l.itemId == m_current.itemId && l.kind == m_current.kind) {
                l.customLength = 1;
                const int w = std::max(static_cast<int>(m_plot.right - m_plot.left), 1);
                l.lengthRatio = static_cast<float>(x) / static_cast<float>(w);
            }
    } else if (m_pWnd) {
        // The price is read where the ghost lies, which is what the user sees; a line put down
        // on its own row is not moved (the row's price is not exactly the stored level).
        const int row = GhostY(y);
        if (row != m_current.y1) {
            const float price = m_pWnd->YToPrice(row, 0);
            // Only the deal window receives the new price. The line stays at its stored level
            // until a change in the trade data rebuilds it.
            if (CGoldTraderDlg* dlg = CGoldTraderDlg::GetInstance())
                dlg->OpenDealWindow(m_pWnd->m_nId, m_current.itemId, m_current.kind, price);
        }
    }
    EndInteraction();
    RepaintLines();
    InvalidateOverlay();
}

BOOL CKlineTradeLineMgr::OnLButtonUp(int x, int y) {
    if (!m_bArmed) return FALSE;
    if (m_bHolding && x >= 0 && y >= 0) {
        // A line dragged and let go is dropped there, as a second click would drop it; a press
        // and release in place keeps it held until the next click.
        const int travel = m_bAdjusting ? std::abs(x - m_ptPress.x) : std::abs(y - m_ptPress.y);
        if (travel >= kDragDistance) {
            // Stands in for the second click: the press raised the count from 2 to 3, and this
            // makes it 4, so the next press picks up again.
            ++m_nClicks;
            Drop(x, y);
        }
        return TRUE;
    }
    if (!m_bHolding) RepaintLines();
    return TRUE;
}

// A held price needs no restoring, as only the ghost moved. A length does, because OnMouseMove
// wrote it into the line.
void CKlineTradeLineMgr::CancelHold() {
    // A cancelled length change goes back to the length the line had.
    if (m_bAdjusting)
        for (TradeLine& l : m_lines)
            if (l.itemId == m_current.itemId && l.kind == m_current.kind) {
                l.lengthRatio = m_current.lengthRatio;
                l.customLength = m_current.customLength;
            }
    EndInteraction();
    m_nClicks = 2;
    RepaintLines();
    InvalidateOverlay();
}

BOOL CKlineTradeLineMgr::OnRButtonUp() {
    if (!m_bArmed) return FALSE;
    CancelHold();
    return TRUE;
}

void CKlineTradeLineMgr::OnMouseEnter() {
    // The cursor clip is shared by the whole system and another window may have replaced it, so it
    // is set again while a line is held.
    if (m_bHolding && m_pWnd && m_pWnd->m_pScreen) {
        POINT a = m_pWnd->m_pScreen->WndToScreen(m_pWnd, m_plot.left, m_plot.top);
        POINT b = m_pWnd->m_pScreen->WndToScreen(m_pWnd, m_plot.right, m_plot.bottom);
        m_pWnd->m_pScreen->ClientToScreen(&a);
        m_pWnd->m_pScreen->ClientToScreen(&b);
        const RECT clip{a.x, a.y, b.x, b.y};
        ClipCursor(&clip);
    }
}

void CKlineTradeLineMgr::OnMouseLeave() {
    if (m_hoverId) {
        m_hoverId = 0;
        m_hoverKind = 0;
        RepaintLines();
    }
}

BOOL CKlineTradeLineMgr::OnSetCursor() {
    LPCWSTR shape = nullptr;
    // The length change is asked first because m_bHolding is set during it too, and would give the
    // up-and-down arrow.
    if (m_bAdjusting || m_bOverHandle)
        shape = IDC_SIZEWE;
    else if (m_bHolding)
        shape = IDC_SIZENS;
    else if (m_bArmed && m_current.kind != TLK_POSITION)
        shape = IDC_HAND;
    if (!shape) return FALSE;
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

// Leaves m_nClicks alone, so the caller has to see to it that the count is even afterwards.
void CKlineTradeLineMgr::EndInteraction() {
    m_bHolding = m_bGhost = m_bArmed = m_bAdjusting = m_bHandles = 0;
    ClipCursor(nullptr);
}

void CKlineTradeLineMgr::ShowLineMenu(const TradeLine& line) {
    if (!m_pWnd || !m_pWnd->m_pScreen) return;
    CTextRes* tr = CTextRes::GetInstance();
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    if (line.kind == TLK_ORDER) AppendMenuW(menu, MF_STRING, 1, tr->LoadStringW(26860, 1));
    if (line.kind == TLK_POSITION) AppendMenuW(menu, MF_STRING, 1, tr->LoadStringW(13667, 1));
    AppendMenuW(menu, MF_STRING, 2, tr->LoadStringW(26856, 1));
    AppendMenuW(sub, MF_STRING | (line.labelPos == 0 ? MF_CHECKED : 0), 4, tr->LoadStringW(26840, 1));
    AppendMenuW(sub, MF_STRING | (line.labelPos == 1 ? MF_CHECKED : 0), 5, tr->LoadStringW(26844, 1));
    AppendMenuW(sub, MF_STRING | (line.labelPos == 2 ? MF_CHECKED : 0), 6, tr->LoadStringW(26848, 1));
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), tr->LoadStringW(26852, 1));
    POINT pt = m_pWnd->m_pScreen->WndToScreen(m_pWnd, line.label.left + 1, line.label.bottom);
    m_pWnd->m_pScreen->ClientToScreen(&pt);
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                                      m_pWnd->m_pScreen->GetSafeHwnd(), nullptr));
    // Destroying the menu destroys the attached submenu too, so sub needs no call of its own.
    DestroyMenu(menu);
    CGoldTraderDlg* dlg = CGoldTraderDlg::GetInstance();
    if (cmd == 1 && dlg) dlg->CancelOrderOrClose(m_pWnd->m_nId, line.itemId, line.kind);
    if (cmd == 2 && dlg) dlg->OpenDealWindowById(m_pWnd->m_nId, line.itemId, line.kind);
    if (cmd >= 4 && cmd <= 6) {
        // The line is looked up again by id and kind, because m_lines may have changed while the
        // menu was open; if it has gone, nothing is set.
        for (TradeLine& l : m_lines)
            if (l.itemId == line.itemId && l.kind == line.kind) {
                l.labelPos = static_cast<std::int32_t>(cmd - 4);
                // Must be cleared, since StartX looks at a custom length before the label position
                // and the choice would have no effect.
                l.customLength = 0;
            }
        RepaintLines();
    }
}

// The line is one of the two average members, not an element of m_lines, so the reference stays
// valid while the menu is open and the choice can be written straight to it. Commands 4 to 6 stand
// for label positions 0 to 2.
void CKlineTradeLineMgr::ShowAverageLineMenu(AverageLine& line) {
    if (!m_pWnd || !m_pWnd->m_pScreen) return;
    CTextRes* tr = CTextRes::GetInstance();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | (line.labelPos == 0 ? MF_CHECKED : 0), 4, tr->LoadStringW(26840, 1));
    AppendMenuW(menu, MF_STRING | (line.labelPos == 1 ? MF_CHECKED : 0), 5, tr->LoadStringW(26844, 1));
    AppendMenuW(menu, MF_STRING | (line.labelPos == 2 ? MF_CHECKED : 0), 6, tr->LoadStringW(26848, 1));
    POINT pt = m_pWnd->m_pScreen->WndToScreen(m_pWnd, line.label.left + 1, line.label.bottom);
    m_pWnd->m_pScreen->ClientToScreen(&pt);
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                                      m_pWnd->m_pScreen->GetSafeHwnd(), nullptr));
    DestroyMenu(menu);
    if (cmd >= 4 && cmd <= 6) {
        line.labelPos = static_cast<std::int32_t>(cmd - 4);
        line.customLength = 0;
        RepaintLines();
    }
}
