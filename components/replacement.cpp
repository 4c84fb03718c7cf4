// The := instructions whose stored value changed: registering them with
// their container, letting those of a released code block go, and writing
// their values back into the definition text.
#include "components/replacement.h"

#include "components/component.h"
#include "components/layout.h"
#include <cstring>

#include "support/avl.h"
#include "support/lchar.h"
#include "support/memory.h"
#include "support/text.h"
#include "values/code.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

bool register_replacement(Word* instruction) {
    if (instruction == nullptr) return true;
    auto* owner = operand_address<component>(instruction, REPLACEMENT_OWNER);
    if (owner == nullptr) return true;
    component* container = container_of(owner);
    if (container == nullptr) return true;
    // The next update reads the owner's statement again.
    if (component* top = top_level_of(container); top != nullptr && top->layout != nullptr)
        top->layout->stale_values = true;
    return pointer_set_add(&container->replacement, instruction) >= 0;
}

void purge_replacements(component* container, const Word* block) {
    if (container == nullptr || block == nullptr || block == COMPILING ||
        container->replacement.count == 0)
        return;
    const Word* end = code_end(block);
    for (;;) {
        const Word* stale = nullptr;
        for (const Word* p : pointers_of<const Word>(container->replacement)) {
            if (p >= block && p < end) {
                stale = p;
                break;
            }
        }
        if (stale == nullptr) return;
        pointer_set_remove(&container->replacement, stale);
    }
}

