// The := instructions whose stored value changed: each is registered with its
// owner's container, so that the new value can be written back into the
// definition text.
#pragma once

#include "support/words.h"

namespace zfet {

// Adds the := instruction to the `replacement` set of the container of its
// owner component (operand words 5 and 6): the owner itself when it is a
// container, else its parent. False when memory ran out.
bool register_replacement(Word* instruction);

} // namespace zfet
