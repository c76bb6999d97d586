/*
 * Fills a quote board: a grid whose columns are chosen by id and whose rows each show one
 * product's quote. The columns must be built first and the rows made next, because a refresh
 * writes into rows that already exist. A full refresh swaps two page buffers, fetches quotes into
 * one and keeps the other for comparing prices, then lays the tradable records onto the rows and
 * notes which record went where. A single product's update relies on those notes. Formatters
 * describe how cells should look, and one writer applies what differs, so unchanged rows are not
 * redrawn. The first cell of a row carries its product id, which selection and lookup read.
 */
#include "views/GridManager.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <cmath>
#include <exception>
#include <string_view>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/PublicDraw.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/SystemIntegration.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "dlg/SkinMessageBox.h"
#include "grid/GridCellCombo.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"
#include "views/ReportView.h"

namespace {

// Used for rows whose quote has sortFlag 0: most of their text turns this grey, and so does the
// background of a trade row's bid and ask cells.
constexpr COLORREF kGridManagerGrey = 0x7F7F7F;
constexpr COLORREF kStillTextWhiteSkin = RGB(0x33, 0x33, 0x33);

COLORREF GridManagerKind(int k) { return CColorManager::GetInstance()->GetColor(k); }

// Shown when non-zero: rounded to 4 decimals it differs from 0 by more than 1e-5.
bool NonZero(float v) { return !IsNoValue(v) && std::isfinite(v) && std::fabs(RoundFloat(4, v)) > 1e-5; }

// Both 0 and 0xFFFFFFFF count as no time and give "---", as does a value that SplitUserTime
// rejects. Month and day are written without leading zeros, the clock with them, so five past nine
// reads 09:05:00.
CString TimeText(std::uint32_t t) {
    if (t == 0 || t == 0xFFFFFFFFu) return u"---";
    TimeParts p;
    if (!SplitUserTime(static_cast<std::int64_t>(t), &p)) return u"---";
    CString s;
    s.Format(u"%d-%d-%d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return s;
}

// The value is a fraction: 0.0123 becomes "1.23%". Zero is a real ratio here and gives "0.00%", so
// a caller that wants it hidden has to test for it first.
CString RatioText(float v) {
    if (IsNoValue(v) || !std::isfinite(v)) return u"---";
    CString s;
    s.Format(u"%.2f%%", static_cast<double>(v) * 100.0);
    return s;
}

// The change ratio sits in the class-dependent part of the record: D1 for futures, word 76 else.
float ChangeRatio(const QuoteRecord& rec, int cls) { return cls == 2 ? rec.d1 : QuoteWord(rec.quote, 76); }

// An option's code carries its month letter second from the end: A-L for calls, M-X for puts.
// (The quote's own option-type byte shares its word with the amplitude the store computes.)
bool IsCallOption(const CString& code) {
    // A code too short to have a letter second from the end is no call. Only capitals A to L
    // match, and column 1046 shows string 23612 for whatever is refused here.
    if (code.GetLength() < 2) return false;
    const char16_t m = code[code.GetLength() - 2];
    return m >= u'A' && m <= u'L';
}

// "---" reads as 0.
double CellValue(const CString& text) {
    // strtod stops at the first character that is not part of a number, so "1.25%" reads as 1.25,
    // and text without a leading number reads as 0 like "---".
    if (text.IsEmpty() || text == u"---") return 0;
    const std::string a = platform::Utf16ToUtf8(std::u16string(text.GetString()));
    return std::strtod(a.c_str(), nullptr);
}

// A null font leaves the target as it was, so the caller keeps the font it had.
void LogFontOf(CFont* font, LOGFONTW& out) {
    if (font) font->GetLogFont(&out);
}

// The rows' code, name and figure font: one face and size in every language and skin, the one
// the English board uses. The shared Chinese face at its size draws Latin names and figures at
// about 8 pixels on this system; Chinese names take the CJK fallback at the same size.
void BoardCellFont(LOGFONTW& out) {
    // Clearing the record also ends the face name: the copy below writes its 20 characters without
    // a terminator and relies on the zeros behind them.
    out = LOGFONTW{};
    out.lfHeight = 14;
    out.lfWeight = 400;
    out.lfCharSet = 136;
    out.lfQuality = 2;
    out.lfPitchAndFamily = 32;
    const std::u16string_view face = u"Microsoft Sans Serif";
    std::copy(face.begin(), face.end(), out.lfFaceName);
}

}  // namespace

// Numbering starts at 1, which leaves 0 free to mean that no request is pending; CancelRequest
// depends on that.
std::int32_t NextBoardRequestId() {
    static std::int32_t counter = 1;
    return counter++;
}

// Both pages are allocated up front because a refresh swaps them and uses both without a null
// test. The grid pointer, in contrast, can become null in CreateGrid.
CGridManager::CGridManager()
    : m_pCurrent(std::make_unique<QuotePage>()), m_pPrevious(std::make_unique<QuotePage>()),
      m_pGrid(std::make_unique<CGridCtrl>()) {}

// The window is destroyed while the grid object is still whole; the member's own destructor frees
// the object afterwards.
CGridManager::~CGridManager() {
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->DestroyWindow();
}

// The window starts with an empty rectangle and has to be sized afterwards. If creation fails the
// grid object is released, so another call returns false at the first test instead of trying
// again.
bool CGridManager::CreateGrid(CWnd* parent) {
    if (!m_pGrid) return false;
    if (!m_pGrid->Create(CRect(0, 0, 0, 0), parent, kGridId)) {
        m_pGrid.reset();
        return false;
    }
    // Stays null when the parent is not a CReportView; the board then works as usual but posts no
    // selection messages.
    m_pNotify = dynamic_cast<CReportView*>(parent);
    return true;
}

// The id is read from the header cell each time instead of being worked out from the column list,
// since the user can drag columns into another order. The result is -1 for a missing column,
// header or grid.
int CGridManager::ColumnId(int col) const {
    if (!m_pGrid || col < 0 || col >= m_pGrid->GetColumnCount() || m_pGrid->GetRowCount() < 1) return -1;
    const CGridCellBase* head = m_pGrid->GetCell(0, col);
    return head ? static_cast<int>(head->GetData()) : -1;
}

// Callers have to handle -1, because a known column may be absent: the lots column 30, for one, is
// left out when TradeMode is 0.
int CGridManager::FindColumn(int id) const {
    if (!m_pGrid) return -1;
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c)
        if (ColumnId(c) == id) return c;
    return -1;
}

