// The trade panel's rows: positions repriced by quotes, pending orders, today's deals and profit,
// the real-time events and the two summaries. Rows are found through an index by id, so a quote
// touches only the rows of its product, and a cell is redrawn only when its text or colour moved.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <iterator>
#include <map>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeSide.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "controls/BaseSkinDialog.h"
#include "controls/SkinImages.h"
#include "core/UserUsageHabit.h"
#include "platform/PostCoalesced.h"
#include "platform/Resource.h"
#include "platform/UpdateRect.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace {

// The trade windows number their colour kinds from 2: kind k is entry k - 2 of the current set.
COLORREF DlgIndentRowsKind(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

std::string DlgIndentRowsNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

double Cents(double v) {
    // Multiply by 100, add 0.501 away from zero, truncate.
    const double t = v >= 0 ? std::trunc(v * 100.0 + 0.501) : std::trunc(v * 100.0 - 0.501);
    return t / 100.0;
}

double DlgIndentRowsRound2(double v) { return v >= 0 ? std::floor(v * 100.0 + 0.5) / 100.0 : std::ceil(v * 100.0 - 0.5) / 100.0; }

CString Price(int digits, double v) { return FormatFixed(digits, v); }

CString Money(double v) { return Price(2, v); }

CString Int(std::uint32_t v) {
    CString s;
    s.Format(u"%u", v);
    return s;
}

bool Zero(double v) { return v > -0.001 && v < 0.001; }

bool IsOpeningDeal(int action) { return tradeside::IsOpeningAction(action); }

// A stop or an order price within 20 points of the market is drawn in orange. A point is the
// product's last digit times its point ratio; the distance is rounded to 4 decimals as a float,
// so 20 points exactly counts as near. Without a ratio there is no test.
constexpr COLORREF kNearColour = 0x0A80DD;

bool WithinTwentyPoints(double level, double price, int digits, int ratio) {
    if (ratio <= 0) return false;
    const auto perUnit = static_cast<std::uint64_t>(PowerOfTen(std::clamp(digits, 0, 8))) / static_cast<std::uint64_t>(ratio);
    const auto d = static_cast<float>(std::fabs(price - level) * static_cast<double>(perUnit));
    const double rounded = std::round(static_cast<double>(d) * 1e4) / 1e4;
    return rounded - 20.0 <= 1e-5;
}

// A position's stop-loss or take-profit against the price it would close at now.
COLORREF StopColour(const KVZ3_CHICANG_INDENT& r, double level, int digits) {
    if (!r.Product || !r.Product->symbol || Zero(r.Product->buy) || Zero(r.Product->sell)) return DlgIndentRowsKind(100);
    if (level <= PowerOfTen(-digits)) return DlgIndentRowsKind(100);
    const double close = r.Direction == 1 ? r.Product->sell : r.Product->buy;
    const double scale = PowerOfTen(std::clamp(digits, 0, 8));
    const double rounded = std::round(close * scale) / scale;
    return WithinTwentyPoints(level, rounded, digits, GetPointRatio(*r.Product->symbol)) ? kNearColour : DlgIndentRowsKind(100);
}

}  // namespace

COLORREF CDlgIndent::GetUpDownColorOf(double value) {
    // A tenth of a cent either way is flat, compared in single precision.
    const float v = static_cast<float>(value);
    if (v > 0.001f) return DlgIndentRowsKind(174);
    if (v < -0.001f) return DlgIndentRowsKind(175);
    return DlgIndentRowsKind(176);
}

int CDlgIndent::ProductDigits(const std::string& code) const {
    const TradeProductEntry* e = Store()->FindSymbolEntry(Store()->GetTradeCode(code));
    return e && e->symbol ? static_cast<int>(e->symbol->Digits) : 2;
}

bool CDlgIndent::SetCell(CtrlDll::CGridCtrl2& grid, int row, int col, const CString& text, COLORREF colour, bool redraw) {
    if (!grid.IsValid(row, col)) return false;
    // The cell is found once and written directly (a quote rewrites a few hundred of them).
    CGridCellBase* cell = grid.GetCell(row, col);
    const LPCTSTR old = cell ? cell->GetText() : nullptr;
    const bool sameText = old ? std::u16string_view(old) == text.view() : text.IsEmpty();
    const bool sameColour = colour == CLR_DEFAULT || (cell ? cell->GetTextClr() : CLR_DEFAULT) == colour;
    if (sameText && sameColour) return false;
    if (cell) {
        if (!sameText) {
            cell->SetText(text.GetString());
            cell->SetState(cell->GetState() | GVIS_MODIFIED);
        }
        if (!sameColour) cell->SetTextClr(colour);
    }
    if (redraw) {
        ++m_nRedraws;
        // Repainted together once the current burst of quotes is handled (cells of a hidden
        // list are dropped there, with one look at the list's visibility).
        if (grid.GetSafeHwnd()) {
            m_dirty.push_back({&grid, row, col});
            if (!m_bRepaintPosted && GetSafeHwnd()) m_bRepaintPosted = platform::PostCoalesced(GetSafeHwnd(), kMsgRepaintCells, 0, 0) != FALSE;
        }
    }
    return true;
}

void CDlgIndent::RepaintDirtyCells() {
    m_bRepaintPosted = false;
    ApplyQuoteMoves();
    SettleSummaryTotal();
    if (m_bAccountDirty && GetSafeHwnd()) UpdateAccountRow();
    // Marked rows in sight are written now; their changed cells join the ones below.
    WriteStaleRowsInSight();
    std::vector<DirtyCell> dirty;
    dirty.swap(m_dirty);
    // Each list's visibility and rows in view are looked at once (the position cells and the
    // summary's amounts come in turn).
    struct InView {
        CtrlDll::CGridCtrl2* grid;
        bool shown;
        CCellRange range;
        std::vector<CCellID> cells;  // in sight, invalidated together
    };
    std::vector<InView> lists;
    for (const DirtyCell& d : dirty) {
        auto at = std::find_if(lists.begin(), lists.end(), [&](const InView& v) { return v.grid == d.grid; });
        if (at == lists.end()) {
            const bool shown = d.grid->GetSafeHwnd() && d.grid->IsWindowVisible();
            lists.push_back({d.grid, shown, shown ? d.grid->GetVisibleNonFixedCellRange() : CCellRange(), {}});
            at = lists.end() - 1;
        }
        const CCellRange& v = at->range;
        if (at->shown && d.row >= v.minRow && d.row <= v.maxRow && d.col >= v.minCol && d.col <= v.maxCol)
            at->cells.emplace_back(d.row, d.col);
    }
    for (const InView& v : lists) v.grid->RedrawCells(v.cells.data(), v.cells.size());
    // Kept for the next burst instead of allocated again.
    dirty.clear();
    if (m_dirty.empty()) m_dirty.swap(dirty);
}

void CDlgIndent::PaintPending() {
    RepaintDirtyCells();
    // The lists and the panel's own waiting parts are painted together in one pass; a window
    // with nothing waiting is not painted.
    const HWND windows[] = {m_gridChiCang.GetSafeHwnd(),   m_gridChiCangSum.GetSafeHwnd(), m_gridGuaDan.GetSafeHwnd(),
                            m_gridTodayDeal.GetSafeHwnd(), m_gridTodayWin.GetSafeHwnd(),   m_gridTodayWinSum.GetSafeHwnd(),
                            m_gridRealInfo.GetSafeHwnd(),  GetSafeHwnd()};
    ::UpdateWindows(windows, static_cast<int>(std::size(windows)));
}

