/*
 * Shows the tradable products of a quote block as trading tiles inside a child host window.
 * SetBlock or SetTileCount fixes the number of tiles; UpdateRptMarketData then fills the record
 * page from the market data, settles its order and deals the records out to the active tiles,
 * resetting those left over. The tiles belong to m_owned, while m_active, m_spare and the host's
 * list hold bare pointers to them and must change together. Between pages, a timer and the update
 * messages refresh the tiles in place.
 */
#include "views/DeepReportWnd.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/TradeVirtualWnd.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "platform/PaintDc.h"
#include "views/DlgTips.h"
#include "views/TradeCell.h"

namespace {

// The first id is 1, which leaves 0 free to mean that no request is pending. All windows of this
// class draw from the same counter.
std::int32_t NextRequestId() {
    static std::int32_t counter = 0;
    return ++counter;
}

}  // namespace

CDeepReportWnd::CDeepReportWnd() : m_host(std::make_unique<CTradeVirtualWnd>()), m_page(std::make_unique<QuoteRecordPage>()) {}

CDeepReportWnd::~CDeepReportWnd() {
    // The order matters: the host's bare pointers and the tile lists are emptied before the
    // objects behind them are freed, and the tips go while the host they were created on still
    // exists.
    m_host->m_pTips = nullptr;
    m_tips.reset();
    m_host->m_tiles.clear();
    m_active.clear();
    m_spare.clear();
    m_owned.clear();
}

BOOL CDeepReportWnd::Create(const RECT& rect, CWnd* parent, CWnd* owner) {
    if (!CreateEx(0, u"KvzDeepReportWnd", u"", 0x56002800, rect, parent, kId)) return FALSE;
    m_pOwner = owner;
    CData::GetInstance()->GetMarketData().AddWnd(GetSafeHwnd());
    m_host->m_nTileWidth = kTileWidth;
    m_host->m_nTileHeight = kTileHeight;
    m_host->m_nScrollBarTop = 12;
    // Without an owner, the host's notifications come to this window instead.
    m_host->m_pNotifyWnd = owner ? owner : this;
    // A tile dragged out goes through the owner (the board), as a row of its grid does.
    m_host->m_pDragHandler = dynamic_cast<IDragMoveCellHander*>(owner);
    m_host->Create(CRect(0, 0, 100, 100), this);
    if (m_host->GetSafeHwnd()) {
        m_tips = std::make_unique<CDlgTips>(m_host.get());
        if (m_tips->Create(CDlgTips::IDD, m_host.get())) {
            m_tips->ShowWindow(SW_HIDE);
            m_host->m_pTips = m_tips.get();
        } else {
            m_tips.reset();
        }
    }
    SetTimer(kTileTimer, 2000);
    CTradeData::GetInstance()->AddWnd(GetSafeHwnd());
    return TRUE;
}

void CDeepReportWnd::OnDestroy() {
    CData::GetInstance()->GetMarketData().RemoveWnd(GetSafeHwnd());
    KillTimer(kTileTimer);
    CWnd::OnDestroy();
}

bool CDeepReportWnd::IsTradable(std::int32_t productId) {
    ProductTradeInfo info;
    // Id 0 marks an empty record. A product without trade information counts as not tradable.
    return productId != 0 && CTradeData::GetInstance()->GetProductTradeInfo(productId, info) && info.tradable;
}

void CDeepReportWnd::PrepareTile(CTradeCell* tile) {
    tile->Reset();
    tile->EnableButtons(true);
    tile->RefreshTradeFlag();
    tile->ApplyTradeSettings();
    tile->RefreshButtonImages();
}

void CDeepReportWnd::SetBlock(int tiles, const DepthBlock* block) {
    // A null block keeps the name and key in use and changes only the tiles and the sorting.
    if (block) {
        m_blockName = block->name;
        m_blockKey = block->key;
    }
    SetTileCount(tiles);
    m_nSortColumn = 0;
    m_bAscending = true;
    // The index is checked against the new list because SetTileCount may have shortened it: with
    // current tile 7 and 4 tiles left, there is nothing to deactivate here.
    if (m_host->m_nCurrent >= 0 && m_host->m_nCurrent < static_cast<int>(m_active.size())) m_active[m_host->m_nCurrent]->Deactivate();
    m_host->m_nCurrent = 0;
    if (!m_active.empty()) m_active[0]->Activate();
}

