// The component record and the container tree: the root, creating and
// deleting records, removal with confirmation, the container list, the path
// text, the change counter, the diagnostic dump and the consistency check.
#include "components/component.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "components/living.h"
#include "support/memory.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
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

const char* narrow_name(const component* c) {
    const lstring& n = effective_name(c);
    return to_utf8(lchar_to_wide(n.start, n.end));
}

// A chain walk from start must reach end (or, without an end, a terminator)
// with every link mirrored; a loop in the chain is caught by Brent's method.
bool range_well_formed(const lstring& s) {
    if (s.start == nullptr) return s.end == nullptr;
    const lchar* slow = s.start;
    unsigned steps = 0, power = 1;
    for (const lchar* c = s.start;;) {
        if (c == s.end) return true;
        if (c == nullptr) return false;
        if (c->ch == 0) return s.end == nullptr;
        if (c->next != nullptr && c->next->prev != c) return false;
        c = c->next;
        if (c == slow) return false;
        if (++steps == power) {
            slow = c;
            power <<= 1;
            steps = 0;
        }
    }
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

void put_prefix(const char* prefix, int times) {
    for (int i = 0; i < times; ++i)
        std::fputs(prefix, stdout);
}

void dump_range(const char* prefix, int times, const char* field, const lstring& s) {
    if (s.start == nullptr) return;
    put_prefix(prefix, times);
    std::printf(" component->%s     = '%s' %d:%d %s\n", field,
                to_utf8(lchar_to_wide(s.start, s.end)), s.start->line, s.start->column,
                s.end == nullptr ? "!str.end" : "");
}

// The field is given with the padding that aligns its '='.
void dump_count(const char* prefix, int times, const char* field, const avl_tree& set) {
    if (set.count == 0) return;
    put_prefix(prefix, times);
    std::printf(" component->%s= %ld\n", field, static_cast<long>(set.count));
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

namespace {

struct name_key {
    std::uint64_t prefix;
    std::uint8_t length; // 5 for every name longer than 4 units
};

name_key key_of(const lstring& name) {
    name_key k{0, 0};
    const lchar* c = name.start;
    for (; k.length < 5 && !at_end(c, name.end); c = c->next, ++k.length)
        if (k.length < 4) k.prefix |= std::uint64_t(c->ch) << (48 - 16 * k.length);
    return k;
}

// The order of names, code unit by code unit, from their keys first: equal
// prefixes of two short names are equal names; otherwise the texts decide.
int compare_keyed(const name_key& a, const lstring& a_name, const name_key& b,
                  const lstring& b_name) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (a.length <= 4 && b.length <= 4) return 0;
    return lchar_compare(a_name.start, a_name.end, b_name.start, b_name.end);
}

name_key key_of(const component* c) {
    return {c->name_prefix, c->name_short};
}

struct name_probe {
    lstring name;
    name_key key;
};

int compare_probe_to_component(const void* key, const void* element, int) {
    const auto* probe = static_cast<const name_probe*>(key);
    const auto* c = static_cast<const component*>(element);
    return compare_keyed(probe->key, probe->name, key_of(c), effective_name(c));
}

// Every record of a parent's inners, by parent and name, beside the ordered
// tree: a lookup by name costs a hash and one comparison instead of a walk
// down the tree. Once the index cannot grow (memory ran out), lookups use
// the tree alone.
struct inner_index {
    component** slot = nullptr;
    std::uint32_t* hash = nullptr;
    std::size_t capacity = 0; // a power of two
    std::size_t used = 0;     // slots that are not empty, removed ones included
    bool broken = false;
};
inner_index names_index;
component* const REMOVED = reinterpret_cast<component*>(alignof(component));

std::uint32_t name_hash(const component* parent, const lstring& name) {
    auto p = std::uint64_t(reinterpret_cast<std::uintptr_t>(parent));
    std::uint32_t h = (2166136261u ^ std::uint32_t(p ^ (p >> 32))) * 16777619u;
    for (const lchar* c = name.start; !at_end(c, name.end); c = c->next)
        h = (h ^ c->ch) * 16777619u;
    return h;
}

void index_release() {
    mem_resize(names_index.slot, 0, "name index");
    mem_resize(names_index.hash, 0, "name index");
    names_index = inner_index{};
}

void index_place(component** slots, std::uint32_t* hashes, std::size_t capacity, component* c,
                 std::uint32_t h) {
    std::size_t s = h & (capacity - 1);
    while (slots[s] != nullptr && slots[s] != REMOVED)
        s = (s + 1) & (capacity - 1);
    slots[s] = c;
    hashes[s] = h;
}

bool index_grow() {
    std::size_t capacity = names_index.capacity == 0 ? 256 : names_index.capacity * 2;
    auto* slots = static_cast<component**>(
        mem_resize(nullptr, static_cast<long long>(capacity * sizeof(component*)), "name index"));
    auto* hashes = static_cast<std::uint32_t*>(mem_resize(
        nullptr, static_cast<long long>(capacity * sizeof(std::uint32_t)), "name index"));
    if (slots == nullptr || hashes == nullptr) {
        mem_resize(slots, 0, "name index");
        mem_resize(hashes, 0, "name index");
        return false;
    }
    std::memset(slots, 0, capacity * sizeof(component*));
    std::size_t used = 0;
    for (std::size_t i = 0; i < names_index.capacity; ++i) {
        component* c = names_index.slot[i];
        if (c == nullptr || c == REMOVED) continue;
        index_place(slots, hashes, capacity, c, names_index.hash[i]);
        ++used;
    }
    mem_resize(names_index.slot, 0, "name index");
    mem_resize(names_index.hash, 0, "name index");
    names_index.slot = slots;
    names_index.hash = hashes;
    names_index.capacity = capacity;
    names_index.used = used;
    return true;
}

void index_add(component* c) {
    if (names_index.broken) return;
    if ((names_index.used + 1) * 2 > names_index.capacity && !index_grow()) {
        // Lookups go to the ordered trees from now on; the stale index keeps
        // its blocks until the engine stops, so running out of memory frees
        // nothing that a later allocation count would miss.
        names_index.broken = true;
        return;
    }
    c->index_hash = name_hash(c->parent, effective_name(c));
    index_place(names_index.slot, names_index.hash, names_index.capacity, c, c->index_hash);
    ++names_index.used;
}

// While c is still in its parent's inners; its name text may be gone.
void index_remove(const component* c) {
    if (names_index.broken || names_index.capacity == 0 || c->parent == nullptr) return;
    for (std::size_t s = c->index_hash & (names_index.capacity - 1); names_index.slot[s] != nullptr;
         s = (s + 1) & (names_index.capacity - 1))
        if (names_index.slot[s] == c) {
            names_index.slot[s] = REMOVED;
            return;
        }
}

component* index_find(const component* container, const lstring& name) {
    std::uint32_t h = name_hash(container, name);
    name_key key = key_of(name);
    for (std::size_t s = h & (names_index.capacity - 1); names_index.slot[s] != nullptr;
         s = (s + 1) & (names_index.capacity - 1)) {
        component* c = names_index.slot[s];
        if (c == REMOVED || names_index.hash[s] != h || c->parent != container) continue;
        if (compare_keyed(key, name, key_of(c), effective_name(c)) == 0) return c;
    }
    return nullptr;
}

} // namespace

int compare_name_to_component(const void* key, const void* element, int) {
    const auto* name = static_cast<const lstring*>(key);
    const lstring& other = effective_name(static_cast<const component*>(element));
    return lchar_compare(name->start, name->end, other.start, other.end);
}

int compare_components(const void* key, const void* element, int) {
    const auto* a = static_cast<const component*>(key);
    const auto* b = static_cast<const component*>(element);
    return compare_keyed(key_of(a), effective_name(a), key_of(b), effective_name(b));
}

component* inner_by_name(const component* container, lstring name) {
    if (container == nullptr) return nullptr;
    if (!names_index.broken && names_index.capacity != 0) return index_find(container, name);
    name_probe probe{name, key_of(name)};
    return static_cast<component*>(avl_do(AVL_FIND, const_cast<avl_tree*>(&container->inners),
                                          &probe, 0, 0, compare_probe_to_component));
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
    if (!living_add(c)) {
        avl_free_node(c);
        return nullptr;
    }
    if (avl_do(AVL_INSERT_NODE, &parent->inners, c, 0, 0, compare_components) != nullptr) {
        living_remove(c);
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
    // 6. The living records: a handle of it names none from now on.
    living_remove(c);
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

void component_dump(const char* prefix, int depth, const component* c) {
    if (c == nullptr) return;
    if (prefix == nullptr) prefix = "";
    int times = depth < 0 ? 1 : depth;
    put_prefix(prefix, times);
    std::printf(" component            = %p\n", static_cast<const void*>(c));
    if (c->type1 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->type1     = '%s'\n", narrow_name(c->type1));
    }
    if (c->type2 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->type2     = '%s'\n", narrow_name(c->type2));
    }
    dump_range(prefix, times, "name1", c->name1);
    dump_range(prefix, times, "name2", c->name2);
    dump_range(prefix, times, "text1", c->text1);
    dump_range(prefix, times, "text2", c->text2);
    if (c->zfet1.start != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->zfet1     = true, end=%d\n", c->zfet1.end != nullptr ? 1 : 0);
    }
    if (c->zfet2.start != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->zfet2     = true, end=%d\n", c->zfet2.end != nullptr ? 1 : 0);
    }
    if (c->para1.count != 0) {
        put_prefix(prefix, times);
        std::printf(" component->para1     = true\n");
    }
    if (c->para2.count != 0) {
        put_prefix(prefix, times);
        std::printf(" component->para2     = true\n");
    }
    put_prefix(prefix, times);
    std::printf(" component->access    = %s\n", access_name(effective_access(c)));
    put_prefix(prefix, times);
    std::printf(" component->state     = %s\n", state_name(c->state));
    put_prefix(prefix, times);
    std::printf(" component->parent    = %p\n", static_cast<const void*>(c->parent));
    if (c->oper1 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->oper1     = %p\n", static_cast<const void*>(c->oper1));
    }
    if (c->oper2 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->oper2     = %p\n", static_cast<const void*>(c->oper2));
    }
    if (c->replace != 0) {
        put_prefix(prefix, times);
        std::printf(" component->replace   = %d\n", c->replace);
    }
    dump_count(prefix, times, "depOnMe   ", c->depOnMe);
    dump_count(prefix, times, "depend1   ", c->depend1);
    dump_count(prefix, times, "depend2   ", c->depend2);
    dump_count(prefix, times, "replacement ", c->replacement);
    dump_count(prefix, times, "inherits  ", c->inherits);
    dump_count(prefix, times, "inners    ", c->inners);
    std::printf("\n");
    if (depth == -1 || depth >= 0) {
        int inner_depth = depth == -1 ? -2 : depth + 1;
        for (component* inner : elements_of<component>(c->inners))
            component_dump(prefix, inner_depth, inner);
    }
}

bool component_check(const component* c, bool recursive, bool committed_only) {
    if (c == nullptr) return false;
    for (const lstring* s : {&c->name1, &c->name2, &c->text1, &c->text2, &c->zfet1, &c->zfet2})
        if (!range_well_formed(*s)) return false;
    for (const avl_tree* t : {&c->replacement, &c->inners})
        if (!avl_check(t)) return false;
    for (const avl_tree* t : {&c->depOnMe, &c->depend1, &c->depend2, &c->inherits})
        if (!keyed_set_check(t)) return false;
    if (c->zfet1.start != nullptr && !in_container_list(c)) return false;
    for (component* x : pointers_of<component>(c->depOnMe))
        if (!record_set_contains(&x->depend1, c)) return false;
    for (component* x : pointers_of<component>(c->depend1))
        if (!record_set_contains(&x->depOnMe, c)) return false;
    if (c->parent != nullptr && inner_by_name(c->parent, effective_name(c)) != c) return false;
    name_key key = key_of(effective_name(c));
    if (key.prefix != c->name_prefix || key.length != c->name_short) return false;
    if (c->type1 != nullptr && !record_set_contains(&c->type1->inherits, c)) return false;
    for (component* x : pointers_of<component>(c->inherits))
        if (x->type1 != c) return false;
    if (committed_only &&
        (c->name2.start != nullptr || c->text2.start != nullptr || c->zfet2.start != nullptr ||
         c->oper2 != nullptr || c->depend2.count != 0))
        return false;
    const component* previous = nullptr;
    for (const component* inner : elements_of<const component>(c->inners)) {
        if (inner->parent != c) return false;
        if (previous != nullptr && compare_components(previous, inner, 0) >= 0) return false;
        previous = inner;
        if (recursive && !component_check(inner, true, committed_only)) return false;
    }
    return true;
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
    living_release();
}

} // namespace zfet