void CDlgIndent::ForgetDirtyCells(const CtrlDll::CGridCtrl2& grid) {
    m_dirty.erase(std::remove_if(m_dirty.begin(), m_dirty.end(), [&](const DirtyCell& d) { return d.grid == &grid; }),
                  m_dirty.end());
}

namespace {

constexpr int kColumnRoom = 20;     // beside each text while the list is wide enough
constexpr int kLeastColumnRoom = 4;

}  // namespace

// A cell's width without the room beside it: its text, and its button beside the text.
int CDlgIndent::CellNeed(CtrlDll::CGridCtrl2& grid, int row, int col) {
    CGridCellBase* cell = grid.GetCell(row, col);
    if (!cell) return 0;
    if (!m_measureDc.GetSafeHdc()) m_measureDc.CreateCompatibleDC(nullptr);
    const auto* cell2 = dynamic_cast<const CtrlDll::CGridCell2*>(cell);
    return static_cast<int>(cell->GetCellExtent(&m_measureDc).cx) + (cell2 && cell2->m_bCellButton ? 18 : 0);
}

void CDlgIndent::FitListColumns(CtrlDll::CGridCtrl2& grid) {
    const int columns = grid.GetColumnCount();
    std::vector<int> need(static_cast<std::size_t>(std::max(columns, 0)), 0);
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < grid.GetRowCount(); ++r) need[c] = std::max(need[c], CellNeed(grid, r, c));
        total += need[c];
    }
    const int room = RoomFor(grid, total);
    m_columnRoom[&grid] = room;
    for (int c = 0; c < columns; ++c) grid.SetColumnWidth(c, need[c] + room);
    grid.ResetScrollBars();
    if (grid.GetSafeHwnd()) grid.Invalidate(FALSE);
}

int CDlgIndent::ColumnRoom(const CtrlDll::CGridCtrl2& grid) const {
    const auto known = m_columnRoom.find(&grid);
    return known == m_columnRoom.end() ? kColumnRoom : known->second;
}

int CDlgIndent::RoomFor(CtrlDll::CGridCtrl2& grid, int need) {
    int room = kColumnRoom;
    CRect rc;
    if (!grid.GetSafeHwnd()) return room;
    grid.GetClientRect(&rc);
    const int columns = grid.GetColumnCount();
    while (room > kLeastColumnRoom && rc.Width() > 0 && need + room * columns > rc.Width()) room -= 4;
    return room;
}

void CDlgIndent::FitDataLists(bool measured) {
    for (CtrlDll::CGridCtrl2* g : {&m_gridChiCang, &m_gridGuaDan, &m_gridTodayDeal, &m_gridTodayWin, &m_gridRealInfo}) {
        if (!measured) {
            // The columns hold their texts' widths plus the room last given: only a width that asks
            // for other room measures the cells again (a drag of the panel's edge stays cheap).
            const int room = ColumnRoom(*g);
            int total = 0;
            for (int c = 0; c < g->GetColumnCount(); ++c) total += g->GetColumnWidth(c) - room;
            if (RoomFor(*g, total) == room) continue;
        }
        FitListColumns(*g);
    }
}

void CDlgIndent::WidenColumnsFor(CtrlDll::CGridCtrl2& grid, int row) {
    const int room = ColumnRoom(grid);
    bool wider = false;
    int total = 0;
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
        const int w = CellNeed(grid, row, c) + room;
        if (w > grid.GetColumnWidth(c)) {
            grid.SetColumnWidth(c, w);
            wider = true;
        }
        total += grid.GetColumnWidth(c);
    }
    if (!wider) return;
    // Past the list's width the room beside the texts shrinks before the list scrolls sideways.
    if (room > kLeastColumnRoom && RoomFor(grid, total - room * grid.GetColumnCount()) < room) {
        FitListColumns(grid);
        return;
    }
    grid.ResetScrollBars();
    // Every column right of a wider one moves, the header's titles with them: the whole list is
    // painted again, not only the cells whose text changed.
    if (grid.GetSafeHwnd()) grid.Invalidate(FALSE);
}

void CDlgIndent::StyleRow(CtrlDll::CGridCtrl2& grid, int row, int height) {
    CColorManager* cm = CColorManager::GetInstance();
    const LOGFONTW* font = &IBaseSkinDialog::Resources().gridCellLog;
    for (int c = 0; c < grid.GetColumnCount(); ++c) {
        grid.SetItemBkColour(row, c, cm->GetColor(row % 2 == 0 ? 95 : 97));
        grid.SetItemFgColour(row, c, DlgIndentRowsKind(100));
        grid.SetItemFont(row, c, font);
        grid.SetItemSelectedBkColour(row, c, DlgIndentRowsKind(102));
    }
    grid.SetRowHeight(row, height);
}

// ---------------------------------------------------------------------------------------------
// Positions

void CDlgIndent::RebuildPositionIndex() {
    m_bPositionsMarked = false;  // a new row is not marked
    m_posRow.clear();
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) m_posRow[std::u16string(m_gridChiCang.GetItemText(r, 11).view())].row = r;
}

CString CDlgIndent::PositionKeyAt(int row) const {
    if (row < 1 || row >= m_gridChiCang.GetRowCount()) return CString();
    return m_gridChiCang.GetItemText(row, 11);
}

void CDlgIndent::WritePositionRow(int row, const KVZ3_CHICANG_INDENT& r, bool redraw) {
    CtrlDll::CGridCtrl2& g = m_gridChiCang;
    const int digits = r.Product && r.Product->symbol ? static_cast<int>(r.Product->symbol->Digits) : 2;
    const double tolerance = PowerOfTen(-(digits + 1));
    // Close price: a buy closes at the bid, a sell at the ask.
    if (r.Product && !Zero(r.Product->buy) && !Zero(r.Product->sell)) {
        const double close = r.Direction == 1 ? r.Product->sell : r.Product->buy;
        const double move = r.Direction == 1 ? close - r.OpenPrice : r.OpenPrice - close;
        const COLORREF c = move > -tolerance && move < tolerance ? DlgIndentRowsKind(176) : move > 0 ? DlgIndentRowsKind(174) : DlgIndentRowsKind(175);
        SetCell(g, row, 4, Price(digits, close), c, redraw);
    }
    SetCell(g, row, 3, Price(digits, r.OpenPrice), CLR_DEFAULT, redraw);
    SetCell(g, row, 2, Money(r.Volume), CLR_DEFAULT, redraw);
    WriteStopCells(row, r, digits, redraw);
    SetCell(g, row, 7, Money(Cents(r.Amount2)), CLR_DEFAULT, redraw);
    SetCell(g, row, 8, Money(Cents(r.Amount1)), CLR_DEFAULT, redraw);
    SetCell(g, row, 9, Money(Cents(r.Profit)), GetUpDownColorOf(r.Profit), redraw);
}

