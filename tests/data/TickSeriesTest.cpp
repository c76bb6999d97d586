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

TEST(TickSeries, ChunkBoundariesMatchAnOrderedMap) {
    // Appends, puts into the middle, erases at the end and trims, each across the places where
    // one chunk ends and the next begins.
    constexpr std::uint32_t kChunk = TickSeries::kChunkTicks;
    TickSeries s;
    std::map<std::uint32_t, TickRecord> ref;
    for (std::uint32_t i = 1; i <= 3 * kChunk + 5; ++i) {
        s.Put(i * 2, Tick(i, static_cast<float>(i)));
        ref[i * 2] = Tick(i, static_cast<float>(i));
    }
    ExpectSame(s, ref, "appended over three chunks");
    for (const std::uint32_t odd : {1u, kChunk * 2 - 1, kChunk * 2 + 1, kChunk * 4 + 3}) {
        s[odd] = Tick(odd, -1.0f);  // every later tick moves up one, over the chunk ends
        ref[odd] = Tick(odd, -1.0f);
    }
    ExpectSame(s, ref, "older ticks put back");
    EXPECT_EQ(s.rbegin()->first, (3 * kChunk + 5) * 2);
    EXPECT_EQ(std::prev(s.rend())->first, 1u);
    // Erasing the newest down into the previous chunk, then appending again past it.
    while (s.size() > 2 * kChunk - 1) {
        s.erase(std::prev(s.end()));
        ref.erase(std::prev(ref.end()));
    }
    ExpectSame(s, ref, "newest erased into the second chunk");
    for (std::uint32_t i = 0; i < kChunk + 3; ++i) {
        const std::uint32_t next = ref.rbegin()->first + 1;
        s.Put(next, Tick(next, 2.0f));
        ref[next] = Tick(next, 2.0f);
    }
    ExpectSame(s, ref, "appended again");
    // Trimming so that the oldest kept tick lies inside a chunk, then through several chunks.
    const std::size_t limits[] = {s.size() - 1, kChunk + 1, 9, 1};
    for (const std::size_t limit : limits) {
        ASSERT_TRUE(s.TrimOldest(limit));
        while (ref.size() > limit - limit / 8) ref.erase(ref.begin());
        ExpectSame(s, ref, "trimmed");
        const std::uint32_t next = ref.empty() ? 1 : ref.rbegin()->first + 1;
        s.Put(next, Tick(next, 3.0f));
        ref[next] = Tick(next, 3.0f);
        ExpectSame(s, ref, "appended after a trim");
    }
    // A delivery merged into the middle of a long series lands in order.
    std::vector<TickSeries::value_type> delivery;
    for (std::uint32_t i = 0; i < 3 * kChunk; ++i) delivery.emplace_back(5000 + i * 3, Tick(i, 4.0f));
    s.Merge(delivery);
    for (const auto& [index, t] : delivery) ref[index] = t;
    std::vector<TickSeries::value_type> inside{{5001, Tick(1, 5.0f)}, {5000 + kChunk * 3, Tick(2, 5.0f)}};
    s.Merge(inside);
    for (const auto& [index, t] : inside) ref[index] = t;
    ExpectSame(s, ref, "deliveries over chunk ends");
}

TEST(TickSeries, CopiesAreIndependentAndClearedChunksAreUsedAgain) {
    TickSeries s;
    for (std::uint32_t i = 1; i <= 2 * TickSeries::kChunkTicks + 1; ++i) {
        TickRecord t = Tick(i, 1.0f);
        t.index = 1;
        s.Put(i, t);
    }
    TickSeries copy = s;  // what a reader takes away
    s[1].price = 9.0f;
    s.Put(10000, Tick(7, 7.0f));
    ASSERT_EQ(copy.size(), 2 * TickSeries::kChunkTicks + 1);
    EXPECT_EQ(copy.begin()->second.price, 1.0f);
    EXPECT_EQ(copy.find(10000), copy.end());
    EXPECT_EQ(s.find(1)->second.price, 9.0f);

    // A cleared series (a day roll) gives its chunks to the pool and a series grown later takes
    // them back; what it then holds is only its own new ticks.
    const std::size_t pooled = TickSeries::PooledChunks();
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.begin(), s.end());
    EXPECT_EQ(TickSeries::PooledChunks(), pooled + 3);
    TickSeries next;
    next.Put(5, Tick(5, 5.0f));
    EXPECT_EQ(TickSeries::PooledChunks(), pooled + 2);
    const TickRecord& fresh = next[6];
    EXPECT_EQ(fresh.time, 0u) << "a reused chunk's old ticks leave nothing behind";
    EXPECT_EQ(fresh.index, 0u);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next.begin()->first, 5u);
    EXPECT_EQ(next.begin()->second.time, 5u);
    TickSeries moved = std::move(copy);
    EXPECT_EQ(moved.size(), 2 * TickSeries::kChunkTicks + 1);
    EXPECT_EQ(moved.rbegin()->first, 2 * TickSeries::kChunkTicks + 1);
}

}  // namespace
