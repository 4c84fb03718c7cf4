// The cache of path lookups: a direct-mapped table of the last lookups, each
// entry valid while its generation is the lookup generation.
#include "components/path_cache.h"

#include <cstring>

namespace zfet {

namespace {

struct path_entry {
    std::uint64_t generation = 0; // 0: never valid (the generation starts at 1)
    const component* start = nullptr;
    component* found = nullptr;
    path_kind kind = path_kind::member;
    Word length = 0;
    std::uint32_t hash = 0;
    char16_t text[PATH_CACHE_UNITS];
};

constexpr std::uint32_t ENTRIES = 256;
path_entry entries[ENTRIES];

path_entry& entry_of(const path_key& key) {
    return entries[(key.hash ^ key.hash >> 16) & (ENTRIES - 1)];
}

} // namespace

std::uint64_t detail::lookup_generation = 1;

bool make_path_key(path_key& key, path_kind kind, const component* start, const char16_t* chars,
                   Word n, const lchar* first, const lchar* end) {
    if (n > PATH_CACHE_UNITS) return false;
    key.start = start;
    key.kind = kind;
    std::memcpy(key.text, chars, std::size_t(n) * sizeof(char16_t));
    Word length = n;
    if (kind == path_kind::member) {
        if (length == PATH_CACHE_UNITS) return false;
        key.text[length++] = u'|';
        for (const lchar* c = first; c != end; c = c->next) {
            if (c == nullptr || length == PATH_CACHE_UNITS) return false;
            key.text[length++] = c->ch;
        }
    }
    key.length = length;
    // FNV-1a over the units, the start and the kind.
    std::uint32_t h = 2166136261u;
    for (Word i = 0; i < length; ++i)
        h = (h ^ key.text[i]) * 16777619u;
    auto where = reinterpret_cast<std::uintptr_t>(start);
    h = (h ^ std::uint32_t(where >> 4) ^ std::uint32_t(kind)) * 16777619u;
    key.hash = h;
    return true;
}

component* cached_path(const path_key& key) {
    const path_entry& e = entry_of(key);
    if (e.generation != lookup_generation() || e.hash != key.hash || e.start != key.start ||
        e.kind != key.kind || e.length != key.length ||
        std::memcmp(e.text, key.text, std::size_t(key.length) * sizeof(char16_t)) != 0)
        return nullptr;
    return e.found;
}

void cache_path(const path_key& key, component* found) {
    path_entry& e = entry_of(key);
    e.generation = lookup_generation();
    e.start = key.start;
    e.found = found;
    e.kind = key.kind;
    e.length = key.length;
    e.hash = key.hash;
    std::memcpy(e.text, key.text, std::size_t(key.length) * sizeof(char16_t));
}

} // namespace zfet