void CDlgIndent::WriteStopCells(int row, const KVZ3_CHICANG_INDENT& r, int digits, bool redraw) {
    const double floor = PowerOfTen(-digits);
    SetCell(m_gridChiCang, row, 5, r.StopLoss > floor ? Price(digits, r.StopLoss) : CString(), StopColour(r, r.StopLoss, digits), redraw);
    SetCell(m_gridChiCang, row, 6, r.TakeProfit > floor ? Price(digits, r.TakeProfit) : CString(), StopColour(r, r.TakeProfit, digits),
            redraw);
}

namespace {

// The price a position closes at now (a buy at the bid, a sell at the ask), or none.
bool ClosePrice(const KVZ3_CHICANG_INDENT& r, double& close) {
    if (!r.Product || Zero(r.Product->buy) || Zero(r.Product->sell)) return false;
    close = r.Direction == 1 ? r.Product->sell : r.Product->buy;
    return true;
}

}  // namespace

void CDlgIndent::WritePositionQuote(int row, PosRow& at, const KVZ3_CHICANG_INDENT& r) {
    if (double close = 0; ClosePrice(r, close) && close != at.close) {
        at.close = close;
        const int digits = r.Product->symbol ? std::clamp(static_cast<int>(r.Product->symbol->Digits), 0, 8) : 2;
        const double tolerance = 0.1 / PowerOfTen(digits);
        const double move = r.Direction == 1 ? close - r.OpenPrice : r.OpenPrice - close;
        const COLORREF c = move > -tolerance && move < tolerance ? DlgIndentRowsKind(176) : move > 0 ? DlgIndentRowsKind(174) : DlgIndentRowsKind(175);
        SetCell(m_gridChiCang, row, 4, Price(digits, close), c, true);
        // The stops turn orange as the market comes near them and back as it leaves.
        if (r.StopLoss > 0 || r.TakeProfit > 0) WriteStopCells(row, r, digits, true);
    }
    if (r.Profit != at.profit) {
        at.profit = r.Profit;
        SetCell(m_gridChiCang, row, 9, Money(Cents(r.Profit)), GetUpDownColorOf(r.Profit), true);
    }
}

void CDlgIndent::WriteStalePosition(int row) {
    m_bPositionsMarked = false;
    const CString key = m_gridChiCang.GetItemText(row, 11);
    const KVZ3_CHICANG_INDENT* r = Store()->FindPositionRow(key);
    if (!r) return;
    const auto it = m_posRow.find(key.view());
    PosRow unknown;  // a row the index does not hold yet: everything is written
    WritePositionQuote(row, it != m_posRow.end() ? it->second : unknown, *r);
}

void CDlgIndent::WriteStaleSummary(int row) {
    if (row < 0 || row >= static_cast<int>(m_sumAt.size())) return;
    const auto [index, side] = m_sumAt[static_cast<std::size_t>(row)];
    if (index < 0 || index >= static_cast<int>(m_sumRows.size())) return;
    const SummaryRow& sr = m_sumRows[static_cast<std::size_t>(index)];
    WriteSummaryAmount(row, sr.amount[side], sr.rounded[side]);
}

void CDlgIndent::WriteStaleOrder(int row) {
    m_bOrdersMarked = false;
    const std::uint32_t id = OrderIdAt(row);
    const KVZ3_DATA_ORDER* o = Store()->GetOrder(id);
    if (!o) return;
    const auto at = m_orderEntry.find(id);
    const TradeProductEntry* entry = at != m_orderEntry.end() ? at->second : nullptr;
    if (!entry || !entry->symbol) return;
    const int digits = std::clamp(static_cast<int>(entry->symbol->Digits), 0, 8);
    const double market = std::round((o->Direction == 1 ? entry->buy : entry->sell) * PowerOfTen(digits)) / PowerOfTen(digits);
    const COLORREF colour =
        !Zero(market) && WithinTwentyPoints(o->Price, market, digits, GetPointRatio(*entry->symbol)) ? kNearColour : DlgIndentRowsKind(100);
    // The order's price is not the quote's: only a colour change touches the cell.
    if (m_gridGuaDan.GetItemFgColour(row, 4) == colour) return;
    SetCell(m_gridGuaDan, row, 4, Price(digits, o->Price), colour, true);
}

void CDlgIndent::WriteStaleRowsInSight() {
    for (CtrlDll::CGridCtrl2* g : {&m_gridChiCang, &m_gridChiCangSum, &m_gridGuaDan}) {
        if (g->GetStaleRowCount() == 0 || !g->GetSafeHwnd() || !g->IsWindowVisible()) continue;
        const CCellRange v = g->GetVisibleNonFixedCellRange();
        if (v.IsValid()) g->WriteStaleRows(v.minRow, v.maxRow);
    }
}

void CDlgIndent::NoteStaleRows() {
    if (!m_bRepaintPosted && GetSafeHwnd()) m_bRepaintPosted = platform::PostCoalesced(GetSafeHwnd(), kMsgRepaintCells, 0, 0) != FALSE;
}

void CDlgIndent::InsertChiCangList(const KVZ3_CHICANG_INDENT& r) {
    if (m_posRow.count(std::u16string(r.Key.view()))) {
        // Already shown: the row is rewritten in place, never doubled.
        UpdateChiCangList(r);
        return;
    }
    CtrlDll::CGridCtrl2& g = m_gridChiCang;
    const int row = g.InsertRow(r.Key.GetString(), 1);
    if (row < 0) return;
    StyleRow(g, row);
    const std::string code = r.Product ? DlgIndentRowsNarrow(r.Product->tradeCode) : std::string(r.Code);
    CString name = Store()->DisplayName(code);
    if (name.IsEmpty()) name = CString(code);
    g.SetItemText(row, 0, name.GetString());
    g.SetItemText(row, 1, LANG_TEXT(r.Direction == 1 ? 9106 : 9110).GetString());
    g.SetItemText(row, 10, FormatUserTime(r.OpenTime).GetString());
    g.SetItemText(row, 11, r.Key.GetString());
    g.SetCellButton(row, 11, TRUE);
    WritePositionRow(row, r, false);
    RebuildPositionIndex();
    m_bSummaryDirty = true;
    ForgetDirtyCells(g);
    WidenColumnsFor(g, row);
    if (g.GetSafeHwnd()) g.Invalidate(FALSE);
    UpdateTabCaptions();
}

bool CDlgIndent::RemoveChiCangList(const CString& key) {
    const auto it = m_posRow.find(std::u16string(key.view()));
    bool removed = false;
    if (it != m_posRow.end()) {
        m_gridChiCang.DeleteRow(it->second.row);
        ForgetDirtyCells(m_gridChiCang);
        removed = true;
        WriteLog(LOG_LEVEL_REQUEST, u"RemoveChiCangList: indent_id=%s", key.GetString());
        RebuildPositionIndex();
        m_bSummaryDirty = true;
        if (m_gridChiCang.GetSafeHwnd()) m_gridChiCang.Invalidate(FALSE);
    }
    UpdateTabCaptions();
    if (removed) UpdateEmptyState();
    return removed;
}

