// The targets of path strings, found once: a member call and call() look a
// path up by its text from a container, at the access that the kind of
// lookup requires; the cache keeps what such a lookup found while the
// lookup generation (component.h) stays, so that every record it gives is
// alive and is what the lookup would find again. Only lookups that found a
// component are kept; a failed one is made again, with its error, every
// time. The cache is a fixed table: keeping an entry needs no memory.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// The kinds of lookup, each with the access it requires and the rules of
// its path.
enum class path_kind : std::uint8_t { member, call };

// The longest path text that is kept, in code units.
constexpr Word PATH_CACHE_UNITS = 60;

struct path_key {
    const component* start = nullptr; // where the search starts
    path_kind kind = path_kind::member;
    Word length = 0;
    std::uint32_t hash = 0;
    char16_t text[PATH_CACHE_UNITS];
};

// The key of a path: the string's units, then, for a member, a bar and the
// member name of the source text [first, end). False when the text is too
// long to be kept.
bool make_path_key(path_key& key, path_kind kind, const component* start, const char16_t* chars,
                   Word n, const lchar* first = nullptr, const lchar* end = nullptr);

// What the lookup of the key found, or null when it is not kept. `text`,
// when given, receives the kept copy of the key's text, which stays in
// place (another key's lookup kept later may overwrite it).
component* cached_path(const path_key& key, const char16_t** text = nullptr);

// Keeps what the lookup of the key found (a component).
void cache_path(const path_key& key, component* found);

} // namespace zfet