// Tiles are recycled, not destroyed: surplus ones move from the back of the active list to the
// spare list, and growth uses up the spares before it creates more. Going from 6 tiles to 4 parks
// tile 5 and then 4; going on to 7 takes back 5, then 4, and creates one. A negative count changes
// nothing.
void CDeepReportWnd::SetTileCount(int n) {
    if (n < 0) return;
    m_host->m_nTileWidth = kTileWidth;
    m_host->m_nTileHeight = kTileHeight;
    m_host->m_nItemCount = n;
    while (static_cast<int>(m_active.size()) > n) {
        CTradeCell* t = m_active.back();
        m_active.pop_back();
        t->ShowWindow(FALSE, TRUE);
        m_spare.push_back(t);
    }
    while (static_cast<int>(m_active.size()) < n && !m_spare.empty()) {
        CTradeCell* t = m_spare.front();
        m_spare.erase(m_spare.begin());
        m_active.push_back(t);
    }
    while (static_cast<int>(m_active.size()) < n) {
        m_owned.push_back(std::make_unique<CTradeCell>());
        CTradeCell* t = m_owned.back().get();
        if (m_host->GetSafeHwnd()) t->Create(m_host.get(), kTileWidth, kTileHeight, nullptr);
        m_active.push_back(t);
    }
    // The host has its own copy of the list, which must be renewed before LayoutTiles so that it
    // does not place tiles that went spare.
    m_host->m_tiles.assign(m_active.begin(), m_active.end());
    for (CTradeCell* t : m_active) {
        PrepareTile(t);
        t->ShowWindow(TRUE, TRUE);
        t->Invalidate(FALSE);
    }
    if (m_host->GetSafeHwnd()) {
        m_host->LayoutTiles();
        // The places of tiles that went spare show the empty ground again, not their last picture.
        m_host->Invalidate(FALSE);
    }
    // Posted, so the lots boxes are shown or hidden only after the current handler has finished.
    if (GetSafeHwnd()) PostMessage(kLotsMessage, 0, 0);
}

