// Guarding the host stack: a big engine stack gives deep recursion room, and
// the exhaustion test answers before the stack runs out.
#include "support/host_stack.h"

#include <gtest/gtest.h>

namespace zfet {
namespace {

constexpr int FRAME_BYTES = 1024;

// Recurses until limit or until the stack guard answers; records whether the
// guard answered.
int descend(int depth, int limit, bool* exhausted) {
    volatile char frame[FRAME_BYTES];
    frame[0] = static_cast<char>(depth);
    if (host_stack_exhausted()) {
        *exhausted = true;
        return depth;
    }
    if (depth == limit) return depth;
    int reached = descend(depth + 1, limit, exhausted);
    return reached + frame[0] - static_cast<char>(depth); // no tail call
}

TEST(HostStack, LargeStackHoldsDeepRecursion) {
    // Deeper than the 8 MiB of an ordinary thread stack.
    constexpr int depth = 20000;
    bool exhausted = false;
    int reached = 0;
    EXPECT_TRUE(
        run_with_stack(std::size_t(256) << 20, [&] { reached = descend(0, depth, &exhausted); }));
    EXPECT_FALSE(exhausted);
    EXPECT_EQ(reached, depth);
}

TEST(HostStack, GuardAnswersBeforeOverflow) {
    bool exhausted = false;
    bool fresh = true;
    int reached = 0;
    EXPECT_TRUE(run_with_stack(std::size_t(16) << 20, [&] {
        fresh = host_stack_exhausted();
        reached = descend(0, 1 << 30, &exhausted);
    }));
    EXPECT_FALSE(fresh);
    EXPECT_TRUE(exhausted);
    EXPECT_GT(reached, 1000);
}

} // namespace
} // namespace zfet
