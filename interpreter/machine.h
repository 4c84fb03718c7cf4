// The state of one interpreter run and the layout of a call frame. The
// interpreter's main loop and the call machinery share it: a call moves the
// code position into another component's code and pushes a frame, the end
// instruction pops it again.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/words.h"
#include "tables/ids.h"
#include "values/code.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

// Call frame words (8 on the evaluation stack). Parameter k's address lies
// below the frame as a (high, low) pair at frame - (2k + 2).
enum : int {
    FRAME_HEADER = 0,  // depth << 16 | flags << 8 | number of parameters
    FRAME_RESULT = 1,  // distance back to the result place; -1 = leave it where it is
    FRAME_CALLER = 2,  // distance back to the caller's frame
    FRAME_TRY = 3,     // distance back to the caller's try mark
    FRAME_RETURN = 4,  // (high, low) return code position; null for the outermost frame
    FRAME_CONTEXT = 6, // (high, low) the container in which names are looked up
    FRAME_WORDS = 8,
};

constexpr Word FRAME_DEPTH_SHIFT = 16;
constexpr Word FRAME_FLAGS_MASK = 0xFF00u;
constexpr Word FRAME_PARAMS_MASK = 0xFFu;
// The depth at which the user is asked whether the recursion may go on.
constexpr Word RECURSION_QUESTION_DEPTH = 10000;

// What the main loop does after an instruction.
enum class Step {
    next,   // go on at the code position, no error check
    check,  // error check, then go on
    scan,   // an error is on top: scan forward for a try alternative or the end
    finish, // the run is over; top is the position after the result
};

struct run_state {
    Word* entry = nullptr;    // the entry frame of this run
    Word* pc = nullptr;       // the current instruction
    Word* top = nullptr;      // the stack top
    Word* frame = nullptr;    // the running component's frame
    Word* try_mark = nullptr; // equal to frame while no try is active in it
    Word* token = nullptr;    // the instruction whose token places an error
};

// Pushes a copy of the value at v (which lies outside the free stack), or the
// stack-full error that value_copy writes when it does not fit. True when the
// copy was pushed.
inline bool push_copy(run_state& s, const Word* v) {
    bool fits = stack_fits(s.top, std::size_t(value_size(v)) + 1);
    s.top = value_copy(s.top, v);
    return fits;
}

inline component* frame_context(const Word* frame) {
    return load_address<component>(frame + FRAME_CONTEXT);
}
inline Word frame_depth(const Word* frame) {
    return frame[FRAME_HEADER] >> FRAME_DEPTH_SHIFT;
}
inline Word frame_parameters(const Word* frame) {
    return frame[FRAME_HEADER] & FRAME_PARAMS_MASK;
}
inline std::int32_t frame_distance(const Word* frame, int word) {
    return static_cast<std::int32_t>(frame[word]);
}

} // namespace zfet