// Rebuilds the header and drops the rows, so rows have to be made again before quotes can be
// shown. The result is false when there is no grid, when a column has no caption and when the grid
// throws.
bool CGridManager::InitGridList(const ColumnList& list) {
    if (!HasGrid()) return false;
    CGridCtrl& g = *m_pGrid;
    g.SetDefaultCellType(&CGridCellCombo::CreateObject);
    g.SetListMode(TRUE);
    g.m_bEditable = FALSE;
    g.SetAlternateRowColours(TRUE, GridManagerKind(97), GridManagerKind(94));
    g.SetGridLines(GVL_HORZ | GVL_VERT);
    g.m_crGridLineColour = GridManagerKind(94);
    g.m_bSortById = TRUE;
    g.m_bSortOnClick = TRUE;
    // A header dragged past its neighbours moves its column (the board keeps the new order).
    g.m_bAllowColumnMove = TRUE;
    // Clears the numeric column left by an earlier list; it is set again below only if the new
    // list has column 30.
    g.SetNumericEditColumn(-1);
    g.m_bSkinBkAvailable = TRUE;
    g.SetSortColumnById(-1);
    WriteLog(4, u"CGridManager::InitGridList");
    ColumnList kept;
    for (const ColumnEntry& e : list) {
        // The lots column only exists with one-click or double-click trading.
        if (e.id == 30 && CTradeData::GetInstance()->m_TradeSetting.TradeMode == 0) continue;
        kept.push_back(e);
    }
    // A read-only list, except that the lots column is typed into: the grid allows editing only
    // while that column is shown, and only its cells are made editable.
    g.m_bEditable = std::any_of(kept.begin(), kept.end(), [](const ColumnEntry& e) { return e.id == 30; }) ? TRUE : FALSE;
    try {
        // Drawing is held back while rows and columns are taken apart, so that no half-built grid
        // is painted.
        g.m_bAllowDraw = FALSE;
        g.SetRowCount(0);
        g.SetColumnCount(static_cast<int>(kept.size()));
        // An empty list leaves no header row, which is why ColumnId and RetitleColumns check the
        // row count before they touch row 0.
        g.SetFixedRowCount(kept.empty() ? 0 : 1);
        g.SetFixedColumnCount(0);
        for (int i = 0; i < static_cast<int>(kept.size()); ++i) {
            const CString caption = CStockPublic::GetInstance()->GetColumnName(kept[i].id);
            if (caption.IsEmpty()) {
                WriteLog(2, u"CGridManager::InitGridList: no caption for column %d", kept[i].id);
                return false;
            }
            g.SetItemText(0, i, caption);
            g.SetItemFormat(0, i, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            // ColumnId reads the id back from here, and the choice of each cell's content, font
            // and colour goes through it.
            g.SetItemData(0, i, kept[i].id);
            g.SetItemFgColour(0, i, GridManagerKind(88));
            g.SetItemBkColour(0, i, GridManagerKind(94));
            g.SetItemFont(0, i, &m_fontHeader);
            // A negative width means the list has none stored, and the column keeps the one the
            // grid gave it.
            if (kept[i].width >= 0) g.SetColumnWidth(i, kept[i].width);
            if (kept[i].id == 30) {
                g.SetNumericEditColumn(i);
                // The lots are the user's own figures, which the market server does not sort by:
                // a click on their header moves no row and asks for nothing.
                if (auto* head = dynamic_cast<CGridCell*>(g.GetCell(0, i))) head->SetNoSort(TRUE);
            }
        }
    } catch (const std::exception& e) {
        SkinMessageBox(CString(platform::Utf8ToUtf16(e.what()).c_str()));
        return false;
    }
    g.Resort();
    g.SetGridLines(GVL_HORZ | GVL_VERT);
    for (auto* def : {g.GetDefaultCell(TRUE, FALSE), g.GetDefaultCell(FALSE, TRUE), g.GetDefaultCell(TRUE, TRUE)}) {
        if (!def) continue;
        def->SetBackClr(GridManagerKind(94));
        def->SetTextClr(GridManagerKind(98));
    }
    g.m_bAllowDraw = TRUE;
    WriteLog(4, u"out CGridManager::InitGridList");
    return true;
}

// Takes the board back to an empty state before new columns are built: totals, scroll position,
// selection and sort column all refer to the old layout and would otherwise carry over to the new
// one.
void CGridManager::ResetGridTitle(const ColumnList& list) {
    WriteLog(4, u"CGridManager::ResetGridTitle size(%d)", static_cast<int>(list.size()));
    if (!HasGrid()) return;
    m_pGrid->m_nTotalRows = 0;
    m_pGrid->m_nFirstRowNumber = 0;
    m_pGrid->m_bAllowDraw = FALSE;
    m_pGrid->DeleteAllItems();
    m_pGrid->SetOwnerHScrollPos(0);
    m_pGrid->ResetSelectedRange();
    m_pGrid->SetSortColumn(-1, FALSE);
    // These maps hold numbers of rows that are now gone. While they are empty, UpdateProduct finds
    // no product and writes nothing.
    m_pageIndex.clear();
    m_rowOfIndex.clear();
    InitGridList(list);
    WriteLog(4, u"out CGridManager::ResetGridTitle");
}

// Looks the captions up again by column id, so order, widths and rows stay as they are. A column
// for which the lookup gives nothing keeps its old caption.
void CGridManager::RetitleColumns() {
    if (!HasGrid() || m_pGrid->GetRowCount() < 1) return;
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
        const CString caption = CStockPublic::GetInstance()->GetColumnName(ColumnId(c));
        if (!caption.IsEmpty()) m_pGrid->SetItemText(0, c, caption);
    }
    m_pGrid->Invalidate();
}

// Widths are matched by id and not by position, so a list in another order still fits. Columns
// missing from the list keep their width, and if an id appears twice the later entry wins.
void CGridManager::ApplyColumnWidths(const ColumnList& list) {
    if (!HasGrid()) return;
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
        const int id = ColumnId(c);
        for (const ColumnEntry& e : list)
            if (e.id == id && e.width >= 0) m_pGrid->SetColumnWidth(c, e.width);
    }
    RefreshGrid();
}

// The colours are copied into members, so a change of scheme reaches the cells only after this has
// run again, as it does from InitRowStyle and ApplySkin.
void CGridManager::LoadPalette() {
    CConfig* cfg = CConfig::GetInstance();
    // Scheme slot 28 is set to the chart background in both skins, which hid the codes and
    // names of stock-like rows: they take the text colour of the trade rows' names instead.
    m_crCode = GridManagerKind(98);
    m_crTime = cfg->m_aColours[30];
    m_crVolume = cfg->m_aColours[31];
    m_crVolumeChanged = cfg->m_aColours[33];
    m_crText = cfg->m_aColours[32];
    m_crBuySell = cfg->m_aColours[29];
}

COLORREF CGridManager::SelectedRowColour() {
    // The cells' own dark selection suits the black skin; on the white one the dark texts need a
    // light band.
    return CColorManager::GetInstance()->m_nSkin == 1 ? RGB(0xCF, 0xE2, 0xF7) : RGB(32, 32, 32);
}

