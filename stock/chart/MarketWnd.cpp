/*
 * Shows one product's quote as a two-column grid of labels and values, with the rows chosen by the
 * product's market kind. SetProduct picks the product, LoadQuote fetches the record, BuildItems
 * turns it into finished strings and colours, and Draw only paints those. Loading fails until
 * SetActive has been called, so a product set earlier gets its rows at that call. UpdateData then
 * repeats the load and rebuild. The last request id is kept so that a renewal can name its
 * predecessor and the destructor can cancel it.
 */
#include "chart/MarketWnd.h"

#include <cmath>
#include <cstring>

#include "chart/ChartHelpers.h"
#include "chart/FenBiWnd.h"
#include "chart/PriceWnd.h"
#include "controls/VirtualScreen.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"

using namespace chartpaint;
using sidepanel::HasValue;
using sidepanel::NonZero;

namespace {

// Row height in pixels, shared by GetHeight and Draw so that the reported height matches what is
// painted.
constexpr int kMarketWndRow = 20;

// How an item's value is written and coloured.
enum Rule { PRICE, REFERENCE, CHANGE, RATIO, VOLUME, AMOUNT, RANGE, VOLUME_RATIO, PE, TURNOVER };

// Which number an item shows. It is separate from Rule because many fields share one way of being
// written.
enum Field { F_PRICE, F_CHANGE, F_PREV, F_CHANGE_RATIO, F_RANGE, F_OPEN, F_HIGH, F_LOW, F_AVERAGE, F_VOLUME, F_CUR_VOLUME,
             F_AMOUNT, F_VOLUME_RATIO, F_PE, F_TURNOVER, F_OPEN_INTEREST, F_POSITION_CHANGE };

struct ItemDef {
    UINT text;
    Field field;
    Rule rule;
};

// Table order is screen order: even indexes go to the left column and odd ones to the right, so
// index 3 lands in the second row on the right.
constexpr ItemDef kFx[] = {{20600, F_PRICE, PRICE},         {20604, F_CHANGE, CHANGE}, {20608, F_PREV, REFERENCE},
                           {20612, F_CHANGE_RATIO, RATIO},  {20616, F_RANGE, RANGE},   {20620, F_OPEN, PRICE},
                           {20624, F_HIGH, PRICE},          {20628, F_LOW, PRICE}};
constexpr ItemDef kStock[] = {{20632, F_PRICE, PRICE},         {20636, F_AVERAGE, PRICE},   {20640, F_CHANGE, CHANGE},
                              {20644, F_PREV, REFERENCE},      {20648, F_CHANGE_RATIO, RATIO}, {20652, F_OPEN, PRICE},
                              {20656, F_VOLUME, VOLUME},       {20660, F_HIGH, PRICE},      {20664, F_CUR_VOLUME, VOLUME},
                              {20668, F_LOW, PRICE},           {20672, F_AMOUNT, AMOUNT},   {20676, F_VOLUME_RATIO, VOLUME_RATIO},
                              {20680, F_PE, PE},               {20684, F_TURNOVER, TURNOVER}};
// F_POSITION_CHANGE has to stay last, because kind 3 takes this table without its final entry.
constexpr ItemDef kFutures[] = {{20688, F_PRICE, PRICE},        {20692, F_CUR_VOLUME, VOLUME}, {20696, F_AVERAGE, PRICE},
                                {20700, F_CHANGE, CHANGE},      {20704, F_PREV, REFERENCE},    {20708, F_CHANGE_RATIO, RATIO},
                                {20712, F_OPEN, PRICE},         {20716, F_HIGH, PRICE},        {20720, F_LOW, PRICE},
                                {20724, F_VOLUME, VOLUME},      {20728, F_OPEN_INTEREST, VOLUME},
                                {20732, F_POSITION_CHANGE, VOLUME}};

// The items of a market kind: FX and metals 8, stock-like 14, futures 12 (kind 2) or the first 11
// (kind 3), anything else none.
std::pair<const ItemDef*, int> ItemsOfKind(int kind) {
    // The counts are written by hand and must not exceed the table lengths, or BuildItems would
    // read past the array.
    switch (kind) {
        case 1: return {kStock, 14};
        case 2: return {kFutures, 12};
        case 3: return {kFutures, 11};
        case 4:
        case 8: return {kFx, 8};
        default: return {nullptr, 0};
    }
}

// Copies the bytes instead of casting the pointer, so the read needs no alignment. Nothing checks
// the offset; the caller must leave room for a whole float.
float FinanceFloat(const QuoteRecord& q, int offset) {
    float v;
    std::memcpy(&v, q.finance + offset, sizeof v);
    return v;
}

CString Percent(double v) {
    CString s;
    s.Format(u"%0.2f%%", v);
    return s;
}

}  // namespace

