// The one allocator of the engine, mem_resize, with the switch that lets a
// test fail a chosen allocation, and the word-array resize on top of it.
#include "support/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace zfet {
namespace {

long long countdown = 0; // allocations until the injected failure; 0: none
bool fail_later = false; // set with the switch: the failures go on after it
bool failing = false;    // every allocation fails from now on
long long live = 0;

// Whether the allocation asked for now may be made: false for the ones that
// the injection fails.
bool may_allocate() {
    if (countdown != 0 || failing) {
        // Only a test that switched the injection on comes here.
        if (failing) return false;
        if (--countdown == 0) {
            failing = fail_later;
            return false;
        }
    }
    return true;
}

} // namespace

void* mem_resize(void* block, long long size, const char* /*tag*/) {
    if (size <= 0) {
        if (block != nullptr) --live;
        std::free(block);
        return nullptr;
    }
    if (!may_allocate()) return nullptr;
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
    bool from_region; // cut from a region, not made by mem_resize
};
constexpr std::size_t CHUNK_SPAN = sizeof(chunk_link) + CHUNK_BYTES;

// Where the chunks come from. The first HEAP_CHUNKS are blocks of the heap,
// enough for what a short text needs. A text that needs more (thousands of
// definitions) gets its further chunks from regions of 2 MB that ask the
// kernel for huge pages: the records, characters and tree nodes of a large
// text then cost a few page faults instead of one per 4 KB, which is most of
// the time such a text takes to load. The regions follow each other upwards
// in one reserved range above the heap, so that records made later lie at
// higher addresses, as they do on the heap (the change set of an update is
// ordered by address, and that order is the order of compilation). A region
// chunk that a pool frees goes to the spare list for the next pool that needs
// one; regions stay until the process ends. Without the range (an address
// space limit), every chunk comes from the heap.
constexpr std::size_t HEAP_CHUNKS = 8;
constexpr std::size_t REGION_BYTES = std::size_t(2) << 20;
constexpr std::size_t RESERVED_BYTES = std::size_t(64) << 30;
std::size_t heap_chunks = 0;
chunk_link* spare_chunks = nullptr; // region chunks, linked through previous
// The end of the newest region, where the next one begins; null before the
// range is made.
char* reserved = nullptr;
char* reserved_end = nullptr;
bool no_range = false;        // the range could not be reserved
char* region_fresh = nullptr; // the rest of the newest region, up to reserved

// The next region of the range, readable and writable; false when there is
// none.
bool next_region() {
    if (reserved == nullptr) {
        if (no_range) return false;
        // Address space only: nothing is committed before a region is opened.
        std::size_t span = RESERVED_BYTES + REGION_BYTES;
        void* m =
            mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) {
            no_range = true;
            return false;
        }
        auto start = reinterpret_cast<std::uintptr_t>(m);
        auto aligned = (start + REGION_BYTES - 1) & ~std::uintptr_t(REGION_BYTES - 1);
        reserved = reinterpret_cast<char*>(aligned);
        reserved_end = reserved + RESERVED_BYTES;
    }
    if (reserved == reserved_end) return false;
    if (mprotect(reserved, REGION_BYTES, PROT_READ | PROT_WRITE) != 0) return false;
    // Only a hint: without huge pages the region is plain memory.
    madvise(reserved, REGION_BYTES, MADV_HUGEPAGE);
    region_fresh = reserved;
    reserved += REGION_BYTES;
    return true;
}

chunk_link* heap_chunk() {
    auto* chunk = static_cast<chunk_link*>(mem_resize(nullptr, CHUNK_SPAN, "node pool"));
    if (chunk == nullptr) return nullptr;
    --live;
    ++heap_chunks;
    chunk->from_region = false;
    return chunk;
}

// A new chunk, null when memory ran out. Chunks are no blocks of their own
// for the count of live blocks: their nodes are what counts.
chunk_link* new_chunk() {
    // Once the regions are in use, the chunks that follow stay above them.
    if (heap_chunks < HEAP_CHUNKS && reserved == nullptr && !no_range) return heap_chunk();
    if (chunk_link* chunk = spare_chunks) {
        if (!may_allocate()) return nullptr;
        spare_chunks = chunk->previous;
        return chunk;
    }
    if (region_fresh == nullptr || std::size_t(reserved - region_fresh) < CHUNK_SPAN) {
        if (!next_region()) return heap_chunk();
    }
    if (!may_allocate()) return nullptr;
    auto* chunk = reinterpret_cast<chunk_link*>(region_fresh);
    region_fresh += CHUNK_SPAN;
    chunk->from_region = true;
    return chunk;
}

void free_chunk(chunk_link* chunk) {
    if (chunk->from_region) {
        chunk->previous = spare_chunks;
        spare_chunks = chunk;
        return;
    }
    --heap_chunks;
    ++live; // mem_resize counts the free
    mem_resize(chunk, 0, "node pool");
}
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
        chunk_link* chunk = new_chunk();
        if (chunk == nullptr) return nullptr;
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
// back (to the heap, or to the spare region chunks): nodes that lived only
// for a while (the statements of a text being read, say) leave their memory
// to whatever comes next, of any size. A pool of one chunk keeps it, so that
// a pool that empties and fills again and again does not take and free a
// chunk each time.
void release_chunks(node_pool& pool) {
    for (chunk_link* c = pool.chunks; c != nullptr;) {
        chunk_link* previous = c->previous;
        free_chunk(c);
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

void node_give(void* node, [[maybe_unused]] std::size_t bytes, const char* tag) {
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
