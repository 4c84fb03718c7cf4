// The layouts of top-level definition texts: freeing and dropping them,
// moving positions after an edit, their check, the edit of one chain in
// place that an update commits or rolls back, and the records compiled again
// when names appear, go or change their access.
#include "components/layout.h"

#include <algorithm>
#include <unordered_set>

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

void changed_names::add(const lstring& name) {
    if (lstring_empty(name)) return;
    std::u16string text;
    for (const lchar* p = name.start; !at_end(p, name.end); p = p->next)
        text += p->ch;
    if (std::find(names.begin(), names.end(), text) == names.end()) names.push_back(text);
}

namespace {

// Whether the units hold one of the names where a word of the lexer may end:
// a word is the longest run of word units from where it begins, so it ends
// where the run ends, and may begin anywhere in it (after a number).
struct name_finder {
    const changed_names& changed;
    std::unordered_set<std::u16string_view> names;
    std::vector<std::size_t> lengths;

    explicit name_finder(const changed_names& c) : changed(c) {
        for (const std::u16string& n : c.names) {
            names.insert(n);
            if (std::find(lengths.begin(), lengths.end(), n.size()) == lengths.end())
                lengths.push_back(n.size());
        }
    }
    // Calls found(offset) for the end of every run that ends in a name.
    template <typename Found> void scan(const char16_t* text, std::size_t length, Found found) {
        std::size_t run = 0;
        for (std::size_t i = 0; i <= length; ++i) {
            if (i < length && is_word_char(text[i])) {
                ++run;
                continue;
            }
            for (std::size_t n : lengths)
                if (n <= run && names.count(std::u16string_view(text + i - n, n)) != 0) {
                    found(i - n);
                    break;
                }
            run = 0;
        }
    }
    bool holds(const lstring& s) {
        std::u16string text;
        for (const lchar* p = s.start; !at_end(p, s.end); p = p->next)
            text += p->ch;
        bool any = false;
        scan(text.data(), text.size(), [&](std::size_t) { any = true; });
        return any;
    }
};

bool is_global(const component* k) {
    if (k->parent != root_container()) return false;
    const lstring& n = effective_name(k);
    return lchar_compare_wide(n.start, n.end, GLOBAL_NAME) == 0;
}

// The records of container v whose code may name one of the names, marked
// for compiling again; a record that is built anew in this update is
// compiled in any case.
void mark_users_in(component* v, name_finder& finder) {
    // A container built anew in this update has all its records compiled.
    if (has_pending_name(v)) return;
    // A record of one of the names overrides what the name meant before.
    for (const std::u16string& n : finder.changed.names) {
        std::vector<lchar> chars(n.size() + 1);
        lstring name = lchar_in_place(chars.data(), int(chars.size()), n.c_str(), nullptr);
        component* r = inner_by_name(v, name);
        if (r != nullptr && r->state != NOFOUND && r->state != CREATED) mark(r);
    }
    if (const text_layout* l = v->layout) {
        finder.scan(l->text, l->length, [&](std::size_t offset) {
            std::uint32_t t = tile_after(*l, std::uint32_t(offset));
            if (t < l->count && (l->tiles[t].flags & TILE_BLOCK) == 0) mark(l->tiles[t].record);
        });
        return;
    }
    if (finder.holds(v->text1)) mark(v);
    for (component* r : elements_of<component>(v->inners)) {
        if (r->state == NOFOUND || r->state == CREATED || is_container_record(r)) continue;
        if (finder.holds(has_pending_name(r) ? r->text2 : r->text1)) mark(r);
    }
}

// c and every container that inherits from it, each once.
template <typename Visit> void for_inheritors(component* c, Visit visit) {
    avl_tree seen;
    pointer_stack pending;
    bool complete = pending.push(c);
    while (auto* x = static_cast<component*>(pending.pop())) {
        int added = record_set_add(&seen, x);
        if (added != 1) {
            complete = complete && added == 0;
            continue;
        }
        if (x != c) visit(x);
        for (component* heir : pointers_of<component>(x->inherits))
            complete = pending.push(heir) && complete;
    }
    avl_clear(&seen);
    // A record that should be compiled again and is not would keep what a
    // name meant before: the update fails instead.
    if (!complete) change_set_fail();
}

} // namespace

void mark_name_users(component* k, const changed_names& names) {
    if (names.empty()) return;
    name_finder finder(names);
    if (edits_in_place(k) && edit.layout != nullptr) {
        // The statements of k that the update kept (those it read again are
        // compiled in any case).
        const text_layout* l = edit.layout;
        finder.scan(l->text, l->length, [&](std::size_t offset) {
            std::uint32_t t = tile_after(*l, std::uint32_t(offset));
            if (t < l->count && (l->tiles[t].flags & TILE_BLOCK) == 0) mark(l->tiles[t].record);
        });
    }
    if (is_global(k)) {
        for (void* it = list_first(&container_list()); it != nullptr; it = list_next(it)) {
            auto* v = static_cast<component*>(pointer_set_value(it));
            if (v != k) mark_users_in(v, finder);
        }
        return;
    }
    for_inheritors(k, [&](component* v) { mark_users_in(v, finder); });
}

void mark_inheritors(component* k) {
    for_inheritors(k, [](component* v) {
        mark(v);
        for (component* r : elements_of<component>(v->inners))
            if (r->state != NOFOUND && r->state != CREATED && !is_container_record(r)) mark(r);
    });
}

} // namespace zfet