// Gathers the values whose place in the record depends on the kind. The same slot changes meaning:
// d1 is the average for kinds 1 and 3 but the change ratio for kind 2. Whatever a kind does not
// fill keeps the no-value float.
CMarketWnd::Derived CMarketWnd::DerivedValues(const QuoteRecord& r, int kind) {
    const float none = NoValueFloat();
    const QuoteFields& q = r.quote;
    Derived d{none, none, none, none, none, none, none, none};
    switch (kind) {
        case 1:
            d.changeRatio = QuoteWord(q, 76);
            d.rangeRatio = QuoteWord(q, 80);
            d.average = r.d1;
            d.turnover = QuoteWord(q, 72);
            d.volumeRatio = QuoteWord(q, 68);
            d.pe = FinanceFloat(r, 20);
            break;
        case 2:
            d.changeRatio = r.d1;
            d.rangeRatio = r.d2;
            d.average = r.d3;
            d.openInterest = q.value44;
            d.positionChange = q.value48;
            break;
        case 3:
            d.changeRatio = QuoteWord(q, 76);
            d.rangeRatio = QuoteWord(q, 80);
            d.average = r.d1;
            d.openInterest = q.value44;
            break;
        case 4:
        case 8:
            d.changeRatio = QuoteWord(q, 64);
            d.rangeRatio = QuoteWord(q, 68);
            break;
        default:
            break;
    }
    return d;
}

CMarketWnd::~CMarketWnd() {
    // m_nId is first assigned in SetProduct, so without a product there is nothing to cancel.
    if (m_bData) fenbi::CancelRequest(m_nId, m_nReqId);
}

void CMarketWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    m_bActive = m_bData = 0;
    m_nReqId = 0;
}

void CMarketWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

// On failure the quote is marked invalid and false is returned, which tells the callers not to
// rebuild the items.
bool CMarketWnd::LoadQuote(bool newRequest) {
    if (!m_bActive) {
        m_quote.valid = 0;
        return false;
    }
    QuoteRequestBlock req{};
    if (newRequest) {
        // The old id must be copied before m_nReqId is overwritten below, otherwise the request
        // would name itself as its predecessor.
        req.prevRequestId = m_nReqId;
        req.newRequestId = CDataInterface::NextRequestId();
        m_nReqId = req.newRequestId;
    }
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nId, &m_quote, newRequest ? &req : nullptr, newRequest)) {
        m_quote.valid = 0;
        return false;
    }
    return true;
}

void CMarketWnd::SetProduct(int id) {
    m_bData = 1;
    m_nId = id;
    m_nDigits = GetPriceDigits(id);
    // Cleared before loading, so a failed load leaves no rows of the previous product behind.
    m_items.clear();
    if (LoadQuote(true)) BuildItems();
}

