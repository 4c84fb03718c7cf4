// The node pools: blocks of every pooled size (and just above) stay apart and
// keep their bytes while they live, over several chunks, across pools that
// empty, free their chunks and fill again; the count of live blocks follows.
// Nodes given back serve again (in runs where they lie together), so that a
// text made again and again takes no new memory; in the sanitizer build only
// after the quarantine, and a touch of pool memory that no node holds is
// reported.
#include "support/memory.h"

#include "support/lchar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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

// Gives the blocks back and then, in the sanitizer build, as many others as
// the quarantine holds, so that they are past it.
void give_past_the_quarantine(std::vector<block>& blocks, std::size_t bytes) {
    give_all(blocks);
    std::vector<block> filler;
    take(filler, bytes, NODE_QUARANTINE);
    give_all(filler);
}

// A run of up to `count` nodes; none when memory ran out.
std::vector<block> take_run(std::size_t bytes, std::size_t count) {
    std::size_t taken = 0;
    auto* run = static_cast<unsigned char*>(node_take_run(bytes, count, &taken));
    std::vector<block> blocks;
    for (std::size_t i = 0; run != nullptr && i < taken; ++i) {
        unsigned char* at = run + node_stride(bytes) * i;
        auto mark = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(at) / 16);
        std::memset(at, mark, bytes);
        blocks.push_back({at, bytes, mark});
    }
    return blocks;
}

// A size that only this test takes, so that no node given back elsewhere is
// in its pool.
TEST(NodePool, RunsAreArraysOfSingleNodesAndComeFromNodesGivenBack) {
    const std::size_t bytes = 464, stride = node_stride(bytes);
    const std::size_t per_chunk = (std::size_t(64) << 10) / stride;
    const long long before = mem_live_blocks();
    std::vector<block> singles;
    take(singles, bytes, 5);
    // A fresh pool's chunk gives what it has left; a run of more than it
    // holds ends there. Not pooled, or none asked for: nothing.
    std::vector<block> first = take_run(bytes, 100);
    ASSERT_EQ(first.size(), 100u);
    std::vector<block> rest = take_run(bytes, per_chunk);
    EXPECT_GT(rest.size(), 0u);
    EXPECT_LE(rest.size(), per_chunk - 105);
    std::vector<block> second = take_run(bytes, 100);
    ASSERT_EQ(second.size(), 100u);
    std::size_t taken = 7;
    EXPECT_EQ(node_take_run(NODE_POOL_BYTES + 1, 2, &taken), nullptr);
    EXPECT_EQ(node_take_run(bytes, 0, &taken), nullptr);
    for (const std::vector<block>* run : {&first, &rest, &second}) {
        for (std::size_t i = 1; i < run->size(); ++i)
            ASSERT_EQ((*run)[i].at, (*run)[i - 1].at + stride);
        expect_intact(*run);
    }
    expect_intact(singles);
    EXPECT_EQ(mem_live_blocks() - before, static_cast<long long>(5 + 200 + rest.size()));

    // The second run given back node by node serves a run again, whole.
    unsigned char* second_at = second.front().at;
    give_past_the_quarantine(second, bytes);
    second = take_run(bytes, 100);
    ASSERT_EQ(second.size(), 100u);
    EXPECT_EQ(second.front().at, second_at);

    // Every other node of the first given back: no two are neighbours, so
    // each run is one node of those.
    std::vector<block> odd, even;
    for (std::size_t i = 0; i < first.size(); ++i)
        (i % 2 ? odd : even).push_back(first[i]);
    std::vector<unsigned char*> freed;
    for (const block& b : odd)
        freed.push_back(b.at);
    give_past_the_quarantine(odd, bytes);
    for (std::size_t i = 0; i < 50; ++i) {
        std::vector<block> one = take_run(bytes, 10);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_NE(std::find(freed.begin(), freed.end(), one[0].at), freed.end());
        odd.push_back(one[0]);
    }
    for (const std::vector<block>* live : {&singles, &even, &rest, &second})
        expect_intact(*live);

    for (std::vector<block>* live : {&singles, &odd, &even, &rest, &second})
        give_all(*live);
    EXPECT_EQ(mem_live_blocks(), before);
}

