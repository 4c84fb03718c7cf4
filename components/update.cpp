// The update transaction: the change set with mark, prepare-all and finish,
// committing and rolling back one record with the spare nodes a commit links
// in, the replace counters, and the result caches after containers were
// deleted.
#include "components/update.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "components/check.h"
#include "components/layout.h"
#include "components/lookup.h"
#include "components/prepare.h"
#include "components/replacement.h"
#include "support/assert.h"
#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/pointer_stack.h"
#include "values/code.h"
#include "values/error.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr auto TYPE_REMOVED =
    on_token(u"The type of this container is removed by the same update.");

// The change set: the records an update touched, in creation order (a keyed
// set, support/avl.h), which is the order in which they are compiled; with
// each its parent (which a record keeps for life), so that the order of the
// commit is found without reading the records.
struct change {
    keyed_pointer record;
    std::int32_t counter;
    component* parent;
    component* c() const { return static_cast<component*>(const_cast<void*>(record.pointer)); }
};

avl_tree change_set;
bool change_set_short = false; // a record could not be added: the update must fail
bool containers_deleted = false;
int pending_types = 0; // records given a pending type since the last finish

// c must be alive: its serial is the key.
change* find_change(const component* c) {
    keyed_pointer key{c, c->serial};
    return static_cast<change*>(
        avl_do(AVL_FIND, &change_set, &key, sizeof(change), 0, compare_keyed_pointers));
}

// The nodes a commit links in, made before it begins: once the first record
// is committed the others must follow, so nothing in a commit may need
// memory. Each spare is a keyed-set element (for a depOnMe or inherits set)
// or a container-list element.
pointer_stack spare_set_nodes;
pointer_stack spare_list_nodes;

} // namespace

void release_spares() {
    while (void* e = spare_set_nodes.pop())
        avl_free_node(e);
    while (void* e = spare_list_nodes.pop())
        list_delete(nullptr, e);
}

bool reserve_spares(std::size_t set_nodes, std::size_t list_nodes) {
    while (spare_set_nodes.count < set_nodes) {
        void* e = avl_new_node(nullptr, sizeof(keyed_pointer));
        if (e == nullptr || !spare_set_nodes.push(e)) {
            avl_free_node(e);
            release_spares();
            return false;
        }
    }
    while (spare_list_nodes.count < list_nodes) {
        void* e = list_new_node(nullptr, sizeof(component*));
        if (e == nullptr || !spare_list_nodes.push(e)) {
            if (e != nullptr) list_delete(nullptr, e);
            release_spares();
            return false;
        }
    }
    return true;
}

namespace {

// Adds the record to the record set with a spare node (one was reserved for
// it).
void add_with_spare(avl_tree* set, const component* c) {
    if (record_set_contains(set, c)) return;
    void* e = spare_set_nodes.pop();
    if (e == nullptr) {
        record_set_add(set, c); // not reserved: a fault of the count
        return;
    }
    keyed_pointer entry{c, c->serial};
    std::memcpy(e, &entry, sizeof entry);
    keyed_set_add_node(set, e);
}

// Puts c at the front of the container list with a spare node.
void list_with_spare(component* c) {
    if (in_container_list(c)) return;
    void* e = spare_list_nodes.pop();
    if (e == nullptr) {
        container_list_add(c); // not reserved: a fault of the count
        return;
    }
    std::memcpy(e, &c, sizeof c);
    list_push_front(&container_list(), e);
}

// Whether committing c makes it a container of the container list.
bool becomes_container(const component* c) {
    return has_pending_name(c) && (c->state == CREATED || c->zfet1.start == nullptr) &&
           c->zfet2.start != nullptr;
}

} // namespace

std::size_t set_nodes_for(const component* c) {
    if (c->parent == nullptr || c->state == NOFOUND) return 0;
    std::size_t n = c->depend2.count;
    if (has_pending_name(c) && c->type2 != nullptr && c->type1 != c->type2) ++n;
    return n;
}

