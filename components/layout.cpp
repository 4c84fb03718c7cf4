// The layouts of top-level definition texts: freeing and dropping them,
// moving positions after an edit, their check, the edit of one chain in
// place that an update commits or rolls back, and the records compiled again
// when names appear, go or change their access.
#include "components/layout.h"

#include <algorithm>
#include <cstring>

#include "compiler/lexer.h"
#include "components/lookup.h"
#include "components/name_index.h"
#include "components/update.h"
#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/pointer_stack.h"

namespace zfet {

namespace {

chain_edit edit;

constexpr char16_t GLOBAL_NAME[] = u"GLOBAL.ZFET";

} // namespace

void layout_free(text_layout* layout) {
    if (layout == nullptr) return;
    mem_resize(layout->text, 0, "layout text");
    mem_resize(layout->tiles, 0, "layout tiles");
    mem_resize(layout, 0, "layout");
}

std::uint32_t tile_after(const text_layout& layout, std::uint32_t offset) {
    const text_tile* begin = layout.tiles;
    const text_tile* end = layout.tiles + layout.count;
    const text_tile* t = std::upper_bound(
        begin, end, offset, [](std::uint32_t o, const text_tile& tile) { return o < tile.end; });
    return std::uint32_t(t - begin);
}

component* top_level_of(component* c) {
    component* root = root_container();
    if (c == nullptr || c == root) return nullptr;
    while (c->parent != nullptr && c->parent != root)
        c = c->parent;
    return c->parent == root ? c : nullptr;
}

void layout_drop(component* c) {
    component* top = top_level_of(c);
    if (top == nullptr) return;
    layout_free(top->layout);
    top->layout = nullptr;
}

void reposition(lchar* from, const lchar* force_until) {
    bool forced = force_until != nullptr;
    for (lchar* c = from; c != nullptr; c = c->next) {
        if (c == force_until) forced = false;
        const lchar* p = c->prev;
        std::int32_t line = 1, column = 1;
        if (p != nullptr) {
            line = p->ch == u'\n' ? p->line + 1 : p->line;
            column = p->ch == u'\n' ? 1 : p->column + 1;
        }
        if (!forced && c->line == line && c->column == column) return;
        c->line = line;
        c->column = column;
        if (c->ch == 0) return;
    }
}

bool layout_check(const component* c) {
    const text_layout* l = c->layout;
    if (l == nullptr) return true;
    if (c->parent != root_container() || c->zfet1.start == nullptr || c->zfet1.end != nullptr ||
        l->count == 0)
        return false;
    std::uint32_t offset = 0, tile = 0;
    std::int32_t line = 1, column = 1;
    const lchar* previous = nullptr;
    for (const lchar* p = c->zfet1.start;; p = p->next) {
        if (p == nullptr) return false;
        if (p->prev != previous || p->line != line || p->column != column || p->source != l->source)
            return false;
        while (tile < l->count && tile_begin(*l, tile) == offset) {
            if (l->tiles[tile].first != p) return false;
            ++tile;
        }
        if (tile == l->count && offset == l->tiles[l->count - 1].end && l->tail != p) return false;
        if (p->ch == 0) {
            if (offset != l->length || l->terminator != p || l->text[offset] != 0) return false;
            break;
        }
        if (offset >= l->length || l->text[offset] != p->ch) return false;
        line = p->ch == u'\n' ? line + 1 : line;
        column = p->ch == u'\n' ? 1 : column + 1;
        previous = p;
        ++offset;
    }
    for (std::uint32_t i = 0; i < l->count; ++i) {
        const text_tile& t = l->tiles[i];
        if (i > 0 && t.end <= l->tiles[i - 1].end) return false;
        if (i == 0 ? t.record != c : t.record == nullptr || t.record->parent != c) return false;
        if (((t.flags & TILE_BLOCK) != 0) != (i > 0 && t.record->zfet1.start != nullptr))
            return false;
    }
    return tile == l->count;
}

chain_edit& pending_edit() {
    return edit;
}

bool edits_in_place(const component* c) {
    return c != nullptr && edit.container == c && edit.in_place;
}

void edit_finish(bool commit) {
    if (edit.container == nullptr) return;
    component* k = edit.container;
    if (commit) {
        if (edit.in_place) {
            for (lchar* p = edit.old_first; p != nullptr;) {
                lchar* next = p == edit.old_last ? nullptr : p->next;
                node_give(p, sizeof(lchar), "lchar");
                p = next;
            }
        }
        // The record lives: the commit kept it, with the chain of this layout.
        layout_free(k->layout);
        k->layout = edit.layout;
    } else {
        if (edit.in_place) {
            // The stretch taken out goes back between its neighbours, and
            // the characters after it take their old places again.
            lchar* first = edit.old_first != nullptr ? edit.old_first : edit.after;
            if (edit.old_first != nullptr) {
                edit.old_last->next = edit.after;
                edit.after->prev = edit.old_last;
            } else {
                edit.after->prev = edit.before;
            }
            first->prev = edit.before;
            if (edit.before != nullptr) edit.before->next = first;
            for (lchar* p = edit.new_first; p != nullptr;) {
                lchar* next = p == edit.new_last ? nullptr : p->next;
                node_give(p, sizeof(lchar), "lchar");
                p = next;
            }
            reposition(edit.after, nullptr);
        }
        layout_free(edit.layout);
    }
    edit = chain_edit{};
}

changed_names::~changed_names() {
    mem_resize(entries, 0, "changed names");
    mem_resize(slots, 0, "changed names");
}

namespace {

// Whether the name is the units from p on (as many as the name has).
bool same_units(const lstring& name, const char16_t* p) {
    for (const lchar* c = name.start; !at_end(c, name.end); c = c->next, ++p)
        if (c->ch != *p) return false;
    return true;
}

bool same_chars(const lstring& name, const lchar* p) {
    for (const lchar* c = name.start; !at_end(c, name.end); c = c->next, p = p->next)
        if (c->ch != p->ch) return false;
    return true;
}

void place_entry(changed_names& names, std::uint32_t index) {
    std::uint32_t mask = 2 * names.capacity - 1;
    std::uint32_t s = changed_names::slot_of(names.entries[index].hash) & mask;
    while (names.slots[s] != 0)
        s = (s + 1) & mask;
    names.slots[s] = index + 1;
}

} // namespace

void changed_names::add(const lstring& name) {
    if (lstring_empty(name) || failed) return;
    std::uint32_t n = 0, hash = 0;
    for (const lchar* p = name.start; !at_end(p, name.end); p = p->next, ++n)
        hash = hash * HASH_BASE + p->ch;
    auto same = [&](const lstring& other) {
        return lchar_compare(name.start, name.end, other.start, other.end) == 0;
    };
    if (find(hash, n, same) != nullptr) return;
    if (count == capacity) {
        std::uint32_t grown = capacity == 0 ? 8 : capacity * 2;
        auto* more = static_cast<entry*>(
            mem_resize(entries, static_cast<long long>(grown * sizeof(entry)), "changed names"));
        if (more == nullptr) {
            failed = true;
            return;
        }
        entries = more;
        auto* table = static_cast<std::uint32_t*>(mem_resize(
            nullptr, static_cast<long long>(2 * grown * sizeof(std::uint32_t)), "changed names"));
        if (table == nullptr) {
            failed = true;
            return;
        }
        std::memset(table, 0, 2 * grown * sizeof(std::uint32_t));
        mem_resize(slots, 0, "changed names");
        slots = table;
        capacity = grown;
        for (std::uint32_t i = 0; i < count; ++i)
            place_entry(*this, i);
    }
    entries[count] = {name, n, hash};
    place_entry(*this, count);
    ++count;
    longest = std::max(longest, n);
}

namespace {

// Whether the units hold one of the names where a word of the lexer may end:
// a word is the longest run of word units from where it begins, so it ends
// where the run ends, and may begin anywhere in it (after a number). Calls
// found(offset) for the end of every run that ends in a name.
template <typename Found>
void scan_units(const changed_names& names, const char16_t* text, std::size_t length, Found found) {
    std::size_t run = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && is_word_char(text[i])) {
            ++run;
            continue;
        }
        std::uint32_t hash = 0, power = 1;
        std::size_t most = std::min<std::size_t>(run, names.longest);
        for (std::size_t n = 1; n <= most; ++n) {
            const char16_t* at = text + i - n;
            hash += std::uint32_t(*at) * power;
            power *= changed_names::HASH_BASE;
            auto same = [&](const lstring& name) { return same_units(name, at); };
            if (names.find(hash, std::uint32_t(n), same) != nullptr) {
                found(i - n);
                break;
            }
        }
        run = 0;
    }
}

