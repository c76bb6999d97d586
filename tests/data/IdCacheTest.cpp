// The product cache in front of the stores' tables: a hit is always the id's own entry, ids that
// share a set do not push each other out, and forgotten or replaced entries never come back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "data/IdCache.h"

namespace {

// Two sets of four: with more than a handful of ids most of them share a set.
using SmallCache = IdCache<int, 8>;

TEST(IdCacheTest, FourIdsStayFoundWhicheverSetTheyShare) {
    std::array<int, 4> values{10, 11, 12, 13};
    SmallCache c;
    const std::uint32_t ids[] = {0x414242, 0x424242, 0x434242, 0x444242};
    for (int i = 0; i < 4; ++i) c.Put(ids[i], &values[static_cast<std::size_t>(i)]);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Find(ids[i]), &values[static_cast<std::size_t>(i)]) << i;
}

TEST(IdCacheTest, AFullSetGivesUpAnEntryButNeverAnswersWithAnotherIdsEntry) {
    std::array<int, 64> values{};
    SmallCache c;
    for (std::uint32_t id = 1; id <= 64; ++id) {
        c.Put(id * 977u, &values[id - 1]);
        EXPECT_EQ(c.Find(id * 977u), &values[id - 1]) << "the id just put is found";
    }
    int found = 0;
    for (std::uint32_t id = 1; id <= 64; ++id) {
        const int* hit = c.Find(id * 977u);
        if (hit) {
            EXPECT_EQ(hit, &values[id - 1]) << id;
            ++found;
        }
    }
    EXPECT_LE(found, 8);
    EXPECT_GE(found, 4);
}

TEST(IdCacheTest, ForgetClearAndReplacementLeaveNothingStale) {
    int a = 1, b = 2, x = 3;
    SmallCache c;
    c.Put(5, &a);
    c.Put(5, &b);  // a new table entry for the same id
    EXPECT_EQ(c.Find(5), &b);
    c.Forget(5);
    EXPECT_EQ(c.Find(5), nullptr) << "no older copy of the id is left behind";
    c.Put(7, &x);
    c.Put(9, &a);
    c.Forget(9);
    EXPECT_EQ(c.Find(7), &x) << "forgetting one id keeps the others";
    c.Forget(123);  // never put: harmless
    EXPECT_EQ(c.Find(7), &x);
    c.Clear();
    EXPECT_EQ(c.Find(7), nullptr);
    EXPECT_EQ(c.Find(0), nullptr) << "an empty slot answers no id, not even 0";
}

}  // namespace
