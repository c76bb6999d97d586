// Shared fixtures of the market data tests: a recorder of the posts the stores make, dictionary
// items and quotes built like the feed builds them, and a clean hub for each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/State.h"
#include "Gold/GoldTrader/InterfaceLockSymbol.h"
#include "platform/Utf.h"

struct Post {
    HWND wnd;
    int kind;
    LPARAM lp;
};

// Stands in for the window system: with Hook installed through CDataBase::SetPostHook, each data
// update a store posts is appended here in order. One instance serves the whole process, so a test
// has to empty it before counting.
class PostLog {
public:
    static PostLog& Get() {
        static PostLog p;
        return p;
    }
    static BOOL Hook(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg != WM_DATA_UPDATE) return FALSE;
        // The record travels as a raw pointer and the receiver owns it, so the hook has to free
        // it. The lp logged below is therefore just a number and must not be followed.
        if (static_cast<int>(w) == 34) delete reinterpret_cast<KLineRequestNote*>(l);
        std::lock_guard<std::mutex> g(Get().mu);
        Get().posts.push_back({h, static_cast<int>(w), l});
        return TRUE;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(mu);
        posts.clear();
    }
    // Swapping under the lock empties the log in the same step, so the next Take returns only what
    // was posted since.
    std::vector<Post> Take() {
        std::lock_guard<std::mutex> g(mu);
        std::vector<Post> v;
        v.swap(posts);
        return v;
    }
    // A null wnd counts the kind for all windows. Unlike Take, this leaves the log as it is.
    int Count(int kind, HWND wnd = nullptr) {
        std::lock_guard<std::mutex> g(mu);
        return static_cast<int>(std::count_if(posts.begin(), posts.end(), [&](const Post& p) {
            return p.kind == kind && (!wnd || p.wnd == wnd);
        }));
    }
    // Guards posts; code that reads posts directly has to hold it too.
    std::mutex mu;
    std::vector<Post> posts;
};

// A made-up handle, 0x1001 for n = 1, good for comparing but with no window behind it.
inline HWND FakeWnd(int n) { return reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x1000 + n)); }

// Packs up to four characters into an id, the first in the lowest byte: "AB" gives 0x4241. Longer
// names are cut, so two that share their first four characters get the same id.
inline std::int32_t PackId(const char* s) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && s[i]; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Writes no terminator: dst must be zeroed beforehand, and at most cap - 1 units are copied so
// that the last one stays zero. With cap 25 that is 24 units, or 48 bytes. A cap of 0 would wrap
// round.
inline void PutText(char16_t* dst, std::size_t cap, const char* utf8) {
    const std::u16string w = platform::Utf8ToUtf16(utf8);
    std::memcpy(dst, w.data(), std::min(w.size(), cap - 1) * 2);
}

inline DictItem MakeDictItem(const char* source, const char* code, std::uint32_t key, int decimals,
                             const char* zh = "", const char* en = "") {
    // The zero fill supplies the terminators PutText relies on. The capacities passed below must
    // not exceed the arrays.
    DictItem d{};
    d.productId = PackId(source);
    d.marketKey = key;
    d.decimals = decimals;
    d.pip = 1;
    d.companyType = 1;
    PutText(d.code, 25, code);
    PutText(d.nameZh, 41, zh);
    PutText(d.nameTw, 61, zh);
    PutText(d.nameEn, 64, en);
    return d;
}

inline PushedQuote MakeQuote(std::int32_t id, std::uint32_t key, float price, std::uint32_t time) {
    PushedQuote q{};
    q.prevClose = price - 1;
    q.open = price;
    q.high = price;
    q.low = price;
    q.price = price;
    q.curVolume = 1;
    q.volume = 10;
    q.amount = 100;
    q.buy = price + 0.5f;
    q.sell = price;
    q.time = time;
    q.sortFlag = 1;
    // Only the low three bytes of the key are sent, lowest first: 0x010203 becomes 03, 02, 01. A
    // test key above 0xFFFFFF would lose its top byte.
    q.marketKey[0] = static_cast<std::uint8_t>(key & 0xFF);
    q.marketKey[1] = static_cast<std::uint8_t>((key >> 8) & 0xFF);
    q.marketKey[2] = static_cast<std::uint8_t>((key >> 16) & 0xFF);
    q.productId = id;
    return q;
}

inline KVZ3_DATA_SYMBOL MakeSymbol(std::uint32_t symbolId, const char* source, int digits, int s1 = 0, int s2 = 0) {
    KVZ3_DATA_SYMBOL s;
    s.id = symbolId;
    s.Name = CString(platform::Utf8ToUtf16(source).c_str());
    s.Source = s.Name;
    s.Digits = static_cast<std::uint8_t>(digits);
    s.Spread[0] = static_cast<std::int16_t>(s1);
    s.Spread[1] = static_cast<std::int16_t>(s2);
    s.Enable = 1;
    s.TradeStatus = 1;
    s.ProfitCurrency = u"USD";
    return s;
}

// A clean hub: stores emptied, posts recorded, no client, config defaults.
class DataFixture : public ::testing::Test {
protected:
    // The stores are singletons, so each test must undo what the last one left. The recorder goes
    // in first and is cleared last, so posts made by the clearing itself do not show up in a test.
    void SetUp() override {
        CDataBase::SetPostHook(&PostLog::Hook);
        DataServices svc;
        svc.clientIni = [](const CString&, const CString&, int def) { return def; };
        svc.langType = [] { return 0; };
        svc.account = [] { return CString(u"tester"); };
        // Returning false reports no session table, and the four output values stay untouched.
        svc.sessionTable = [](const CString&, int, bool, int&, int&, int&, int&) { return false; };
        svc.readUserTimeZone = [](int def) { return def; };
        svc.writeUserTimeZone = [](int) {};
        SetDataServices(svc);
        SetForeignTimeSpan(-1);
        ResetClocks();
        CDataInterface::GetInstance()->SetInterfaces(nullptr, nullptr);
        CData::GetInstance()->GetZiXuan().SetBlobWriter([](const std::vector<std::uint8_t>&) { return true; });
        CData::GetInstance()->ClearData();
        CData::GetInstance()->ClearTradeTimes();
        CDataInterface::GetInstance()->GetRegistry().Clear();
        CInterfaceLockSymbol::GetInstance()->Clear();
        CState::GetInstance()->m_bRunning = 1;
        CState::GetInstance()->m_nMarketState = 0;
        PostLog::Get().Clear();
    }
    void TearDown() override {
        CDataInterface::GetInstance()->SetInterfaces(nullptr, nullptr);
        CData::GetInstance()->ClearData();
        CInterfaceLockSymbol::GetInstance()->Clear();
        // Removed after the stores are cleared, so posts made by that clearing still go to the
        // recorder.
        CDataBase::SetPostHook(nullptr);
        SetDataServices(DataServices());
    }
    // Builds the payload as a 4-byte count followed directly by the items. The buffer dies on
    // return, so OnDict must not keep the pointer. An empty list skips the copy, because data()
    // may then be null, which memcpy does not allow even for zero bytes.
    void LoadDict(const std::vector<DictItem>& items) {
        std::vector<std::uint8_t> buf(4 + items.size() * sizeof(DictItem));
        const std::uint32_t n = static_cast<std::uint32_t>(items.size());
        std::memcpy(buf.data(), &n, 4);
        if (!items.empty()) std::memcpy(buf.data() + 4, items.data(), items.size() * sizeof(DictItem));
        CData::GetInstance()->GetDict().OnDict(reinterpret_cast<const DictPayload*>(buf.data()));
    }
};