TEST(NodePool, ATextMadeAgainAndAgainTakesNoNewNodeSpace) {
    // As an editor does: each new text is made while the old one lives, and
    // the old one goes after it. From the third round on the nodes given back
    // are all it needs.
    std::u16string text;
    for (int i = 0; i < 100000; ++i)
        text += char16_t(u'a' + i % 26);
    lstring old = lchar_from_wide(nullptr, nullptr, text.c_str(), nullptr);
    std::size_t settled = 0;
    for (int round = 2; round <= 30; ++round) {
        text[std::size_t(round)] = u'*';
        lstring made = lchar_from_wide(nullptr, nullptr, text.c_str(), nullptr);
        ASSERT_NE(made.start, nullptr);
        lchar_free(old.start, nullptr);
        old = made;
        if (round == 3) settled = node_chunk_bytes();
    }
    EXPECT_EQ(node_chunk_bytes(), settled);
    EXPECT_EQ(std::u16string(lchar_to_wide(old.start, nullptr)), text);
    // And it is cut in runs again: nearly every character's successor is its
    // neighbour in memory.
    std::size_t neighbours = 0;
    for (lchar* c = old.start; c->next != nullptr; c = c->next)
        neighbours += c->next == c + 1;
    EXPECT_GT(neighbours, text.size() * 99 / 100);
    lchar_free(old.start, nullptr);
}

TEST(NodePool, AFreedNodeServesAgainAfterTheQuarantine) {
    // Each take and give of another node moves the freed one a place up the
    // queue; after NODE_QUARANTINE of them (none outside the sanitizer
    // build) it is the next one handed out.
    const std::size_t bytes = 752;
    // Kept so that the pool never empties (it would free its chunks).
    void* kept = node_take(bytes, "test");
    void* freed = node_take(bytes, "test");
    ASSERT_NE(freed, nullptr);
    node_give(freed, bytes, "test");
    std::size_t takes = 0;
    for (; takes <= NODE_QUARANTINE + 1; ++takes) {
        void* p = node_take(bytes, "test");
        ASSERT_NE(p, nullptr);
        node_give(p, bytes, "test");
        if (p == freed) break;
    }
    EXPECT_EQ(takes, NODE_QUARANTINE);
    node_give(kept, bytes, "test");
}

#if defined(ZFET_ADDRESS_SANITIZER)
enum class touched { given_back, run_node_given_back, past_the_end, not_yet_cut, chunk_freed };

// A touch of pool memory that no node holds. Each runs in a fresh process of
// its own (the death test's), where the pools start empty.
unsigned char touch(touched what) {
    const std::size_t bytes = 200, stride = node_stride(bytes);
    auto* p = static_cast<unsigned char*>(node_take(bytes, "test"));
    std::memset(p, 1, bytes);
    switch (what) {
        case touched::given_back: node_give(p, bytes, "test"); break;
        case touched::run_node_given_back: {
            std::vector<block> run = take_run(bytes, 4);
            p = run[1].at;
            node_give(p, bytes, "test");
            break;
        }
        case touched::past_the_end: p += bytes; break;
        case touched::not_yet_cut: p += 16 * stride; break;
        case touched::chunk_freed: {
            // The pool spans several chunks, then empties: they go to the heap.
            std::vector<block> blocks;
            take(blocks, bytes, plenty(bytes));
            unsigned char* last = blocks.back().at;
            give_all(blocks);
            node_give(p, bytes, "test");
            p = last;
            break;
        }
    }
    volatile unsigned char* v = p;
    return *v;
}

TEST(NodePoolDeathTest, TheSanitizerReportsUsesOfPoolMemoryThatNoNodeHolds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        touched what;
        const char* report;
    } cases[] = {
        {touched::given_back, "use-after-poison"},
        {touched::run_node_given_back, "use-after-poison"},
        {touched::past_the_end, "use-after-poison"},
        {touched::not_yet_cut, "use-after-poison"},
        {touched::chunk_freed, "heap-use-after-free"},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(touch(c.what), c.report) << int(c.what);
}
#endif

} // namespace
} // namespace zfet
