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

Word* words_resize(Word* block, std::size_t count) {
    void* p = mem_resize(block, static_cast<long long>(count * sizeof(Word)), "value");
    if (p == nullptr && count != 0) return block;
    return static_cast<Word*>(p);
}

} // namespace zfet
