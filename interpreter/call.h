// Component calls: by name (with the result cache and the lookup of replacing
// components), by path string (member access and member call), the call
// setup that pushes a frame with parameter pointers, the matching of an
// argument against a parameter list and its error, and the recursion
// question.
#pragma once

#include "components/component.h"
#include "interpreter/machine.h"
#include "support/words.h"

namespace zfet {

// Instruction 185 at s.pc: the cached result, or a call of the component.
Step call_by_name(run_state& s);
// Instructions 186 and 187 at s.pc: the string on top names a path; the
// member is read (186) or called with the argument below the string (187).
Step call_member(run_state& s);

// Pushes a frame for m with context x and moves the code position into m's
// code; the calling instruction gives the return position and the token of
// the recursion question. On failure the error is on top and the code
// position is after the calling instruction.
Step call_setup(run_state& s, component* m, component* x, Word* instruction);

// True when the argument matches the parameter structure; writes the address
// of each matching part (resolved) as a (high, low) pair downward from
// `pointers`: parameter k at pointers - (2k + 2). At most `capacity`
// parameters are written; a structure with more names does not match.
bool match_parameters(Word* argument, const Word* structure, Word* pointers, Word capacity);

// Writes above position the structure texts of the argument and of the
// parameter structure and, from them, the error of the message ID ("...
// Argument structure is (v, v, v) instead of (v, v)."), which it moves down
// to position. Returns the position after the error.
Word* structure_mismatch_error(Word* position, Word* argument, const Word* structure,
                               Word message_id);

} // namespace zfet