void CDlgIndent::UpdateChiCangList(const KVZ3_CHICANG_INDENT& r) {
    const auto it = m_posRow.find(std::u16string(r.Key.view()));
    if (it == m_posRow.end()) return;
    WritePositionRow(it->second.row, r, true);
    // A stop set later (an empty cell before) needs its whole price.
    WidenColumnsFor(m_gridChiCang, it->second.row);
    // A part closed changes the product's lots and average price: the summary is made again
    // (its amounts alone follow the quotes in place).
    m_bSummaryDirty = true;
}

void CDlgIndent::UpdateChiCangQuote(const TradeProductEntry&) {
    // Any position row may move (its own product's quote or the one its profit converts
    // through), and any pending order's price colour: all are marked, once until a row is
    // written again, so the rest of a burst costs a look at two flags. A marked row out of sight
    // costs nothing until it is read or drawn, and one whose figures did not move writes nothing.
    if (!m_bPositionsMarked) {
        m_gridChiCang.MarkRowsStale(1, m_gridChiCang.GetRowCount() - 1);
        m_bPositionsMarked = true;
    }
    if (!m_bOrdersMarked) {
        m_gridGuaDan.MarkRowsStale(1, m_gridGuaDan.GetRowCount() - 1);
        m_bOrdersMarked = true;
    }
    // The summary's amounts and total follow once per burst.
    m_bQuotesMoved = true;
    NoteStaleRows();
}

void CDlgIndent::ApplyQuoteMoves() {
    if (!m_bQuotesMoved) return;
    m_bQuotesMoved = false;
    UpdateSummaryAmounts();
}

std::string CDlgIndent::SummaryCode(const KVZ3_CHICANG_INDENT& r) {
    return r.Product ? DlgIndentRowsNarrow(r.Product->tradeCode) : std::string(r.Code);
}

void CDlgIndent::UpdateSummaryAmounts() {
    // An outdated summary is rebuilt whole when it is shown (now, if it is). A current one,
    // shown or not, has the amounts that moved marked in place: they are written when read or
    // drawn.
    if (!m_gridChiCangSum.GetSafeHwnd()) {
        m_bSummaryDirty = true;
        return;
    }
    if (m_bSummaryDirty) {
        RefreshSummaryIfDue();
        return;
    }
    CTradeData* store = Store();
    // Records removed since the summary was made: the kept addresses are found again.
    if (store->ProductInfoEpoch() != m_sumEpoch) {
        m_sumEpoch = store->ProductInfoEpoch();
        for (SummaryRow& sr : m_sumRows) sr.rec = store->GetProductInfo(sr.code);
    }
    // The total is the store's net, which can move without a side's amount moving.
    bool changed = m_sumTotalRow > 0 && store->FloatingProfit() != m_sumNet;
    for (SummaryRow& sr : m_sumRows) {
        const ProductProfitRecord* rec = sr.rec;
        if (!rec) continue;
        for (int side = 0; side < 2; ++side) {
            if (sr.row[side] <= 0) continue;
            const double amount = (side == 0 ? rec->buy : rec->sell).amount;
            if (amount == sr.amount[side]) continue;
            sr.amount[side] = amount;
            sr.rounded[side] = DlgIndentRowsRound2(amount);
            changed = true;
            m_gridChiCangSum.MarkRowStale(sr.row[side]);
        }
    }
    if (!changed) return;
    m_bSummaryWidthsStale = true;
    NoteStaleRows();
    // The total follows once per burst of quotes, when the changed cells are repainted.
    if (m_sumTotalRow > 0) m_bSumTotalStale = true;
}

void CDlgIndent::SettleSummaryTotal() {
    if (!m_bSumTotalStale) return;
    m_bSumTotalStale = false;
    if (m_sumTotalRow <= 0) return;
    // The account's net floating profit, not the sum of the rounded sides: those can be a cent
    // off it, and a total near 0 would take the other side's colour.
    m_sumNet = Store()->FloatingProfit();
    WriteSummaryAmount(m_sumTotalRow, m_sumNet, Cents(m_sumNet));
}

void CDlgIndent::WriteSummaryAmount(int row, double colourOf, double shown) {
    CtrlDll::CGridCtrl2& g = m_gridChiCangSum;
    const CString text = Money(shown);
    if (!SetCell(g, row, 4, text, GetUpDownColorOf(colourOf), false)) return;
    // Repainted with the position cells, not counted among them.
    m_dirty.push_back({&g, row, 4});
    if (!m_bRepaintPosted && GetSafeHwnd()) m_bRepaintPosted = platform::PostCoalesced(GetSafeHwnd(), kMsgRepaintCells, 0, 0) != FALSE;
    m_bSummaryWidthsStale = true;
    // Only a text longer than any measured to fit can need a wider column; the timer's sizing
    // settles the rest.
    if (text.GetLength() <= m_sumFitChars) return;
    // Written while the summary paints (a row scrolled into sight): the timer sizes the column.
    if (g.m_pUpdateDc) return;
    m_sumFitChars = text.GetLength();
    if (!m_measureDc.GetSafeHdc()) m_measureDc.CreateCompatibleDC(nullptr);
    if (CGridCellBase* cell = g.GetCell(row, 4)) {
        const int w = static_cast<int>(cell->GetCellExtent(&m_measureDc).cx) + 20;
        if (w > g.GetColumnWidth(4)) {
            g.SetColumnWidth(4, w);
            g.ResetScrollBars();
            g.Invalidate(FALSE);
        }
    }
}

void CDlgIndent::FitSummaryColumns(CtrlDll::CGridCtrl2& grid) {
    grid.AutoSizeColumns(0, 20);
    if (!grid.GetSafeHwnd()) return;
    CRect rc;
    grid.GetClientRect(&rc);
    if (rc.Width() <= 0) return;
    auto total = [&grid] {
        int w = 0;
        for (int c = 0; c < grid.GetColumnCount(); ++c) w += grid.GetColumnWidth(c);
        return w;
    };
    for (int extra = 16; extra >= 4 && total() > rc.Width(); extra -= 4) grid.AutoSizeColumns(0, extra);
}

void CDlgIndent::NoteSummaryFit() {
    m_sumFitChars = 0;
    for (int r = 1; r < m_gridChiCangSum.GetRowCount(); ++r)
        m_sumFitChars = std::max(m_sumFitChars, m_gridChiCangSum.GetItemText(r, 4).GetLength());
}

