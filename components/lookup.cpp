// Resolving paths and names: segments, the type chain, the required access
// level and the messages of a failed lookup.
#include "components/lookup.h"

#include "components/name_index.h"
#include "support/memory.h"
#include "tables/tables.h"
#include "values/error.h"

namespace zfet {

namespace {

constexpr char16_t NO_MAIN[] = u"Error: root has no main...!";
constexpr auto ACCESS_FORMAT = on_token(u"Component has %s access "
                                        u"inside %s.\r\nExpected at least %s access.");
constexpr auto DOWNGRADE_FORMAT = on_token(u"Cannot downgrade access from %s to %s.");

// One piece of a path between separators; end is the separator or the end of
// the path, so a message positioned at (start, end) shows the segment.
struct segment {
    lchar* start;
    lchar* end;
    bool last;
};

segment next_segment(lchar*& p, const lchar* path_end) {
    segment s{p, p, false};
    while (!at_end(p, path_end) && p->ch != u'|')
        p = p->next;
    s.end = p;
    s.last = at_end(p, path_end);
    if (!s.last) p = p->next;
    return s;
}

bool segment_is(const segment& s, const char* text) {
    return lchar_is_narrow(s.start, s.end, text);
}

// The name of a container in messages, in a block of its own that the
// caller releases ("|" for the root); null when memory ran out.
char16_t* container_name(const component* k) {
    if (k->parent == nullptr) {
        auto* text = static_cast<char16_t*>(mem_resize(nullptr, 2 * sizeof(char16_t), "wchar"));
        if (text != nullptr) {
            text[0] = u'|';
            text[1] = 0;
        }
        return text;
    }
    const lstring& n = effective_name(k);
    return lchar_to_wide_copy(n.start, n.end);
}

void not_found_error(Word* out, const component* where, const segment& s) {
    if (out == nullptr) return;
    // A message that cannot name the container is no message: memory ran out.
    owned_block<char16_t> name(container_name(where), "wchar");
    if (!name) {
        error_out_of_memory(out);
        return;
    }
    const char16_t* args[] = {message_text(Cannot_Find_Component), name.get()};
    error_make_at(out, 0, args, 2, s.start, s.end);
}

void access_error(Word* out, const component* found, const component* where, int required,
                  const segment& s) {
    if (out == nullptr) return;
    owned_block<char16_t> name(container_name(where), "wchar");
    if (!name) {
        error_out_of_memory(out);
        return;
    }
    error_at(out, ACCESS_FORMAT, s.start, s.end, access_name_wide(effective_access(found)),
             name.get(), access_name_wide(required));
}

bool siblings(const component* a, const component* b) {
    return a != nullptr && b != nullptr && a->parent != nullptr && a->parent == b->parent;
}

// Searches the name in k and then along k's type chain. Leaving a container
// for its type raises the required level by how far the type lies from it.
// On success the level in force where the name was found is left in
// *required.
component* search(Word* out, component* k, const segment& s, int* required, unsigned flags,
                  bool skip_own) {
    const component* where = k;
    int level = *required;
    lstring name{s.start, s.end};
    // Brent's loop detection: a type chain that comes back on itself ends
    // the search instead of running forever.
    const component* mark = k;
    unsigned steps = 0, power = 1;
    for (bool skip = skip_own;; skip = false) {
        if (!skip) {
            component* found = inner_by_name(k, name);
            if (found != nullptr && found->state != NOFOUND) {
                if ((flags & FIND_QUIET) == 0 && effective_access(found) < level) {
                    access_error(out, found, k, level, s);
                    return nullptr;
                }
                *required = level;
                return found;
            }
        }
        component* type = (flags & FIND_COMMITTED) != 0 ? k->type1 : effective_type(k);
        if (type == nullptr) break;
        if (type->parent == k->parent) {
            if (level < ACCESS_ENCLOSED) level = ACCESS_ENCLOSED;
        } else if (siblings(type->parent, k->parent)) {
            if (level < ACCESS_PROTECTED) level = ACCESS_PROTECTED;
        } else {
            level = ACCESS_PUBLIC;
        }
        k = type;
        if (k == mark) break;
        if (++steps == power) {
            mark = k;
            power <<= 1;
            steps = 0;
        }
    }
    not_found_error(out, where, s);
    return nullptr;
}

// The resolution itself; with after_dot the path is read as if it began
// with ".", so that its first name is looked up in start itself.
component* resolve(Word* out, component* start, lstring path, unsigned flags, bool after_dot) {
    component* root = root_container();
    if (!after_dot && at_end(path.start, path.end)) return root;
    component* current = start != nullptr ? start : root;
    int required = 0;
    bool first = !after_dot;
    bool relative = true;
    bool first_name = true;
    lchar* p = path.start;
    for (;;) {
        segment s = next_segment(p, path.end);
        if (s.start == s.end) {
            // Only a leading empty segment means something: the root.
            if (first) {
                current = root;
                required = ACCESS_PUBLIC;
                relative = false;
            }
        } else if (segment_is(s, ".")) {
        } else if (segment_is(s, "..")) {
            if (current->parent != nullptr) current = current->parent;
        } else {
            // A relative path's first name is a sibling of start.
            component* k =
                first && relative && current->parent != nullptr ? current->parent : current;
            if (segment_is(s, "main")) {
                if (k->parent == nullptr) {
                    error_make_text(out, NO_MAIN);
                    return nullptr;
                }
                return k;
            }
            bool skip_own = (flags & FIND_SKIP_OWN) != 0 && relative && first_name;
            first_name = false;
            component* found = search(out, k, s, &required, flags, skip_own);
            if (found == nullptr) return nullptr;
            current = found;
            if (required < ACCESS_PUBLIC) ++required;
        }
        first = false;
        if (s.last) break;
    }
    return current;
}

} // namespace

component* find_by_path(Word* out, component* start, lstring path, unsigned flags) {
    return resolve(out, start, path, flags, false);
}

component* find_component(Word* out, component* container, lstring name) {
    // One name looked up in a container without a type is its inner of that
    // name, as the search finds it (no access level applies there yet);
    // only a path, ".", ".." and "main" mean more.
    if (container != nullptr && effective_type(container) == nullptr && !lstring_empty(name) &&
        !lchar_is_narrow(name.start, name.end, "main") &&
        !lchar_is_narrow(name.start, name.end, ".") &&
        !lchar_is_narrow(name.start, name.end, "..")) {
        lchar* p = name.start;
        segment s = next_segment(p, name.end);
        if (s.last) {
            component* found = inner_by_name(container, name);
            if (found != nullptr && found->state != NOFOUND) return found;
            not_found_error(out, container, s);
            return nullptr;
        }
    }
    return resolve(out, container, name, 0, true);
}

component* find_component(Word* out, component* container, lstring name, unsigned flags) {
    return resolve(out, container, name, flags, true);
}

bool access_downgrade_check(Word* out, std::int32_t inherited, std::int32_t now, lstring name) {
    if (now >= inherited) return true;
    error_at(out, DOWNGRADE_FORMAT, name.start, name.end, access_name_wide(inherited),
             access_name_wide(now));
    return false;
}

} // namespace zfet
