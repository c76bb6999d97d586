// Feeds arbitrary server frames through the client's checks into CDataInterface and the market
// stores, with a dictionary and trading symbols loaded, then reads the stores back the way the
// windows do.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/State.h"
#include "outside/tessfeed/FeedProtocol.h"

namespace {

BOOL NoPost(HWND, UINT, WPARAM, LPARAM) { return TRUE; }

// Works once per process. The hook and services go in before the dictionary is processed, so that
// step already runs against them.
void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    CDataBase::SetPostHook(&NoPost);
    DataServices svc;
    svc.clientIni = [](const CString&, const CString&, int def) { return def; };
    svc.langType = [] { return 0; };
    svc.sessionTable = [](const CString&, int, bool, int&, int&, int&, int&) { return false; };
    svc.readUserTimeZone = [](int def) { return def; };
    svc.writeUserTimeZone = [](int) {};
    SetDataServices(svc);
    CData::GetInstance()->GetZiXuan().SetBlobWriter([](const std::vector<std::uint8_t>&) { return true; });
    CState::GetInstance()->m_bRunning = 1;
    const char* keys[] = {"101", "102", "201", "301"};
    const std::uint32_t markets[] = {0x080301, 0x010301, 0x020301, 0x030301};
    std::vector<DictItem> items;
    for (int i = 0; i < 4; ++i) {
        DictItem d{};
        // Packs the three key characters with the first in the lowest byte: "102" is 0x31, 0x30,
        // 0x32 and becomes 0x323031. The ids queried after the frames are these same values.
        d.productId = keys[i][0] | keys[i][1] << 8 | keys[i][2] << 16;
        d.marketKey = markets[i];
        d.decimals = 2;
        d.companyType = 1;
        d.code[0] = u'A' + static_cast<char16_t>(i);
        items.push_back(d);
        KVZ3_DATA_SYMBOL s;
        s.id = static_cast<std::uint32_t>(i + 1);
        s.Source = CString(std::u16string(keys[i], keys[i] + 3).c_str());
        s.Digits = 2;
        CInterfaceLockSymbol::GetInstance()->AddSymbol(s);
    }
    CData::GetInstance()->GetDict().ProcessDict(items.data(), static_cast<std::uint32_t>(items.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUp();
    static int runs = 0;
    // Clears the four stores on runs 500, 1000 and so on; the dictionary and symbols stay, since
    // SetUp will not load them again.
    if (++runs % 500 == 0) {  // keep memory flat over a long run
        CData* d = CData::GetInstance();
        d->GetKLineData().ClearData();
        d->GetDetailData().ClearData();
        d->GetUptrendData().ClearData();
        d->GetMarketData().ClearData();
    }
    tessfeed::FrameReader reader;
    reader.Feed(data, size);
    tessfeed::FrameHeader h{};
    std::vector<std::uint8_t> payload;
    std::string error;
    CDataInterface* di = CDataInterface::GetInstance();
    while (reader.Next(h, payload, error)) {
        // The dictionary is kept fixed: a new one per input would only measure its own parsing.
        if (h.command == tessfeed::S_DICT || h.command == tessfeed::S_PAST_DICT) continue;
        // A refused payload ends the input here, but the queries below still run on what earlier
        // frames stored.
        if (tessfeed::DispatchServerFrame(di, h.command, payload.data(), payload.size(), error) < 0) break;
    }
    CData* d = CData::GetInstance();
    d->GetMarketData().FlushChanges();
    // The products "101", "102", "201" and "301" in packed form. An id that SetUp did not register
    // would not match its dictionary entries.
    for (std::int32_t id : {0x313031, 0x323031, 0x313032, 0x313033}) {
        QuoteRecord q;
        d->GetMarketData().GetOneMarket(id, &q, nullptr, false);
        KLineSeries k;
        // Period 16 is asked for with a last argument of 3, the others with 0.
        for (int period : {35, 1, 2, 5, 6, 7, 16})
            d->GetKLineData().GetOneKLine(id, period, 0, -50, &k, nullptr, false, period == 16 ? 3 : 0);
        TickList t;
        d->GetDetailData().GetOneDetail(id, -1, -20, &t, nullptr, false);
        auto days = std::make_unique<UptrendDays>();
        d->GetUptrendData().GetUptrend(id, 0, -2, days.get(), nullptr, false, true);
    }
    auto page = std::make_unique<QuoteRecordPage>();
    // 0x080301 is the market key SetUp gave to product "101".
    d->GetMarketData().GetBourseMarkets(0x080301, 0, 2, 0, 1024, page.get(), nullptr, false);
    // The watch-list blob is outside input too.
    d->GetZiXuan().LoadBlob(data, size);
    return 0;
}
