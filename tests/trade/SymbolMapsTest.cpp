// The two symbol maps: the user-interface one that keeps deleted symbols marked, and the locked
// one the market-data thread reads by product id.
#include <atomic>
#include <thread>

#include "TradeFixture.h"

using SymbolMapsTest = TradeStoreTest;

TEST_F(SymbolMapsTest, UpdateMatchesNameAndGroupAndKeepsTheFirstTradeCode) {
    KVZ3_DATA_SYMBOL a = Symbol(1, "101", u"GOLD");
    a.DipName = u"XAUUSD";
    KVZ3_DATA_SYMBOL b = a;
    b.id = 2;
    b.Groupid = 2;
    symbols.AddSymbol(a);
    symbols.AddSymbol(b);

    KVZ3_DATA_SYMBOL upd = a;
    upd.DipName = u"XAUUSD.v2";
    upd.Digits = 3;
    EXPECT_TRUE(symbols.UpdateSymbol(upd));
    EXPECT_EQ(symbols.FindSymbol(1)->Digits, 3);
    EXPECT_EQ(symbols.FindSymbol(1)->DipName, CString(u"XAUUSD"));
    EXPECT_EQ(symbols.FindSymbol(1)->UpdatedCode, CString(u"XAUUSD.v2"));
    EXPECT_EQ(symbols.FindSymbol(2)->Digits, 2);  // the other group is untouched
    EXPECT_EQ(symbols.FindByCode(u"XAUUSD.v2"), symbols.FindSymbol(1));

    upd.Name = u"RENAMED";
    EXPECT_FALSE(symbols.UpdateSymbol(upd));
    // The add that follows takes the new fields in place: the stored copy does not stay stale.
    KVZ3_DATA_SYMBOL* before = symbols.FindSymbol(1);
    EXPECT_TRUE(symbols.AddSymbol(upd));
    EXPECT_EQ(symbols.FindSymbol(1), before);
    EXPECT_EQ(before->Name, CString(u"RENAMED"));
    EXPECT_EQ(before->DipName, CString(u"XAUUSD"));

    EXPECT_TRUE(symbols.MarkDeleted(1));
    EXPECT_EQ(symbols.FindSymbol(1)->Enable, 2);
    EXPECT_FALSE(symbols.MarkDeleted(9));
}

TEST_F(SymbolMapsTest, LockedMapIsKeyedByProductId) {
    auto* m = CInterfaceLockSymbol::GetInstance();
    m->AddSymbol(Symbol(7, "101", u"XAUUSD"));
    EXPECT_NE(m->FindSymbol(Id("101")), nullptr);
    EXPECT_EQ(m->FindSymbol(7), nullptr);  // a symbol id is not a product id
    KVZ3_DATA_SYMBOL upd = Symbol(7, "101", u"XAUUSD", 3);
    auto held = m->FindSymbol(Id("101"));
    EXPECT_TRUE(m->UpdateSymbol(upd));
    EXPECT_EQ(held->Digits, 2);  // a reader's record does not change under it
    EXPECT_EQ(m->FindSymbol(Id("101"))->Digits, 3);
    m->DeleteSymbol(7);
    EXPECT_EQ(m->FindSymbol(Id("101")), nullptr);
    EXPECT_EQ(held->Digits, 2);  // and stays valid after the delete
    EXPECT_EQ(m->GetCount(), 0u);
}

TEST_F(SymbolMapsTest, MarketThreadReadsWhileTheInterfaceThreadRewrites) {
    auto* m = CInterfaceLockSymbol::GetInstance();
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread reader([&] {
        while (!stop) {
            for (const char* key : {"101", "102", "103"}) {
                KVZ3_DATA_SYMBOL copy;
                if (m->CopySymbol(Id(key), copy)) {
                    EXPECT_EQ(copy.Source, CString(key));
                    ++seen;
                }
                if (auto p = m->FindSymbol(Id(key))) { EXPECT_GE(p->Digits, 2); }
            }
        }
    });
    // Keep rewriting until the reader has met the records a good number of times.
    for (int round = 0; round < 300 || (seen < 200 && round < 2000000); ++round) {
        m->AddSymbol(Symbol(1, "101", u"XAUUSD", 2 + round % 3));
        m->AddSymbol(Symbol(2, "102", u"XAGUSD"));
        m->AddSymbol(Symbol(3, "103", u"EURUSD"));
        m->UpdateSymbol(Symbol(2, "102", u"XAGUSD", 3));
        m->DeleteSymbol(3);
        if (round % 50 == 0) m->Clear();
    }
    stop = true;
    reader.join();
    EXPECT_GT(seen.load(), 0);
}
