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

// Writes the call frame at frame for a call from the running component of s
// (its frame and try mark), returning to `ret`, in context x.
inline void write_frame(Word* frame, const run_state& s, Word depth, Word names,
                        std::int32_t result, Word* ret, component* x) {
    frame[FRAME_HEADER] = (depth << FRAME_DEPTH_SHIFT) |
                          (s.frame[FRAME_HEADER] & FRAME_FLAGS_MASK) | (names & FRAME_PARAMS_MASK);
    frame[FRAME_RESULT] = static_cast<Word>(result);
    frame[FRAME_CALLER] = static_cast<Word>(frame - s.frame);
    frame[FRAME_TRY] = static_cast<Word>(frame - s.try_mark);
    store_address(frame + FRAME_RETURN, ret);
    store_address(frame + FRAME_CONTEXT, x);
}

// The common call by name (instruction 185 at s.pc), done completely or not
// begun (false): a committed component that nothing replaces, with no cached
// result and compiled code, below the depth of the recursion question, with
// no parameter list or one of a single name whose argument is no empty
// tuple, and room for the frame. call_by_name takes every other call.
inline bool call_plain(run_state& s) {
    Word* instruction = s.pc;
    component* c = load_address<component>(instruction + 5);
    if (c == nullptr || c->replace != 0 || c->state != ISPARSE || c->cache != nullptr) return false;
    bool pending = has_pending_name(c);
    Word* code = pending ? c->oper2 : c->oper1;
    if (code == nullptr || code == COMPILING || is_error_header(*code)) return false;
    Word depth = (frame_depth(s.frame) + 1) & 0xFFFFu;
    if (depth == RECURSION_QUESTION_DEPTH) return false;
    const parameter_list& parameters = pending ? c->para2 : c->para1;
    Word* frame = s.top;
    Word names = 0;
    std::int32_t result = 0;
    if (parameters.count >= 2) {
        if (parameters.count != 2 || !is_string(parameters.value)) return false;
        if (s.top <= s.frame + FRAME_WORDS || !stack_fits(s.top, 2 + FRAME_WORDS + 1)) return false;
        Word* argument = value_back(s.top);
        Word* part = value_resolve(argument);
        if (part == nullptr || (is_tuple_header(*part) && tuple_count(part) == 0)) return false;
        frame = s.top + 2;
        names = 1;
        store_address(frame - 2, part);
        result = static_cast<std::int32_t>(frame - argument);
    } else if (!stack_fits(s.top, FRAME_WORDS + 1)) {
        return false;
    }
    write_frame(frame, s, depth, names, result, instruction + 1 + instruction_length(*instruction),
                frame_context(s.frame));
    s.pc = is_tuple_header(*code) ? code + 2 : code;
    s.frame = frame;
    s.try_mark = frame;
    s.top = frame + FRAME_WORDS;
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
