// The session window's quote-driven updates (prices from the quote store into the trade side)
// and the cache of the group's symbol and trade-time lists in the settings database.
#include <cmath>
#include <memory>
#include <new>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeListCache.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/TraceLog.h"
#include "data/DataBase.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/zpconnect/AckCmds.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"

namespace {

// A tolerance instead of a test for exact zero: 0.0005 counts as missing, 0.001 does not.
bool PriceMissing(double v) { return v > -0.001 && v < 0.001; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data bus

LRESULT CGoldTraderDlg::OnDataUpdate(WPARAM wParam, LPARAM lParam) {
    // The low byte of wParam is the event, so 0x0104 is handled as 4. For product events lParam is
    // the product id.
    switch (static_cast<int>(wParam & 0xFF)) {
    case DU_PRODUCT:
    case 4:
        UpdateTradeQuotes(static_cast<std::int32_t>(lParam));
        break;
    case DU_MARKET_LIST: {
        // Products the market list brought a first quote of are priced now; the rest are asked.
        std::vector<TradeProductEntry*> entries;
        m_store->CopyProducts(entries);
        for (TradeProductEntry* e : entries) {
            // PriceEntry sets this flag, so an entry priced once is passed over when the next
            // market list arrives.
            if (e->quoted) continue;
            TradeQuote q;
            if (!tradesvc::GetQuote(e->productId, q)) continue;
            // The entry must hold the new price before its linked products are recalculated, and
            // the hook is handed the entry after both.
            PriceEntry(e, q);
            RecalcLinkedProducts(e, e->productId);
            m_hooks->PushTradeQuote(*e);
        }
        m_hooks->UpdateTradeQuotes(0);
        break;
    }
    case DU_NET_STATE:
    case DU_TRADE_NET_STATE:
        m_hooks->RefreshAccountFigures();
        break;
    case DMP_DICT:
        WriteLog(LOG_LEVEL_EVENT, u"recv DMP_DICT.");
        FirstReqTick();
        break;
    case DU_DETAIL_RESET:
        // The display time zone changed (the panel refills its event times itself).
        if (m_windows) m_windows->FollowDisplayTimeZone();
        break;
    default:
        break;
    }
    return 0;
}

// Stores the quote in the entry and passes it to the trade windows. Linked products and the hooks
// are left to the callers, because FirstReqTick needs the price in place before it recalculates
// anything.
void CGoldTraderDlg::PriceEntry(TradeProductEntry* entry, const TradeQuote& quote) {
    entry->buy = quote.buy;
    entry->sell = quote.sell;
    entry->last = quote.price;
    entry->quoted = 1;
    m_tradeWnd.UpdatePrice(entry->productId, entry->sell, entry->buy);
}

// Drops all trade windows and builds them again from the store. The prices the entries already
// hold are set at once, so a new window need not wait for the next quote.
void CGoldTraderDlg::RefillTradeWnd() {
    m_tradeWnd.RemoveAllTradeWnd();
    std::vector<TradeProductEntry*> entries;
    m_store->CopyProducts(entries);
    for (const TradeProductEntry* e : entries) {
        // An entry without a symbol gets no window, as the number of digits is read from the
        // symbol.
        if (!e || !e->symbol) continue;
        const std::string code = platform::Utf16ToUtf8(e->tradeCode.view());
        CString name = m_store->DisplayName(code);
        if (name.IsEmpty()) name = e->tradeCode;
        m_tradeWnd.AddTradeWnd(e->productId, code, name, static_cast<int>(e->symbol->Digits));
        m_tradeWnd.UpdatePrice(e->productId, e->sell, e->buy);
    }
}

// An id of 0 means all products, any other id just that one. The account figures are refreshed
// once at the end, after the last price is in, and not per product.
void CGoldTraderDlg::UpdateTradeQuotes(std::int32_t productId) {
    if (productId != 0) {
        TradeProductEntry* e = m_store->FindProductById(productId);
        TradeQuote q;
        // A product that is not traded, or has no quote yet, changes nothing.
        if (!e || !tradesvc::GetQuote(productId, q)) return;
        PriceEntry(e, q);
        RecalcLinkedProducts(e, e->productId);
        m_hooks->PushTradeQuote(*e);
    } else {
        m_hooks->UpdateTradeQuotes(0);
        std::vector<TradeProductEntry*> entries;
        m_store->CopyProducts(entries);
        for (TradeProductEntry* e : entries) {
            TradeQuote q;
            if (!tradesvc::GetQuote(e->productId, q)) continue;
            PriceEntry(e, q);
            RecalcLinkedProducts(e, e->productId);
            m_hooks->PushTradeQuote(*e);
        }
    }
    m_hooks->RefreshAccountFigures();
}

// Works in two passes around the handover of the lists. The first fills missing prices, so
// positions, orders and deals are handed over with prices in place where a quote exists; the
// second recalculates each product's rows, takes the quote again and pushes it. Totals and
// summaries follow when all rows are done.
void CGoldTraderDlg::FirstReqTick() {
    std::vector<TradeProductEntry*> entries;
    m_store->CopyProducts(entries);
    for (TradeProductEntry* e : entries) {
        // One missing side is enough: an entry with buy 0 and sell 1900.5 is priced again.
        if (!PriceMissing(e->buy) && !PriceMissing(e->sell)) continue;
        TradeQuote q;
        if (!tradesvc::GetQuote(e->productId, q)) continue;
        WriteLog(LOG_LEVEL_EVENT, u"FirstReqTick: 1buy=%.5f,sale=%.5f,cur=%.5f", q.buy, q.sell, q.price);
        PriceEntry(e, q);
    }
    // A list that has not been loaded yet is skipped here, each by its own flag.
    if (m_bPositionsLoaded) HandOverPositions();
    if (m_bOrdersLoaded) HandOverOrders();
    if (m_bDealsLoaded) HandOverDeals();
    for (TradeProductEntry* e : entries) {
        double margin = 0;
        // Stands before the quote test, so products without a quote have their rows recalculated
        // too. The margin is not used here.
        RecalcProductRows(e, &margin, true, false);
        TradeQuote q;
        if (!tradesvc::GetQuote(e->productId, q)) continue;
        WriteLog(LOG_LEVEL_EVENT, u"FirstReqTick: 2buy=%.5f,sale=%.5f,cur=%.5f", q.buy, q.sell, q.price);
        PriceEntry(e, q);
        m_hooks->PushTradeQuote(*e);
    }
    m_hooks->UpdateProductSummary(std::string());
    RecomputeTotals();
    RefreshProductFigures();
    m_hooks->UpdateTradeQuotes(0);
    m_hooks->RefreshAccountFigures();
}

// Walks over a copy of the positions, so changes in the store cannot upset the loop. Rows are
// linked to their products and conversions recounted before any summary is updated. Two positions
// in one symbol update its summary twice.
void CGoldTraderDlg::RefreshProductFigures() {
    std::map<std::uint32_t, _st_Data2_Pos> copy;
    m_store->CopyPositions(copy);
    m_store->LinkRowsToProducts();
    RecountConversions();
    for (const auto& [id, pos] : copy) {
        // The position's symbol is turned into its trade code before the lookup; a position whose
        // product is not found is skipped.
        const TradeProductEntry* e =
            m_store->FindSymbolEntry(m_store->GetTradeCode(platform::Utf16ToUtf8(pos.Symbol.view())));
        if (e) UpdateProductSummary(platform::Utf16ToUtf8(e->tradeCode.view()));
    }
}

void CGoldTraderDlg::UpdateProductSummary(const std::string& code) { m_hooks->UpdateProductSummary(code); }

// ---------------------------------------------------------------------------------------------
// Trade-list cache

void CGoldTraderDlg::SaveSymbolList() {
    using L = kvz3::CGroupSymbolListAckCmd;
    // Kind 0 stands for the symbol list and 1 for the trade times; SaveList picks the id and
    // version by it, and a load must pass the same kind.
    SaveList(0, L::m_s_pList, L::m_s_uAllSize, L::m_s_uRevSize);
}

void CGoldTraderDlg::SaveTradeTimeList() {
    using L = kvz3::CGroupTradeTimeListAckCmd;
    SaveList(1, L::m_s_pList, L::m_s_uAllSize, L::m_s_uRevSize);
}

// Packs the raw list and stores it under its kind and group, together with the list id and version
// that LoadCachedList compares later. An empty list or one that cannot be packed leaves the
// database as it was. The total and count go into the log and not into the record.
void CGoldTraderDlg::SaveList(int kind, const std::vector<std::uint8_t>* raw, std::uint32_t total, std::uint32_t count) {
    if (!raw || raw->empty()) return;
    tagTradeInfoDB rec;
    // Declared at this level so that the packed bytes live until the record has been saved.
    std::vector<std::uint8_t> storage;
    if (!PackTradeList(*raw, rec, storage)) return;
    rec.nType = kind;
    const std::uint16_t id = kind == 0 ? m_listVersion.symbolListId : m_listVersion.tradeTimeListId;
    const std::uint64_t ver = kind == 0 ? m_listVersion.symbolListVersion : m_listVersion.tradeTimeListVersion;
    rec.uVer1 = id;
    // The 64-bit version is split over two fields: 0x100000005 gives 5 here and 1 in uVer3, and
    // LoadCachedList joins them again.
    rec.uVer2 = static_cast<std::uint32_t>(ver & 0xFFFFFFFFu);
    rec.uVer3 = static_cast<std::uint32_t>(ver >> 32);
    rec.uGroupId = m_uGroupId;
    if (!CDorvane::GetInstance()->SaveTradeInfoBlobInfo1(&rec))
        WriteLog(LOG_LEVEL_WARNING, u"trade list cache of kind %d not saved", kind);
    WriteLog(LOG_LEVEL_REQUEST, kind == 0 ? u"SaveSymbolList , total = %u, count = %d." : u"SaveTradeTimeList , total = %u, count = %d.",
             total, static_cast<int>(count));
}

// Loads in two steps: the first call reads the version and length without a buffer, the second
// fetches the bytes into a buffer of that length. True is returned just when id and version agree
// and the list unpacks without complaint.
bool CGoldTraderDlg::LoadCachedList(int kind, std::uint16_t listId, std::uint64_t version, std::vector<std::uint8_t>& raw) {
    CDorvane* db = CDorvane::GetInstance();
    tagTradeInfoDB rec;
    rec.nType = kind;
    rec.uGroupId = m_uGroupId;
    if (!db->LoadTradeInfoBlobInfo1(&rec)) {
        WriteLog(LOG_LEVEL_REQUEST, u"trade list cache of kind %d: none for group %u", kind, m_uGroupId);
        return false;
    }
    const std::uint64_t stored = (static_cast<std::uint64_t>(rec.uVer3) << 32) | rec.uVer2;
    // Id and full version must both be equal; an older or a newer version is refused alike. A
    // record of length 0 ends here too, under the same log text.
    if (rec.uVer1 != listId || stored != version || rec.uLength == 0) {
        WriteLog(LOG_LEVEL_REQUEST, u"trade list cache of kind %d: version changed (%u/%I64u, now %u/%I64u)", kind,
                 static_cast<unsigned>(rec.uVer1), static_cast<unsigned long long>(stored),
                 static_cast<unsigned>(listId), static_cast<unsigned long long>(version));
        return false;
    }
    std::vector<std::uint8_t> packed;
    try {
        // The length comes from the database, so a failed allocation is treated like a missing
        // cache instead of ending the program.
        packed.resize(rec.uLength);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Must be set before the second load, and packed must stay alive and unresized until
    // UnpackTradeList has read from it.
    rec.pData = packed.data();
    if (!db->LoadTradeInfoBlobInfo1(&rec)) return false;
    int z = 0;
    switch (UnpackTradeList(rec, raw, z)) {
    case TradeListUnpack::Ok:
        return true;
    case TradeListUnpack::NotCompressed:
        WriteLog(LOG_LEVEL_REQUEST, u"trade list cache of kind %d: kept uncompressed, asked again", kind);
        return false;
    case TradeListUnpack::Damaged:
        WriteLog(LOG_LEVEL_WARNING, u"trade list cache of kind %d refused: damaged (zlib %d)", kind, z);
        return false;
    case TradeListUnpack::CrcDiffers:
        WriteLog(LOG_LEVEL_WARNING, u"trade list cache of kind %d refused: CRC differs", kind);
        return false;
    }
    // Reached when the result is none of the cases above, and counts as no cache.
    return false;
}
