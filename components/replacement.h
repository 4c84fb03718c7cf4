// The := instructions whose stored value changed: each is registered with its
// owner's container, so that the new value can be written back into the
// definition text.
#pragma once

#include "support/words.h"

namespace zfet {

struct component;

// Adds the := instruction to the `replacement` set of the container of its
// owner component (operand words 5 and 6): the owner itself when it is a
// container, else its parent. False when memory ran out.
bool register_replacement(Word* instruction);

// The := instructions in a code block that is about to be released leave
// the replacement set of its container.
void purge_replacements(component* container, const Word* block);

// The number of registered := instructions of container c (0 without one).
int replacement_count(const component* c);

// Writes the values of the registered := instructions of container c into
// its definition text in place of their left-hand sides and empties the
// set: true when the set was not empty (only for a container in the
// container list). False with "Out of memory." at out when memory ran out,
// the registrations kept. out is scratch space on the evaluation stack.
bool write_back_replacements(Word* out, component* c);

} // namespace zfet
