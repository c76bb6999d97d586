/*
 * Loads the newest ticks of one product and paints them as rows, with cell formatting kept in free
 * functions. Activation, a product change, a data update or a changed height leads to LoadTicks,
 * which fills m_ticks with as many ticks as fit plus one older tick for comparison; Draw then
 * works from that list alone. A shownCount of -1 marks a list that could not be loaded. Loading
 * needs the pane to be active, and the last request id is kept so that a later load or a
 * cancellation can refer to it.
 */
#include "chart/FenBiWnd.h"

#include <algorithm>
#include <cmath>

#include "chart/ChartHelpers.h"
#include "controls/ImageHelpers.h"
#include "controls/VirtualScreen.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/MarketClock.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/GdiPlus.h"

using namespace chartpaint;

namespace fenbi {

Pictures::Pictures() {
    const UINT ids[4] = {589, 590, 5645, 5647};
    for (std::size_t i = 0; i < m_img.size(); ++i) {
        Gdiplus::Image* img = nullptr;
        // A picture that fails to load leaves its slot null, which Complete reports; the
        // destructor can delete null slots without a test.
        if (LoadPngFromResource(ids[i], &img)) m_img[i] = img;
    }
}

Pictures::~Pictures() {
    for (Gdiplus::Image* img : m_img) delete img;
}

bool Pictures::Complete() const {
    return std::all_of(m_img.begin(), m_img.end(), [](Gdiplus::Image* i) { return i != nullptr; });
}

bool HasVolume(const std::uint8_t marketKey[4]) { return marketKey[2] != 4 && marketKey[2] != 8; }

CString TimeHeading() {
    CString text = CClientConfig::GetText(TEXT_FENBILIST_TITLE);
    const int at = text.Find(u"(GMT+d)");
    if (at >= 0) {
        CString zone;
        zone.Format(u"(GMT%+d)", GetUserTimeZone());
        // The placeholder is 7 characters long, hence the skip. The sign is always printed, so an
        // offset of 8 gives "(GMT+8)" and -5 gives "(GMT-5)".
        text = text.Left(at) + zone + text.Mid(at + 7);
    }
    return text;
}

CString TimeText(std::uint32_t t) {
    TimeParts p;
    SplitUserTime(t, &p);
    CString s;
    s.Format(u"%02d:%02d:%02d", p.hour, p.minute, p.second);
    return s;
}

CString VolumeText(const TickRecord& t, int marketKind) {
    CString s = FormatVolume(t.volume) + u"  ";
    if (marketKind == 1) {
        if (t.extra[0]) s += static_cast<char16_t>(t.extra[0]);
        else s += u"  ";
    }
    return s;
}

COLORREF PriceColour(std::int32_t productId, float price, const TickRecord* prev) {
    if (!prev) return Kind(174);
    TradeSession session;
    const int d = CData::GetInstance()->GetTradeSession(0, productId, &session) ? session.decimals : 3;
    // A tenth of the last decimal place, so float rounding noise does not count as a move. With 2
    // decimals the tolerance is 0.001: 1.26 after 1.25 is a rise, while a difference of 0.0001
    // counts as unchanged.
    const double tolerance = std::pow(10.0, -(d + 1));
    const double diff = static_cast<double>(price) - prev->price;
    if (diff > tolerance) return Kind(172);
    if (diff < -tolerance) return Kind(173);
    return Kind(174);
}

const TickRecord* PreviousTick(const TickList& list, int i, bool hasPrev) {
    // The first shown tick has a known previous one only when the loader kept it for colouring.
    if (i <= list.firstShownIndex && !hasPrev) return nullptr;
    // Guards the index at both ends, so a caller gets null instead of a pointer outside the
    // records.
    if (i - 1 < 0 || static_cast<std::size_t>(i - 1) >= list.records.size()) return nullptr;
    return &list.records[static_cast<std::size_t>(i - 1)];
}

void CancelRequest(std::int32_t productId, int reqId) {
    // Id 0 means no request is outstanding. Without a data connection or a known symbol the
    // function also returns without sending anything.
    if (reqId == 0) return;
    CDataInterface* di = CDataInterface::GetInstance();
    if (!di || (!di->HasHistory() && !di->HasMarket())) return;
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(productId, &info)) return;
    WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", reqId, productId);
    di->ReqCancel(ReqCancelRecord{static_cast<std::int32_t>(info.Key()), productId, reqId});
}

}  // namespace fenbi

namespace {
constexpr int kFenBiWndHeader = 25;
constexpr int kFenBiWndRow = 24;
}  // namespace

