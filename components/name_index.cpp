// The names of a container's inners: the packed key of a name, the order of
// the inners by name that the keys make quick, and the index by container
// and name beside the ordered trees.
#include "components/name_index.h"

#include <cstdint>
#include <cstring>

#include "components/component.h"
#include "support/avl.h"
#include "support/memory.h"

namespace zfet {

name_key key_of(const lstring& name) {
    name_key k{0, 0, 0};
    const lchar* c = name.start;
    for (; k.length < 9 && !at_end(c, name.end); c = c->next, ++k.length) {
        if (k.length < 4)
            k.prefix |= std::uint64_t(c->ch) << (48 - 16 * k.length);
        else if (k.length < 8)
            k.prefix2 |= std::uint64_t(c->ch) << (48 - 16 * (k.length - 4));
    }
    return k;
}

namespace {

// The order of names, code unit by code unit, from their keys first: equal
// prefixes of two short names are equal names; otherwise the texts decide.
// Past equal first words the first four units are the same: a name of four
// or fewer is the shorter (or the same); past equal second words the first
// eight are, and the texts decide from the ninth.
// The texts from the ninth unit, for two names whose keys are equal and
// longer than eight units.
int compare_past_keys(const lstring& a_name, const lstring& b_name) {
    const lchar* p = a_name.start;
    const lchar* q = b_name.start;
    for (int i = 0; i < 8; ++i) {
        p = p->next;
        q = q->next;
    }
    return lchar_compare(p, a_name.end, q, b_name.end);
}

int compare_keyed(const name_key& a, const lstring& a_name, const name_key& b,
                  const lstring& b_name) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
    if (a.length <= 4 || b.length <= 4)
        return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
    if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2 ? -1 : 1;
    if (a.length <= 8 || b.length <= 8)
        return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
    return compare_past_keys(a_name, b_name);
}

// compare_keyed against a record, whose name is read only where the keys
// do not decide.
int compare_to_record(const name_key& a, const lstring& a_name, const component* b) {
    if (a.prefix != b->name_prefix) return a.prefix < b->name_prefix ? -1 : 1;
    if (a.length <= 4 || b->name_short <= 4)
        return a.length < b->name_short ? -1 : a.length > b->name_short ? 1 : 0;
    if (a.prefix2 != b->name_prefix2) return a.prefix2 < b->name_prefix2 ? -1 : 1;
    if (a.length <= 8 || b->name_short <= 8)
        return a.length < b->name_short ? -1 : a.length > b->name_short ? 1 : 0;
    return compare_past_keys(a_name, effective_name(b));
}

name_key key_of(const component* c) {
    return {c->name_prefix, c->name_prefix2, c->name_short};
}

struct name_probe {
    lstring name;
    name_key key;
};

int compare_probe_to_component(const void* key, const void* element, int) {
    const auto* probe = static_cast<const name_probe*>(key);
    const auto* c = static_cast<const component*>(element);
    return compare_to_record(probe->key, probe->name, c);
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

// The hash of a parent and a name from the name's key, and from its units
// past the eighth only for a longer name.
std::uint32_t key_hash(const component* parent, const name_key& key, const lstring& name) {
    auto p = std::uint64_t(reinterpret_cast<std::uintptr_t>(parent));
    // The units stand in the high bits of the key's words: each word is
    // folded onto its low half before the multiplication carries it up.
    auto fold = [](std::uint64_t h, std::uint64_t w) {
        h ^= w ^ (w >> 32);
        h *= 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 33);
    };
    std::uint64_t h = fold(p ^ key.length, key.prefix);
    h = fold(h, key.prefix2);
    if (key.length > 8) {
        const lchar* c = name.start;
        for (int i = 0; i < 8; ++i)
            c = c->next;
        for (; !at_end(c, name.end); c = c->next)
            h = (h ^ c->ch) * 0x100000001B3ull;
        h ^= h >> 32;
    }
    return std::uint32_t(h);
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

component* index_find(const component* container, const lstring& name) {
    name_key key = key_of(name);
    std::uint32_t h = key_hash(container, key, name);
    for (std::size_t s = h & (names_index.capacity - 1); names_index.slot[s] != nullptr;
         s = (s + 1) & (names_index.capacity - 1)) {
        component* c = names_index.slot[s];
        if (c == REMOVED || names_index.hash[s] != h || c->parent != container) continue;
        if (compare_to_record(key, name, c) == 0) return c;
    }
    return nullptr;
}

} // namespace

void index_release() {
    mem_resize(names_index.slot, 0, "name index");
    mem_resize(names_index.hash, 0, "name index");
    names_index = inner_index{};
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
    c->index_hash = key_hash(c->parent, key_of(c), effective_name(c));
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

int compare_name_to_component(const void* key, const void* element, int) {
    const auto* name = static_cast<const lstring*>(key);
    const lstring& other = effective_name(static_cast<const component*>(element));
    return lchar_compare(name->start, name->end, other.start, other.end);
}

void* inners_insert(component* parent, component* c) {
    const name_key key = key_of(c);
    const lstring& name = effective_name(c);
    return avl_insert_node(&parent->inners, c, [&](const void*, const void* element) {
        const auto* b = static_cast<const component*>(element);
        return compare_to_record(key, name, b);
    });
}

inner_place inner_place_for(const component* parent, const lstring& name, const name_key& key) {
    inner_place p{nullptr, 0, nullptr};
    for (avl_node* n = parent->inners.root; n != nullptr;) {
        const auto* b = static_cast<const component*>(avl_element_of(n));
        int c = compare_to_record(key, name, b);
        if (c == 0) {
            p.equal = const_cast<component*>(b);
            return p;
        }
        p.parent = avl_element_of(n);
        p.side = c;
        n = c < 0 ? n->left : n->right;
    }
    return p;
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

} // namespace zfet