namespace {

void delete_record(component* c) {
    if (c->zfet1.start != nullptr) containers_deleted = true;
    if (!is_container_record(c)) purge_replacements(c->parent, c->oper1);
    component_delete(c);
}

// A text spliced into the enclosing one loses its terminator: every range of
// the container's records that ended there, and every token range of their
// code, ends at the closing brace instead. Nesting is bounded by the
// container depth.
void retarget_ends(component* c, const lchar* terminator, lchar* close) {
    for (lstring* s : {&c->name1, &c->text1, &c->zfet1, &c->name2, &c->text2})
        if (s->start != nullptr && s->end == terminator) s->end = close;
    for (Word* block : {c->oper1, c->oper2}) {
        if (block == nullptr || block == COMPILING || !is_tuple_header(*block)) continue;
        const Word* end = code_end(block);
        for (Word* p = code_start(block); p < end; p = next_instruction(p)) {
            if (kind_of(*p) != KIND_INSTRUCTION) break;
            if (carries_token(*p) && token_end(p) == terminator)
                set_token(p, token_first(p), close);
        }
    }
    for (component* inner : elements_of<component>(c->inners))
        retarget_ends(inner, terminator, close);
}

// Links the separate chain `text` of container c into the enclosing text in
// place of the characters of the view `old`, which are released. Returns the
// view of the new characters.
lstring splice_text(component* c, lstring old, lstring text) {
    lchar* close = old.end; // the '}' of the block
    lchar* before = close->prev;
    lchar* old_first = old.start;
    if (old_first != close) before = old_first->prev;
    lchar* terminator = text.start;
    lchar* last = nullptr;
    while (terminator->ch != 0 && terminator->next != nullptr) {
        last = terminator;
        terminator = terminator->next;
    }
    // Release the old characters.
    for (lchar* p = old_first; p != close;) {
        lchar* next = p->next;
        node_give(p, sizeof(lchar), "lchar");
        p = next;
    }
    lstring view{close, close};
    if (last != nullptr) {
        before->next = text.start;
        text.start->prev = before;
        last->next = close;
        close->prev = last;
        view.start = text.start;
    } else {
        before->next = close;
        close->prev = before;
    }
    retarget_ends(c, terminator, close);
    node_give(terminator, sizeof(lchar), "lchar");
    return view;
}

} // namespace

void commit_component(component* c) {
    if (c->parent == nullptr) return; // the root
    c->cache_stamp = 0;
    if (c->state == NOFOUND) {
        if (c->access1 == ACCESS_REPLACE) adjust_replace_counter(c, -1);
        delete_record(c);
        return;
    }
    if (has_pending_name(c)) {
        bool had_text = c->zfet1.start != nullptr;
        if (becomes_container(c)) list_with_spare(c);
        if (c->state == DOPARSE && had_text && c->zfet2.start == nullptr) {
            // No longer a container.
            container_list_remove(c);
            while (void* inner = avl_first(&c->inners))
                delete_record(static_cast<component*>(inner));
            containers_deleted = true;
        }
        if (c->access2 == ACCESS_REPLACE && c->access1 != ACCESS_REPLACE)
            adjust_replace_counter(c, 1);
        if (c->access1 == ACCESS_REPLACE && c->access2 != ACCESS_REPLACE)
            adjust_replace_counter(c, -1);

        release_range(c->name1);
        c->name1 = c->name2;
        c->name2 = lstring{};
        release_parameters(c->para1);
        c->para1 = c->para2;
        c->para2 = parameter_list{};
        release_range(c->text1);
        c->text1 = c->text2;
        c->text2 = lstring{};

        if (edits_in_place(c)) {
            // The same chain, edited where the text changed.
            c->zfet1 = c->zfet2;
        } else if (c->zfet1.start != nullptr && c->zfet1.end != nullptr &&
                   c->zfet2.start != nullptr && c->zfet2.end == nullptr) {
            // A new text for an inner container: the enclosing text shows it,
            // and its layout no longer holds.
            layout_drop(c);
            c->zfet1 = splice_text(c, c->zfet1, c->zfet2);
        } else {
            release_range(c->zfet1);
            c->zfet1 = c->zfet2;
            // A text of its own without a layout made for it: none.
            if (pending_edit().container != c) {
                layout_free(c->layout);
                c->layout = nullptr;
            }
        }
        c->zfet2 = lstring{};

        if (c->type1 != c->type2) {
            if (c->type1 != nullptr) record_set_remove(&c->type1->inherits, c);
            if (c->type2 != nullptr) add_with_spare(&c->type2->inherits, c);
        }
        c->type1 = c->type2;
        c->type2 = nullptr;
        c->access1 = c->access2;
    }
    if (c->replacement.root != nullptr) avl_clear(&c->replacement);
    for (component* x : pointers_of<component>(c->depend1))
        record_set_remove(&x->depOnMe, c);
    for (component* x : pointers_of<component>(c->depend2))
        add_with_spare(&x->depOnMe, c);
    if (c->depend1.root != nullptr) avl_clear(&c->depend1);
    c->depend1 = c->depend2;
    c->depend2 = avl_tree{};
    if (!is_container_record(c)) purge_replacements(c->parent, c->oper1);
    release_decoded(c);
    release_code(c->oper1);
    c->oper1 = c->oper2 == COMPILING ? nullptr : c->oper2;
    c->oper2 = nullptr;
    c->state = ISPARSE;
}