// Gives a row its look before any quote arrives. Header rows are refused, because their font and
// colours are set by InitGridList and ApplySkin.
void CGridManager::InitRowStyle(int row) {
    if (!HasGrid() || row < m_pGrid->GetFixedRowCount() || m_pGrid->GetColumnCount() == 0) return;
    BoardCellFont(m_fontData);
    BoardCellFont(m_fontCode);
    LoadPalette();
    for (int c = 0; c < m_pGrid->GetColumnCount(); ++c) {
        const int id = ColumnId(c);
        const LOGFONTW* font = &m_fontData;
        COLORREF fg = m_crText;
        // The fonts chosen here last, since WriteCell does not touch fonts. The text colours are a
        // starting point that the formatters replace with each quote; bid and ask therefore begin
        // with the default colour.
        switch (id) {
            case -1: case 0: case 8: font = &m_fontCode; fg = m_crCode; break;
            case 2: case 3: font = &m_fontBidAsk; fg = CLR_DEFAULT; break;
            case 5: case 26: fg = m_crTime; break;
            case 6: case 7: case 13: case 533: fg = m_crVolume; break;
            default: break;
        }
        m_pGrid->SetItemFont(row, c, font);
        m_pGrid->SetItemFgColour(row, c, fg);
        m_pGrid->SetItemBkColour(row, c, GridManagerKind(97));
        if (CGridCellBase* cell = m_pGrid->GetCell(row, c)) cell->SetSelBackClr(SelectedRowColour());
    }
    m_pGrid->SetRowHeight(row, kRowHeight);
}

// Takes the first row of the selection and reads the product id from its first cell. The result is
// 0 with no selection, with the header selected, or on a row that still shows "---" and has no
// product.
std::int32_t CGridManager::SelectedProduct() const {
    if (!HasGrid()) return 0;
    const CCellRange sel = m_pGrid->GetSelectedCellRange();
    if (!sel.IsValid() || sel.minRow < m_pGrid->GetFixedRowCount() || sel.minRow >= m_pGrid->GetRowCount()) return 0;
    const LPARAM d = m_pGrid->GetItemData(sel.minRow, 0);
    return d > 0 ? static_cast<std::int32_t>(d) : 0;
}

// The pick is stored with the key of the block last laid out, so that a refresh for another block
// can drop it. With nothing selected an earlier pick stays, so preparing rows twice before a
// refresh does not lose it.
void CGridManager::KeepPickedProduct() {
    if (const std::int32_t picked = SelectedProduct(); picked > 0) {
        m_keepProduct = picked;
        m_keepKey = m_sortedKey;
    }
}

// Uses the grid without testing it, so callers check HasGrid first. The result is false when no
// row shows the product. When its row already heads the selection, nothing is changed or repainted
// and the result is still true.
bool CGridManager::SelectProductRow(std::int32_t productId) {
    CGridCtrl& g = *m_pGrid;
    const int now = FindProductRow(productId, false);
    if (now <= 0) return false;
    const CCellRange at = g.GetSelectedCellRange();
    if (!at.IsValid() || at.minRow != now) {
        // Exactly that row: a row selection would reach from where the last click began.
        const int col = std::max(0, g.GetFocusCell().col);
        g.SelectCellRange(now, 0, now, g.GetColumnCount() - 1, FALSE);
        g.SetFocusCell(now, col);
        g.Invalidate(FALSE);
    }
    return true;
}

// Selects the product at once if it has a row, and otherwise leaves it for the next refresh of the
// same block to select.
void CGridManager::RepickProduct(std::int32_t productId) {
    if (!HasGrid() || productId <= 0) return;
    if (SelectProductRow(productId)) {
        // From here on the selected row itself carries the pick, so the stored copy is dropped.
        m_keepProduct = 0;
        return;
    }
    m_keepProduct = productId;
    m_keepKey = m_sortedKey;
}

// Replaces all data rows with count placeholder rows that read "---" and have no product yet;
// UpdateMarketDataEx fills them from the top.
void CGridManager::PrepareRows(int count) {
    if (!HasGrid()) return;
    CGridCtrl& g = *m_pGrid;
    // The rows are made anew: the product picked stays picked once they show it again.
    KeepPickedProduct();
    g.DeleteNonFixedRows();
    g.m_bAllowDraw = FALSE;
    // A page holds kSize records at most, so further rows could never receive a quote.
    count = std::clamp(count, 0, QuotePage::kSize);
    for (int i = 0; i < count; ++i) {
        const int row = g.InsertRow(u"---");
        if (row < 0) break;
        for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemText(row, c, u"---");
        InitRowStyle(row);
    }
    // In modes 1 and 2 the bid and ask cells carry a short hint, cut to four characters: string
    // 11525 for mode 1 and 11529 for mode 2. Other modes add none.
    const int mode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
    if (mode == 1 || mode == 2) {
        const CString hint = CTextRes::GetInstance()->LoadStringW(mode == 1 ? 11525 : 11529, 1).Left(4);
        for (int id : {2, 3}) {
            const int c = FindColumn(id);
            if (c < 0) continue;
            for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) g.SetItemExtraText(r, c, FALSE, hint, 100);
        }
    }
    // Row numbers of the data start at 1 here, so with 20 rows the request below asks for 20 rows
    // from number 1.
    g.m_nTotalRows = count;
    g.m_nFirstRowNumber = 1;
    // The recorded rows were deleted above; the next full refresh fills the maps again.
    m_pageIndex.clear();
    m_rowOfIndex.clear();
    // When the setting is missing or 0, nothing is requested here and the rows wait for the next
    // refresh. Otherwise the sort goes back to the first column before the request is made, so
    // that the request matches it.
    if (CClientConfig::GetInt(u"FUNCCTL", u"grid-sort", 0) != 0) {
        g.SetSortColumn(0, FALSE);
        if (ColumnId(0) >= 0) g.SetSortColumnById(ColumnId(0));
        g.RequestRows(g.m_nFirstRowNumber, g.GetRowCount() - g.GetFixedRowCount());
    }
    g.m_bAllowDraw = TRUE;
    RefreshGrid();
}

// Adds or removes rows at the bottom until their number equals the grid's total, leaving the
// others with their quotes. With 30 rows and a total of 25, the last five go. Unlike PrepareRows
// it does not clear the maps, so they can still name a removed row.
void CGridManager::SyncRowCount() {
    if (!HasGrid()) return;
    CGridCtrl& g = *m_pGrid;
    const int want = std::max(0, g.m_nTotalRows);
    while (g.GetRowCount() - g.GetFixedRowCount() < want) {
        const int row = g.InsertRow(u"---");
        if (row < 0) break;
        for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemText(row, c, u"---");
        InitRowStyle(row);
    }
    while (g.GetRowCount() - g.GetFixedRowCount() > want) g.DeleteRow(g.GetRowCount() - 1);
    RefreshGrid();
}