void CMarketWnd::SetActive(int) {
    m_bActive = 1;
    if (!m_bData) return;
    if (LoadQuote(true)) BuildItems();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CMarketWnd::UpdateData(int id, int newRequest) {
    // An id of -1 matches whichever product is set; other ids must equal it.
    if (!m_bData || (id != -1 && id != m_nId)) return;
    // Once an hour (by the quote's own clock) the subscription is renewed.
    const std::uint32_t t = m_quote.quote.time;
    // The time comes from the quote already held, as it is read before the load below. A time of
    // 7200 renews, 7201 does not.
    const bool renew = newRequest != 0 || (m_quote.valid && t != 0xFFFFFFFFu && t % 3600 == 0);
    if (LoadQuote(renew)) BuildItems();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

int CMarketWnd::GetHeight() const {
    if (!m_bData) return 0;
    const int n = ItemsOfKind(sidepanel::MarketKind(m_nId)).second;
    // Rounds an odd count up to a full row: 11 items give 6 rows, 120 pixels. The kind alone
    // decides this, so the height stays the same when no quote could be loaded.
    return (n + 1) / 2 * kMarketWndRow;
}

void CMarketWnd::BuildItems() {
    m_items.clear();
    const COLORREF D = Kind(104);
    const int kind = sidepanel::MarketKind(m_nId);
    const auto [defs, count] = ItemsOfKind(kind);
    const QuoteFields& q = m_quote.quote;
    const Derived d = DerivedValues(m_quote, kind);
    const bool valid = m_quote.valid != 0;
    // Change and change ratio are shown only when there is a current price to base them on.
    const bool priceOk = HasValue(q.price) && NonZero(q.price);
    CTextRes* texts = CTextRes::GetInstance();
    for (int i = 0; i < count; ++i) {
        const ItemDef& def = defs[i];
        StatItem item;
        item.label = texts->LoadStringW(def.text, 1);
        // Default colour: one entry for quantities, another for price-like items. The rules below
        // override it where a direction is known.
        item.colour = def.rule == VOLUME || def.rule == AMOUNT || def.rule == RANGE || def.rule == VOLUME_RATIO ||
                              def.rule == PE || def.rule == TURNOVER
                          ? Colour(6)
                          : D;
        // Without a valid quote the item is still added with its label, since its index decides
        // its place in the grid.
        if (!valid) {
            m_items.push_back(item);
            continue;
        }
        float v = 0;
        switch (def.field) {
            case F_PRICE: v = q.price; break;
            case F_CHANGE: v = q.change; break;
            case F_PREV: v = q.prevClose; break;
            case F_CHANGE_RATIO: v = d.changeRatio; break;
            case F_RANGE: v = d.rangeRatio; break;
            case F_OPEN: v = q.open; break;
            case F_HIGH: v = q.high; break;
            case F_LOW: v = q.low; break;
            case F_AVERAGE: v = d.average; break;
            case F_VOLUME: v = q.volume; break;
            case F_CUR_VOLUME: v = q.curVolume; break;
            case F_AMOUNT: v = q.amount; break;
            case F_VOLUME_RATIO: v = d.volumeRatio; break;
            case F_PE: v = d.pe; break;
            case F_TURNOVER: v = d.turnover; break;
            case F_OPEN_INTEREST: v = d.openInterest; break;
            case F_POSITION_CHANGE: v = d.positionChange; break;
        }
        switch (def.rule) {
            case PRICE:
                item.value = FormatFloatPrice(m_nDigits, v, false);
                // Coloured against the previous close only if both numbers are present and
                // nonzero; otherwise the default colour stays.
                if (HasValue(v) && NonZero(v) && HasValue(q.prevClose) && NonZero(q.prevClose))
                    item.colour = Colour(sidepanel::CompareEntry(m_nId, v, q.prevClose));
                break;
            case REFERENCE:
                item.value = FormatFloatPrice(m_nDigits, v, false);
                break;
            case CHANGE:
                if (priceOk && HasValue(v)) {
                    item.value = FormatFloatPrice(m_nDigits, v, true);
                    item.colour = Colour(sidepanel::CompareEntry(m_nId, v, 0));
                } else {
                    item.value = u"---";
                }
                break;
            case RATIO:
                if (priceOk && HasValue(v)) {
                    // The ratio is a fraction, so 0.0123 is written as 1.23%. Exactly zero keeps
                    // the default colour.
                    item.value = Percent(static_cast<double>(v) * 100);
                    if (v > 0) item.colour = Colour(35);
                    else if (v < 0) item.colour = Colour(37);
                } else {
                    item.value = u"---";
                }
                break;
            case RANGE:
                item.value = HasValue(v) ? Percent(static_cast<double>(v) * 100) : CString(u"---");
                break;
            case VOLUME: item.value = FormatVolume(v); break;
            case AMOUNT: item.value = FormatVolumeEx(v); break;
            case VOLUME_RATIO:
                if (HasValue(v))
                    item.value.Format(u"%0.2f", static_cast<double>(v));
                else
                    item.value = u"---";
                break;
            case PE:
                // Missing and zero both show dashes. Otherwise 12.37 becomes 12.42, then 124.2,
                // cut to 124 and written as 12.4, while 12.34 gives 12.3.
                if (HasValue(v) && NonZero(v)) {
                    // One decimal, truncated toward zero after adding half of the second decimal.
                    const double tenth = std::trunc((static_cast<double>(v) + 0.05) * 10) / 10;
                    item.value.Format(u"%0.1f", tenth);
                } else {
                    item.value = u"---";
                }
                break;
            case TURNOVER:
                // Unlike the change ratio and range, this value is already in percent and is not
                // multiplied by 100.
                item.value = HasValue(v) ? Percent(static_cast<double>(v)) : CString(u"---");
                break;
        }
        m_items.push_back(item);
    }
}

void CMarketWnd::Draw(int layer, CDC* dc) {
    if (layer != 0 || !dc) return;
    // The background is filled even without a product, which wipes whatever was painted before.
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, Kind(82));
    if (!m_bData) return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const int half = m_nWidth / 2;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const int column = static_cast<int>(i % 2), row = static_cast<int>(i / 2);
        // Leaves 6 pixels on each side of a column: with a width of 200 the right column runs from
        // 106 to 194. Label and value share this rectangle, aligned to opposite edges.
        const RECT r{half * column + 6, kMarketWndRow * row, half * column + 6 + half - 12, kMarketWndRow * row + kMarketWndRow};
        {
            // The inner block ends the label font's scope before the value font is selected.
            FontScope font(dc, 2);
            Text(dc, m_items[i].label, r, Kind(84), DT_LEFT);
        }
        FontScope font(dc, 3);
        Text(dc, m_items[i].value, r, m_items[i].colour, DT_RIGHT);
    }
    dc->SetBkMode(oldMode);
}