bool CDeepReportWnd::UpdateRptMarketData(const DepthBlock& block, bool active) {
    WriteLog(5, u"CDeepReportWnd::UpdateRptMarketData(). Active:%d", active ? 1 : 0);
    const int tiles = static_cast<int>(m_active.size());
    int start = 0, count = tiles;
    if (!m_bAllTiles) {
        count = m_host->m_nLastVisible - m_host->m_nFirstVisible + 1;
        start = count >= tiles ? m_host->m_nFirstVisible : m_host->m_nItemCount - count;
        if (start < 0) count = 0;
    }
    int sortColumn = m_nSortColumn, order = m_bAscending ? 1 : 2;
    // With no tile in view, the request starts at 0 in the default order. Only the locals change,
    // so the chosen sort column and direction stay in the members.
    if (count < 1) {
        start = 0;
        count = QuoteRecordPage::kSize;
        sortColumn = 0;
        order = 1;
    }
    // Cleared first, so that a call that delivers nothing does not leave the previous page's
    // records to be dealt out again.
    m_page->count = 0;
    QuoteRequestBlock rb;
    // Only an active request takes a new id and names the one it replaces; a passive one leaves
    // the pending id and key as they are.
    if (active) {
        rb.prevRequestId = m_pendingId;
        rb.prevMarketKey = m_pendingKey;
        rb.newRequestId = NextRequestId();
    }
    CMarketData& md = CData::GetInstance()->GetMarketData();
    // Key 255 looks the block up by its name; for other blocks the key itself is passed as the id.
    if (block.key == 255)
        md.GetBlockMarkets(block.name, 255, sortColumn, order, start, 1000, m_page.get(), &rb, active);
    else
        md.GetBourseMarkets(static_cast<std::uint32_t>(block.key), sortColumn, order, start, 1000, m_page.get(), &rb, active);
    if (active) {
        m_pendingId = rb.newRequestId;
        m_pendingKey = block.key;
    }
    // Has to come before the loop below, since it may reorder the records that the tiles are
    // filled from.
    KeepWatchListOrder(block, sortColumn, order, active);
    const int records = std::min(m_page->count, QuoteRecordPage::kSize);
    std::size_t next = 0;
    int tradableSeen = 0;
    for (int i = 0; i < records && next < m_active.size(); ++i) {
        QuoteRecord& q = m_page->records[i];
        if (!IsTradable(q.productId)) continue;
        // Only tradable records count towards the skip. With start 2 and records A, x, B, C, where
        // x is not tradable, A and B are passed over and C goes to the first tile.
        if (tradableSeen++ < start && !m_bAllTiles) continue;
        CTradeCell* tile = m_active[next++];
        if (!q.valid) {
            tile->Reset();
            tile->RefreshTradeFlag();
            tile->EnableButtons(true);
            tile->Invalidate(FALSE);
        } else {
            // The tile gets the address of a record inside m_page, which the next request
            // overwrites, so the pointer must not be relied on after that.
            tile->OnMessage(CTradeCell::kQuoteMessage, reinterpret_cast<WPARAM>(&q), 0);
        }
    }
    // Tiles without a record are reset: with 12 tiles and 9 records dealt out, these are tiles 9
    // to 11.
    for (; next < m_active.size(); ++next) {
        CTradeCell* tile = m_active[next];
        tile->Reset();
        tile->EnableButtons(true);
        tile->RefreshTradeFlag();
        tile->Invalidate(FALSE);
    }
    return true;
}

// Keeps the rows of a key 255 block in place between active requests, as long as name, column and
// direction stay the same. If the kept order is 7, 3, 9 and the page arrives as 3, 5, 9, 7, it
// becomes 7, 3, 9, 5. An active request or a change of sorting accepts the order as delivered; a
// block with another key drops the kept one.
void CDeepReportWnd::KeepWatchListOrder(const DepthBlock& block, int column, int order, bool active) {
    const int n = std::clamp(m_page->count, 0, QuoteRecordPage::kSize);
    if (block.key != 255) {
        m_keptOrder.clear();
        return;
    }
    const bool same = block.name == m_keptName && column == m_keptColumn && order == m_keptDirection;
    if (!active && same && !m_keptOrder.empty()) {
        // The products in the order kept; new ones after them, as sorted now.
        std::map<std::int32_t, std::size_t> rank;
        // For a product listed twice, emplace keeps the first position, so both rows sort to that
        // place.
        for (std::size_t i = 0; i < m_keptOrder.size(); ++i) rank.emplace(m_keptOrder[i], i);
        std::stable_sort(m_page->records, m_page->records + n, [&rank](const QuoteRecord& a, const QuoteRecord& b) {
            const auto ra = rank.find(a.productId), rb = rank.find(b.productId);
            return (ra == rank.end() ? SIZE_MAX : ra->second) < (rb == rank.end() ? SIZE_MAX : rb->second);
        });
    }
    m_keptName = block.name;
    m_keptColumn = column;
    m_keptDirection = order;
    // The order now on the page is remembered, newcomers included, so they too hold their place at
    // the next passive update.
    m_keptOrder.clear();
    for (int i = 0; i < n; ++i) m_keptOrder.push_back(m_page->records[i].productId);
}

// Only forgets the request on this side and logs it. The next active request then names 0 as its
// predecessor.
void CDeepReportWnd::CancelPendingRequest() {
    if (m_pendingId) WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_pendingId, 0);
    m_pendingId = 0;
    m_pendingKey = 0;
}

