// The component record and the container tree. Every definition lives in a
// component; a container is a component with a definition text of its own,
// holding its components and inner containers in `inners`. Most of a
// definition is kept twice: committed (suffix 1), which evaluation uses, and
// pending (suffix 2), which the text being parsed writes; an update commits or
// rolls back as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/avl.h"
#include "support/lchar.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/words.h"

namespace zfet {

// Access levels.
enum : std::int32_t {
    ACCESS_PRIVATE = 0,
    ACCESS_ENCLOSED = 1,
    ACCESS_PROTECTED = 2,
    ACCESS_PUBLIC = 3,
    ACCESS_REPLACE = 4,
};

// States of a record through an update.
enum : std::uint32_t {
    ISPARSE = 0, // committed and up to date
    DOPARSE = 1, // must be compiled again
    NOPARSE = 2, // never compiled; statements do not re-mark it
    ISFOUND = 3, // during an update: was ISPARSE, not yet named by the new text
    DOFOUND = 4, // during an update: was DOPARSE, not yet named by the new text
    NOFOUND = 5, // absent from the new text: removed at commit, never found
    CREATED = 6, // new in the current update: deleted at rollback
};

constexpr int PARAMETER_WORDS = 199; // most words of a parameter-list value with its trailer
constexpr int CACHE_WORDS = 8;       // capacity of the inline result cache

// A parameter list: count 0 = none; otherwise 1 + the number of names. The
// value is the list as a value, the names as string values, nested tuples
// allowed, with its trailer, in a block of its own (tag "parameters") that
// the list's holder owns; null without a list. Out of line, so that a record
// without parameters stays small.
struct parameter_list {
    Word count;
    Word* value;
};
// Frees the value block and empties the list.
inline void release_parameters(parameter_list& list) {
    if (list.value != nullptr) mem_resize(list.value, 0, "parameters");
    list = parameter_list{};
}

// The value of oper2 while the component is being compiled.
inline Word* const COMPILING = reinterpret_cast<Word*>(1);

// Frees what a text field of a record owns and empties it: only a range
// without an end owns its characters; a view is left alone.
inline void release_range(lstring& s) {
    if (s.start != nullptr) lchar_free(s.start, s.end);
    s = lstring{};
}
// Frees a code block of a record (never the COMPILING mark) and clears the
// field.
inline void release_code(Word*& code) {
    if (code != nullptr && code != COMPILING) mem_resize(code, 0, "code");
    code = nullptr;
}

struct text_layout;

struct component {
    lstring name1; // committed name; empty for the root and a container's own statement
    lstring name2; // pending name: set while the text being parsed (re)defines it
    lstring text1; // committed expression text
    lstring text2; // pending expression text
    std::int32_t access1;
    std::int32_t access2;
    std::int32_t replace; // committed Replace components that replace this one
    std::uint32_t state;
    component* parent; // the enclosing container; null only for the root
    parameter_list para1;
    parameter_list para2;
    Word* cache; // cached result of a parameterless component: cache_inline or a block of its own
    std::uint32_t cache_stamp; // change counter when the cache was filled; 0 = invalid
    component* cache_context;  // the container for which the cached value was computed
    Word* oper1;               // committed code block, owned
    Word* oper2;               // pending code block, owned; COMPILING while being compiled
    avl_tree replacement;      // := instructions whose stored value changed (a pointer set)
    avl_tree depOnMe;          // components whose committed code uses this one (a record set)
    avl_tree depend1;          // components that the committed code uses (a record set)
    avl_tree depend2;          // components that the pending code uses (a record set)
    lstring zfet1;             // committed definition text: present exactly for a container
    lstring zfet2;             // pending definition text
    component* type1;          // committed type: the container this one inherits from
    component* type2;          // pending type
    avl_tree inherits;         // containers whose committed type is this one (a record set)
    avl_tree inners;           // the components of this container (the records themselves)
    Word cache_words;          // size of the separate cache block, 0 when inline or none
    std::uint64_t serial;      // the order of creation: unique, never reused
    // The effective name's first eight units packed high to low in two
    // words, so that the keys of two names order as their starts; and its
    // length, 9 for any longer name. A record's name text never changes while
    // it is in its parent's inners (a redefinition names it again with the
    // same text).
    std::uint64_t name_prefix;
    std::uint64_t name_prefix2;
    std::uint8_t name_short;
    // The hash under which the record stands in the name index, kept so that
    // taking it out needs no name text (a rollback may have freed it).
    std::uint32_t index_hash;
    // The decoded form of the code block decoded_code (interpreter/decoded.h),
    // one block of memory, and the calls of the current code so far (up to 2).
    void* decoded;
    const Word* decoded_code;
    std::uint32_t calls;
    // For a top-level container, the layout of its committed text
    // (components/layout.h), which the next update compares with its new
    // text; null when there is none.
    text_layout* layout;
    Word cache_inline[CACHE_WORDS];
};

// The decoded form of a record's code that cannot be made (the code holds
// :=, or memory ran out): not tried again for that code.
inline void* const NOT_DECODED = reinterpret_cast<void*>(alignof(std::max_align_t));
// Frees the decoded form of c's code; every release or replacement of c's
// code blocks does this first.
void release_decoded(component* c);

// The generation of the records' call rules: what a call or a return of the
// interpreter's common loop has read from records (state, replacing
// components, pending name, code, parameter list, result cache) holds while
// the generation stays. Every change of those fields that a run can meet
// moves it on: the end of an update, a released decoded form, a result cache
// filled for the first time, and the start of every run (which covers
// records changed between runs).
namespace detail {
extern std::uint64_t record_generation;
}
inline std::uint64_t record_generation() {
    return detail::record_generation;
}
inline void records_changed() {
    ++detail::record_generation;
}

// The generation of lookups by name and path: what a lookup found holds
// while it stays (the path cache keeps lookups by it). Everything that a
// lookup reads (names, access, types, states, the records of a container)
// changes only in an update, a removal, or a record made or deleted, and
// each of them moves it on: mark and finish, remove_with_dependents,
// component_create and component_delete. It moves the records' generation
// on too, so that a rule read with a lookup's target holds while that
// generation alone stays.
namespace detail {
extern std::uint64_t lookup_generation;
}
inline std::uint64_t lookup_generation() {
    return detail::lookup_generation;
}
inline void lookups_changed() {
    ++detail::lookup_generation;
    records_changed();
}

inline bool lstring_empty(const lstring& s) {
    return s.start == nullptr || s.start == s.end || (s.end == nullptr && s.start->ch == 0);
}
inline bool has_pending_name(const component* c) {
    return !lstring_empty(c->name2);
}
// The pending value while the component has a pending name, else the committed one.
inline const lstring& effective_name(const component* c) {
    return has_pending_name(c) ? c->name2 : c->name1;
}
inline std::int32_t effective_access(const component* c) {
    return has_pending_name(c) ? c->access2 : c->access1;
}
inline const parameter_list& effective_parameters(const component* c) {
    return has_pending_name(c) ? c->para2 : c->para1;
}
inline Word* effective_code(const component* c) {
    return has_pending_name(c) ? c->oper2 : c->oper1;
}
inline const lstring& effective_definition(const component* c) {
    return has_pending_name(c) ? c->zfet2 : c->zfet1;
}
inline component* effective_type(const component* c) {
    return has_pending_name(c) ? c->type2 : c->type1;
}
// A container is a component with a definition text (judged by the pending
// text while it has a pending name).
inline bool is_container_record(const component* c) {
    return effective_definition(c).start != nullptr;
}
// The container in which a component's names are looked up: itself when it is
// a container, else its parent.
inline component* container_of(component* c) {
    return is_container_record(c) ? c : c->parent;
}

// Sets of records: keyed sets (support/avl.h) in creation order. Every order
// of records that a user or a check can see (the removal question, the order
// of compilation and so of the first error) is this one, never the records'
// addresses, which the node pool hands out again in any order. The record
// given must be alive; the set never reads through the records it holds.
inline int record_set_add(avl_tree* set, const component* c) {
    return keyed_set_add(set, c, c->serial);
}
inline bool record_set_remove(avl_tree* set, const component* c) {
    return keyed_set_remove(set, c, c->serial);
}
inline bool record_set_contains(const avl_tree* set, const component* c) {
    return keyed_set_contains(set, c, c->serial);
}

// The root container (created on first use: empty name, state CREATED).
component* root_container();

// Creates a zeroed record as a new element of the parent's inners, with the
// name as its pending name, state CREATED and empty sets; null when the parent
// already holds a component of that effective name or memory ran out (the
// name then stays the caller's). Without a parent it returns the root.
component* component_create(component* parent, lstring name);
// component_create below a parent, without making anything when the parent
// already holds a component of that effective name: null then, with that
// component in *existing; null with *existing null when memory ran out.
component* component_create_new(component* parent, lstring name, component** existing);

// Code blocks (oper1, oper2) and a separate result-cache block are named
// memory blocks (mem_resize) owned by the record; deletion releases them.
// Deletes a component: its inners recursively, every relation undone (types,
// inherits, dependencies both ways, the container list, the living records),
// its texts and code released, and its record removed from the parent's
// inners.
void component_delete(component* c);

// The length of c's effective name in code units, and the name written at
// out: returns the position after it (no terminator counted; one is written
// at the returned position).
int name_length(const component* c);
char16_t* write_name(char16_t* out, const component* c);

// The string value "|a|b|c" of the component's absolute path (effective names,
// at most 16 levels; empty for the root) at out; returns the position after
// its trailer.
Word* path_text(Word* out, const component* c);

// The change counter, first incremented when asked (read inline: every
// result cache filled and looked at reads it).
namespace detail {
extern std::uint32_t change_count;
}
inline std::uint32_t change_counter(bool increment) {
    if (increment) ++detail::change_count;
    return detail::change_count;
}

// Every committed container with a definition text, newest first; elements
// are component pointers.
linked_list& container_list();
bool in_container_list(const component* c);
// Puts c at the front of the container list (once); false when memory ran out.
bool container_list_add(component* c);
// Takes c out of the container list when it is there.
void container_list_remove(component* c);

// Access and state names of the dump ("Private" ... and "ISPARSE" ...).
const char* access_name(std::int32_t access);
const char* state_name(std::uint32_t state);
// The access name as wide text, for messages.
const char16_t* access_name_wide(std::int32_t access);

// Releases the root and everything below it (engine shutdown).
void release_components();

} // namespace zfet
