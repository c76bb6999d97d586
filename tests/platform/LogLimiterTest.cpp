// Repeated refusals reach the log once per kind per window, with the count of those left out.
#include "platform/LogLimiter.h"

#include <gtest/gtest.h>

namespace {

TEST(LogLimiter, OncePerKindPerWindowWithTheCountLeftOut) {
    platform::LogLimiter limiter(60000);
    std::uint64_t left = 99;
    struct Step {
        const char* kind;
        std::int64_t ms;
        bool allowed;
        std::uint64_t leftOut;  // checked when allowed
    } steps[] = {
        {"feed: unknown command 77", 0, true, 0},     {"feed: unknown command 77", 10, false, 0},
        {"feed: unknown command 77", 59999, false, 0}, {"feed: quote out of range", 20, true, 0},
        {"feed: unknown command 77", 60000, true, 2},  {"feed: unknown command 77", 60001, false, 0},
        {"feed: unknown command 77", 130000, true, 1}, {"feed: quote out of range", 130000, true, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(limiter.Allow(s.kind, s.ms, left), s.allowed) << s.kind << " at " << s.ms;
        if (s.allowed) {
            EXPECT_EQ(left, s.leftOut) << s.kind << " at " << s.ms;
        }
    }
    EXPECT_EQ(platform::WithSuppressed("x", 0), "x");
    EXPECT_EQ(platform::WithSuppressed("x", 3), "x (3 more like it left out)");
}

TEST(LogLimiter, RemembersABoundedNumberOfKinds) {
    platform::LogLimiter limiter(60000);
    std::uint64_t left = 0;
    // Kind 0 is the quietest; a new kind past the bound forgets it, so it is let through again.
    for (std::size_t i = 0; i < platform::LogLimiter::kMaxKinds; ++i)
        ASSERT_TRUE(limiter.Allow("kind " + std::to_string(i), static_cast<std::int64_t>(i), left));
    EXPECT_FALSE(limiter.Allow("kind 5", 1000, left));
    EXPECT_TRUE(limiter.Allow("one more", 1000, left));
    EXPECT_TRUE(limiter.Allow("kind 0", 1001, left)) << "forgotten, so let through";
    EXPECT_FALSE(limiter.Allow("kind 5", 1002, left)) << "still remembered";
}

}  // namespace
