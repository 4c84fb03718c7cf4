// A growable stack of pointers for the walks that must not recurse; the
// first few live in the stack object itself, the common case.
#pragma once

#include <cstddef>
#include <cstring>

#include "support/memory.h"

namespace zfet {

struct pointer_stack {
    static constexpr std::size_t INLINE = 16;
    void* inline_items[INLINE];
    void** items = inline_items;
    std::size_t count = 0, capacity = INLINE;
    pointer_stack() = default;
    pointer_stack(const pointer_stack&) = delete;
    pointer_stack& operator=(const pointer_stack&) = delete;
    ~pointer_stack() {
        if (items != inline_items) mem_resize(items, 0, "pointers");
    }
    bool push(void* p) {
        if (count == capacity) {
            std::size_t n = capacity * 2;
            void* old = items != inline_items ? items : nullptr;
            void* grown = mem_resize(old, static_cast<long long>(n * sizeof(void*)), "pointers");
            if (grown == nullptr) return false;
            if (old == nullptr) std::memcpy(grown, inline_items, sizeof inline_items);
            items = static_cast<void**>(grown);
            capacity = n;
        }
        items[count++] = p;
        return true;
    }
    void* pop() { return count == 0 ? nullptr : items[--count]; }
};

} // namespace zfet
