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
    // The length, the first, the middle and the last four units, the start
    // and the kind: paths that share them share an entry, and a lookup that
    // finds the other one's text there only misses.
    std::uint64_t head = 0, middle = 0, tail = 0;
    if (length >= 4) {
        std::memcpy(&head, key.text, 8);
        std::memcpy(&middle, key.text + (length - 4) / 2, 8);
        std::memcpy(&tail, key.text + length - 4, 8);
    } else {
        for (Word i = 0; i < length; ++i)
            head = head << 16 | key.text[i];
    }
    auto where = reinterpret_cast<std::uintptr_t>(start);
    std::uint64_t h = (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^
                      (middle * 0x165667B19E3779F9u) ^ (std::uint64_t(length) << 32) ^
                      (where >> 4) ^ std::uint64_t(kind);
    h *= 0x9E3779B97F4A7C15u;
    key.hash = std::uint32_t(h >> 32);
    return true;
}

component* cached_path(const path_key& key, const char16_t** text) {
    const path_entry& e = entry_of(key);
    if (e.generation != lookup_generation() || e.hash != key.hash || e.start != key.start ||
        e.kind != key.kind || e.length != key.length ||
        std::memcmp(e.text, key.text, std::size_t(key.length) * sizeof(char16_t)) != 0)
        return nullptr;
    if (text != nullptr) *text = e.text;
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