namespace {

void rollback_component(component* c) {
    if (c->parent == nullptr) return; // the root
    c->cache_stamp = 0;
    if (c->state == CREATED) {
        component_delete(c);
        return;
    }
    release_range(c->name2);
    if (edits_in_place(c)) {
        c->zfet2 = lstring{}; // edit_finish puts the chain back
    } else {
        release_range(c->zfet2);
    }
    release_decoded(c);
    release_code(c->oper2);
    c->text2 = lstring{};
    release_parameters(c->para2);
    avl_clear(&c->replacement);
    avl_clear(&c->depend2);
    c->type2 = nullptr;
    c->state = ISPARSE;
}

} // namespace

void mark(component* c) {
    // What the update writes changes what lookups find.
    lookups_changed();
    pointer_stack pending;
    if (c == nullptr || !pending.push(c)) {
        change_set_short = c != nullptr;
        return;
    }
    while (auto* x = static_cast<component*>(pending.pop())) {
        change element{{x, x->serial}, 0, x->parent};
        bool inserted = false;
        change_set.compare = compare_keyed_pointers;
        // A build marks its records as it makes them, in rising serials:
        // most join the set at its end.
        auto* last = static_cast<change*>(avl_last(&change_set));
        if (last == nullptr || last->record.key < x->serial) {
            inserted = avl_insert_last(&change_set, &element, sizeof element, last) != nullptr;
            if (!inserted) {
                change_set_short = true;
                continue;
            }
        } else if (avl_insert_copy(&change_set, &element, sizeof element, 0, compare_keyed_pointers,
                                   &inserted) == nullptr) {
            change_set_short = true;
            continue;
        }
        if (!inserted || x->state == CREATED) continue;
        if (x->state != ISFOUND && x->state != DOFOUND && x->state != NOFOUND) x->state = DOPARSE;
        for (component* user : pointers_of<component>(x->depOnMe))
            if (!pending.push(user)) change_set_short = true;
    }
}

