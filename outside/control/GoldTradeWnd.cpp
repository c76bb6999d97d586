/*
 * Draws a scrolling grid of price tiles and reports a click on one to the parent window. The tiles
 * sit in a vector in shown order, and a map from product id to vector index lets a quote find its
 * tile without a scan, so whatever reorders the vector has to rebuild the map. Painting, hit
 * testing and single-tile repaints share one rectangle calculation, which depends on the client
 * size and the first row shown.
 */
#include "outside/control/GoldTradeWnd.h"

#include <algorithm>
#include <cstdio>

#include "platform/Brush.h"
#include "platform/PaintDc.h"

namespace {
constexpr COLORREF kBack = RGB(0x2B, 0x2B, 0x2B);
constexpr COLORREF kTileBack = RGB(0x40, 0x40, 0x40);
constexpr COLORREF kTileFrame = RGB(0x60, 0x60, 0x60);
constexpr COLORREF kName = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kSell = RGB(0xFF, 0x60, 0x60);
constexpr COLORREF kBuy = RGB(0x40, 0xD0, 0x40);
}  // namespace

BOOL CGoldTradeWnd::Create(const CString& title, CWnd* parent, UINT id, UINT notifyMessage) {
    m_notify = notifyMessage;
    if (!CWnd::Create(nullptr, title.GetString(), WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), parent, id)) return FALSE;
    m_nameFont.CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    m_priceFont.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    return TRUE;
}