bool CDeepReportWnd::CollectTradableIds(std::vector<std::int32_t>& ids) const {
    ids.clear();
    for (int i = 0; i < QuoteRecordPage::kSize; ++i) {
        const std::int32_t id = m_page->records[i].productId;
        if (id && IsTradable(id)) ids.push_back(id);
    }
    // True means that the number of tradable products differs from the number of tiles: 13 ids for
    // 12 tiles give true, 12 give false.
    return ids.size() != m_active.size();
}

void CDeepReportWnd::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(21));
}

void CDeepReportWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A size message can arrive while CreateEx is still running, before the host has a window.
    if (m_host->GetSafeHwnd()) {
        m_host->MoveWindow(0, 0, cx, cy);
        m_host->ShowWindow(SW_SHOW);
    }
    Invalidate(FALSE);
}

void CDeepReportWnd::OnTimer(UINT_PTR id) {
    if (id == kTileTimer)
        for (CTradeCell* t : m_active) {
            t->OnPeriodicUpdate();
            t->Invalidate(FALSE);
        }
    CWnd::OnTimer(id);
}

CWnd* CDeepReportWnd::TileHostWnd() const { return m_host.get(); }

void CDeepReportWnd::SelectTile(int index) { m_host->SetCurrentTile(index); }

BOOL CDeepReportWnd::ShowTileTip(BOOL show, const CString& text, const RECT& rect) { return m_host->ShowTips(show, text, rect); }

std::int32_t CDeepReportWnd::SelectedProduct() const {
    const int i = m_host->m_nCurrent;
    // The host's index can lie outside the list, for example after the list has shrunk; the result
    // is then 0, meaning no product.
    if (i < 0 || i >= static_cast<int>(m_active.size())) return 0;
    return m_active[static_cast<std::size_t>(i)]->Current().productId;
}

LRESULT CDeepReportWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Swallowed, because the default handling of WM_CLOSE would destroy the window.
    if (message == WM_CLOSE) return 0;
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == CTradeVirtualWnd::kId && hdr->code == NM_RCLICK) {
            // The board hears the right click as its depth report's.
            NMHDR out{};
            out.hwndFrom = m_hWnd;
            out.idFrom = kId;
            out.code = NM_RCLICK;
            // SendMessage returns only after the parent has handled the notice, so a header on the
            // stack lives long enough.
            if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, kId, reinterpret_cast<LPARAM>(&out));
            return 0;
        }
    }
    if (message == kLotsMessage) {
        const int mode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
        for (CTradeCell* t : m_active) {
            if (!t->LotsBox() || !t->IsVisible()) continue;
            // Trade mode 0 hides the lots box. The tile's own flag is set before the controls are
            // repositioned, and the real window follows if it exists.
            t->SetChildCtrlShown(t->LotsBox(), mode != 0 ? 1 : 0);
            t->RepositionChildCtrls();
            if (t->LotsBox()->GetSafeHwnd()) t->LotsBox()->ShowWindow(mode != 0 ? SW_SHOW : SW_HIDE);
        }
        return 0;
    }
    if (message == WM_DATA_UPDATE) {
        switch (static_cast<int>(wParam)) {
        case DU_PRODUCT:
        case DU_CONFIG:  // also a skin change: the white skin has its own button pictures
            for (CTradeCell* t : m_active) t->RefreshButtonImages();
            break;
        case DU_LANGUAGE:
            for (CTradeCell* t : m_active) t->Refresh();
            break;
        case 36:  // the trade settings changed
            for (CTradeCell* t : m_active) t->ApplyTradeSettings();
            // The layout follows the settings just applied to the tiles, and the posted message
            // then brings the lots boxes into line with the trade mode.
            if (m_host->GetSafeHwnd()) m_host->LayoutTiles();
            PostMessage(kLotsMessage, 0, 0);
            break;
        case 152:
            for (CTradeCell* t : m_active) {
                t->RefreshTradeFlag();
                t->EnableButtons(true);
                if (t->TradeMode() != 0) t->ShowLastLots();
            }
            break;
        default:
            break;
        }
        return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