void CDlgIndent::RebuildPositionSummary() {
    // One row per product and side from the session's per-product record, then a total. A side's
    // row stays where it came while the side holds lots; a side that comes anew goes on top, the
    // side of the newest position first.
    CtrlDll::CGridCtrl2& g = m_gridChiCangSum;
    g.SetRedraw(FALSE);
    g.DeleteNonFixedRows();
    ForgetDirtyCells(g);
    m_sumRows.clear();
    m_sumAt.clear();
    m_sumTotalRow = 0;
    m_bSumTotalStale = false;
    m_bSummaryWidthsStale = false;
    CTradeData* store = Store();
    m_sumEpoch = store->ProductInfoEpoch();
    std::map<std::string, int> products;  // code -> entry of m_sumRows
    std::vector<std::pair<std::string, int>> fresh;
    auto holds = [](const ProductProfitRecord* rec, int side) {
        return rec && (side == 1 ? rec->buy : rec->sell).lots > 0.000001;
    };
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        const KVZ3_CHICANG_INDENT* row = store->FindPositionRow(m_gridChiCang.GetItemText(r, 11));
        if (!row) continue;
        const std::string code = SummaryCode(*row);
        if (!products.count(code)) {
            const ProductProfitRecord* rec = store->GetProductInfo(code);
            if (!rec) continue;
            SummaryRow sr;
            sr.code = code;
            sr.rec = rec;
            products[code] = static_cast<int>(m_sumRows.size());
            m_sumRows.push_back(std::move(sr));
        }
        const std::pair<std::string, int> key{code, row->Direction == 1 ? 1 : 2};
        if (std::find(fresh.begin(), fresh.end(), key) == fresh.end()) fresh.push_back(key);
    }
    // Both sides of every product listed, in case a position row lags its product's record.
    for (const SummaryRow& sr : m_sumRows)
        for (int side = 1; side <= 2; ++side)
            if (std::find(fresh.begin(), fresh.end(), std::pair{sr.code, side}) == fresh.end()) fresh.emplace_back(sr.code, side);
    std::vector<std::pair<std::string, int>> order;
    for (const auto& key : fresh)
        if (std::find(m_sumSideOrder.begin(), m_sumSideOrder.end(), key) == m_sumSideOrder.end()) order.push_back(key);
    for (const auto& key : m_sumSideOrder) order.push_back(key);
    m_sumSideOrder.clear();
    double lots = 0;
    for (const auto& [code, side] : order) {
        const auto it = products.find(code);
        if (it == products.end()) continue;
        SummaryRow& sr = m_sumRows[static_cast<std::size_t>(it->second)];
        if (!holds(sr.rec, side)) continue;
        m_sumSideOrder.emplace_back(code, side);
        const ProductProfitSide& s = side == 1 ? sr.rec->buy : sr.rec->sell;
        CString name = store->DisplayName(code);
        if (name.IsEmpty()) name = CString(code);
        const int at = g.InsertRow(name.GetString());
        StyleRow(g, at, kSummaryRowHeight);
        g.SetItemText(at, 1, LANG_TEXT(side == 1 ? 9106 : 9110).GetString());
        g.SetItemText(at, 2, Money(s.lots).GetString());
        g.SetItemText(at, 3, Price(ProductDigits(code), s.weighted / s.lots).GetString());
        g.SetItemText(at, 4, Money(DlgIndentRowsRound2(s.amount)).GetString());
        g.SetItemFgColour(at, 4, GetUpDownColorOf(s.amount));
        lots += s.lots;
        sr.row[side - 1] = at;
        sr.amount[side - 1] = s.amount;
        sr.rounded[side - 1] = DlgIndentRowsRound2(s.amount);
        if (m_sumAt.size() <= static_cast<std::size_t>(at)) m_sumAt.resize(static_cast<std::size_t>(at) + 1, {-1, 0});
        m_sumAt[static_cast<std::size_t>(at)] = {it->second, side - 1};
    }
    if (g.GetRowCount() > 1) {
        const int at = g.InsertRow(LANG_TEXT(10603).GetString());
        m_sumTotalRow = at;
        StyleRow(g, at);
        g.SetItemText(at, 2, Money(lots).GetString());
        m_sumNet = store->FloatingProfit();
        g.SetItemText(at, 4, Money(Cents(m_sumNet)).GetString());
        g.SetItemFgColour(at, 4, GetUpDownColorOf(m_sumNet));
    }
    FitSummaryColumns(g);
    // Rows came and went with drawing off: the scroll bar follows the new height now.
    g.SetRedraw(TRUE, TRUE);
    NoteSummaryFit();
}

void CDlgIndent::UpdateProductSummary(const std::string&) {
    // The summary follows the quotes at most twice a second (the panel's timer), and only while
    // it is shown; a hidden one is rebuilt when it appears.
    m_bSummaryDirty = true;
}

void CDlgIndent::RefreshSummaryIfDue() {
    if (!m_bSummaryDirty) {
        // Amounts written in place only ever widen their column; a narrower one follows here.
        if (m_bSummaryWidthsStale && m_gridChiCangSum.GetSafeHwnd() && m_gridChiCangSum.IsWindowVisible()) {
            m_bSummaryWidthsStale = false;
            FitSummaryColumns(m_gridChiCangSum);
            m_gridChiCangSum.Invalidate(FALSE);
            NoteSummaryFit();
        }
        return;
    }
    if (m_gridChiCangSum.GetSafeHwnd() && !m_gridChiCangSum.IsWindowVisible()) return;
    m_bSummaryDirty = false;
    RebuildPositionSummary();
}

// ---------------------------------------------------------------------------------------------
// Pending orders

void CDlgIndent::RebuildOrderIndex() {
    m_bOrdersMarked = false;
    m_orderRow.clear();
    m_orderEntry.clear();
    CTradeData* store = Store();
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
        const auto id = static_cast<std::uint32_t>(m_gridGuaDan.GetItemData(r, 0));
        m_orderRow[id] = r;
        if (const KVZ3_DATA_ORDER* o = store->GetOrder(id))
            m_orderEntry[id] = store->FindSymbolEntry(store->GetTradeCode(DlgIndentRowsNarrow(o->Symbol)));
    }
}

std::uint32_t CDlgIndent::OrderIdAt(int row) const {
    if (row < 1 || row >= m_gridGuaDan.GetRowCount()) return 0;
    return static_cast<std::uint32_t>(m_gridGuaDan.GetItemData(row, 0));
}

void CDlgIndent::LoadOrderArrows() {
    RegisterSkinImages();
    static constexpr UINT kIds[4] = {471, 472, 678, 679};
    for (int i = 0; i < 4; ++i) {
        if (m_bmpOrderArrow[i].GetSafeHandle()) continue;
        const auto bytes = platform::Resource::Find(platform::ResType::Png, kIds[i]);
        if (!bytes || bytes->empty() || !m_bmpOrderArrow[i].LoadFromMemory(bytes->data(), bytes->size()))
            WriteLog(LOG_LEVEL_WARNING, u"trade panel: no order arrow picture %u", kIds[i]);
    }
}

