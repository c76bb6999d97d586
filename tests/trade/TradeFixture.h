// A trade store with its own symbol map and fake services: a small dictionary, quotes, a
// trade-server clock and client configuration values the tests set.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "platform/Utf.h"

// Supplies the services a trade store calls and records what the store sends out, so the store can
// be driven without a server or a window. The callbacks installed by SetUp capture the fixture and
// read its maps and scalars at call time, so a test steers the store by changing those members
// between calls. Posts, change notices and log lines are appended to vectors in call order.
// TearDown installs an empty set of services, because the callbacks point into the fixture and
// would dangle once it is destroyed.
struct PostedMessage {
    TradeWnd wnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

class TradeStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        TradeServices s;
        s.findDictById = [this](std::int32_t id, TradeDictEntry& out) {
            auto it = dict.find(id);
            if (it == dict.end()) return false;
            out = it->second;
            return true;
        };
        s.findDictByCode = [this](const CString& code, TradeDictEntry& out) {
            // Entries are scanned in ascending id order, so if two ids share a code the lowest id
            // is found.
            for (auto& [id, d] : dict)
                if (d.code == code) {
                    out = d;
                    return true;
                }
            return false;
        };
        s.getQuote = [this](std::int32_t id, TradeQuote& out) {
            auto it = quotes.find(id);
            if (it == quotes.end()) return false;
            out = it->second;
            return true;
        };
        s.tradeServerTime = [this] { return serverTime; };
        s.clientConfigInt = [this](int kind, int def) {
            // A kind missing from the map gives the caller's default, so erasing a kind tests the
            // unset case and storing 0 tests a configured zero.
            auto it = configInts.find(kind);
            return it == configInts.end() ? def : it->second;
        };
        s.isDemo = [this] { return demo; };
        s.account = [this] { return account; };
        s.appDir = [this] { return appDir; };
        s.loadText = [](int id) {
            CString t;
            t.Format(u"T%d", id);
            return t;
        };
        s.userTimeZone = [this] { return zone; };
        s.postMessage = [this](TradeWnd w, UINT m, WPARAM wp, LPARAM lp) {
            posted.push_back({w, m, wp, lp});
            return true;
        };
        s.notifyTradeChanged = [this](int kind, LPARAM lp) { tradeChanged.push_back(kind); };
        s.log = [this](int level, const CString& text) { logs.push_back(text); };
        // The services are set globally rather than on `store`, so a second CTradeData built
        // inside a test uses the same ones.
        SetTradeServices(s);
        // The lock-symbol map is a singleton that outlives the test, so symbols left in it would
        // show up in the next one.
        CInterfaceLockSymbol::GetInstance()->Clear();
    }
    void TearDown() override {
        SetTradeServices(TradeServices{});
        CInterfaceLockSymbol::GetInstance()->Clear();
    }

    static std::string Key(std::int32_t id) { return TradeProductIdToKey(id); }
    static std::int32_t Id(const std::string& key) { return TradeKeyToProductId(key); }

    // A symbol whose Source is `source` and trade code `code`, tradable and enabled.
    static KVZ3_DATA_SYMBOL Symbol(std::uint32_t id, const std::string& source, const char16_t* code, int digits = 2) {
        KVZ3_DATA_SYMBOL s;
        s.id = id;
        s.Groupid = 1;
        s.Name = code;
        s.Source = CString(source);
        s.DipName = code;
        s.UpdatedCode = code;
        s.Enable = 1;
        s.TradeStatus = 1;
        s.Digits = static_cast<std::uint8_t>(digits);
        s.ContractSize = 100;
        s.PipsRatio = 10;
        return s;
    }
    // Adds the symbol to the symbol maps and makes its product entry, as a symbol arrival does.
    TradeProductEntry* AddSymbol(const KVZ3_DATA_SYMBOL& s) {
        symbols.AddSymbol(s);
        CInterfaceLockSymbol::GetInstance()->AddSymbol(s);
        store.AddOrUpdateProduct(s);
        // Symbol() gives Name and DipName the same text, so for its records this alias maps a code
        // to itself.
        store.AddCodeAlias(platform::Utf16ToUtf8(s.Name.view()), platform::Utf16ToUtf8(s.DipName.view()));
        return store.FindProduct(source(s));
    }
    static std::string source(const KVZ3_DATA_SYMBOL& s) { return platform::Utf16ToUtf8(s.Source.view()); }
    void AddDict(std::int32_t id, const char16_t* code, int decimals, std::uint16_t pip = 10) {
        TradeDictEntry d;
        d.id = id;
        d.code = code;
        d.decimals = decimals;
        d.pip = pip;
        d.companyType = 1;
        d.marketKey = 0x080301;
        d.displayName = code;
        d.nameChs = code;
        d.nameEng = code;
        // A second call with the same id replaces the entry. AddSymbol does not fill the
        // dictionary, so a test that needs both calls both.
        dict[id] = d;
    }

    CInterfaceSymbol symbols;
    // Declared after `symbols`, whose address it holds, so it is destroyed before the map is.
    CTradeData store{&symbols};
    std::map<std::int32_t, TradeDictEntry> dict;
    std::map<std::int32_t, TradeQuote> quotes;
    std::map<int, int> configInts;
    std::int64_t serverTime = 0;
    bool demo = false;
    CString account;
    CString appDir;
    int zone = 0;
    std::vector<PostedMessage> posted;
    std::vector<int> tradeChanged;
    std::vector<CString> logs;
};