// Adding a known product keeps its place and its last prices and replaces just the code, name and
// digits. A new one goes to the end, so the index recorded for it is the vector's size before the
// push.
void CGoldTradeWnd::AddTradeWnd(std::int32_t productId, const std::string& tradeCode, const CString& name, int digits) {
    if (const auto it = m_byProduct.find(productId); it != m_byProduct.end()) {
        Tile& t = m_tiles[it->second];
        t.code = tradeCode;
        t.name = name;
        t.digits = digits;
    } else {
        Tile t;
        t.productId = productId;
        t.code = tradeCode;
        t.name = name;
        t.digits = digits;
        m_byProduct[productId] = m_tiles.size();
        m_tiles.push_back(std::move(t));
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CGoldTradeWnd::RemoveAllTradeWnd() {
    m_tiles.clear();
    m_byProduct.clear();
    m_firstRow = 0;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CGoldTradeWnd::SortAllTradeWnd() {
    std::stable_sort(m_tiles.begin(), m_tiles.end(), [](const Tile& a, const Tile& b) { return a.name.view() < b.name.view(); });
    // Sorting moves the tiles, so the stored indexes are stale until rebuilt; a quote would
    // otherwise land on another product's tile.
    Reindex();
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CGoldTradeWnd::Reindex() {
    m_byProduct.clear();
    for (std::size_t i = 0; i < m_tiles.size(); ++i) m_byProduct[m_tiles[i].productId] = i;
}

void CGoldTradeWnd::UpdatePrice(std::int32_t productId, double sell, double buy) {
    if (m_tiles.empty()) return;  // every quote of the session passes here
    const auto it = m_byProduct.find(productId);
    if (it == m_byProduct.end()) return;
    Tile& t = m_tiles[it->second];
    if (t.sell == sell && t.buy == buy) return;
    t.sell = sell;
    t.buy = buy;
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    const CRect rc = GetTradeWndRect(static_cast<int>(it->second));
    if (!rc.IsRectEmpty()) InvalidateRect(&rc, FALSE);
}

std::string CGoldTradeWnd::GetTradeCodeAt(int index) const {
    return index >= 0 && index < GetTradeWndCount() ? m_tiles[static_cast<std::size_t>(index)].code : std::string();
}

std::vector<CString> CGoldTradeWnd::GetTradeWndTexts(int index) const {
    if (index < 0 || index >= GetTradeWndCount()) return {};
    const Tile& t = m_tiles[static_cast<std::size_t>(index)];
    return {t.name, FormatPrice(t.sell, t.digits), FormatPrice(t.buy, t.digits)};
}

int CGoldTradeWnd::Columns() const {
    CRect rc;
    if (GetSafeHwnd()) GetClientRect(&rc);
    // A client 380 wide gives (380 - 4) / 124 = 3 columns. The minimum of 1 keeps a window of no
    // size from causing a division by zero in the callers.
    return std::max(1, (rc.Width() - kGap) / (kTileWidth + kGap));
}

int CGoldTradeWnd::VisibleRows() const {
    CRect rc;
    if (GetSafeHwnd()) GetClientRect(&rc);
    return std::max(1, (rc.Height() - kGap) / (kTileHeight + kGap));
}

CRect CGoldTradeWnd::GetTradeWndRect(int index) const {
    if (index < 0 || index >= GetTradeWndCount()) return CRect();
    const int cols = Columns();
    const int row = index / cols - m_firstRow;
    if (row < 0 || row >= VisibleRows()) return CRect();
    // With 3 columns and first row 1, index 7 is in shown row 7 / 3 - 1 = 1 and column 1, so x = 4
    // + 124 = 128 and y = 4 + 64 = 68.
    const int x = kGap + (index % cols) * (kTileWidth + kGap);
    const int y = kGap + row * (kTileHeight + kGap);
    return CRect(x, y, x + kTileWidth, y + kTileHeight);
}

int CGoldTradeWnd::IndexAt(CPoint point) const {
    for (int i = m_firstRow * Columns(); i < GetTradeWndCount(); ++i) {
        const CRect rc = GetTradeWndRect(i);
        // Tiles are visited in row order, so the first empty rectangle means that the rest lie
        // below the view too.
        if (rc.IsRectEmpty()) break;
        if (rc.PtInRect(point)) return i;
    }
    return -1;
}

void CGoldTradeWnd::SetWndMode(int mode) {
    m_mode = mode;
    m_firstRow = 0;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CGoldTradeWnd::ChangeLange(const CString& title) {
    if (GetSafeHwnd()) SetWindowText(title);
}

void CGoldTradeWnd::ScrollRows(int rows) {
    const int cols = Columns();
    // Rounds up: 10 tiles in 3 columns make 4 rows, and with 2 rows visible the first row can go
    // no further than 2.
    const int total = (GetTradeWndCount() + cols - 1) / cols;
    const int last = std::max(0, total - VisibleRows());
    const int next = std::clamp(m_firstRow + rows, 0, last);
    if (next == m_firstRow) return;
    m_firstRow = next;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

CString CGoldTradeWnd::FormatPrice(double price, int digits) {
    // A tile starts with both prices at 0, which shows as dashes until a quote arrives.
    if (price > -1e-9 && price < 1e-9) return u"---";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(digits, 0, 8), price);
    return CString(buf);
}

void CGoldTradeWnd::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // OnEraseBkgnd paints nothing, so the whole background has to be filled here.
    dc.FillSolidRect(&client, kBack);
    dc.SetBkMode(TRANSPARENT);
    CBrush frame(kTileFrame);
    for (int i = m_firstRow * Columns(); i < GetTradeWndCount(); ++i) {
        const CRect rc = GetTradeWndRect(i);
        if (rc.IsRectEmpty()) break;
        // After a price change just one tile may need repainting, so tiles outside the invalid
        // area are skipped.
        if (!dc.RectVisible(&rc)) continue;
        const Tile& t = m_tiles[static_cast<std::size_t>(i)];
        dc.FillSolidRect(&rc, kTileBack);
        dc.FrameRect(&rc, &frame);
        CFont* old = dc.SelectObject(&m_nameFont);
        dc.SetTextColor(kName);
        CRect name(rc.left + 4, rc.top + 2, rc.right - 4, rc.top + 22);
        dc.DrawText(t.name, &name, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        dc.SelectObject(&m_priceFont);
        const int mid = (rc.left + rc.right) / 2;
        CRect sell(rc.left + 2, rc.top + 24, mid - 1, rc.bottom - 4);
        CRect buy(mid + 1, rc.top + 24, rc.right - 2, rc.bottom - 4);
        dc.SetTextColor(kSell);
        dc.DrawText(FormatPrice(t.sell, t.digits), &sell, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        dc.SetTextColor(kBuy);
        dc.DrawText(FormatPrice(t.buy, t.digits), &buy, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        dc.SelectObject(old);
    }
}

void CGoldTradeWnd::OnLButtonUp(UINT flags, CPoint point) {
    CWnd::OnLButtonUp(flags, point);
    const int index = IndexAt(point);
    CWnd* parent = GetParent();
    if (index < 0 || !parent || !m_notify) return;
    // The code lives in the tile while the parent handles the message (sent, not posted).
    const std::string code = m_tiles[static_cast<std::size_t>(index)].code;
    // The pointer refers to the local copy, so it holds even if the handler clears or sorts the
    // tiles. It dies with this call, which is why the message can't be posted.
    parent->SendMessage(m_notify, 0, reinterpret_cast<LPARAM>(code.c_str()));
}

BOOL CGoldTradeWnd::OnMouseWheel(UINT flags, short delta, CPoint screenPoint) {
    ScrollRows(delta > 0 ? -1 : 1);
    return TRUE;
}

void CGoldTradeWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A larger window shows more rows, so the old first row may now lie past the last allowed one;
    // scrolling by 0 clamps it.
    ScrollRows(0);
}