// Runs one full refresh. An active one also takes a new request id and lets the order be sorted
// afresh; a passive one leaves the pending request alone and may keep the earlier order. The
// result is true when a tradable record that was laid out is not valid yet, and false otherwise,
// including when there is no grid or range.
bool CGridManager::UpdateMarketDataEx(const BoardBlock& block, const GridRowRequest* range, bool active) {
    WriteLog(5, u"CGridManager::UpdateMarketDataEx(). Active:%d", active ? 1 : 0);
    if (!HasGrid()) return false;
    // Without a range from the caller, the grid's own last request decides sort column and
    // direction.
    if (!range) range = m_pGrid->GetRequestRange();
    if (!range) return false;
    const GridRowRequest req = *range;
    QuoteRequestBlock rb;
    if (active) {
        // The id and key of the request still pending travel along with the new id. The members
        // take the new values further down, after the fetch.
        rb.prevRequestId = m_pendingId;
        rb.prevMarketKey = m_pendingKey;
        rb.newRequestId = NextBoardRequestId();
    }
    // The page of this refresh becomes the previous one (bid/ask colours); fetch into the other.
    std::swap(m_pPrevious, m_pCurrent);
    // The buffer still holds records of an earlier refresh. With the count at 0, a fetch that
    // fills nothing gives an empty page instead of those old rows.
    m_pCurrent->count = 0;
    // Anything but 2 is treated as 1, so a request without a direction still gets a defined one.
    const int direction = req.direction == 2 ? 2 : 1;
    // The sort column travels with the request: a market's rows come in the order the market
    // server sorted its list in, a watch-list's as the store sorts the block.
    const int sortCode = std::max(req.sortId, 0);
    CMarketData& md = CData::GetInstance()->GetMarketData();
    // Key 255 stands for a watch-list, which is found by its name; other blocks are markets and
    // are found by their key.
    if (block.key == 255)
        md.GetBlockMarkets(block.name, 255, sortCode, direction, 0, kMaxRows, m_pCurrent.get(), &rb, active);
    else
        md.GetBourseMarkets(static_cast<std::uint32_t>(block.key), sortCode, direction, active ? 1 : 0, kMaxRows,
                            m_pCurrent.get(), &rb, active);
    // The loops below index the records up to this count, so it must not exceed the page.
    m_pCurrent->count = std::clamp(m_pCurrent->count, 0, kMaxRows);
    // Has to come before the rows are laid out: it may reorder the records, and the maps built
    // below store positions within this page.
    KeepSortedOrder(block, sortCode, direction, active);

    CGridCtrl& g = *m_pGrid;
    if (m_keepKey != block.key) m_keepProduct = 0;  // another block's pick
    // Read before any row is rewritten, while the first cells still name the old products. The
    // selection on the grid goes before a remembered pick.
    const std::int32_t picked = SelectedProduct() > 0 ? SelectedProduct() : m_keepProduct;
    const CCellRange sel = g.GetSelectedCellRange();
    const CCellRange vis = g.GetVisibleNonFixedCellRange();
    // Stays -1 unless the selected row lies in the visible range, which also switches off the
    // messages below. A selected row without a product leaves selProduct at -1, and that case has
    // its own message.
    int selRow = -1;
    std::int32_t selProduct = -1;
    if (sel.IsValid() && vis.IsValid() && sel.minRow >= vis.minRow && sel.minRow <= vis.maxRow) {
        selRow = sel.minRow;
        const LPARAM d = g.GetItemData(selRow, 0);
        selProduct = d > 0 ? static_cast<std::int32_t>(d) : -1;
    }
    if (active) {
        m_pendingId = rb.newRequestId;
        m_pendingKey = block.key;
    }

    bool notValid = false;
    const bool drawWas = g.m_bAllowDraw;
    g.m_bAllowDraw = FALSE;
    m_changedRows.clear();
    m_pageIndex.clear();
    // Records that get no row keep -1. With one header row and records A, B, C of which B is not
    // tradable, the list becomes 1, -1, 2, while m_pageIndex maps A to 0 and C to 2.
    m_rowOfIndex.assign(static_cast<std::size_t>(m_pCurrent->count), -1);
    int r = g.GetFixedRowCount();
    CTradeData* td = CTradeData::GetInstance();
    // Ends when records or rows run out, whichever comes first. No rows are made here, so
    // PrepareRows or SyncRowCount has to size the grid beforehand.
    for (int j = 0; j < m_pCurrent->count && r < g.GetRowCount(); ++j) {
        const QuoteRecord& rec = m_pCurrent->records[j];
        // Product id 0 marks an empty slot. Such slots and products that cannot be traded use up
        // no row, so the next record moves up.
        if (rec.productId == 0) continue;
        ProductTradeInfo info;
        td->GetProductTradeInfo(rec.productId, info);
        if (!info.tradable) continue;
        if (!rec.valid) notValid = true;
        // Tells the view that the selected row is getting another product. If the row had none and
        // product 500 arrives, the message carries 2. If it showed 400 and is the first data row,
        // it carries 1; on lower rows such a change is not reported. The message is posted and not
        // sent, so the rows and maps are finished before it is handled.
        if (r == selRow && m_pNotify && m_pNotify->GetSafeHwnd()) {
            const std::int32_t now = rec.valid ? rec.productId : 0;
            const QuoteRecord& before = m_pPrevious->records[j];
            const std::int32_t was = j < m_pPrevious->count && before.valid ? before.productId : 0;
            if (now != was && now != -1) {
                if (selProduct == -1)
                    m_pNotify->PostMessage(WM_BOARD_SELECT, 2, 0);
                else if (selProduct != now && selRow == g.GetFixedRowCount())
                    m_pNotify->PostMessage(WM_BOARD_SELECT, 1, 0);
            }
        }
        m_pageIndex[rec.productId] = j;
        m_rowOfIndex[static_cast<std::size_t>(j)] = r;
        // Bits 16 to 23 of the key are the product class: a key of 0x00040001 gives 4, which
        // FormatRow treats as a trade row. Rows that come out unchanged are left off the redraw
        // list.
        if (FormatRow(r, j, (rec.Key() >> 16) & 0xFF)) m_changedRows.push_back(r);
        ++r;
    }
    // Puts back the former state and does not simply switch drawing on, so a caller that had it
    // off keeps it off.
    g.m_bAllowDraw = drawWas;
    // The selection stays on its product wherever its row went; the product was picked already,
    // so nothing is told.
    if (picked > 0 && SelectProductRow(picked)) m_keepProduct = 0;
    // Redrawing waits until drawing is allowed again and the selection has settled.
    for (int row : m_changedRows) g.RedrawRow(row);
    return notValid;
}

// Works on the current page in place and then records its order for the next refresh. With resort
// set, the order just fetched is taken as it is.
void CGridManager::KeepSortedOrder(const BoardBlock& block, int columnId, int direction, bool resort) {
    QuotePage& p = *m_pCurrent;
    const int n = std::clamp(p.count, 0, QuotePage::kSize);
    const bool same = block.key == m_sortedKey && block.name == m_sortedName && columnId == m_sortedColumn &&
                      direction == m_sortedDirection;
    // A market's order is its server list's, which moves only when the list is asked again. The
    // store sorts a watch-list afresh at every read: between requests its rows keep the order
    // they were sorted in, so a row does not move away under a click as its quote moves.
    // A market sorted by spread is sorted by the store too (from the server's natural list).
    if ((block.key == 255 || columnId == 21) && !resort && same && !m_sortedOrder.empty()) {
        // The products in the order kept; new ones after them, as sorted now.
        std::map<std::int32_t, std::size_t> rank;
        // With 7, 3, 9 kept and 3, 9, 5, 7 fetched, the page becomes 7, 3, 9, 5. Product 5 has no
        // rank, counts as SIZE_MAX and goes last; the stable sort keeps several such newcomers in
        // the order they were fetched.
        for (std::size_t i = 0; i < m_sortedOrder.size(); ++i) rank.emplace(m_sortedOrder[i], i);
        std::stable_sort(p.records, p.records + n, [&rank](const QuoteRecord& a, const QuoteRecord& b) {
            const auto ra = rank.find(a.productId), rb = rank.find(b.productId);
            const std::size_t ka = ra == rank.end() ? SIZE_MAX : ra->second, kb = rb == rank.end() ? SIZE_MAX : rb->second;
            return ka < kb;
        });
    }
    // Block, column and direction are stored with the order, because a change in any of them makes
    // it useless and the next call must then take the fetched one.
    m_sortedKey = block.key;
    m_sortedName = block.name;
    m_sortedColumn = columnId;
    m_sortedDirection = direction;
    m_sortedOrder.clear();
    for (int i = 0; i < n; ++i) m_sortedOrder.push_back(p.records[i].productId);
}