namespace {

// The := instructions that the code block really holds: the walk follows
// the instructions from the first, so a value stored in place of a
// left-hand side is never read as code.
// False when memory ran out before all were collected.
bool collect_replacements(const Word* block, avl_tree* found) {
    if (block == nullptr || block == COMPILING) return true;
    const Word* end = code_end(block);
    for (const Word* p = block + CODE_HEADER_WORDS; p < end; p = next_instruction(p)) {
        if (kind_of(*p) != KIND_INSTRUCTION) return true;
        if (instruction_id(*p) == Replacement && pointer_set_add(found, p) < 0) return false;
    }
    return true;
}

// The layout of the top-level container whose chain holds the written
// characters (from `first` on, n units in place of n - grown) takes them as
// well, and the statement's tile is read again at the next update (its code
// holds the value the text now shows, which reading it gives again exactly).
// A layout that cannot follow goes.
void follow_in_layout(Word* instruction, const lchar* first, std::int64_t grown,
                      const char16_t* units, Word n) {
    auto* owner = operand_address<component>(instruction, REPLACEMENT_OWNER);
    component* top = owner != nullptr ? top_level_of(owner) : nullptr;
    if (top == nullptr || top->layout == nullptr) return;
    text_layout* l = top->layout;
    component* level1 = owner;
    while (level1 != top && level1->parent != top)
        level1 = level1->parent;
    std::uint32_t tile = l->count;
    for (std::uint32_t i = 0; i < l->count && tile == l->count; ++i)
        if (l->tiles[i].record == level1) tile = i;
    if (tile == l->count) {
        layout_drop(top);
        return;
    }
    std::uint32_t offset = tile_begin(*l, tile);
    const lchar* p = l->tiles[tile].first;
    while (p != first && p != nullptr && p->ch != 0) {
        p = p->next;
        ++offset;
    }
    std::int64_t length = std::int64_t(l->length) + grown;
    if (p != first || std::int64_t(offset) + std::int64_t(n) > length) {
        layout_drop(top);
        return;
    }
    if (grown > 0) {
        auto* text = static_cast<char16_t*>(mem_resize(l->text, (length + 1) * 2, "layout text"));
        if (text == nullptr) {
            layout_drop(top);
            return;
        }
        l->text = text;
    }
    std::uint32_t old_end = std::uint32_t(std::int64_t(offset) + std::int64_t(n) - grown);
    std::memmove(l->text + offset + n, l->text + old_end,
                 (std::size_t(l->length) - old_end + 1) * sizeof(char16_t));
    std::memcpy(l->text + offset, units, std::size_t(n) * sizeof(char16_t));
    l->length = std::uint32_t(length);
    for (std::uint32_t i = tile; i < l->count; ++i)
        l->tiles[i].end = std::uint32_t(std::int64_t(l->tiles[i].end) + grown);
    l->tiles[tile].flags |= TILE_DIRTY;
}

// Writes the value stored by the := instruction in place of the trimmed
// characters of its left-hand side. The first character is overwritten,
// never freed, so that every range that starts there stays valid; the
// characters beyond are overwritten, added after it or unlinked. False when
// memory ran out: the text is then as it was.
bool write_back(Word* out, Word* instruction) {
    lchar* first = token_first(instruction);
    lchar* end = token_end(instruction);
    while (!at_end(first, end) && is_space(first->ch))
        first = first->next;
    if (at_end(first, end)) return true;
    lchar* last = first;
    for (lchar* p = first; !at_end(p, end); p = p->next)
        if (!is_space(p->ch)) last = p;
    lchar* after = last->next;

    Word* value = replacement_area(instruction);
    Word size = value_size(value);
    if (!stack_fits(out, std::size_t(size) + 1)) return true;
    Word* top = value_copy(out, value);
    value_to_string(top, VTS_QUOTE);
    if (is_error_header(*out) || !is_string(out)) return true;
    const char16_t* chars = string_chars(out);
    Word n = string_length(out);
    if (n == 0) return true;

    // The characters that the literal needs beyond the old ones, made first.
    Word old_count = 0;
    for (lchar* q = first; q != after && old_count < n; q = q->next)
        ++old_count;
    std::int64_t removed = 0;
    for (lchar* q = first; q != after; q = q->next)
        ++removed;
    lstring extra = n > old_count ? lchar_new(int(n - old_count) - 1) : lstring{};
    if (n > old_count && extra.start == nullptr) return false;

    lchar* p = first;
    lchar* previous = nullptr;
    Word i = 0;
    for (; i < n && p != after; ++i) {
        p->ch = chars[i];
        previous = p;
        p = p->next;
    }
    for (lchar* next_extra = extra.start; i < n; ++i) {
        lchar* added = next_extra;
        next_extra = added->next;
        *added = *previous;
        added->ch = chars[i];
        added->column = previous->column + 1;
        added->prev = previous;
        added->next = previous->next;
        if (previous->next != nullptr) previous->next->prev = added;
        previous->next = added;
        previous = added;
    }
    if (p != after) {
        previous->next = after;
        if (after != nullptr) after->prev = previous;
        while (p != after) {
            lchar* next = p->next;
            node_give(p, sizeof(lchar), "lchar");
            p = next;
        }
    }
    // What follows on the line moved with the new length.
    reposition(first->next, after);
    follow_in_layout(instruction, first, std::int64_t(n) - removed, chars, n);
    return true;
}

} // namespace

int replacement_count(const component* c) {
    return c != nullptr ? c->replacement.count : 0;
}

bool write_back_replacements(Word* out, component* c) {
    if (c == nullptr) return false;
    if (c->replacement.count == 0 || !in_container_list(c)) return false;
    // When memory runs out the registrations stay, so that a later write-back
    // still writes every value: writing one again gives the same text.
    avl_tree live;
    bool complete = collect_replacements(c->oper1, &live);
    for (component* inner : elements_of<component>(c->inners)) {
        if (complete && !is_container_record(inner))
            complete = collect_replacements(inner->oper1, &live);
    }
    for (Word* instruction : pointers_of<Word>(c->replacement)) {
        if (complete && pointer_set_contains(&live, instruction))
            complete = write_back(out, instruction);
    }
    avl_clear(&live);
    if (!complete) {
        error_out_of_memory(out);
        return false;
    }
    avl_clear(&c->replacement);
    return true;
}

} // namespace zfet
