// Named memory blocks over the C allocator.
#include "support/memory.h"

#include <cstdlib>

namespace zfet {

void* mem_resize(void* block, long long size, const char* /*tag*/) {
    if (size <= 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, static_cast<std::size_t>(size));
}

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// One pool per multiple of 16 bytes: a list of returned blocks, and the rest
// of the chunk that new blocks are cut from.
constexpr std::size_t NODE_STEP = 16;
constexpr std::size_t NODE_CLASSES = NODE_POOL_BYTES / NODE_STEP;
constexpr std::size_t CHUNK_BYTES = std::size_t(64) << 10;

struct free_node {
    free_node* next;
};
struct node_pool {
    free_node* returned = nullptr;
    char* fresh = nullptr;
    char* fresh_end = nullptr;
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
        auto* chunk = static_cast<char*>(mem_resize(nullptr, CHUNK_BYTES, "node pool"));
        if (chunk == nullptr) return nullptr;
        for (; pool.fresh != nullptr && pool.fresh + size <= pool.fresh_end; pool.fresh += size) {
            auto* n = reinterpret_cast<free_node*>(pool.fresh);
            n->next = pool.returned;
            pool.returned = n;
        }
        pool.fresh = chunk;
        pool.fresh_end = chunk + CHUNK_BYTES;
    }
    char* block = pool.fresh;
    pool.fresh += need;
    return block;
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
            return n;
        }
        std::size_t size = (k + 1) * NODE_STEP;
        return cut(pool, size, size);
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
    return cut(pools[k], size, size * count);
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
