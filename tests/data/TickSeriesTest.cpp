// The tick array must answer like the ordered map it replaced, whatever order ticks arrive in.
#include "data/TickSeries.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

TickRecord Tick(std::uint32_t time, float price) {
    TickRecord t{};
    t.time = time;
    t.price = price;
    return t;
}

void ExpectSame(const TickSeries& s, const std::map<std::uint32_t, TickRecord>& ref, const char* what) {
    ASSERT_EQ(s.size(), ref.size()) << what;
    auto r = ref.begin();
    for (const auto& [index, t] : s) {
        EXPECT_EQ(index, r->first) << what;
        EXPECT_EQ(t.time, r->second.time) << what << " at " << index;
        EXPECT_EQ(t.price, r->second.price) << what << " at " << index;
        ++r;
    }
    for (const auto& [index, t] : ref) {
        auto it = s.find(index);
        ASSERT_NE(it, s.end()) << what << " " << index;
        EXPECT_EQ(it->second.time, t.time) << what;
    }
}

TEST(TickSeries, DeliveriesAndQuoteTicksMatchAnOrderedMap) {
    // Deliveries before, inside, across and after the held ticks, each with repeated indexes
    // (the later one wins), between quote ticks appended at the end.
    std::mt19937 rng(7);
    TickSeries s;
    std::map<std::uint32_t, TickRecord> ref;
    std::uint32_t clock = 1;
    for (int round = 0; round < 200; ++round) {
        if (round % 3 == 0) {
            const std::uint32_t next = ref.empty() ? 1000 : ref.rbegin()->first + 1;
            s.Put(next, Tick(clock, 1.0f));
            ref[next] = Tick(clock++, 1.0f);
            continue;
        }
        std::vector<TickSeries::value_type> delivery;
        const std::uint32_t base = std::uniform_int_distribution<std::uint32_t>(0, 1400)(rng);
        const int n = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int i = 0; i < n; ++i) {
            const std::uint32_t index = base + std::uniform_int_distribution<std::uint32_t>(0, 30)(rng);
            delivery.emplace_back(index, Tick(clock, static_cast<float>(i)));
            ref[index] = Tick(clock++, static_cast<float>(i));
        }
        s.Merge(delivery);
        ExpectSame(s, ref, "after a delivery");
        if (::testing::Test::HasFailure()) return;
    }
    // A tick put into the middle and the newest removed.
    const std::uint32_t middle = s.begin()->first + 1;
    s[middle] = Tick(77, 7.0f);
    ref[middle] = Tick(77, 7.0f);
    s.erase(std::prev(s.end()));
    ref.erase(std::prev(ref.end()));
    ExpectSame(s, ref, "after put and erase");
    EXPECT_EQ(s.count(5000), 0u);
    EXPECT_EQ(s.find(5000), s.end());
}

TEST(TickSeries, TrimKeepsTheNewestAndStaysSearchable) {
    TickSeries s;
    for (std::uint32_t i = 1; i <= 100; ++i) s.Put(i * 2, Tick(i, static_cast<float>(i)));
    EXPECT_FALSE(s.TrimOldest(100)) << "at the bound nothing goes";
    s.Put(202, Tick(101, 101.0f));
    EXPECT_TRUE(s.TrimOldest(100));
    ASSERT_EQ(s.size(), 88u) << "down to seven eighths of the bound";
    EXPECT_EQ(s.begin()->first, 28u);
    EXPECT_EQ(s.rbegin()->first, 202u);
    EXPECT_EQ(s.find(26), s.end());
    ASSERT_NE(s.find(100), s.end());
    EXPECT_EQ(s.find(100)->second.time, 50u);
    s.Put(27, Tick(7, 7.0f));  // an older tick put back lands in order
    EXPECT_EQ(s.begin()->first, 27u);
}

}  // namespace
