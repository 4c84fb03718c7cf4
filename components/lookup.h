// Finding components by path and by name, with the access rules.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Flags of find_by_path.
enum : unsigned {
    FIND_QUIET = 1,     // access violations are ignored and no error is written
    FIND_SKIP_OWN = 2,  // a first relative name skips its container's own inners
                        // and starts with the container's type (finding the
                        // component that a component overrides)
    FIND_COMMITTED = 4, // follow committed types even where a pending one applies
};

// Resolves a path ("|" the root, |a|b absolute, a relative first name a
// sibling of start, "." stays, ".." goes up, main the container itself)
// relative to start. Returns the component, or null with an error value at
// out unless the failure happened quietly.
component* find_by_path(Word* out, component* start, lstring path, unsigned flags);

// The name inside the container itself and then along its type chain, with
// access checks (the path . | name relative to the container).
component* find_component(Word* out, component* container, lstring name);

// True when the new access is not below the inherited one; otherwise writes
// "Cannot downgrade access from %s to %s." positioned at the name.
bool access_downgrade_check(Word* out, std::int32_t inherited, std::int32_t now, lstring name);

} // namespace zfet
