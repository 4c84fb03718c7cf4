// What the files of the update share: the stack of the walks that must not
// recurse, the commit of one record with the spare nodes it links in (the
// change set's finish commits every record of an update; the removal commits
// the records it compiled again, one at a time), and the releases and the
// error of a failed step.
#pragma once

#include <cstddef>
#include <cstring>

#include "components/component.h"
#include "support/lchar.h"
#include "support/memory.h"
#include "support/words.h"
#include "values/error.h"

namespace zfet {

// A growable stack of pointers for the walks that must not recurse; the
// first few live in the stack object itself, the common case.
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

// The nodes a commit links in are made before it begins, so that nothing in
// a commit needs memory. Makes spares until there are `set_nodes` and
// `list_nodes` of them; false (with the spares released) when memory runs
// out.
bool reserve_spares(std::size_t set_nodes, std::size_t list_nodes);
// Frees the spares that no commit took.
void release_spares();
// The spares that committing c takes at most.
std::size_t set_nodes_for(const component* c);

// Makes c's pending state its committed one (or deletes c when it is
// NOFOUND), with the spares reserved for it.
void commit_component(component* c);

// Writes the error of the format with the token (first, end) at out; false,
// for a return.
inline bool fail_at(Word* out, const char16_t* format, const lchar* first, const lchar* end) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, first, end);
    return false;
}

// Frees an owned range (a range without an end); a view is left alone.
// Either way the range is emptied.
inline void release(lstring& s) {
    lchar_free(s.start, s.end);
    s = lstring{};
}

// Frees a code block of a record (never the COMPILING mark) and clears the
// field.
inline void release_code(Word*& code) {
    if (code != nullptr && code != COMPILING) mem_resize(code, 0, "code");
    code = nullptr;
}

} // namespace zfet