// The same over a range of a chain: whether a run ends in one of the names.
bool holds(const changed_names& names, const lstring& s) {
    std::uint32_t run = 0;
    const lchar* last = nullptr;
    for (const lchar* p = s.start;; p = p->next) {
        bool ended = at_end(p, s.end);
        if (!ended && is_word_char(p->ch)) {
            ++run;
            last = p;
            continue;
        }
        std::uint32_t hash = 0, power = 1;
        std::uint32_t most = std::min(run, names.longest);
        const lchar* at = last;
        for (std::uint32_t n = 1; n <= most; ++n, at = at->prev) {
            hash += std::uint32_t(at->ch) * power;
            power *= changed_names::HASH_BASE;
            auto same = [&](const lstring& name) { return same_chars(name, at); };
            if (names.find(hash, n, same) != nullptr) return true;
        }
        run = 0;
        if (ended) return false;
    }
}

bool is_global(const component* k) {
    if (k->parent != root_container()) return false;
    const lstring& n = effective_name(k);
    return lchar_compare_wide(n.start, n.end, GLOBAL_NAME) == 0;
}

// The records of container v whose code may name one of the names, marked
// for compiling again; a record that is built anew in this update is
// compiled in any case.
void mark_users_in(component* v, const changed_names& names) {
    // A container built anew in this update has all its records compiled.
    if (has_pending_name(v)) return;
    // A record of one of the names overrides what the name meant before.
    for (std::uint32_t i = 0; i < names.count; ++i) {
        component* r = inner_by_name(v, names.entries[i].name);
        if (r != nullptr && r->state != NOFOUND && r->state != CREATED) mark(r);
    }
    if (const text_layout* l = v->layout) {
        scan_units(names, l->text, l->length, [&](std::size_t offset) {
            std::uint32_t t = tile_after(*l, std::uint32_t(offset));
            if (t < l->count && (l->tiles[t].flags & TILE_BLOCK) == 0) mark(l->tiles[t].record);
        });
        return;
    }
    if (holds(names, v->text1)) mark(v);
    for (component* r : elements_of<component>(v->inners)) {
        if (r->state == NOFOUND || r->state == CREATED || is_container_record(r)) continue;
        if (holds(names, has_pending_name(r) ? r->text2 : r->text1)) mark(r);
    }
}

