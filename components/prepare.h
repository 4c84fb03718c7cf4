// Compiling a component on first use: its pending code is made from its
// expression, with the checks against the component it overrides.
#pragma once

#include "components/component.h"
#include "support/words.h"

namespace zfet {

// Compiles c into its pending code unless it is up to date, never compiled
// on purpose, removed, or already compiled or being compiled. The component
// that c overrides (same name, found from the type of c's container) becomes
// a dependency and must not have a higher access; a Replace component must
// override something. Returns c, or null with an error value at out (which
// must be a position on the evaluation stack; the code is built there first).
component* prepare_component(Word* out, component* c);

} // namespace zfet
