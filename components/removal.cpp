// The removal of a container with the containers that inherit from it: the
// question that names them, their deletion, and the records elsewhere that
// were compiled against one of them, compiled again at once.
#include "components/removal.h"

#include <cstring>

#include "components/layout.h"
#include "components/prepare.h"
#include "components/update.h"
#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/pointer_stack.h"
#include "support/text.h"
#include "values/error.h"
#include "values/host.h"
#include "values/value.h"

namespace zfet {

namespace {

struct removal_entry {
    component* c;
    int depth; // in the inheritance tree: 1 for the container asked about
};

// Collects c and every container whose committed type is a collected one, in
// depth-first order, each once. The walk keeps its own stack so that a long
// chain of inheritance cannot exhaust the host's. False when memory ran out.
bool collect_inheritors(component* c, linked_list* collected, avl_tree* seen) {
    linked_list pending;
    removal_entry first{c, 1};
    void* node = list_new_node(&first, sizeof first);
    if (node == nullptr) return false;
    list_push_front(&pending, node);
    bool ok = true;
    while (ok) {
        auto* e = static_cast<removal_entry*>(list_pop_front(&pending));
        if (e == nullptr) break;
        int added = record_set_add(seen, e->c);
        if (added <= 0) {
            list_delete(nullptr, e);
            ok = added == 0;
            continue;
        }
        list_push_back(collected, e);
        // Children go on the stack so that the first in set order (the
        // first created) comes next.
        linked_list children;
        for (component* x : pointers_of<component>(e->c->inherits)) {
            removal_entry child{x, e->depth + 1};
            void* n = list_new_node(&child, sizeof child);
            if (n == nullptr) {
                ok = false;
                break;
            }
            list_push_back(&children, n);
        }
        while (void* n = list_pop_back(&children))
            list_push_front(&pending, n);
    }
    list_clear(&pending);
    return ok;
}

constexpr char16_t REMOVAL_HEADING[] = u"On removal of container:\r\n";
constexpr char16_t REMOVAL_CLOSING[] = u"All will be removed.\r\n";

// The question text for the collected containers, in a block of its own that
// the caller releases; null when memory ran out.
char16_t* removal_text(const linked_list& collected) {
    std::size_t units = wide_length(REMOVAL_HEADING) + wide_length(REMOVAL_CLOSING) + 1;
    for (void* it = list_first(&collected); it != nullptr; it = list_next(it)) {
        auto* e = static_cast<removal_entry*>(it);
        units += 2 * static_cast<std::size_t>(e->depth) + name_length(e->c) + 2;
    }
    auto* text = static_cast<char16_t*>(
        mem_resize(nullptr, static_cast<long long>(units * sizeof(char16_t)), "wchar"));
    if (text == nullptr) return nullptr;
    char16_t* p = wide_copy(text, REMOVAL_HEADING);
    for (void* it = list_first(&collected); it != nullptr; it = list_next(it)) {
        auto* e = static_cast<removal_entry*>(it);
        for (int i = 0; i < e->depth; ++i)
            p = wide_copy(p, u"* ");
        p = write_name(p, e->c);
        p = wide_copy(p, u"\r\n");
    }
    wide_copy(p, REMOVAL_CLOSING);
    return text;
}

bool has_ancestor_in(const component* c, const avl_tree* set) {
    for (const component* k = c->parent; k != nullptr; k = k->parent)
        if (record_set_contains(set, k)) return true;
    return false;
}

// Every record of c's subtree; the nesting of containers bounds the depth.
// False when memory ran out before all were collected.
bool collect_subtree(component* c, avl_tree* records) {
    bool complete = record_set_add(records, c) >= 0;
    for (component* inner : elements_of<component>(c->inners))
        complete = collect_subtree(inner, records) && complete;
    return complete;
}

} // namespace

bool container_remove_confirm(component* c, Word* out) {
    if (c == nullptr) return false;
    linked_list collected;
    avl_tree seen;
    bool ok = collect_inheritors(c, &collected, &seen);
    bool out_of_memory = !ok;
    if (ok && collected.count > 1) {
        owned_block<char16_t> text(removal_text(collected), "wchar");
        out_of_memory = !text;
        ok = text && engine_host().message_box(u"Confirm removal", text.get(), true);
    }
    if (out_of_memory && out != nullptr) error_out_of_memory(out);
    if (ok) {
        // A collected container inside another collected one goes with its
        // ancestor; deleting it on its own as well would touch a freed record.
        for (void* it = list_first(&collected); it != nullptr; it = list_next(it)) {
            auto* e = static_cast<removal_entry*>(it);
            if (has_ancestor_in(e->c, &seen)) e->c = nullptr;
        }
        for (void* it = list_first(&collected); it != nullptr; it = list_next(it)) {
            // The text of a container around it still shows it: that text's
            // layout no longer tells what its records are.
            layout_drop(static_cast<removal_entry*>(it)->c);
            component_delete(static_cast<removal_entry*>(it)->c);
        }
    }
    list_clear(&collected);
    avl_clear(&seen);
    return ok;
}

bool remove_with_dependents(Word* out, component* c) {
    if (c == nullptr) return false;
    // What the removal takes: c and every container whose committed type
    // is one that goes, each with everything inside it.
    // Every one of them must be known before anything goes: a survivor that
    // was missed would keep calling a deleted record.
    avl_tree doomed, survivors;
    bool complete = visit_inheritors(c, [&](component* x) { return collect_subtree(x, &doomed); });
    // What stays but was compiled against a record that goes.
    for (component* d : pointers_of<component>(doomed)) {
        for (component* u : pointers_of<component>(d->depOnMe))
            if (!record_set_contains(&doomed, u))
                complete = record_set_add(&survivors, u) >= 0 && complete;
    }
    avl_clear(&doomed);
    if (!complete) {
        avl_clear(&survivors);
        error_out_of_memory(out);
        return false;
    }
    bool removed = container_remove_confirm(c, out);
    if (removed) {
        for (component* x : pointers_of<component>(survivors)) {
            x->state = DOPARSE;
            // Its code may become an error that names its place: the next
            // update of its text reads it whole.
            layout_drop(x);
        }
        for (component* x : pointers_of<component>(survivors)) {
            if (x->oper2 != nullptr || prepare_component(out, x) != nullptr) continue;
            // What no longer compiles keeps its error as its code, which
            // the interpreter gives as the result.
            Word size = value_size(out);
            release_decoded(x);
            x->oper2 = words_resize(nullptr, std::size_t(size) + 1);
            if (x->oper2 != nullptr)
                std::memcpy(x->oper2, out, (std::size_t(size) + 1) * sizeof(Word));
        }
        for (component* x : pointers_of<component>(survivors)) {
            if (!reserve_spares(set_nodes_for(x), 0)) {
                // Its dependencies cannot all be recorded, and one that is
                // not would let it call a record that goes later: it keeps
                // the error instead, which depends on nothing.
                release_code(x->oper2);
                avl_clear(&x->depend2);
                Word* end = error_out_of_memory(out);
                x->oper2 = words_resize(nullptr, std::size_t(end - out));
                if (x->oper2 != nullptr)
                    std::memcpy(x->oper2, out, std::size_t(end - out) * sizeof(Word));
            }
            commit_component(x);
            release_spares();
        }
        forget_removed_containers();
    }
    avl_clear(&survivors);
    lookups_changed();
    return removed;
}
} // namespace zfet