CFenBiWnd::CFenBiWnd() {
    m_ticks.Reserve(fenbi::kRoom);
    m_ticks.shownCount = -1;
}

CFenBiWnd::~CFenBiWnd() {
    if (m_nId) {
        CDataInterface::GetInstance()->RemoveSubscription(m_nId, false);
        CDataInterface::GetInstance()->SendSubscription(true);
    }
    if (m_bData) fenbi::CancelRequest(m_nId, m_nReqId);
}

void CFenBiWnd::Create(CVirtualScreen* screen, int cx, int cy) {
    m_pScreen = screen;
    m_nWidth = cx;
    m_nHeight = cy;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
    m_bReloadOnTimer = 0;
    screen->SetWndTimer(this, 0, 500);
}

void CFenBiWnd::Repaint() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CFenBiWnd::SetActive(BOOL b) {
    // Must be set before LoadTicks, which refuses to load while the pane is inactive.
    m_bActive = b ? 1 : 0;
    if (!m_bData) return;
    if (m_bActive) {
        LoadTicks(true);
        Repaint();
    } else {
        fenbi::CancelRequest(m_nId, m_nReqId);
        // Cleared so that the same request is not cancelled again by the destructor or a second
        // deactivation.
        m_nReqId = 0;
    }
}

void CFenBiWnd::SetProduct(int nId) {
    if (nId != m_nId) {
        // Runs while m_nId still holds the old product, because the swap needs both ids; the
        // assignment below must stay after it.
        CDataInterface::GetInstance()->ReplaceSubscription(m_nId, nId, false);
        CDataInterface::GetInstance()->SendSubscription(true);
    }
    m_bData = 1;
    m_nId = nId;
    m_nDigits = GetPriceDigits(nId);
    LoadTicks(true);
    Repaint();
}

void CFenBiWnd::UpdateData(int nID, int bRequest) {
    // An id of -1 addresses whichever product is shown; other ids must match it.
    if (!m_bData || (nID != -1 && nID != m_nId)) return;
    LoadTicks(bRequest != 0);
    if (m_pScreen && m_pScreen->GetSafeHwnd()) Repaint();
}

void CFenBiWnd::OnSize(int cx, int cy) {
    const bool taller = cy != m_nHeight;
    m_nWidth = cx;
    m_nHeight = cy;
    // Only the height decides how many ticks are needed. The reload waits for the timer, so a run
    // of size changes between two ticks of it costs one request.
    if (m_bData && taller) m_bReloadOnTimer = 1;
}

void CFenBiWnd::OnTimer(UINT) {
    if (!m_bReloadOnTimer) return;
    m_bReloadOnTimer = 0;
    LoadTicks(true);
    Repaint();
}

void CFenBiWnd::OnLButtonDblClk(int, int) {
    if (m_pHost && m_pHost->GetHostViewKind() == fenbi::kTickViewKind) m_pHost->ToggleFullTickList();
}

int CFenBiWnd::RowCount() const {
    // Counts whole rows only: a height of 100 leaves 75 pixels below the header, which is 3 rows.
    // Very small heights still give 1, so LoadTicks always asks for something.
    const int n = (m_nHeight - kFenBiWndHeader) / kFenBiWndRow;
    return m_nHeight < kFenBiWndHeader || n <= 0 ? 1 : n;
}

