// Shared steps of the structural, matrix and sequence operations, beside the
// operand handling of operand.h: calling another operation on references
// pushed above the top, reading the shape of a tuple, and copying or packing
// members while a result is built.
#pragma once

#include <cstdint>

#include "operations/operand.h"
#include "values/value.h"

namespace zfet {

// True for the error that a write past the end of the stack was turned into.
bool is_stack_full_error(const Word* v);

// Writes at `at` a reference to target: a relative pointer within the stack,
// an absolute one to anything else, and the absolute pointer to address 0
// (which designates nothing) for null. Returns the position after it.
Word* write_reference(Word* at, const Word* target);

// Writes references to a (and b) at `at` and applies op to them: the result
// lies at `at`. Returns the new top (after a stack-full error when even the
// references do not fit).
Word* apply_to(Word* at, const Word* a, Operation op);
Word* apply_to(Word* at, const Word* a, const Word* b, Operation op);

// The shape of a resolved value as size reads it: a tuple of n members has n
// rows and, when every member has the member count of the first (a single
// value counting 1), that many columns, else 0; the empty tuple is 0 by 0; a
// string and any other single value are 1 by 1; another array has its
// element count as rows and one column.
struct Shape {
    std::int64_t rows;
    std::int64_t columns;
};
Shape value_shape(Word* v);

// The resolved member `index` (from 0) of a tuple, or null past its end.
Word* tuple_member(Word* tuple, Word index);

// Copies the value of a member slot, resolved, to dst without a trailer and
// returns the position after it; null when it does not fit on the stack.
Word* copy_member(Word* dst, Word* slot);

// Packs the top n values (each followed by its trailer) into one tuple in
// place, as tuple_pack does, except that one value becomes a tuple of one
// member. Returns the new top.
Word* pack_values(Word* top, Word n);

} // namespace zfet