void CDlgIndent::WriteOrderRow(int row, const KVZ3_DATA_ORDER& o) {
    CtrlDll::CGridCtrl2& g = m_gridGuaDan;
    const std::string code = DlgIndentRowsNarrow(o.Symbol);
    const int digits = ProductDigits(code);
    CString name = Store()->DisplayName(code);
    if (name.IsEmpty()) name = o.Symbol;
    SetCell(g, row, 0, name, CLR_DEFAULT, true);
    SetCell(g, row, 1, LANG_TEXT(o.Direction == 1 ? 9106 : 9110), CLR_DEFAULT, true);
    SetCell(g, row, 2, Money(o.Lots), CLR_DEFAULT, true);
    SetCell(g, row, 3, o.Type == 2 ? LANG_TEXT(8284) : o.Type == 4 ? LANG_TEXT(7895) : CString(), CLR_DEFAULT, true);
    SetCell(g, row, 4, Price(digits, o.Price), CLR_DEFAULT, true);
    // The price cell's arrow tells where the order waits: a buy limit and a sell stop below the
    // market (down), the others above it (up). White arrows on the black skin, grey on the white.
    const int set = CUserUsageHabit::GetInstance()->m_nTheme == 0 ? 0 : 2;
    const bool below = (o.Type == 2 && o.Direction == 1) || (o.Type == 4 && o.Direction == 2);
    g.SetCellTextLeftRightImage(row, 4, &m_bmpOrderArrow[set], &m_bmpOrderArrow[set + 1]);
    g.SetCellProductStatusEnable(row, 4, below ? FALSE : TRUE);
    // Stops set in points show their points (at least 1), others their price.
    auto stop = [&](double price, std::uint16_t points) {
        if (std::fabs(price) < 0.001 && points == 0) return CString();
        if (o.PointsFlag) return Int(points ? points : 1u);
        return Price(digits, price);
    };
    SetCell(g, row, 5, stop(o.StopLoss, o.StopLossPoints), CLR_DEFAULT, true);
    SetCell(g, row, 6, stop(o.TakeProfit, o.TakeProfitPoints), CLR_DEFAULT, true);
    // The expiry byte: 1 for the day, anything else for the week.
    SetCell(g, row, 7, LANG_TEXT(o.Flag == 1 ? 8416 : 8432), CLR_DEFAULT, true);
    SetCell(g, row, 8, FormatUserTime(o.OrderTime), CLR_DEFAULT, true);
    SetCell(g, row, 9, Int(o.id), CLR_DEFAULT, true);
}

void CDlgIndent::UpdateGuaDanList(const KVZ3_DATA_ORDER& order) {
    if (m_orderRow.count(order.id)) {
        UpdateGuaDanRow(order);
        return;
    }
    CtrlDll::CGridCtrl2& g = m_gridGuaDan;
    const int row = g.InsertRow(CString().GetString(), 1);
    if (row < 0) return;
    StyleRow(g, row);
    g.SetItemData(row, 0, static_cast<LPARAM>(order.id));
    g.SetCellButton(row, 9, TRUE);
    WriteOrderRow(row, order);
    RebuildOrderIndex();
    ForgetDirtyCells(g);
    WidenColumnsFor(g, row);
    if (g.GetSafeHwnd()) g.Invalidate(FALSE);
    UpdateTabCaptions();
}

void CDlgIndent::UpdateGuaDanRow(const KVZ3_DATA_ORDER& order) {
    const auto it = m_orderRow.find(order.id);
    if (it == m_orderRow.end()) return;
    WriteOrderRow(it->second, order);
    WidenColumnsFor(m_gridGuaDan, it->second);
}

void CDlgIndent::RemoveGuaDanList(const KVZ3_DATA_ORDER& order) {
    const auto it = m_orderRow.find(order.id);
    if (it == m_orderRow.end()) return;
    m_gridGuaDan.DeleteRow(it->second);
    ForgetDirtyCells(m_gridGuaDan);
    RebuildOrderIndex();
    if (m_gridGuaDan.GetSafeHwnd()) {
        // The list goes back to its top, where the newest orders are.
        m_gridGuaDan.PostMessage(WM_VSCROLL, SB_TOP, 0);
        m_gridGuaDan.Invalidate(FALSE);
    }
    UpdateTabCaptions();
}

// ---------------------------------------------------------------------------------------------
// Today's deals and profit

void CDlgIndent::WriteDealRow(int row, const KVZ3_DATA_DEAL& d) {
    CtrlDll::CGridCtrl2& g = m_gridTodayDeal;
    const std::string code = DlgIndentRowsNarrow(d.Symbol);
    CString name = Store()->DisplayName(code);
    if (name.IsEmpty()) name = d.Symbol;
    const int a = d.Action;
    const UINT kind = a == 1 || a == 8 || a == 64 || a == 128 || a == 160 ? 8616 : a == 2 ? 7899 : a == 4 ? 7895
                      : a == 16 ? 9890 : a == 32 ? 9894 : 0;
    const bool opening = IsOpeningDeal(a);
    g.SetItemText(row, 0, Int(d.id).GetString());
    g.SetItemText(row, 1, d.OrderID ? Int(d.OrderID).GetString() : u"");
    g.SetItemText(row, 2, name.GetString());
    g.SetItemText(row, 3, kind ? LANG_TEXT(kind).GetString() : u"");
    g.SetItemText(row, 4, LANG_TEXT(opening ? 7447 : 13720).GetString());
    g.SetItemText(row, 5, LANG_TEXT(tradeside::TextId(tradeside::DealSide(d))).GetString());
    g.SetItemText(row, 6, Money(d.Lots).GetString());
    g.SetItemText(row, 7, Money(DlgIndentRowsRound2(d.Commission)).GetString());
    g.SetItemText(row, 8, Price(ProductDigits(code), d.Price).GetString());
    g.SetItemText(row, 9, FormatUserTime(d.Time).GetString());
    g.SetItemText(row, 10, a == 64 ? LANG_TEXT(8608).GetString() : u"");
}

void CDlgIndent::UpdateDealList(const KVZ3_DATA_DEAL& deal) {
    CtrlDll::CGridCtrl2& g = m_gridTodayDeal;
    const CString id = Int(deal.id);
    int row = FindRow(ID_TODAYDEAL, 0, id);
    if (row < 0) {
        row = g.InsertRow(id.GetString(), 1);
        if (row < 0) return;
        StyleRow(g, row);
    }
    WriteDealRow(row, deal);
    WidenColumnsFor(g, row);
    if (g.GetSafeHwnd()) g.Invalidate(FALSE);
    UpdateTabCaptions();
}

void CDlgIndent::UpdateTodayWinDeal(const KVZ3_DATA_DEAL& d) {
    if (IsOpeningDeal(d.Action)) return;
    CtrlDll::CGridCtrl2& g = m_gridTodayWin;
    const CString id = Int(d.id);
    int row = FindRow(ID_TODAYWIN, 8, id);
    if (row < 0) {
        row = g.InsertRow(CString().GetString(), 1);
        if (row < 0) return;
        StyleRow(g, row);
    }
    const std::string code = DlgIndentRowsNarrow(d.Symbol);
    const int digits = ProductDigits(code);
    CString name = Store()->DisplayName(code);
    if (name.IsEmpty()) name = d.Symbol;
    // The closing deal carries its position's open figures, whichever day the position opened.
    const bool open = d.OpenTime != 0;
    g.SetItemText(row, 0, name.GetString());
    g.SetItemText(row, 1, LANG_TEXT(tradeside::TextId(tradeside::Of(d.Direction))).GetString());
    g.SetItemText(row, 2, Money(d.Lots).GetString());
    g.SetItemText(row, 3, open ? Price(digits, d.OpenPrice).GetString() : u"");
    g.SetItemText(row, 4, Price(digits, d.Price).GetString());
    g.SetItemText(row, 5, Money(DlgIndentRowsRound2(d.Swap)).GetString());
    g.SetItemText(row, 6, Money(DlgIndentRowsRound2(d.Commission)).GetString());
    // Coloured as the figure shown: a profit that rounds to 0.00 is flat.
    g.SetItemText(row, 7, Money(DlgIndentRowsRound2(d.Profit)).GetString());
    g.SetItemFgColour(row, 7, GetUpDownColorOf(DlgIndentRowsRound2(d.Profit)));
    g.SetItemText(row, 8, id.GetString());
    g.SetItemText(row, 9, d.PositionID ? Int(d.PositionID).GetString() : u"");
    g.SetItemText(row, 10, open ? FormatUserTime(d.OpenTime).GetString() : u"");
    g.SetItemText(row, 11, FormatUserTime(d.Time).GetString());
    WidenColumnsFor(g, row);
    if (g.GetSafeHwnd()) g.Invalidate(FALSE);
    RebuildProfitSummary();
    UpdateTabCaptions();
}

