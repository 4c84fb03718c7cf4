// The one allocator of the engine, mem_resize, with the switch that lets a
// test fail a chosen allocation, and the word-array resize on top of it.
#include "support/memory.h"

#include <sys/mman.h>

#if defined(ZFET_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zfet {
namespace {

long long countdown = 0; // allocations until the injected failure; 0: none
bool fail_later = false; // set with the switch: the failures go on after it
bool failing = false;    // every allocation fails from now on
bool fail_nodes = false; // the nodes of the pools count as allocations too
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
    if (block == nullptr) {
        // A new block: malloc, without realloc's look at a block to resize.
        void* p = std::malloc(static_cast<std::size_t>(size));
        if (p != nullptr) ++live;
        return p;
    }
    return std::realloc(block, static_cast<std::size_t>(size));
}

void mem_fail_at(long long n, bool every_later, bool nodes) {
    countdown = n > 0 ? n : 0;
    fail_later = every_later;
    failing = false;
    fail_nodes = countdown != 0 && nodes;
}

bool mem_failure_pending() {
    return countdown != 0;
}

long long mem_live_blocks() {
    return live;
}

namespace {

// Under AddressSanitizer the pools stay on, so that the build that looks for
// faults meets freed memory handed out again as the plain build does. What
// the pools hold and nobody uses is poisoned: a node while it is free, the
// rest of a chunk not yet cut, the bytes of a node past its size. A freed
// node waits in a short queue (NODE_QUARANTINE of its size) before it serves
// again, so that a use soon after the free touches poisoned bytes and is
// reported. Chunks then come from the heap only: LeakSanitizer reads the
// heap for pointers, not the regions mapped here.
#if defined(ZFET_ADDRESS_SANITIZER)
constexpr bool SANITIZED = true;
// Poisoned bytes after each node cut on its own, where an overflow lands.
constexpr std::size_t REDZONE = 16;
void poison(const void* p, std::size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(const void* p, std::size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
#else
constexpr bool SANITIZED = false;
constexpr std::size_t REDZONE = 0;
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
#endif

// One pool per multiple of 16 bytes: the blocks given back, and the rest of
// the chunk that new blocks are cut from. Each chunk begins with the link to
// the pool's previous chunk, then CHUNK_BYTES for nodes.
constexpr std::size_t NODE_STEP = 16;
constexpr std::size_t NODE_CLASSES = NODE_POOL_BYTES / NODE_STEP;
constexpr std::size_t CHUNK_BYTES = std::size_t(64) << 10;

// The blocks given back lie in spans of neighbours, listed through the first
// block of each, which holds the link and the span's length (the smallest
// block has room for both). The characters of a text, made in runs and freed
// one after the other, come back as a few long spans, so that the next text
// is cut from them in runs again; blocks are taken from the end of a span,
// without a walk along links.
struct free_span {
    free_span* next;
    std::size_t count;
};
static_assert(sizeof(free_span) <= NODE_STEP);
struct alignas(16) chunk_link {
    chunk_link* previous;
    bool from_region; // cut from a region, not made by mem_resize
};
constexpr std::size_t CHUNK_SPAN = sizeof(chunk_link) + CHUNK_BYTES;

// Where the chunks come from. A region chunk that a pool freed comes first;
// then the first HEAP_CHUNKS are blocks of the heap, enough for what a short
// text needs. A text that needs more (thousands of definitions) gets its further
// chunks from regions of 2 MB that ask the kernel for huge pages: the
// records, characters and tree nodes of a large text then cost a few page
// faults instead of one per 4 KB, which is most of the time such a text
// takes to load. The regions follow each other in one reserved range above
// the heap. A region chunk that a pool frees goes to the spare list for the
// next pool that needs one; regions stay until the process ends. Without the
// range (an address space limit), every chunk comes from the heap.
constexpr std::size_t HEAP_CHUNKS = SANITIZED ? ~std::size_t(0) : 8;
constexpr std::size_t REGION_BYTES = std::size_t(2) << 20;
constexpr std::size_t RESERVED_BYTES = std::size_t(64) << 30;
std::size_t heap_chunks = 0;
chunk_link* spare_chunks = nullptr; // region chunks, linked through previous
std::size_t chunk_total = 0;        // chunks made and not given back to the heap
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

// A new chunk, its node bytes poisoned; null when memory ran out. Chunks are
// no blocks of their own for the count of live blocks: their nodes are what
// counts.
chunk_link* new_chunk() {
    chunk_link* chunk = nullptr;
    if (spare_chunks != nullptr) {
        if (!may_allocate()) return nullptr;
        chunk = spare_chunks;
        spare_chunks = chunk->previous;
    } else if (heap_chunks < HEAP_CHUNKS) {
        chunk = heap_chunk();
    } else if ((region_fresh != nullptr && std::size_t(reserved - region_fresh) >= CHUNK_SPAN) ||
               next_region()) {
        if (!may_allocate()) return nullptr;
        chunk = reinterpret_cast<chunk_link*>(region_fresh);
        region_fresh += CHUNK_SPAN;
        chunk->from_region = true;
        ++chunk_total;
    } else {
        chunk = heap_chunk();
    }
    if (chunk == nullptr) return nullptr;
    if (!chunk->from_region) ++chunk_total;
    poison(chunk + 1, CHUNK_BYTES);
    return chunk;
}

void free_chunk(chunk_link* chunk) {
    if (chunk->from_region) {
        chunk->previous = spare_chunks;
        spare_chunks = chunk;
        return;
    }
    unpoison(chunk + 1, CHUNK_BYTES);
    --heap_chunks;
    --chunk_total;
    ++live; // mem_resize counts the free
    mem_resize(chunk, 0, "node pool");
}

struct node_pool {
    free_span* returned = nullptr;
    char* fresh = nullptr;
    char* fresh_end = nullptr;
    chunk_link* chunks = nullptr; // the newest chunk
    std::size_t chunk_count = 0;
    std::size_t nodes = 0; // taken and not given back
    // The freed nodes that wait before they join the spans, oldest at
    // waiting_first.
    void* waiting[NODE_QUARANTINE > 0 ? NODE_QUARANTINE : 1];
    std::size_t waiting_first = 0;
    std::size_t waiting_count = 0;
};
node_pool pools[NODE_CLASSES];

std::size_t class_of(std::size_t bytes) {
    return (bytes + NODE_STEP - 1) / NODE_STEP - 1;
}

// A span's first block stays poisoned with the rest of the free block but
// for the moment its link and length are read or written.
free_span* open_span(void* block) {
    unpoison(block, sizeof(free_span));
    return static_cast<free_span*>(block);
}
void close_span(free_span* span) {
    poison(span, sizeof(free_span));
}

// Block (of `size` bytes) joins the first span when it is that span's
// neighbour, else starts a span of its own.
void push_returned(node_pool& pool, void* block, std::size_t size) {
    char* b = static_cast<char*>(block);
    if (free_span* first = pool.returned) {
        open_span(first);
        if (b == reinterpret_cast<char*>(first) + first->count * size) {
            ++first->count;
            close_span(first);
            return;
        }
        if (b + size == reinterpret_cast<char*>(first)) {
            free_span* span = open_span(b);
            span->next = first->next;
            span->count = first->count + 1;
            close_span(first);
            close_span(span);
            pool.returned = span;
            return;
        }
        close_span(first);
    }
    free_span* span = open_span(b);
    span->next = pool.returned;
    span->count = 1;
    close_span(span);
    pool.returned = span;
}

// Up to `count` neighbouring blocks from the end of the first span, their
// number in *taken; null when there are none.
char* take_returned(node_pool& pool, std::size_t size, std::size_t count, std::size_t* taken) {
    free_span* first = pool.returned;
    if (first == nullptr) return nullptr;
    open_span(first);
    std::size_t n = std::min(count, first->count);
    first->count -= n;
    char* blocks = reinterpret_cast<char*>(first) + first->count * size;
    if (first->count == 0) pool.returned = first->next;
    close_span(first);
    *taken = n;
    return blocks;
}

// `need` bytes cut from the pool's chunk, a new chunk when the old one has
// not that much left (its rest then serves single nodes); null when memory
// ran out. The bytes stay poisoned.
char* cut(node_pool& pool, std::size_t size, std::size_t need) {
    if (pool.fresh == nullptr || std::size_t(pool.fresh_end - pool.fresh) < need) {
        // The chunk's first bytes are aligned as malloc aligns (16).
        chunk_link* chunk = new_chunk();
        if (chunk == nullptr) return nullptr;
        chunk->previous = pool.chunks;
        pool.chunks = chunk;
        ++pool.chunk_count;
        for (; pool.fresh != nullptr && pool.fresh + size <= pool.fresh_end; pool.fresh += size)
            push_returned(pool, pool.fresh, size);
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

} // namespace

void* node_take(std::size_t bytes, const char* tag) {
    if (bytes == 0 || bytes > NODE_POOL_BYTES)
        return mem_resize(nullptr, static_cast<long long>(bytes), tag);
    if (fail_nodes && !may_allocate()) return nullptr;
    std::size_t k = class_of(bytes);
    node_pool& pool = pools[k];
    std::size_t size = (k + 1) * NODE_STEP;
    std::size_t one = 0;
    void* node = take_returned(pool, size, 1, &one);
    if (node == nullptr) {
        node = cut(pool, size, size + REDZONE);
        if (node == nullptr) return nullptr;
    }
    unpoison(node, bytes);
    ++pool.nodes;
    ++live;
    return node;
}

void* node_take_run(std::size_t bytes, std::size_t count, std::size_t* taken) {
    if (bytes == 0 || bytes > NODE_POOL_BYTES || count == 0) return nullptr;
    if (fail_nodes && !may_allocate()) return nullptr;
    std::size_t k = class_of(bytes);
    node_pool& pool = pools[k];
    std::size_t size = (k + 1) * NODE_STEP;
    // Nodes given back serve before fresh ones, or a text made and dropped
    // again and again would take new memory each time. A fresh run takes
    // what the chunk has left, or a new chunk when that is not one node.
    std::size_t n = 0;
    char* run = take_returned(pool, size, count, &n);
    if (run == nullptr) {
        std::size_t fits =
            pool.fresh != nullptr ? std::size_t(pool.fresh_end - pool.fresh) / size : 0;
        n = std::min(count, fits > 0 ? fits : CHUNK_BYTES / size);
        run = cut(pool, size, size * n);
        if (run == nullptr) return nullptr;
    }
    for (std::size_t i = 0; i < n; ++i)
        unpoison(run + i * size, bytes);
    pool.nodes += n;
    live += static_cast<long long>(n);
    *taken = n;
    return run;
}

void node_give(void* node, std::size_t bytes, const char* tag) {
    if (node == nullptr) return;
    if (bytes == 0 || bytes > NODE_POOL_BYTES) {
        mem_resize(node, 0, tag);
        return;
    }
    std::size_t k = class_of(bytes);
    node_pool& pool = pools[k];
    --live;
    if (--pool.nodes == 0 && pool.chunk_count > 1) {
        release_chunks(pool);
        return;
    }
    poison(node, (k + 1) * NODE_STEP);
    if constexpr (NODE_QUARANTINE > 0) {
        std::size_t last = (pool.waiting_first + pool.waiting_count) % NODE_QUARANTINE;
        if (pool.waiting_count == NODE_QUARANTINE) {
            // The oldest waiting node makes room and may serve again.
            push_returned(pool, pool.waiting[pool.waiting_first], (k + 1) * NODE_STEP);
            pool.waiting_first = (pool.waiting_first + 1) % NODE_QUARANTINE;
        } else {
            ++pool.waiting_count;
        }
        pool.waiting[last] = node;
    } else {
        push_returned(pool, node, (k + 1) * NODE_STEP);
    }
}

std::size_t node_chunk_bytes() {
    return chunk_total * CHUNK_BYTES;
}

Word* words_resize(Word* block, std::size_t count) {
    void* p = mem_resize(block, static_cast<long long>(count * sizeof(Word)), "value");
    if (p == nullptr && count != 0) return block;
    return static_cast<Word*>(p);
}

} // namespace zfet
