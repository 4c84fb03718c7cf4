// The one allocator of the engine, mem_resize, with the switch that lets a
// test fail a chosen allocation, and the word-array resize on top of it.
#include "support/memory.h"

#include <cstdlib>

namespace zfet {
namespace {

long long countdown = 0; // allocations until the injected failure; 0: none
bool fail_later = false; // set with the switch: the failures go on after it
bool failing = false;    // every allocation fails from now on
long long live = 0;

} // namespace

void* mem_resize(void* block, long long size, const char* /*tag*/) {
    if (size <= 0) {
        if (block != nullptr) --live;
        std::free(block);
        return nullptr;
    }
    if (countdown != 0 || failing) {
        // Only a test that switched the injection on comes here.
        if (failing) return nullptr;
        if (--countdown == 0) {
            failing = fail_later;
            return nullptr;
        }
    }
    void* p = std::realloc(block, static_cast<std::size_t>(size));
    if (block == nullptr && p != nullptr) ++live;
    return p;
}

void mem_fail_at(long long n, bool every_later) {
    countdown = n > 0 ? n : 0;
    fail_later = every_later;
    failing = false;
}

bool mem_failure_pending() {
    return countdown != 0;
}

long long mem_live_blocks() {
    return live;
}

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// One pool per multiple of 16 bytes: a list of returned blocks, and the rest
// of the chunk that new blocks are cut from. Each chunk begins with the link
// to the pool's previous chunk, then CHUNK_BYTES for nodes.
constexpr std::size_t NODE_STEP = 16;
constexpr std::size_t NODE_CLASSES = NODE_POOL_BYTES / NODE_STEP;
constexpr std::size_t CHUNK_BYTES = std::size_t(64) << 10;

struct free_node {
    free_node* next;
};
struct alignas(16) chunk_link {
    chunk_link* previous;
};
struct node_pool {
    free_node* returned = nullptr;
    char* fresh = nullptr;
    char* fresh_end = nullptr;
    chunk_link* chunks = nullptr; // the newest chunk
    std::size_t chunk_count = 0;
    std::size_t nodes = 0; // taken and not given back
};
node_pool pools[NODE_CLASSES];

std::size_t class_of(std::size_t bytes) {
    return (bytes + NODE_STEP - 1) / NODE_STEP - 1;
}

// `need` bytes cut from the pool's chunk, a new chunk when the old one has
// not that much left (its rest then serves single nodes); null when memory
// ran out.
char* cut(node_pool& pool, std::size_t size, std::size_t need) {
    if (pool.fresh == nullptr || std::size_t(pool.fresh_end - pool.fresh) < need) {
        // The chunk's first bytes are aligned as malloc aligns (16).
        auto* chunk = static_cast<chunk_link*>(
            mem_resize(nullptr, sizeof(chunk_link) + CHUNK_BYTES, "node pool"));
        if (chunk == nullptr) return nullptr;
        --live; // a chunk is no block of its own: its nodes are what counts
        chunk->previous = pool.chunks;
        pool.chunks = chunk;
        ++pool.chunk_count;
        for (; pool.fresh != nullptr && pool.fresh + size <= pool.fresh_end; pool.fresh += size) {
            auto* n = reinterpret_cast<free_node*>(pool.fresh);
            n->next = pool.returned;
            pool.returned = n;
        }
        pool.fresh = reinterpret_cast<char*>(chunk + 1);
        pool.fresh_end = pool.fresh + CHUNK_BYTES;
    }
    char* block = pool.fresh;
    pool.fresh += need;
    return block;
}

// When the last node of a pool of several chunks comes back, its chunks go
// back to the heap: nodes that lived only for a while (the statements of a
// text being read, say) leave their memory to whatever comes next, of any
// size. A pool of one chunk keeps it, so that a pool that empties and fills
// again and again does not take and free a chunk each time.
void release_chunks(node_pool& pool) {
    for (chunk_link* c = pool.chunks; c != nullptr;) {
        chunk_link* previous = c->previous;
        ++live; // mem_resize counts the free
        mem_resize(c, 0, "node pool");
        c = previous;
    }
    pool = node_pool{};
}
#endif

} // namespace

void* node_take(std::size_t bytes, const char* tag) {
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes != 0 && bytes <= NODE_POOL_BYTES) {
        std::size_t k = class_of(bytes);
        node_pool& pool = pools[k];
        if (free_node* n = pool.returned) {
            pool.returned = n->next;
            ++pool.nodes;
            ++live;
            return n;
        }
        std::size_t size = (k + 1) * NODE_STEP;
        char* block = cut(pool, size, size);
        if (block == nullptr) return nullptr;
        ++pool.nodes;
        ++live;
        return block;
    }
#endif
    return mem_resize(nullptr, static_cast<long long>(bytes), tag);
}

void* node_take_run(std::size_t bytes, std::size_t count) {
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes == 0 || bytes > NODE_POOL_BYTES || count == 0) return nullptr;
    std::size_t k = class_of(bytes);
    std::size_t size = (k + 1) * NODE_STEP;
    if (count > CHUNK_BYTES / size) return nullptr;
    char* run = cut(pools[k], size, size * count);
    if (run == nullptr) return nullptr;
    pools[k].nodes += count;
    live += static_cast<long long>(count);
    return run;
#else
    (void)bytes;
    (void)count;
    return nullptr;
#endif
}

void node_give(void* node, std::size_t bytes, const char* tag) {
    if (node == nullptr) return;
#if !defined(__SANITIZE_ADDRESS__)
    if (bytes != 0 && bytes <= NODE_POOL_BYTES) {
        auto* n = static_cast<free_node*>(node);
        node_pool& pool = pools[class_of(bytes)];
        n->next = pool.returned;
        pool.returned = n;
        --live;
        if (--pool.nodes == 0 && pool.chunk_count > 1) release_chunks(pool);
        return;
    }
#endif
    mem_resize(node, 0, tag);
}

Word* words_resize(Word* block, std::size_t count) {
    void* p = mem_resize(block, static_cast<long long>(count * sizeof(Word)), "value");
    if (p == nullptr && count != 0) return block;
    return static_cast<Word*>(p);
}

} // namespace zfet
