// A market-data client that records the requests it is given.
#pragma once

#include <cstring>
#include <mutex>
#include <vector>

#include "outside/tessfeed/TessFeed.h"

// Stands in for the market-data feed by storing what it is asked and answering 1, without ever
// sending data back. Records are copied into the public vectors, so a test can inspect them after
// the caller's buffers are gone. The request, login and subscribe methods append under one mutex,
// which keeps calls from several threads apart.
class FakeClient : public IKDataInterface {
public:
    struct Sub {
        int mode;
        std::vector<std::int32_t> ids;
    };
    std::mutex mu;
    std::vector<ReqMarketRecord> markets;
    std::vector<std::vector<ZiXuanItem>> zixuan;
    // Filled in the same locked call as zixuan, so equal indexes belong to the same request.
    std::vector<std::int32_t> zixuanIds;
    std::vector<ReqKLineRecord> klines;
    std::vector<ReqTickRecord> ticks;
    std::vector<ReqUptrendRecord> uptrends;
    std::vector<ReqCancelRecord> cancels;
    std::vector<Sub> subs;
    std::vector<std::u16string> logins;
    std::vector<ClearDataRecord> clears;
    int exits = 0;
    // Keeps the sequence across two request kinds, which their separate vectors cannot show: a
    // cancel followed by a page request reads 6, 2.
    std::vector<int> order;  // 2 zixuan, 6 cancel

    int Init(IKDataCallBack*, const void*) override { return 1; }
    int ReqMarket(const ReqMarketRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        markets.push_back(*r);
        return 1;
    }
    int ReqZiXuan(const ReqZiXuanHeader* r) override {
        std::lock_guard<std::mutex> l(mu);
        // The items lie directly behind the header in one block, so r must point to a header
        // followed by num items; num 0 still records an empty list.
        const auto* items = reinterpret_cast<const ZiXuanItem*>(r + 1);
        zixuan.emplace_back(items, items + r->num);
        zixuanIds.push_back(r->reqId);
        order.push_back(2);
        return 1;
    }
    int ReqUptrend(const ReqUptrendRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        uptrends.push_back(*r);
        return 1;
    }
    int ReqKLine(const ReqKLineRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        klines.push_back(*r);
        return 1;
    }
    int ReqTick(const ReqTickRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        ticks.push_back(*r);
        return 1;
    }
    int ReqCancel(const ReqCancelRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        cancels.push_back(*r);
        order.push_back(6);
        return 1;
    }
    int Login(const char16_t* name) override {
        std::lock_guard<std::mutex> l(mu);
        logins.emplace_back(name);
        return 1;
    }
    int InformExit() override {
        ++exits;
        return 1;
    }
    int ClearData(const ClearDataRecord* r) override {
        clears.push_back(*r);
        return 1;
    }
    int Subscribe(const SubscribeRecord* r) override {
        std::lock_guard<std::mutex> l(mu);
        subs.push_back({r->mode, std::vector<std::int32_t>(r->ids, r->ids + r->count)});
        return 1;
    }
    // Frees nothing, because a test may own the fake as a local variable.
    void Release() override {}
};
