// The removal of a container with the containers that inherit from it, and
// of what was compiled against them.
#pragma once

#include "components/component.h"
#include "support/words.h"

namespace zfet {

// Removes container c and the containers that inherit from it, after
// confirmation when there are such. Components elsewhere whose code called a
// removed record are compiled again at once; one that no longer compiles
// keeps the error as its code. False when the user cancelled. out is
// scratch space on the evaluation stack.
bool remove_with_dependents(Word* out, component* c);

// Removes container c and every container whose committed type chain reaches
// it, asking "Confirm removal" first when there are several. False when the
// user cancelled, or when memory ran out before the question (then with
// "Out of memory." at out when out is given).
bool container_remove_confirm(component* c, Word* out = nullptr);

} // namespace zfet
