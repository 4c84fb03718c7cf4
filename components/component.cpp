// The component record and the container tree: the root, creating and
// deleting records, removal with confirmation, the container list, the path
// text and the change counter.
#include "components/component.h"

#include <new>

#include "components/name_index.h"
#include "support/memory.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

component root_record;
bool root_made = false;
std::uint64_t records_made = 0;
linked_list containers;
std::uint32_t counter = 0;

constexpr int PATH_LEVELS = 16;

// Only a range without an end owns its characters; a view is left alone.
void release_range(lstring& s) {
    lchar_free(s.start, s.end);
    s = lstring{};
}

void release_code(Word*& code) {
    if (code != nullptr && code != COMPILING) mem_resize(code, 0, "code");
    code = nullptr;
}

int name_length(const component* c) {
    const lstring& n = effective_name(c);
    return lchar_length(n.start, n.end);
}

// Writes the effective name and returns the position after it (no terminator
// counted; one is written at the returned position).
char16_t* write_name(char16_t* out, const component* c) {
    const lstring& n = effective_name(c);
    int length = lchar_length(n.start, n.end);
    lchar_to_wide_buffer(out, length + 1, n.start, n.end);
    return out + length;
}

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

} // namespace

component* root_container() {
    if (!root_made) {
        root_record = component{};
        root_record.state = CREATED;
        root_record.inners.compare = compare_components;
        root_record.serial = ++records_made;
        root_made = true;
    }
    return &root_record;
}

std::uint64_t detail::record_generation = 1;

void release_decoded(component* c) {
    records_changed();
    if (c->decoded != NOT_DECODED) mem_resize(c->decoded, 0, "decoded code");
    c->decoded = nullptr;
    c->decoded_code = nullptr;
    c->calls = 0;
}

void release_parameters(parameter_list& list) {
    mem_resize(list.value, 0, "parameters");
    list = parameter_list{};
}

component* component_create(component* parent, lstring name) {
    if (parent == nullptr) return root_container();
    void* element = avl_new_node(nullptr, sizeof(component));
    if (element == nullptr) return nullptr;
    auto* c = new (element) component();
    c->inners.compare = compare_components;
    c->serial = ++records_made;
    c->parent = parent;
    c->name2 = name;
    name_key key = key_of(name);
    c->name_prefix = key.prefix;
    c->name_short = key.length;
    c->state = CREATED;
    if (avl_do(AVL_INSERT_NODE, &parent->inners, c, 0, 0, compare_components) != nullptr) {
        avl_free_node(c);
        return nullptr;
    }
    index_add(c);
    return c;
}

void component_delete(component* c) {
    if (c == nullptr) return;
    // Out of the name index while its name is still there.
    index_remove(c);
    // 1. The inners, each told first that it has no parent, so that it leaves
    // the tree being walked alone; the tree then releases the records.
    for (component* inner : elements_of<component>(c->inners)) {
        index_remove(inner);
        inner->parent = nullptr;
        component_delete(inner);
    }
    avl_clear(&c->inners);
    // 2. Whoever inherits from c loses its type.
    for (component* x : pointers_of<component>(c->inherits))
        x->type1 = nullptr;
    avl_clear(&c->inherits);
    // 3. Dependencies, both directions.
    for (component* x : pointers_of<component>(c->depOnMe))
        record_set_remove(&x->depend1, c);
    for (component* x : pointers_of<component>(c->depend1))
        record_set_remove(&x->depOnMe, c);
    avl_clear(&c->depend1);
    avl_clear(&c->depend2);
    avl_clear(&c->depOnMe);
    avl_clear(&c->replacement);
    // 4. The container list.
    if (c->zfet1.start != nullptr) container_list_remove(c);
    // 5. Texts, code and the separate cache block.
    release_range(c->name1);
    release_range(c->name2);
    release_range(c->text1);
    release_range(c->text2);
    release_range(c->zfet1);
    release_range(c->zfet2);
    release_decoded(c);
    release_code(c->oper1);
    release_code(c->oper2);
    release_parameters(c->para1);
    release_parameters(c->para2);
    if (c->cache != nullptr && c->cache != c->cache_inline) mem_resize(c->cache, 0, "cache");
    c->cache = nullptr;
    c->cache_words = 0;
    // 6. The application's slot.
    if (c->holder != nullptr && *c->holder == c) *c->holder = nullptr;
    c->holder = nullptr;
    // 7. The type's inherits.
    if (c->type1 != nullptr) record_set_remove(&c->type1->inherits, c);
    c->type1 = nullptr;
    // 8. The record itself.
    if (c == &root_record) {
        root_record = component{};
        root_made = false;
    } else if (c->parent != nullptr) {
        avl_remove_node(&c->parent->inners, c);
    }
}

