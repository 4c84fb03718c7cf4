// Named memory blocks: every allocation, resize and free of the engine goes
// through mem_resize with a tag that names the kind of block. The tags are for
// diagnostics only; nothing records or checks them.
#pragma once

#include <cstddef>

#include "support/words.h"

namespace zfet {

// size > 0: resizes the block (allocates when it is null), keeping its contents
// up to the smaller size; returns the new address, or null when memory is
// exhausted (the old block then stays valid). size <= 0: frees the block (null
// allowed) and returns null. New bytes of a grown block are not cleared.
void* mem_resize(void* block, long long size, const char* tag);

// mem_resize to count words with the tag "value"; when that fails and count is
// not 0, returns the old block unchanged.
Word* words_resize(Word* block, std::size_t count);

// Whether AddressSanitizer instruments this build: g++ says so with
// __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZFET_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZFET_ADDRESS_SANITIZER 1
#endif
#endif

// Small nodes that live and die one by one (positioned characters, tree and
// list nodes with the component records among them, expression nodes):
// node_take gives a block of `bytes` (16-byte aligned, not cleared) from a
// pool of its size, node_give returns it; the caller gives back the same size
// it took. Blocks above NODE_POOL_BYTES go to mem_resize. A node given back
// serves again, wherever it lies; in the sanitizer build only after
// NODE_QUARANTINE more of its size were given back, and meanwhile (as every
// byte of the pools that no node holds) poisoned, so that a use after the
// free is reported. The first pool chunks come from mem_resize, the later
// ones (not in the sanitizer build) from regions of huge pages above the heap
// (memory.cpp says why); a pool of several chunks frees them when its last
// node comes back.
constexpr std::size_t NODE_POOL_BYTES = 1024;
#if defined(ZFET_ADDRESS_SANITIZER)
constexpr std::size_t NODE_QUARANTINE = 256;
#else
constexpr std::size_t NODE_QUARANTINE = 0;
#endif
void* node_take(std::size_t bytes, const char* tag);
void node_give(void* node, std::size_t bytes, const char* tag);
// Up to `count` nodes of `bytes` at once, one after the other at a stride of
// node_stride(bytes), each to be given back on its own; *taken is told how
// many (at least one). They come from nodes given back that lie together
// when there are such, else from the rest of a chunk; null when memory ran
// out or the size is not pooled.
void* node_take_run(std::size_t bytes, std::size_t count, std::size_t* taken);
constexpr std::size_t node_stride(std::size_t bytes) {
    return (bytes + 15) / 16 * 16;
}
// The bytes of node space that the pools hold (in use, free, or in spare
// chunks), for the tests and diagnostics.
std::size_t node_chunk_bytes();

// Fault injection for the tests: the n-th allocation from now on (a call
// with size > 0) fails as if memory were exhausted, and with every_later so
// does each one after it; with nodes, every node_take and node_take_run
// counts as one too (else only the chunks that the pools take). n = 0
// switches it off. A failure that has not come yet is pending. The count of live blocks (made and
// not yet freed) lets a test see that an operation left none behind; a pooled node counts as a
// block of its own, the pool's chunks do not.
void mem_fail_at(long long n, bool every_later = false, bool nodes = false);
bool mem_failure_pending();
long long mem_live_blocks();
// The owner of one block of count T (uninitialised), freed with its tag when
// the owner goes out of scope, on every path; null when memory ran out (or
// for a count of 0). A block made elsewhere can be handed over to it.
template <typename T> class owned_block {
  public:
    owned_block(std::size_t count, const char* tag)
        : block_(
              static_cast<T*>(mem_resize(nullptr, static_cast<long long>(count * sizeof(T)), tag))),
          tag_(tag) {}
    owned_block(T* adopted, const char* tag) : block_(adopted), tag_(tag) {}
    ~owned_block() { mem_resize(block_, 0, tag_); }
    owned_block(const owned_block&) = delete;
    owned_block& operator=(const owned_block&) = delete;

    T* get() const { return block_; }
    T& operator[](std::size_t i) const { return block_[i]; }
    explicit operator bool() const { return block_ != nullptr; }

  private:
    T* block_;
    const char* tag_;
};

// At engine shutdown: frees the source names, the shared text buffers and the
// scratch lchar string, so that later use starts afresh.
void release_text_storage();

} // namespace zfet