// Refreshes one product in the row the last full refresh gave it. The result is true only if
// something in the row changed and it was redrawn; a product without a row is refused.
// m_changedRows is emptied first, so it never shows rows of an earlier call.
bool CGridManager::UpdateProduct(std::int32_t productId) {
    m_changedRows.clear();
    if (!HasGrid()) return false;
    const auto it = m_pageIndex.find(productId);
    if (it == m_pageIndex.end()) return false;
    const int j = it->second;
    const int row = j < static_cast<int>(m_rowOfIndex.size()) ? m_rowOfIndex[static_cast<std::size_t>(j)] : -1;
    // SyncRowCount may have removed rows since the maps were built, so the stored row is checked
    // against the grid as it is now.
    if (row < 0 || row >= m_pGrid->GetRowCount()) return false;
    // The product's slot of the previous page keeps the quote before this one (bid/ask colours).
    m_pPrevious->records[j] = m_pCurrent->records[j];
    // Raises the count so that slot j lies within it: with a count of 3 and j at 5 it becomes 6.
    // UpdateMarketDataEx ignores previous records beyond the count.
    m_pPrevious->count = std::max(m_pPrevious->count, j + 1);
    QuoteRecord fresh;
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(productId, &fresh, nullptr, false)) return false;
    // The row number belongs to the place in the list and not to the quote, so it is carried over;
    // column 26 shows it.
    fresh.row = m_pCurrent->records[j].row;
    m_pCurrent->records[j] = fresh;
    if (!FormatRow(row, j, (fresh.Key() >> 16) & 0xFF)) return false;
    m_changedRows.push_back(row);
    m_pGrid->RedrawRow(row);
    return true;
}

// Brings one cell to the given look and touches only what differs. The result tells the callers
// whether the row needs redrawing.
bool CGridManager::WriteCell(int row, int col, const CellLook& look) {
    CGridCtrl& g = *m_pGrid;
    bool changed = false;
    // A quote round compares every cell of every row: the cell is read in place, its text not
    // copied for the comparison.
    if (CGridCellBase* cell = g.GetCell(row, col)) {
        // A cell without text may return null, which the comparison treats as equal to empty text.
        const LPCTSTR old = cell->GetText();
        if (!(old ? std::u16string_view(old) == look.text.view() : look.text.IsEmpty())) {
            g.SetItemText(row, col, look.text);
            changed = true;
        }
        if (cell->GetTextClr() != look.fg) {
            cell->SetTextClr(look.fg);
            changed = true;
        }
        // CLR_DEFAULT in bk or sel means that the look makes no choice, and the cell keeps the
        // colour it has.
        if (look.bk != CLR_DEFAULT && cell->GetBackClr() != look.bk) {
            cell->SetBackClr(look.bk);
            changed = true;
        }
        if (look.sel != CLR_DEFAULT && cell->GetSelBackClr() != look.sel) {
            cell->SetSelBackClr(look.sel);
            changed = true;
        }
        // A mark counts as a change even if text and colours are equal, so that the row is redrawn
        // and the mark can be seen.
        if (look.mark) {
            cell->SetMarked(TRUE);
            changed = true;
        }
        return changed;
    }
    // Reached when the grid hands out no cell object: the same steps go through the item calls,
    // without the selection colour.
    if (g.GetItemText(row, col) != look.text) {
        g.SetItemText(row, col, look.text);
        changed = true;
    }
    if (g.GetItemFgColour(row, col) != look.fg) {
        g.SetItemFgColour(row, col, look.fg);
        changed = true;
    }
    if (look.bk != CLR_DEFAULT && g.GetItemBkColour(row, col) != look.bk) {
        g.SetItemBkColour(row, col, look.bk);
        changed = true;
    }
    if (look.mark) {
        g.SetItemMarked(row, col);
        changed = true;
    }
    return changed;
}

// Picks the formatter by product class, lets it describe the whole row and then writes the cells.
// For an unknown class it returns false and the row stays as it was.
bool CGridManager::FormatRow(int row, int j, int productClass) {
    if (!HasGrid() || row < m_pGrid->GetFixedRowCount() || row >= m_pGrid->GetRowCount()) return false;
    if (j < 0 || j >= QuotePage::kSize) return false;
    const QuoteRecord& rec = m_pCurrent->records[j];
    const int cols = m_pGrid->GetColumnCount();
    // Kept from row to row (a round formats every row of the page).
    std::vector<CellLook>& looks = m_looks;
    // The vector is reused, so each look is reset here; otherwise a mark or background of the row
    // before could show up in this one.
    looks.assign(static_cast<std::size_t>(cols), CellLook{});
    switch (productClass) {
        case 1: case 2: case 3: FormatStockRow(looks, row, rec, productClass); break;
        case 4: case 8: FormatTradeRow(looks, row, j, rec); break;
        default: return false;
    }
    bool changed = false;
    // Writing waits until the looks are complete, because the formatters read the old price text
    // and background from the cells. The |= calls WriteCell for each column; a short-circuiting ||
    // would stop writing after the first change.
    for (int c = 0; c < cols; ++c) changed |= WriteCell(row, c, looks[static_cast<std::size_t>(c)]);
    // The first cell carries the product, for selection and linking.
    if (cols > 0 && m_pGrid->GetItemData(row, 0) != rec.productId) {
        // Counts as a change by itself, so a row that passes to another product with equal figures
        // is still reported.
        m_pGrid->SetItemData(row, 0, rec.productId);
        changed = true;
    }
    return changed;
}

COLORREF CGridManager::VolumeColour(int formatter, int columnId, float value) {
    auto& last = m_lastVolumes.try_emplace({formatter, columnId}, -1.0f).first->second;
    // A new slot starts at -1, which stands for no value yet, so the first figure gets the plain
    // colour.
    const bool known = last != -1.0f;
    const bool moved = known && std::fabs(static_cast<double>(value) - last) > 1e-5;
    last = value;
    return moved ? m_crVolumeChanged : m_crVolume;
}

// The name comes from the record unless the dictionary has one for the display mode. In mode 2,
// products of SymbolType 2 get a contract name built from the English name, or, if that fails, the
// part of the text after the slash.
CString CGridManager::TradeRowName(const QuoteRecord& rec, const ProductTradeInfo& info) {
    const CString code = GetTextAfterSlash(info.productCode);
    // Without a trade code the result is empty, and the name cell is then blank instead of showing
    // "---".
    if (code.IsEmpty()) return CString();
    CString text = rec.name;
    SymbolInfo dict;
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(rec.productId, &dict)) {
        const CString name = CConfig::GetInstance()->ProductNameByMode(dict.strNameChs, dict.strNameCht, dict.NameEng);
        if (!name.IsEmpty()) text = name;
    }
    if (mode == 2) {
        const TradeProductEntry* e = CTradeData::GetInstance()->FindProductById(rec.productId);
        if (e && e->symbol && e->symbol->SymbolType == 2) {
            CString contract;
            text = FormatContractName(dict.NameEng, contract) ? contract : GetTextAfterSlash(text);
        }
    }
    return text;
}

