// Evaluating one component from outside the interpreter: the entry frame, the
// two-instruction program that calls the component, and its argument.
#pragma once

#include "components/component.h"
#include "support/words.h"

namespace zfet {

// Evaluates k with names looked up in `context`, with the value at argument
// (null for none: the empty tuple). The result or the error is written at
// out; returns the position after it. Without a component nothing is written
// and the position after the value already at out is returned.
Word* evaluate_component(Word* out, component* context, component* k, Word* argument);

} // namespace zfet