namespace {

// The records of the change set container by container in the order the
// containers were made, and in each in the order of its text (a container
// before its statements); a record whose place is not in a text (one that
// goes) after the others, in creation order. Each is given to `visit` until
// it returns false; false then, or with "Out of memory." at out when the
// order cannot be made.
template <typename Visit> bool in_text_order(Word* out, Visit visit) {
    struct entry {
        component* c;
        std::uint64_t top;
        std::size_t place;
        std::size_t made; // the creation order, which decides between equals
    };
    // Where a record's text begins, to be found in its top-level text.
    struct anchor {
        const lchar* at;
        std::size_t entry;
    };
    std::size_t n = std::size_t(change_set.count);
    owned_block<entry> all(n, "text order");
    owned_block<anchor> anchors(n, "text order");
    pointer_stack tops;
    if (n != 0 && (!all || !anchors)) {
        error_out_of_memory(out);
        return false;
    }
    std::size_t count = 0, anchored = 0;
    for (change* e : elements_of<change>(change_set)) {
        component* c = e->c();
        component* top = top_level_of(c);
        all[count] = {c, top != nullptr ? top->serial : 0, SIZE_MAX, count};
        const lchar* at =
            is_container_record(c) ? effective_definition(c).start : effective_name(c).start;
        if (at != nullptr && c->state != NOFOUND) anchors[anchored++] = {at, count};
        ++count;
        bool listed = false;
        for (std::size_t i = 0; i < tops.count && !listed; ++i)
            listed = tops.items[i] == top;
        if (top != nullptr && !listed && !tops.push(top)) {
            error_out_of_memory(out);
            return false;
        }
    }
    auto by_address = [](const anchor& a, const anchor& b) {
        return std::less<const lchar*>()(a.at, b.at);
    };
    std::sort(anchors.get(), anchors.get() + anchored, by_address);
    for (std::size_t t = 0; t < tops.count; ++t) {
        auto* top = static_cast<component*>(tops.items[t]);
        std::size_t place = 0;
        for (const lchar* p = effective_definition(top).start; p != nullptr; p = p->next) {
            anchor key{p, 0};
            anchor* first =
                std::lower_bound(anchors.get(), anchors.get() + anchored, key, by_address);
            bool found = false;
            for (anchor* a = first; a != anchors.get() + anchored && a->at == p; ++a) {
                all[a->entry].place = place;
                found = true;
            }
            if (found) ++place;
            if (p->ch == 0) break;
        }
    }
    std::sort(all.get(), all.get() + count, [](const entry& a, const entry& b) {
        if (a.top != b.top) return a.top < b.top;
        if (a.place != b.place) return a.place < b.place;
        return a.made < b.made;
    });
    for (std::size_t i = 0; i < count; ++i)
        if (!visit(all[i].c)) return false;
    return true;
}

} // namespace

bool prepare_all(Word* out) {
    if (change_set_short) {
        error_out_of_memory(out);
        return false;
    }
    // A container must not keep a type that this update removes (only a
    // record that the build gave a type can).
    for (change* e : elements_of<change>(change_set)) {
        if (pending_types == 0) break;
        component* c = e->c();
        if (has_pending_name(c) && c->type2 != nullptr && c->type2->state == NOFOUND) {
            error_at(out, TYPE_REMOVED, c->name2.start, c->name2.end);
            return false;
        }
    }
    // What the commit links in, counted as each record is compiled (its
    // dependencies are known then): the walk that compiles them all counts.
    std::size_t set_nodes = 0, list_nodes = 0;
    auto counted = [&](auto&& compile) {
        set_nodes = list_nodes = 0;
        return [&, compile](component* c) {
            if (!compile(c)) return false;
            set_nodes += set_nodes_for(c);
            if (c->parent != nullptr && c->state != NOFOUND && becomes_container(c)) ++list_nodes;
            return true;
        };
    };
    // Which error counts when there are several is decided in the order of
    // the texts, as a fresh engine given them meets the records; the order
    // of creation is that order but where an update kept records of an
    // earlier text.
    bool kept_records = pending_edit().in_place;
    auto in_creation_order = [&](auto&& compile) {
        auto each = counted(compile);
        for (change* e : elements_of<change>(change_set))
            if (!each(e->c())) return false;
        return true;
    };
    auto text_ordered = [&](auto&& compile) {
        if (!kept_records) return in_creation_order(compile);
        return in_text_order(out, counted(compile));
    };
    if (!compile_each(out, std::size_t(change_set.count), in_creation_order, text_ordered))
        return false;
    // From here the update can only be committed: what the commit links in
    // is made now.
    if (!reserve_spares(set_nodes, list_nodes)) {
        error_out_of_memory(out);
        return false;
    }
    return true;
}