// Every container that inherits from c, each once. A record that should be
// compiled again and is not would keep what a name meant before: the update
// fails instead where one may be missed.
template <typename Visit> void for_inheritors(component* c, Visit visit) {
    if (!visit_inheritors(c, [&](component* x) {
            if (x != c) visit(x);
            return true;
        }))
        change_set_fail();
}

} // namespace

void mark_name_users(component* k, const changed_names& names) {
    // Without every name the update cannot know what to compile again.
    if (names.failed) {
        change_set_fail();
        return;
    }
    if (names.empty()) return;
    if (edits_in_place(k) && edit.layout != nullptr) {
        // The statements of k that the update kept (those it read again are
        // compiled in any case).
        const text_layout* l = edit.layout;
        scan_units(names, l->text, l->length, [&](std::size_t offset) {
            std::uint32_t t = tile_after(*l, std::uint32_t(offset));
            if (t < l->count && (l->tiles[t].flags & TILE_BLOCK) == 0) mark(l->tiles[t].record);
        });
    }
    if (is_global(k)) {
        for (void* it = list_first(&container_list()); it != nullptr; it = list_next(it)) {
            auto* v = static_cast<component*>(pointer_set_value(it));
            if (v != k) mark_users_in(v, names);
        }
        return;
    }
    for_inheritors(k, [&](component* v) { mark_users_in(v, names); });
}

void mark_inheritors(component* k) {
    for_inheritors(k, [](component* v) {
        mark(v);
        for (component* r : elements_of<component>(v->inners))
            if (r->state != NOFOUND && r->state != CREATED && !is_container_record(r)) mark(r);
    });
}

} // namespace zfet
