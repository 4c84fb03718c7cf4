// The names of a container's inners: the key of a name (its first units
// packed, which decide most comparisons at once), the order of the inners by
// name, and the index beside the ordered trees that finds an inner by its
// container and name with a hash and one comparison. Once the index cannot
// grow (memory ran out), lookups use the trees alone.
#pragma once

#include <cstdint>

#include "support/lchar.h"

namespace zfet {

struct component;

// A name's first eight units packed high to low in two words, so that the
// keys of two names order as their starts (no name holds a unit 0); and its
// length, 9 for any longer name. A record keeps the key of its effective
// name (name_prefix, name_prefix2, name_short).
struct name_key {
    std::uint64_t prefix;  // units 1 to 4
    std::uint64_t prefix2; // units 5 to 8
    std::uint8_t length;   // 9 for every name longer than 8 units
};
name_key key_of(const lstring& name);

// The two orders of inners, by effective name, code unit by code unit, the
// shorter first when one is a prefix of the other: an lstring key (const
// lstring*) against a record, and a record against a record.
int compare_name_to_component(const void* key, const void* element, int argument);
int compare_components(const void* key, const void* element, int argument);

// Inserts c, a node made by avl_new_node, into its parent's inners as
// AVL_INSERT_NODE with compare_components does (null when linked, else the
// record of that name already there).
void* inners_insert(component* parent, component* c);

// Where a record of that name and key would join the parent's inners: the
// node to hang it below and the side, or the record of that name already
// there (equal); valid until the inners change.
struct inner_place {
    void* parent;
    int side;
    component* equal;
};
inner_place inner_place_for(const component* parent, const lstring& name, const name_key& key);

// The inner record of that effective name, whatever its state; null when none.
component* inner_by_name(const component* container, lstring name);

// The index follows the records: a record enters it once it stands in its
// parent's inners with its name, and leaves it while it is still there (its
// name text may be gone by then).
void index_add(component* c);
void index_remove(const component* c);
// Releases the index (engine shutdown).
void index_release();

} // namespace zfet