namespace {

// Whether the record holds anything of an update that has not finished.
bool touched(const component* c) {
    return c->state != ISPARSE || has_pending_name(c) || c->oper2 != nullptr ||
           c->zfet2.start != nullptr || c->depend2.count != 0 || c->type2 != nullptr;
}

// After an update whose change set could not take every record it touched:
// every touched record below c is rolled back, the inner ones first. Only
// memory running out leads here, so the walk over the whole tree is rare.
void roll_back_untracked(component* c) {
    for (void* it = avl_first(&c->inners); it != nullptr;) {
        void* next = avl_next(it);
        auto* inner = static_cast<component*>(it);
        roll_back_untracked(inner);
        if (touched(inner)) rollback_component(inner);
        it = next;
    }
}

} // namespace

void finish(bool commit) {
    bool untracked = change_set_short;
    // Most records of an update share their parent: its change is looked up
    // once for a run of them (the elements stay where they are until the
    // set is cleared, whatever happens to the records).
    struct {
        const component* parent = nullptr;
        change* found = nullptr;
        change* operator()(const component* c) {
            if (c != parent) {
                parent = c;
                found = c != nullptr ? find_change(c) : nullptr;
            }
            return found;
        }
    } change_of_parent;
    for (change* e : elements_of<change>(change_set)) {
        if (change* p = change_of_parent(e->parent)) ++p->counter;
    }
    for (change* e : elements_of<change>(change_set)) {
        while (e != nullptr && e->counter == 0) {
            e->counter = -1;
            component* parent = e->parent;
            if (commit) {
                commit_component(e->c());
            } else {
                rollback_component(e->c());
            }
            change* p = change_of_parent(parent);
            if (p == nullptr || --p->counter != 0) break;
            e = p;
        }
    }
    avl_clear(&change_set);
    change_set_short = false;
    pending_types = 0;
    release_spares();
    if (untracked && !commit) roll_back_untracked(root_container());
    edit_finish(commit);
    if (containers_deleted) forget_removed_containers();
    records_changed();
    lookups_changed();
    // Whatever the outcome, nothing is pending any more: every record is
    // committed and consistent with its relations.
    ZFET_ASSERT(change_set.count == 0 && change_set.root == nullptr);
    ZFET_ASSERT(component_check(root_container(), true, true));
}

void change_set_fail() {
    change_set_short = true;
}

void note_pending_type() {
    ++pending_types;
}

int change_set_count() {
    return change_set.count;
}

void adjust_replace_counter(component* c, int delta) {
    const lstring& name = effective_name(c);
    if (c->parent == nullptr || lstring_empty(name)) return;
    unsigned flags = FIND_SKIP_OWN | (delta < 0 ? FIND_COMMITTED : 0u);
    component* overridden = find_by_path(nullptr, c, name, flags);
    if (overridden == nullptr) return;
    overridden->replace += delta;
    if (overridden->replace < 0) overridden->replace = 0;
}

namespace {

void forget_contexts(component* c, const avl_tree& live) {
    if (c->cache_context != nullptr && !pointer_set_contains(&live, c->cache_context)) {
        c->cache_context = nullptr;
        c->cache_stamp = 0;
    }
    for (component* inner : elements_of<component>(c->inners))
        forget_contexts(inner, live);
}

} // namespace

void forget_removed_containers() {
    containers_deleted = false;
    avl_tree live;
    pointer_set_add(&live, root_container());
    for (void* it = list_first(&container_list()); it != nullptr; it = list_next(it))
        pointer_set_add(&live, pointer_set_value(it));
    forget_contexts(root_container(), live);
    avl_clear(&live);
}

} // namespace zfet