void CDlgIndent::RebuildProfitSummary() {
    struct Sum {
        CString name;
        double lots = 0, swap = 0, commission = 0, profit = 0;
    };
    // One row per product and side in the order of their first close, then the total.
    std::vector<std::pair<std::pair<std::string, int>, Sum>> sums;
    for (const KVZ3_DATA_DEAL* d : Store()->m_dealList) {
        if (!d || IsOpeningDeal(d->Action) || FindRow(ID_TODAYWIN, 8, Int(d->id)) < 0) continue;
        const std::string code = DlgIndentRowsNarrow(d->Symbol);
        const std::pair<std::string, int> key{code, d->Direction == 1 ? 1 : 2};
        auto found = std::find_if(sums.begin(), sums.end(), [&key](const auto& e) { return e.first == key; });
        if (found == sums.end()) {
            sums.emplace_back(key, Sum{});
            found = std::prev(sums.end());
        }
        Sum& s = found->second;
        if (s.name.IsEmpty()) {
            s.name = Store()->DisplayName(code);
            if (s.name.IsEmpty()) s.name = d->Symbol;
        }
        s.lots += d->Lots;
        s.swap += DlgIndentRowsRound2(d->Swap);
        s.commission += DlgIndentRowsRound2(d->Commission);
        s.profit += DlgIndentRowsRound2(d->Profit);
    }
    CtrlDll::CGridCtrl2& g = m_gridTodayWinSum;
    g.SetRedraw(FALSE);
    g.DeleteNonFixedRows();
    Sum total;
    for (const auto& [key, s] : sums) {
        const int at = g.InsertRow(s.name.GetString());
        StyleRow(g, at, kSummaryRowHeight);
        g.SetItemText(at, 1, LANG_TEXT(key.second == 1 ? 9002 : 8998).GetString());
        g.SetItemText(at, 2, Money(s.lots).GetString());
        g.SetItemText(at, 3, Money(s.swap).GetString());
        g.SetItemText(at, 4, Money(s.commission).GetString());
        g.SetItemText(at, 5, Money(s.profit).GetString());
        g.SetItemFgColour(at, 5, GetUpDownColorOf(s.profit));
        total.lots += s.lots;
        total.swap += s.swap;
        total.commission += s.commission;
        total.profit += s.profit;
    }
    if (!sums.empty()) {
        const int at = g.InsertRow(LANG_TEXT(10603).GetString());
        StyleRow(g, at, kSummaryRowHeight);
        g.SetItemText(at, 2, Money(total.lots).GetString());
        g.SetItemText(at, 3, Money(total.swap).GetString());
        g.SetItemText(at, 4, Money(total.commission).GetString());
        g.SetItemText(at, 5, Money(total.profit).GetString());
        g.SetItemFgColour(at, 5, GetUpDownColorOf(total.profit));
    }
    FitSummaryColumns(g);
    // Rows came and went with drawing off: the scroll bar follows the new height now.
    g.SetRedraw(TRUE, TRUE);
    NoteSummaryFit();
}

// ---------------------------------------------------------------------------------------------
// Real-time events

void CDlgIndent::AddRealInfoRow(const CTradeEventItem& item) {
    const bool traditional = CTextRes::GetInstance()->GetLangType() == 1;
    const CString& status = traditional && !item.m_strTitleCht.IsEmpty() ? item.m_strTitleCht : item.m_strTitle;
    const CString line = CTradeEventText::GetInstance()->ShownLine(item, traditional);
    const CString time = FormatUserTime(item.m_nTime);
    CtrlDll::CGridCtrl2& g = m_gridRealInfo;
    const int row = g.InsertRow(time.GetString(), 1);
    if (row < 0) return;
    StyleRow(g, row);
    g.SetItemText(row, 0, time.GetString());
    g.SetItemText(row, 1, status.GetString());
    g.SetItemText(row, 2, line.GetString());
    g.SetItemFormat(row, 2, g.GetItemFormat(row, 2) & ~static_cast<UINT>(DT_CENTER));
    // Newest on top; the list keeps as many lines as the event store does.
    while (g.GetRowCount() - g.GetFixedRowCount() > static_cast<int>(CTradeEventText::kMaxItems)) g.DeleteRow(g.GetRowCount() - 1);
    WidenColumnsFor(g, row);
    if (g.GetSafeHwnd()) {
        g.PostMessage(WM_VSCROLL, SB_TOP, 0);
        g.Invalidate(FALSE);
    }
    m_strLastEventTime = time;
    m_strLastEventText.Format(u"  %s", line.GetString());
}