// Describes the rows of classes 1 to 3. Each cell starts as "---" in the normal text colour, so a
// column that does not apply to the class simply keeps that. Figures of zero are mostly shown as
// "---" too, unlike in trade rows.
void CGridManager::FormatStockRow(std::vector<CellLook>& looks, int row, const QuoteRecord& rec, int cls) {
    CConfig* cfg = CConfig::GetInstance();
    const QuoteFields& q = rec.quote;
    const bool active = q.sortFlag != 0;
    const int digits = GetPriceDigits(rec.productId);
    auto price = [&](float v) { return FormatFloatPrice(digits, v, false); };
    auto pc = [&](float v) { return active ? cfg->GetPriceColor(2, v, q.prevClose) : kGridManagerGrey; };
    auto on = [&](COLORREF c) { return active ? c : kGridManagerGrey; };
    for (int c = 0; c < static_cast<int>(looks.size()); ++c) {
        CellLook& L = looks[static_cast<std::size_t>(c)];
        const int id = ColumnId(c);
        L.fg = on(m_crText);
        L.text = u"---";
        switch (id) {
            case 0: L.text = rec.code; L.fg = on(m_crCode); break;
            case 8: L.text = rec.name; L.fg = on(m_crCode); break;
            // The earlier price is read back from the cell's text, which has not been overwritten
            // yet. Since "---" reads as 0, the first price to arrive is marked as well.
            case 1: {
                L.text = NonZero(q.price) ? price(q.price) : CString(u"---");
                L.fg = pc(q.price);
                const double before = CellValue(m_pGrid->GetItemText(row, c));
                L.mark = active && NonZero(q.price) && std::fabs(q.price - before) > 1e-6;
                break;
            }
            case 2: case 3: {
                const float v = id == 2 ? q.buy : q.sell;
                L.text = NonZero(v) ? price(v) : CString(u"---");
                L.fg = pc(v);
                break;
            }
            case 4:
                // A change of zero is shown as "---", as is any change while there is no price.
                L.text = NonZero(q.price) && NonZero(q.change) ? FormatFloatPrice(digits, q.change, true) : CString(u"---");
                L.fg = on(cfg->GetChangeColor(q.change));
                break;
            case 5: L.text = TimeText(q.time); L.fg = on(m_crTime); break;
            case 6: L.text = FormatVolume(q.curVolume); L.fg = on(VolumeColour(cls, id, q.curVolume)); break;
            case 7:
                L.text = cls == 1 ? FormatVolume(q.volume) : FormatVolumeEx(q.volume);
                L.fg = VolumeColour(cls, id, q.volume);
                break;
            case 9: case 10: case 11: {
                const float v = id == 9 ? q.open : id == 10 ? q.high : q.low;
                L.text = NonZero(v) ? price(v) : CString(u"---");
                L.fg = pc(v);
                break;
            }
            // The previous close appears in this column for class 1 and in column 532 for classes
            // 2 and 3; the other of the two stays "---".
            case 12:
                if (cls == 1) L.text = price(q.prevClose);
                L.fg = active ? cfg->GetPriceColor(2, q.prevClose, q.prevClose) : kGridManagerGrey;
                break;
            case 13:
                if (cls == 1) {
                    L.text = FormatVolumeEx(q.amount);
                    L.fg = on(VolumeColour(cls, id, q.amount));
                }
                break;
            // Class 1 is coloured by the ratio even while the cell reads "---"; classes 2 and 3
            // then keep the normal text colour.
            case 14: {
                const float v = ChangeRatio(rec, cls);
                if (NonZero(q.price) && NonZero(v)) L.text = RatioText(v);
                if (cls == 1 || L.text != u"---") L.fg = on(cfg->GetChangeColor(v));
                break;
            }
            // The test is on the previous close and not on the ratio, so a ratio of zero appears
            // as "0.00%" here, whereas column 14 hides it.
            case 17: {
                const float v = cls == 2 ? rec.d2 : QuoteWord(q, 80);
                if (NonZero(q.prevClose)) L.text = RatioText(v);
                if (cls != 1 || L.text != u"---") L.fg = on(cfg->GetChangeColor(v));
                break;
            }
            case 18: case 19: {
                const float v = id == 18 ? q.value48 : q.value44;
                L.text = FormatVolume(v);
                L.fg = on(m_crBuySell);
                break;
            }
            // The meaning of a quote word depends on the class: word 72 is a plain figure here for
            // class 1, but a volume in column 533 for classes 2 and 3. The class test keeps one
            // from being shown as the other.
            case 276: case 279:
                if (cls == 1) {
                    const float v = QuoteWord(q, id == 276 ? 72 : 68);
                    if (!IsNoValue(v)) L.text.Format(u"%.2f", static_cast<double>(v));
                }
                break;
            case 277:
                if (cls == 1 && NonZero(rec.FinanceWord(16))) L.text.Format(u"%.2f", static_cast<double>(rec.FinanceWord(16)));
                break;
            case 280: case 281:
                if (cls == 1) {
                    const float v = rec.FinanceWord(id == 280 ? 8 : 12);
                    if (NonZero(v)) L.text = price(v);
                    L.fg = pc(v);
                }
                break;
            case 532:
                if (cls == 2 || cls == 3) {
                    L.text = price(q.prevClose);
                    L.fg = active ? cfg->GetPriceColor(2, q.prevClose, q.prevClose) : kGridManagerGrey;
                }
                break;
            case 533:
                if (cls == 2 || cls == 3) {
                    const float v = QuoteWord(q, 72);
                    L.text = FormatVolume(v);
                    L.fg = on(VolumeColour(cls, id, v));
                }
                break;
            // Word 64 is a price for classes 2 and 3, while FormatTradeRow reads the same word as
            // the change ratio.
            case 534:
                if (cls == 2 || cls == 3) {
                    const float v = QuoteWord(q, 64);
                    if (NonZero(v)) L.text = price(v);
                    L.fg = pc(v);
                }
                break;
            case 1046:
                if (cls == 3) {
                    L.text = CTextRes::GetInstance()->LoadStringW(IsCallOption(rec.code) ? 23604 : 23612, 1);
                    L.fg = on(m_crCode);
                }
                break;
            case 26: L.text.Format(u"%d", rec.row); L.fg = on(m_crTime); break;
            default: break;
        }
    }
}

