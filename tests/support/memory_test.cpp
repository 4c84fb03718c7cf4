// The node pools: blocks of every pooled size (and just above) stay apart and
// keep their bytes while they live, over several chunks, across pools that
// empty, free their chunks and fill again; the count of live blocks follows.
#include "support/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace zfet {
namespace {

struct block {
    unsigned char* at;
    std::size_t bytes;
    unsigned char mark;
};

// Enough blocks of that size for about three chunks of 64 KB.
std::size_t plenty(std::size_t bytes) {
    return 3 * (std::size_t(64) << 10) / node_stride(bytes) + 7;
}

void take(std::vector<block>& blocks, std::size_t bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto* p = static_cast<unsigned char*>(node_take(bytes, "test"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << bytes;
        auto mark = static_cast<unsigned char>(blocks.size() * 7 + bytes);
        std::memset(p, mark, bytes);
        blocks.push_back({p, bytes, mark});
    }
}

// Every live block still holds what was written into it.
void expect_intact(const std::vector<block>& blocks) {
    for (const block& b : blocks) {
        bool same = true;
        for (std::size_t i = 0; i < b.bytes; ++i)
            same = same && b.at[i] == b.mark;
        ASSERT_TRUE(same) << "a block of " << b.bytes << " bytes was overwritten";
    }
}

void give_all(std::vector<block>& blocks) {
    for (const block& b : blocks)
        node_give(b.at, b.bytes, "test");
    blocks.clear();
}

TEST(NodePool, BlocksStayApartWhilePoolsEmptyAndFill) {
    const long long before = mem_live_blocks();
    const std::size_t sizes[] = {16, 40, 88, 528, NODE_POOL_BYTES, NODE_POOL_BYTES + 1};
    std::vector<block> blocks;
    for (std::size_t bytes : sizes)
        take(blocks, bytes, plenty(bytes));
    expect_intact(blocks);
    EXPECT_EQ(mem_live_blocks() - before, static_cast<long long>(blocks.size()));

    // Every other block back, then as many again: the returned ones serve.
    std::vector<block> kept;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i % 2 == 0)
            node_give(blocks[i].at, blocks[i].bytes, "test");
        else
            kept.push_back(blocks[i]);
    }
    for (std::size_t bytes : sizes)
        take(kept, bytes, plenty(bytes) / 2);
    expect_intact(kept);

    // All back: the pools of several chunks free them; their memory serves
    // blocks of other sizes, and the pools work again afterwards.
    give_all(kept);
    EXPECT_EQ(mem_live_blocks(), before);
    take(kept, 200, plenty(200));
    take(kept, 528, plenty(528));
    take(kept, 40, 3);
    expect_intact(kept);
    give_all(kept);
    EXPECT_EQ(mem_live_blocks(), before);
}

TEST(NodePool, RunsAreArraysOfSingleNodes) {
    const long long before = mem_live_blocks();
    std::vector<block> singles;
    take(singles, 32, 5);
    auto* first = static_cast<unsigned char*>(node_take_run(32, 1024));
    auto* second = static_cast<unsigned char*>(node_take_run(32, 1024));
    // A run larger than a chunk, or of a size that is not pooled, is not there.
    EXPECT_EQ(node_take_run(32, (std::size_t(64) << 10) / 32 + 1), nullptr);
    EXPECT_EQ(node_take_run(NODE_POOL_BYTES + 1, 2), nullptr);
    EXPECT_EQ(node_take_run(32, 0), nullptr);
    if (first == nullptr) {
        // The sanitizer build gives every node on its own: no runs.
        EXPECT_EQ(second, nullptr);
        give_all(singles);
        EXPECT_EQ(mem_live_blocks(), before);
        return;
    }
    ASSERT_NE(second, nullptr);
    std::vector<block> blocks = singles;
    for (unsigned char* run : {first, second})
        for (std::size_t i = 0; i < 1024; ++i) {
            auto mark = static_cast<unsigned char>(blocks.size() * 13 + 1);
            std::memset(run + 32 * i, mark, 32);
            blocks.push_back({run + 32 * i, 32, mark});
        }
    expect_intact(blocks);
    EXPECT_EQ(mem_live_blocks() - before, 5 + 2048);
    give_all(blocks);
    EXPECT_EQ(mem_live_blocks(), before);
}

TEST(NodePool, NodesMadeLaterLieHigherOnceThePoolsOutgrowTheHeap) {
    // An update compiles its changes in the order of their addresses, so the
    // records of a long text must lie in the order they are made. A size no
    // other test takes, so that no returned node comes back out of order;
    // enough for several regions of 2 MB.
    if (void* probe = node_take_run(1008, 1)) {
        node_give(probe, 1008, "test");
    } else {
        GTEST_SKIP() << "the sanitizer build gives every node on its own";
    }
    const long long before = mem_live_blocks();
    std::vector<block> blocks;
    take(blocks, 1008, 4 * (std::size_t(2) << 20) / 1008);
    expect_intact(blocks);
    // The first chunks may come from anywhere on the heap; the last three
    // regions' worth follow each other upwards.
    std::size_t from = blocks.size() / 4;
    std::size_t out_of_order = 0;
    for (std::size_t i = from + 1; i < blocks.size(); ++i)
        out_of_order += blocks[i].at <= blocks[i - 1].at;
    EXPECT_EQ(out_of_order, 0u);
    give_all(blocks);
    EXPECT_EQ(mem_live_blocks(), before);
    // The freed chunks serve again.
    take(blocks, 1008, 2 * (std::size_t(2) << 20) / 1008);
    expect_intact(blocks);
    give_all(blocks);
    EXPECT_EQ(mem_live_blocks(), before);
}

} // namespace
} // namespace zfet