bool container_remove_confirm(component* c) {
    if (c == nullptr) return false;
    linked_list collected;
    avl_tree seen;
    bool ok = collect_inheritors(c, &collected, &seen);
    if (ok && collected.count > 1) {
        owned_block<char16_t> text(removal_text(collected), "wchar");
        ok = text && engine_host().message_box(u"Confirm removal", text.get(), true);
    }
    if (ok) {
        // A collected container inside another collected one goes with its
        // ancestor; deleting it on its own as well would touch a freed record.
        for (void* it = list_first(&collected); it != nullptr; it = list_next(it)) {
            auto* e = static_cast<removal_entry*>(it);
            if (has_ancestor_in(e->c, &seen)) e->c = nullptr;
        }
        for (void* it = list_first(&collected); it != nullptr; it = list_next(it))
            component_delete(static_cast<removal_entry*>(it)->c);
    }
    list_clear(&collected);
    avl_clear(&seen);
    return ok;
}

Word* path_text(Word* out, const component* c) {
    if (out == nullptr) return nullptr;
    const component* levels[PATH_LEVELS];
    int n = 0;
    std::size_t units = 0;
    for (const component* k = c; k != nullptr && k->parent != nullptr && n < PATH_LEVELS;
         k = k->parent) {
        levels[n++] = k;
        units += 1 + static_cast<std::size_t>(name_length(k));
    }
    // Header, element header, the units with their terminator, the trailer.
    if (!stack_fits(out, 3 + (units + 2) / 2)) return stack_full_error(out);
    char16_t* p = string_chars(out);
    *p = 0;
    for (int i = n - 1; i >= 0; --i) {
        *p++ = u'|';
        p = write_name(p, levels[i]);
    }
    *p = 0;
    return string_finish(out, p);
}

std::uint32_t change_counter(bool increment) {
    if (increment) ++counter;
    return counter;
}

linked_list& container_list() {
    return containers;
}

bool in_container_list(const component* c) {
    return list_find(&containers, 0, compare_pointers, &c) != nullptr;
}

bool container_list_add(component* c) {
    if (c == nullptr) return false;
    if (in_container_list(c)) return true;
    void* node = list_new_node(&c, sizeof c);
    if (node == nullptr) return false;
    list_push_front(&containers, node);
    return true;
}

void container_list_remove(component* c) {
    void* e = list_find(&containers, 0, compare_pointers, &c);
    if (e != nullptr) list_delete(&containers, e);
}

const char* access_name(std::int32_t access) {
    static const char* const names[] = {"Private", "Enclosed", "Protected", "Public", "Replace"};
    return access >= 0 && access <= ACCESS_REPLACE ? names[access] : "NULL_ACCESS";
}

const char16_t* access_name_wide(std::int32_t access) {
    static const char16_t* const names[] = {u"Private", u"Enclosed", u"Protected", u"Public",
                                            u"Replace"};
    return access >= 0 && access <= ACCESS_REPLACE ? names[access] : u"NULL_ACCESS";
}

const char* state_name(std::uint32_t state) {
    static const char* const names[] = {"ISPARSE", "DOPARSE", "NOPARSE", "ISFOUND",
                                        "DOFOUND", "NOFOUND", "CREATED"};
    return state <= CREATED ? names[state] : "NULL_STATE";
}

void release_components() {
    if (root_made) component_delete(&root_record);
    list_clear(&containers);
    index_release();
}

} // namespace zfet