// Describes the rows of classes 4 and 8. Decimals come from the product's trade settings, and j
// finds the same slot in both pages, so that bid and ask can be coloured by their last move. A
// price of zero is formatted like any other; only a missing value gives "---".
void CGridManager::FormatTradeRow(std::vector<CellLook>& looks, int row, int j, const QuoteRecord& rec) {
    CConfig* cfg = CConfig::GetInstance();
    const QuoteFields& q = rec.quote;
    const bool active = q.sortFlag != 0;
    ProductTradeInfo info;
    CTradeData* td = CTradeData::GetInstance();
    td->GetProductTradeInfo(rec.productId, info);
    const TradeProductEntry* entry = td->FindProductById(rec.productId);
    // Null when the product is not in the trade list; the swap and end time columns then stay
    // "---".
    const KVZ3_DATA_SYMBOL* symbol = entry ? entry->symbol : nullptr;
    const int digits = info.decimals;
    const COLORREF text98 = active ? GridManagerKind(98) : kGridManagerGrey;
    auto price = [&](float v) {
        return IsNoValue(v) ? CString(u"---") : FormatPrice(false, digits, static_cast<double>(v));
    };
    auto pc = [&](float v) { return active ? cfg->GetPriceColor(2, v, q.prevClose) : kGridManagerGrey; };
    m_pGrid->SetRowHeight(row, kRowHeight);
    // Stripes follow the grid row: row 1 takes colour 94 and row 2 colour 97. They are set at each
    // formatting, because a product can move to a row of the other kind.
    const bool even = row % 2 == 0;
    const QuoteRecord* before = nullptr;
    // After a new sort the slot may hold another product, whose prices say nothing about this
    // one's move. In that case there is no earlier quote to compare with.
    if (m_pPrevious->records[j].productId == rec.productId && m_pPrevious->records[j].valid) before = &m_pPrevious->records[j];
    for (int c = 0; c < static_cast<int>(looks.size()); ++c) {
        CellLook& L = looks[static_cast<std::size_t>(c)];
        const int id = ColumnId(c);
        L.fg = text98;
        L.text = u"---";
        if (id != 2 && id != 3) L.bk = GridManagerKind(even ? 97 : 94);
        switch (id) {
            case 0: {
                const CString code = GetTextAfterSlash(info.productCode);
                L.text = code.IsEmpty() ? rec.code : code;
                break;
            }
            case 8: L.text = TradeRowName(rec, info); break;
            case 15: case 16:
                if (symbol) L.text.Format(u"%.2f%%", id == 15 ? symbol->SwapSell : symbol->SwapBuy);
                break;
            // The figure is taken from defaultLots at each formatting, so lots typed into the cell
            // last only once they are stored there.
            case 30: {
                const TradeProductEntry* e = td->FindProductById(rec.productId);
                int result = 0;
                if (e && td->CanTradeSymbol(rec.productId, result)) L.text.Format(u"%.2f", e->defaultLots);
                break;
            }
            case 1536:
                if (symbol && symbol->EndTime > 0) L.text = TimeText(static_cast<std::uint32_t>(symbol->EndTime));
                break;
            case 1: {
                L.text = price(q.price);
                L.fg = pc(q.price);
                const double was = CellValue(m_pGrid->GetItemText(row, c));
                // A former price of 0, which is also how "---" reads, sets no mark here, so the
                // first price arrives unmarked, unlike in the stock rows.
                L.mark = active && !IsNoValue(q.price) && std::fabs(q.price - was) > 1e-6 && was != 0;
                break;
            }
            case 2: case 3: {
                const float v = id == 2 ? q.buy : q.sell;
                L.text = price(v);
                L.fg = GridManagerKind(105);
                if (!active) {
                    L.bk = kGridManagerGrey;
                    break;
                }
                const float prev = before ? (id == 2 ? before->quote.buy : before->quote.sell) : 0.0f;
                // A tenth of the last decimal shown: with 2 decimals it is 0.001, so a step from
                // 1.10 to 1.12 counts as a rise and rounding noise does not.
                const double tol = PowerOfTen(-(digits + 1));
                const COLORREF moved = before && !IsNoValue(prev) ? cfg->GetPriceColor(digits, v, prev) : 0;
                if (moved != 0 && moved != kGridManagerGrey) {
                    L.bk = moved;
                    // Only the bid's move is remembered, 1 for up and 2 for down. An earlier price
                    // below the tolerance counts as none and records no direction.
                    if (id == 2) {
                        int dir = 0;
                        if (prev >= tol) dir = v - prev > tol ? 1 : (prev - v > tol ? 2 : 0);
                        if (dir) RememberDirection(rec.productId, dir);
                    }
                } else {
                    // A price that stands still keeps the colour of the product's last remembered
                    // move. As that move is the bid's, a still ask follows it too. Without one the
                    // cell keeps its present background.
                    const int dir = GetDirection(rec.productId);
                    const COLORREF kept = m_pGrid->GetItemBkColour(row, c);
                    L.bk = dir == 1 ? GridManagerKind(172) : dir == 2 ? GridManagerKind(173) : kept;
                    // White text needs a coloured cell: a still price on the white skin's light
                    // row face reads dark.
                    if (dir == 0 && CColorManager::GetInstance()->m_nSkin == 1 && kept != GridManagerKind(172) &&
                        kept != GridManagerKind(173) && kept != kGridManagerGrey)
                        L.fg = kStillTextWhiteSkin;
                }
                // A coloured price block keeps its colour in the picked row: its white text would
                // vanish on the white skin's light band.
                L.sel = L.bk != CLR_DEFAULT && L.bk != GridManagerKind(97) && L.bk != GridManagerKind(94)
                            ? L.bk
                            : SelectedRowColour();
                break;
            }
            case 4:
                L.text = IsNoValue(q.change) ? CString(u"---") : FormatPrice(true, digits, q.change);
                L.fg = active ? cfg->GetChangeColor(q.change) : kGridManagerGrey;
                break;
            case 5: L.text = TimeText(q.time); break;
            case 9: L.text = price(q.open); L.fg = pc(q.open); break;
            case 10: case 11: {
                const float v = id == 10 ? q.high : q.low;
                L.text = price(v);
                if (!active) break;
                // With no usable previous close there is nothing to compare with, so the figure is
                // grey. With a close of 100, a high of 101 takes colour 172, a low of 99 takes
                // 173, and 100 itself takes 174.
                if (q.prevClose < 0.001f) L.fg = kGridManagerGrey;
                else L.fg = v > q.prevClose ? GridManagerKind(172) : v < q.prevClose ? GridManagerKind(173) : GridManagerKind(174);
                break;
            }
            case 12: L.text = price(q.prevClose); L.fg = active ? cfg->GetPriceColor(2, q.prevClose, q.prevClose) : kGridManagerGrey; break;
            case 14: {
                const float v = QuoteWord(q, 64);
                L.text = RatioText(v);
                if (active && L.text != u"---") L.fg = v < 0 ? GridManagerKind(173) : v == 0 ? GridManagerKind(174) : GridManagerKind(172);
                else L.fg = kGridManagerGrey;
                break;
            }
            case 17: {
                const float v = QuoteWord(q, 68);
                L.text = RatioText(v);
                L.fg = active && L.text != u"---" ? cfg->GetChangeColor(v) : kGridManagerGrey;
                break;
            }
            case 21: {
                // The spread is counted in points. The fallback of 1 avoids a division by zero
                // when the product has no point size, and both prices are rounded first so that
                // float noise does not reach the result: 10.05 and 10.02 with a point of 0.01 give
                // 3.
                double point = PointsToPrice(digits, info.pointRatio);
                if (point <= 0) point = 1;
                if (IsNoValue(q.buy) || IsNoValue(q.sell)) break;
                const double spread = (RoundPrice(digits, q.buy) - RoundPrice(digits, q.sell)) / point;
                CString s = FormatPriceZero(CountDecimalDigits(info.pointRatio), spread);
                // Tells whether the text is nothing but zeros. "0.00" loses all its characters and
                // is shown as "0"; "0.50" leaves "50", so the full text stays.
                CString stripped = s;
                stripped.TrimLeft(u"0.");
                L.text = stripped.IsEmpty() ? CString(u"0") : s;
                break;
            }
            case 26: L.text.Format(u"%d", rec.row); break;
            default: break;
        }
    }
}

