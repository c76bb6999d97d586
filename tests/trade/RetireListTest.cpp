// Records removed from the store stay alive at least five seconds for windows that hold them.
#include <gtest/gtest.h>

#include "Gold/GoldTrader/RetireList.h"

namespace {
int g_freed = 0;
struct Counted {
    ~Counted() { ++g_freed; }
};
}  // namespace

TEST(RetireListTest, RecordIsFreedFiveSecondsAfterRetiringNotBefore) {
    SweepRetiredRecordsAt(1LL << 40);  // start from an empty list
    g_freed = 0;
    RetireRecordAt(new Counted, 1000);
    RetireRecordAt(new Counted, 1002);
    RetireRecordAt(static_cast<Counted*>(nullptr), 1002);  // ignored
    EXPECT_EQ(RetiredRecordCount(), 2u);

    SweepRetiredRecordsAt(1004);
    EXPECT_EQ(g_freed, 0);
    SweepRetiredRecordsAt(1005);
    EXPECT_EQ(g_freed, 1);
    SweepRetiredRecordsAt(1006);
    EXPECT_EQ(g_freed, 1);
    // Retiring sweeps what is due, so the list does not grow while nothing else sweeps.
    RetireRecordAt(new Counted, 1007);
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(RetiredRecordCount(), 1u);
    SweepRetiredRecordsAt(1LL << 40);
    EXPECT_EQ(g_freed, 3);
}
