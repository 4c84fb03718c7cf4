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

Word* words_resize(Word* block, std::size_t count) {
    void* p = mem_resize(block, static_cast<long long>(count * sizeof(Word)), "value");
    if (p == nullptr && count != 0) return block;
    return static_cast<Word*>(p);
}

} // namespace zfet