// Direction 1 is ascending and anything else descending. A column that is not on the board changes
// nothing. Position and id are both recorded, since dragging a column changes the first but not
// the second.
void CGridManager::SetSortColumn(int columnId, int direction) {
    if (!HasGrid()) return;
    const int col = FindColumn(columnId);
    if (col < 0) return;
    m_pGrid->SetSortAscending(direction == 1);
    m_pGrid->SetSortColumn(col, FALSE);
    m_pGrid->SetSortColumnById(columnId);
}

// The pointer leads into the current page and belongs to this class: UpdateProduct overwrites the
// record and a full refresh swaps the page, so callers should not keep it. The record is searched
// by product id, because skipped records make row and slot numbers differ. A selection scrolled
// off above the visible rows gives null.
const QuoteRecord* CGridManager::FindSelectedQuote() const {
    if (!HasGrid()) return nullptr;
    const CCellRange sel = m_pGrid->GetSelectedCellRange();
    const CCellRange vis = m_pGrid->GetVisibleNonFixedCellRange();
    if (!sel.IsValid() || !vis.IsValid()) return nullptr;
    const int row = sel.minRow;
    if (row < vis.minRow || row >= m_pGrid->GetRowCount()) return nullptr;
    const LPARAM id = m_pGrid->GetItemData(row, 0);
    if (id <= 0) return nullptr;
    for (int j = 0; j < m_pCurrent->count; ++j)
        if (m_pCurrent->records[j].productId == id) return &m_pCurrent->records[j];
    return nullptr;
}

// Looks through the first cells for the product id and returns the first match, or -1. The header
// is never searched, so a row that is found is a data row.
int CGridManager::FindProductRow(std::int32_t productId, bool select) {
    if (!HasGrid() || productId <= 0) return -1;
    for (int r = m_pGrid->GetFixedRowCount(); r < m_pGrid->GetRowCount(); ++r) {
        if (m_pGrid->GetItemData(r, 0) != productId) continue;
        if (select) m_pGrid->SelectRow(r);
        return r;
    }
    return -1;
}

// Applies the same tests as a full refresh, so the ids come in the order of the rows. The result
// is 0 when their number equals the data rows, and -1 when the rows need resizing or there is no
// grid; the ids are filled in either case.
int CGridManager::GetTradableIds(std::vector<std::int32_t>& ids) const {
    ids.clear();
    CTradeData* td = CTradeData::GetInstance();
    for (int j = 0; j < m_pCurrent->count; ++j) {
        const std::int32_t id = m_pCurrent->records[j].productId;
        if (id == 0) continue;
        ProductTradeInfo info;
        td->GetProductTradeInfo(id, info);
        if (info.tradable) ids.push_back(id);
    }
    if (!HasGrid()) return -1;
    return static_cast<int>(ids.size()) == m_pGrid->GetRowCount() - m_pGrid->GetFixedRowCount() ? 0 : -1;
}

// Withdraws the pending request, if there is one, and forgets it, so that a second call sends
// nothing.
void CGridManager::CancelRequest() {
    if (m_pendingId != 0) {
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_pendingId, 0);
        CDataInterface::GetInstance()->ReqCancel(ReqCancelRecord{m_pendingKey, 0, m_pendingId});
    }
    m_pendingId = 0;
    m_pendingKey = 0;
}

void CGridManager::RefreshGrid() {
    if (!HasGrid()) return;
    // The number of rows or the widths may have changed, so the scroll bars are worked out before
    // the repaint.
    m_pGrid->ResetScrollBars();
    m_pGrid->Invalidate();
}

void CGridManager::Redraw() { RefreshGrid(); }

// Takes all colours and fonts again and styles each row anew. That puts quote cells back to their
// starting colours; the next formatting finds the difference and restores those that depend on the
// quote.
void CGridManager::ApplySkin() {
    if (!HasGrid()) return;
    CGridCtrl& g = *m_pGrid;
    g.m_bAllowDraw = FALSE;
    LoadPalette();
    CConfig* cfg = CConfig::GetInstance();
    m_fontData = cfg->m_aFonts[9];
    m_fontCode = cfg->m_aFonts[7];
    m_fontHeader = cfg->m_aFonts[6];
    LogFontOf(CPublicDraw::GetInstance()->GetFont(nullptr, 8), m_fontBidAsk);
    for (auto* def : {g.GetDefaultCell(FALSE, FALSE), g.GetDefaultCell(TRUE, FALSE), g.GetDefaultCell(FALSE, TRUE)})
        if (def) def->SetBackClr(GridManagerKind(100));
    g.m_crGridLineColour = GridManagerKind(94);
    g.m_crFixedLineColour = GridManagerKind(94);
    g.m_crGridBkColour = GridManagerKind(99);
    g.SetAlternateRowColours(TRUE, GridManagerKind(97), GridManagerKind(94));
    for (int r = 0; r < g.GetRowCount(); ++r) {
        if (r < g.GetFixedRowCount()) {
            for (int c = 0; c < g.GetColumnCount(); ++c) {
                g.SetItemFgColour(r, c, GridManagerKind(88));
                g.SetItemFont(r, c, &m_fontHeader);
                g.SetItemBkColour(r, c, GridManagerKind(94));
            }
        } else {
            InitRowStyle(r);
        }
    }
    g.m_bAllowDraw = TRUE;
    RefreshGrid();
}

// Directions are kept by product and not by row, so they outlast page swaps and new sort orders. A
// product already known is updated in place and takes no second slot.
void CGridManager::RememberDirection(std::int32_t productId, int direction) {
    for (int i = 0; i < m_nDirections; ++i)
        if (m_directions[static_cast<std::size_t>(i)].first == productId) {
            m_directions[static_cast<std::size_t>(i)].second = direction;
            return;
        }
    if (m_nDirections >= kDirectionSlots) return;  // full: further products are not remembered
    m_directions[static_cast<std::size_t>(m_nDirections++)] = {productId, direction};
}

// 0 means that no move is known, either because the bid has not moved yet or because the table was
// full.
int CGridManager::GetDirection(std::int32_t productId) const {
    for (int i = 0; i < m_nDirections; ++i)
        if (m_directions[static_cast<std::size_t>(i)].first == productId) return m_directions[static_cast<std::size_t>(i)].second;
    return 0;
}
