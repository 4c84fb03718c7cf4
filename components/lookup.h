// Finding components by path and by name, with the access rules.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Flags of find_by_path.
enum : unsigned {
    FIND_QUIET = 1,     // access violations are ignored (no access error is written;
                        // a name that is not there is still an error)
    FIND_SKIP_OWN = 2,  // a first relative name skips its container's own inners
                        // and starts with the container's type (finding the
                        // component that a component overrides)
    FIND_COMMITTED = 4, // follow committed types even where a pending one applies
};

// Resolves a path ("|" the root, |a|b absolute, a relative first name a
// sibling of start, "." stays, ".." goes up, main the container itself)
// relative to start (null start: the root). Returns the component, or null
// with an error value at out (nothing is written when out is null).
component* find_by_path(Word* out, component* start, lstring path, unsigned flags);

// The name inside the container itself and then along its type chain, with
// access checks (the path . | name relative to the container).
component* find_component(Word* out, component* container, lstring name);
// The same with flags of find_by_path: FIND_SKIP_OWN skips the container's own
// inners and starts with its type.
component* find_component(Word* out, component* container, lstring name, unsigned flags);

// True when the new access is not below the inherited one; otherwise writes
// "Cannot downgrade access from %s to %s." positioned at the name.
bool access_downgrade_check(Word* out, std::int32_t inherited, std::int32_t now, lstring name);

} // namespace zfet