bool CFenBiWnd::LoadTicks(bool bRequest) {
    if (!m_bActive) {
        m_ticks.shownCount = -1;
        return false;
    }
    const int n = RowCount();
    QuoteRequestBlock req{};
    if (bRequest) {
        // The new request carries the id of the one before it, so m_nReqId may be overwritten only
        // after this line.
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    // The stores lock themselves inside their calls.
    CData* data = CData::GetInstance();
    // Asks for one tick more than there are rows; without it the oldest visible tick would have
    // nothing to be compared with.
    if (!data->GetDetailData().GetOneDetail(m_nId, -1, -(n + 1), &m_ticks, bRequest ? &req : nullptr, bRequest)) {
        m_ticks.shownCount = -1;
        return false;
    }
    // The quote's contents are not used here; only the success of the lookup matters, and a
    // failure leaves the list empty.
    QuoteRecord quote;
    if (!data->GetMarketData().GetOneMarket(m_nId, &quote, nullptr, false)) {
        m_ticks.shownCount = -1;
        return false;
    }
    m_bHasPrev = 0;
    // With 3 rows and 4 ticks received, the first index moves up by one and the count becomes 3.
    // If fewer arrive, all are shown and the oldest gets the neutral colour and no arrow.
    if (m_ticks.shownCount == n + 1) {
        // The oldest only colours the first row.
        ++m_ticks.firstShownIndex;
        m_ticks.shownCount = n;
        m_bHasPrev = 1;
    }
    return true;
}

int CFenBiWnd::RowOf(int i) const {
    const int first = m_ticks.firstShownIndex, count = m_ticks.shownCount;
    // With first 5 and count 3, oldest-first puts tick 5 in row 0 and tick 7 in row 2;
    // newest-first gives tick 5 row 2 and tick 7 row 0.
    return CConfig::GetInstance()->m_aOptions[fenbi::kOptionTickOrder] ? i - first : first + count - 1 - i;
}

const TickRecord* CFenBiWnd::TickInRow(int r) const {
    if (m_ticks.shownCount <= 0) return nullptr;
    // Searches by way of RowOf, so hit rows agree with drawn rows in either order. A row past the
    // last tick gives null.
    for (int i = m_ticks.firstShownIndex; i < m_ticks.firstShownIndex + m_ticks.shownCount; ++i)
        if (RowOf(i) == r) return &m_ticks.records[static_cast<std::size_t>(i)];
    return nullptr;
}

void CFenBiWnd::Draw(int layer, CDC* dc) {
    if (layer != 0) return;
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, Kind(82));
    if (!m_bData) return;
    dc->SetBkMode(TRANSPARENT);
    const bool volume = fenbi::HasVolume(m_ticks.marketKey);
    const int kind = m_ticks.marketKey[2];
    const int columns = volume ? 3 : 2;
    // Header.
    dc->FillSolidRect(0, 0, m_nWidth, kFenBiWndHeader, Kind(86));
    {
        FontScope font(dc, 5);
        const int hw = (m_nWidth - 12) / columns;
        CTextRes* texts = CTextRes::GetInstance();
        Text(dc, fenbi::TimeHeading(), RECT{6, 0, 6 + hw, kFenBiWndHeader}, Colour(23), DT_LEFT);
        Text(dc, texts->LoadStringW(20740, 1), RECT{6 + hw, 0, 6 + 2 * hw, kFenBiWndHeader}, Colour(23), DT_CENTER);
        if (volume)
            Text(dc, texts->LoadStringW(20744, 1), RECT{6 + 2 * hw, 0, 6 + 3 * hw, kFenBiWndHeader}, Colour(23), DT_CENTER);
    }
    if (m_ticks.shownCount <= 0) return;
    // At width 250 with three columns w is 70: the price cell spans 76 to 131, the arrow 141 to
    // 148 and the volume 146 to 216.
    const int w = (m_nWidth - 40) / columns;
    const bool arrows = m_pictures.Complete();
    int drawn = 0;
    for (int i = m_ticks.firstShownIndex; i < m_ticks.firstShownIndex + m_ticks.shownCount; ++i, ++drawn) {
        const TickRecord& t = m_ticks.records[static_cast<std::size_t>(i)];
        const int y = kFenBiWndHeader + kFenBiWndRow * RowOf(i);
        // The stripes alternate in list order from the oldest tick, not from the top row.
        dc->FillSolidRect(1, y, m_nWidth - 2, kFenBiWndRow, Kind(drawn % 2 == 0 ? 157 : 97));
        {
            FontScope font(dc, 2);
            Text(dc, fenbi::TimeText(t.time), RECT{6, y, 6 + w, y + kFenBiWndRow}, Colour(5), DT_LEFT);
        }
        FontScope font(dc, 3);
        const TickRecord* prev = fenbi::PreviousTick(m_ticks, i, m_bHasPrev != 0);
        const RECT price{6 + w, y, 6 + 2 * w - 15, y + kFenBiWndRow};
        Text(dc, FormatFloatPrice(m_nDigits, t.price, false), price, fenbi::PriceColour(m_nId, t.price, prev), DT_RIGHT);
        if (arrows && prev) {
            // The arrow depends on the difference in price points, separately from the colour's
            // tolerance; zero points draws none.
            const long long k = PriceDiffPoints(m_nDigits, t.price, prev->price);
            if (k != 0)
                DrawImageStretch(dc, k > 0 ? m_pictures.Up() : m_pictures.Down(), price.right + 10, y + 5,
                                 price.right + 17, y + 18);
        }
        if (volume)
            Text(dc, fenbi::VolumeText(t, kind), RECT{price.right + 15, y, price.right + 15 + w, y + kFenBiWndRow}, Colour(6),
                 DT_RIGHT);
    }
}
