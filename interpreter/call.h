// Component calls: by name (with the result cache and the lookup of replacing
// components), by path string (member access and member call), the call
// setup that pushes a frame with parameter pointers, the matching of an
// argument against a parameter list and its error, and the recursion
// question.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "interpreter/machine.h"
#include "support/words.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

// Instruction 185 at s.pc: the cached result, or a call of the component.
Step call_by_name(run_state& s);

// The rule of a single parameter name: it takes any argument part but the
// empty tuple (and nothing, when the part designates no value).
inline bool name_takes(const Word* part) {
    return part != nullptr && !(is_tuple_header(*part) && tuple_count(part) == 0);
}

// The common call by name (instruction 185 at s.pc), done completely or not
// begun (false): a committed component that nothing replaces, with no cached
// result and runnable code, below the depth of the recursion question, with
// no parameter list or one of a single name that takes the argument, and
// room for the frame. call_by_name takes every other call, by the same rules.
inline bool call_plain(run_state& s) {
    Word* instruction = s.pc;
    component* c = operand_address<component>(instruction, CALL_TARGET);
    if (c == nullptr || c->replace != 0 || c->state != ISPARSE || c->cache != nullptr) return false;
    Word* code = runnable_code(c);
    if (code == nullptr) return false;
    Word depth = call_depth(s);
    if (depth == RECURSION_QUESTION_DEPTH) return false;
    const parameter_list& parameters = effective_parameters(c);
    Word* frame = s.top;
    Word names = 0;
    std::int32_t result = 0;
    if (parameters.count >= 2) {
        if (parameters.count != 2 || !is_string(parameters.value)) return false;
        if (!frame_has_value(s) || !stack_fits(s.top, 2 + FRAME_WORDS + 1)) return false;
        Word* argument = value_back(s.top);
        Word* part = value_resolve(argument);
        if (!name_takes(part)) return false;
        frame = s.top + 2;
        names = 1;
        set_frame_parameter(frame, 0, part);
        result = static_cast<std::int32_t>(frame - argument);
    } else if (!stack_fits(s.top, FRAME_WORDS + 1)) {
        return false;
    }
    push_frame(s, frame, depth, names, result, next_instruction(instruction),
               frame_context(s.frame), code);
    return true;
}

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