void CDlgIndent::RefreshRealInfoList() {
    CTradeData* store = Store();
    for (int row = 1; row < m_gridChiCang.GetRowCount(); ++row)
        if (const KVZ3_CHICANG_INDENT* r = store->FindPositionRow(PositionKeyAt(row)))
            m_gridChiCang.SetItemText(row, 10, FormatUserTime(r->OpenTime).GetString());
    for (int row = 1; row < m_gridGuaDan.GetRowCount(); ++row)
        if (const KVZ3_DATA_ORDER* o = store->GetOrder(OrderIdAt(row)))
            m_gridGuaDan.SetItemText(row, 8, FormatUserTime(o->OrderTime).GetString());
    auto findDeal = [store](const CString& idText) -> const KVZ3_DATA_DEAL* {
        const std::uint64_t id = std::strtoull(DlgIndentRowsNarrow(idText).c_str(), nullptr, 10);
        for (const KVZ3_DATA_DEAL* d : store->m_dealList)
            if (d && d->id == id) return d;
        return nullptr;
    };
    for (int row = 1; row < m_gridTodayDeal.GetRowCount(); ++row)
        if (const KVZ3_DATA_DEAL* d = findDeal(m_gridTodayDeal.GetItemText(row, 0)))
            m_gridTodayDeal.SetItemText(row, 9, FormatUserTime(d->Time).GetString());
    for (int row = 1; row < m_gridTodayWin.GetRowCount(); ++row) {
        const KVZ3_DATA_DEAL* d = findDeal(m_gridTodayWin.GetItemText(row, 8));
        if (!d) continue;
        m_gridTodayWin.SetItemText(row, 10, d->OpenTime ? FormatUserTime(d->OpenTime).GetString() : u"");
        m_gridTodayWin.SetItemText(row, 11, FormatUserTime(d->Time).GetString());
    }
    // The events again, oldest first so that the newest ends on top; an empty list stays empty.
    if (m_gridRealInfo.GetRowCount() > 1) {
        m_gridRealInfo.DeleteNonFixedRows();
        for (const CTradeEventItem& item : CTradeEventText::GetInstance()->GetInfoList()) AddRealInfoRow(item);
    }
    LayoutControls();
    UpdateTabCaptions();
    for (CtrlDll::CGridCtrl2* g : {&m_gridChiCang, &m_gridTodayDeal, &m_gridGuaDan, &m_gridTodayWin})
        if (g->GetSafeHwnd()) g->Invalidate(FALSE);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Whole panel

void CDlgIndent::ClearAllLists() {
    for (UINT id : {ID_CHICANG, ID_TODAYDEAL, ID_GUADAN, ID_REALINFO, ID_TODAYWIN, ID_CHICANG_SUM, ID_GUADAN_SUM, ID_DEAL_SUM,
                    ID_TODAYWIN_SUM}) {
        CtrlDll::CGridCtrl2* g = GetGrid(id);
        g->SetRedraw(FALSE);
        if (g->GetRowCount() > 1) g->DeleteNonFixedRows();
        g->SetRedraw(TRUE, TRUE);
    }
    m_posRow.clear();
    m_orderRow.clear();
    m_orderEntry.clear();
    m_bQuotesMoved = m_bPositionsMarked = m_bOrdersMarked = false;
    m_dirty.clear();
    m_bSumTotalStale = false;
    m_sumSideOrder.clear();
    WriteLog(LOG_LEVEL_EVENT, u"Clear Indent List.");
    if (GetSafeHwnd()) UpdateTabCaptions();
}

void CDlgIndent::ClearPanel() {
    ClearAllLists();
    m_strLastEventText.Empty();
    m_strLastEventTime.Empty();
    m_bAccountDirty = true;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgIndent::ClearTradeLists() {
    for (CtrlDll::CGridCtrl2* g : {&m_gridTodayDeal, &m_gridTodayWin, &m_gridTodayWinSum}) {
        g->SetRedraw(FALSE);
        if (g->GetRowCount() > 1) g->DeleteNonFixedRows();
        g->SetRedraw(TRUE, TRUE);
    }
    UpdateTabCaptions();
}

void CDlgIndent::RewriteListsInPlace() {
    struct Place {
        UINT id;
        CtrlDll::CGridCtrl2* grid;
        int keyCol;  // -1: the row's number is its key
        CString focusKey, pickKey;
        int focusRow = -1, focusCol = 0, pickRow = -1;
        int vScroll = 0, hScroll = 0;
    };
    std::vector<Place> places = {{ID_CHICANG, &m_gridChiCang, 11}, {ID_GUADAN, &m_gridGuaDan, 9}, {ID_TODAYDEAL, &m_gridTodayDeal, 0},
                                 {ID_TODAYWIN, &m_gridTodayWin, 8}, {ID_REALINFO, &m_gridRealInfo, -1}};
    auto keyOf = [](const Place& p, int row) { return p.keyCol < 0 ? CString() : p.grid->GetItemText(row, p.keyCol); };
    for (Place& p : places) {
        CtrlDll::CGridCtrl2& g = *p.grid;
        const int rows = g.GetRowCount();
        const CCellID focus = g.GetFocusCell();
        if (focus.row >= 1 && focus.row < rows) {
            p.focusRow = focus.row;
            p.focusCol = std::max(0, focus.col);
            p.focusKey = keyOf(p, focus.row);
            const CCellRange sel = g.GetSelectedCellRange();
            if (sel.IsValid() && sel.minRow >= 1 && sel.minRow < rows) {
                p.pickRow = sel.minRow;
                p.pickKey = keyOf(p, sel.minRow);
            }
        } else if (const auto it = m_pickedKey.find(p.id); it != m_pickedKey.end() && p.keyCol >= 0) {
            // A press on a title took the focus: the row last picked is picked again.
            p.focusRow = p.pickRow = 1;
            p.focusKey = p.pickKey = it->second;
        }
        if (g.GetSafeHwnd()) {
            p.vScroll = g.GetScrollPos32(SB_VERT);
            p.hScroll = g.GetScrollPos32(SB_HORZ);
        }
    }
    RefillFromStore();
    for (Place& p : places) {
        CtrlDll::CGridCtrl2& g = *p.grid;
        auto rowOf = [&](int was, const CString& key) {
            if (p.keyCol < 0) return was < g.GetRowCount() ? was : -1;
            for (int r = 1; r < g.GetRowCount(); ++r)
                if (g.GetItemText(r, p.keyCol) == key) return r;
            return -1;
        };
        if (!g.GetSafeHwnd()) continue;
        if (p.pickRow >= 1) {
            if (const int r = rowOf(p.pickRow, p.pickKey); r >= 1) g.SelectRow(r);
        }
        if (p.focusRow >= 1) {
            if (const int r = rowOf(p.focusRow, p.focusKey); r >= 1) g.SetFocusCell(r, p.focusCol);
        }
        g.ResetScrollBars();
        g.SetScrollPos32(SB_VERT, p.vScroll);
        g.SetScrollPos32(SB_HORZ, p.hScroll);
        g.Invalidate(FALSE);
    }
}

void CDlgIndent::RepickRow(UINT id) {
    const int keyCol = id == ID_CHICANG ? 11 : id == ID_GUADAN ? 9 : id == ID_TODAYDEAL ? 0 : id == ID_TODAYWIN ? 8 : -1;
    const auto it = m_pickedKey.find(id);
    CtrlDll::CGridCtrl2* g = keyCol >= 0 && it != m_pickedKey.end() ? GetGrid(id) : nullptr;
    if (!g || !g->GetSafeHwnd()) return;
    for (int r = 1; r < g->GetRowCount(); ++r) {
        if (g->GetItemText(r, keyCol) != it->second) continue;
        const int v = g->GetScrollPos32(SB_VERT), h = g->GetScrollPos32(SB_HORZ);
        g->SelectRow(r);
        g->SetFocusCell(r, 0);
        g->SetScrollPos32(SB_VERT, v);
        g->SetScrollPos32(SB_HORZ, h);
        g->Invalidate(FALSE);
        return;
    }
}

void CDlgIndent::RefillFromStore() {
    ClearAllLists();
    CTradeData* store = Store();
    // Positions newest first, as they are inserted one by one at the top.
    std::vector<const KVZ3_CHICANG_INDENT*> rows;
    for (const auto& [key, row] : store->m_positionRows)
        if (row) rows.push_back(row);
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
        return a->OpenTime != b->OpenTime ? a->OpenTime < b->OpenTime : a->Key.view() < b->Key.view();
    });
    for (const KVZ3_CHICANG_INDENT* r : rows) InsertChiCangList(*r);
    for (const auto& [id, order] : store->m_orders)
        if (order) UpdateGuaDanList(*order);
    for (const KVZ3_DATA_DEAL* d : store->m_dealList) {
        if (!d) continue;
        UpdateDealList(*d);
        UpdateTodayWinDeal(*d);
    }
    for (const CTradeEventItem& item : CTradeEventText::GetInstance()->GetInfoList()) AddRealInfoRow(item);
    m_bSummaryDirty = false;
    RebuildPositionSummary();
    FitDataLists();
    m_bAccountDirty = true;
    UpdateTabCaptions();
}
