// The state of one interpreter run and the layout of a call frame. The
// interpreter's main loop, the common loop and the call machinery share it:
// a call moves the code position into another component's code and pushes a
// frame, the end instruction pops it again. Also the rules and the cancel
// request that the common loop and the general steps both read.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "interpreter/decoded.h"
#include "support/assert.h"
#include "support/words.h"
#include "tables/ids.h"
#include "values/code.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

// Call frame words (8 on the evaluation stack). Parameter k's address lies
// below the frame at frame - (2k + 2). The frame's addresses are kept in the
// machine's own order (store_frame_address): only the interpreter reads them.
enum : int {
    FRAME_HEADER = 0,  // depth << 16 | flags << 8 | number of parameters
    FRAME_RESULT = 1,  // distance back to the result place (0: where the frame begins)
    FRAME_CALLER = 2,  // distance back to the caller's frame
    FRAME_TRY = 3,     // distance back to the caller's try mark
    FRAME_RETURN = 4,  // the return code position (two words); null for the outermost frame
    FRAME_CONTEXT = 6, // (two words) the container in which names are looked up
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
    Word* entry = nullptr;                // the entry frame of this run
    Word* pc = nullptr;                   // the current instruction
    Word* top = nullptr;                  // the stack top
    Word* frame = nullptr;                // the running component's frame
    Word* try_mark = nullptr;             // equal to frame while no try is active in it
    Word* token = nullptr;                // the instruction whose token places an error
    const decoded_block* block = nullptr; // the decoded form of the running code, if any
    // Set by the loop before a call: the record where the caller goes on
    // after the return (checked against the return position then).
    const decoded_op* after_call = nullptr;
};

// The decoded record at which a frame's caller goes on after the return
// (which also gives the caller's decoded block): kept by the frame push at
// the frame's depth, read back by the return when the entry there is still
// the frame's own (16-bit depths wrap, so a much deeper frame may have taken
// it; the caller then goes on without).
struct frame_caller {
    const Word* frame;
    const decoded_op* after_call;
};
namespace detail {
extern frame_caller callers[1u << 16];
}

// The general step of the end instruction at s.pc: the frame is left. The
// common loop hands it every return that is not plain.
Step end_instruction(run_state& s);

// Pushes a copy of the value at v (which lies outside the free stack), or the
// stack-full error that value_copy writes when it does not fit. True when the
// copy was pushed.
inline bool push_copy(run_state& s, const Word* v) {
    bool fits = stack_fits(s.top, std::size_t(value_size(v)) + 1);
    s.top = value_copy(s.top, v);
    return fits;
}

inline component* frame_context(const Word* frame) {
    return load_frame_address<component>(frame + FRAME_CONTEXT);
}
inline Word frame_depth(const Word* frame) {
    return frame[FRAME_HEADER] >> FRAME_DEPTH_SHIFT;
}
inline Word frame_parameters(const Word* frame) {
    return frame[FRAME_HEADER] & FRAME_PARAMS_MASK;
}
inline Word* frame_return(const Word* frame) {
    return load_frame_address<Word>(frame + FRAME_RETURN);
}
inline std::int32_t frame_distance(const Word* frame, int word) {
    return static_cast<std::int32_t>(frame[word]);
}
// The address of parameter k of the frame (null when it designates nothing).
inline const Word* frame_parameter(const Word* frame, Word k) {
    return load_frame_address<Word>(frame - (2 * k + 2));
}
inline void set_frame_parameter(Word* frame, Word k, const Word* part) {
    store_frame_address(frame - (2 * k + 2), part);
}
// True when the running frame holds a value above its 8 words.
inline bool frame_has_value(const run_state& s) {
    return s.top > s.frame + FRAME_WORDS;
}

// The rules that both the common-instruction loop and the general steps
// follow; each is written once, here.

// The cancel request (cancel_pending, values/stack.h): request_cancel also
// holds every call at its room check, so that a call's slow side and each
// general step read it.

// A header that is a value of its own: neither an error, nor an offset or a
// pointer that would have to be resolved.
inline bool is_plain_value(Word header) {
    Word kind = kind_of(header);
    return !is_error_header(header) && kind != KIND_OFFSET && kind != KIND_POINTER;
}

// The branch truth of a condition value that decides without `not`: a bool,
// or a plain integer (it holds when it is not 0). -1 for every other value
// (and for none), which the condition's general step decides by `not`.
inline int plain_truth(const Word* v) {
    if (v == nullptr) return -1;
    if (*v == HDR_TRUE) return 1;
    if (*v == HDR_FALSE) return 0;
    if (*v == HDR_INTEGER) return value_get_integer(v) != 0;
    return -1;
}

// The condition instruction at s.pc on a value that plain_truth decides:
// the value is popped and the code goes on in the branch. False, with
// nothing changed, when the top value needs the general step.
inline bool take_plain_condition(run_state& s) {
    if (!frame_has_value(s)) return false;
    Word* start = value_back(s.top);
    int truth = plain_truth(value_resolve(start));
    if (truth < 0) return false;
    s.top = start;
    s.pc = condition_branch(s.pc, truth != 0);
    return true;
}

// The running frame's header with one more depth: a call's depth above
// FRAME_DEPTH_SHIFT, the caller's flags, which a frame pushed keeps.
inline Word call_header(const run_state& s) {
    // The depth field is the header's top 16 bits: adding one there wraps it.
    return s.frame[FRAME_HEADER] + (1u << FRAME_DEPTH_SHIFT);
}

// The depth of a call from the running frame, kept in 16 bits.
inline Word call_depth(const run_state& s) {
    return call_header(s) >> FRAME_DEPTH_SHIFT;
}

// The code block of a component that a call can run: compiled, and no
// compile error (which the general call gives as the result). Null otherwise.
inline Word* runnable_code(const component* c, bool pending) {
    Word* code = pending ? c->oper2 : c->oper1;
    if (code == nullptr || code == COMPILING || is_error_header(*code)) return nullptr;
    return code;
}

// The frame push of a call: writes the frame at `frame` for a call from the
// running component of s (its frame and try mark) that returns to `ret`, in
// context x, with `names` parameter pointers below it and the result placed
// `result` words back from it; then the code position moves to `start`, the
// first instruction of the code block, and the new frame, with no try
// active, becomes the running one. The caller goes on in the decoded record
// after_call when it has one (null: without a decoded form). `above` is
// call_header(s), read once where the call checks its depth.
[[gnu::always_inline]] inline void push_frame(run_state& s, Word* frame, Word above, Word names,
                                              std::int32_t result, Word* ret, component* x,
                                              Word* start, const decoded_block* block,
                                              const decoded_op* after_call) {
    // The caller's flags and one more than its depth, with the number of
    // parameters.
    ZFET_ASSERT(above == call_header(s));
    Word header = (above & ~FRAME_PARAMS_MASK) | (names & FRAME_PARAMS_MASK);
    Word depth = above >> FRAME_DEPTH_SHIFT;
    frame[FRAME_HEADER] = header;
    frame[FRAME_RESULT] = static_cast<Word>(result);
    frame[FRAME_CALLER] = static_cast<Word>(frame - s.frame);
    frame[FRAME_TRY] = static_cast<Word>(frame - s.try_mark);
    store_frame_address(frame + FRAME_RETURN, ret);
    store_frame_address(frame + FRAME_CONTEXT, x);
    detail::callers[depth & 0xFFFFu] = {frame, after_call};
    s.pc = start;
    s.frame = frame;
    s.try_mark = frame;
    s.top = frame + FRAME_WORDS;
    s.block = block;
}

// The first instruction of a code block.
inline Word* first_instruction(Word* code) {
    return is_tuple_header(*code) ? code_start(code) : code;
}

// Whether the end instruction fills its owner's result cache: the owner is
// committed and takes no parameters.
inline bool caches_result(const component* owner) {
    return owner != nullptr && owner->state == ISPARSE && effective_parameters(owner).count == 0;
}

// The return from a frame that has a caller: the value v (what the top value
// designates) goes to the frame's result place, and the
// caller's code position, frame and try mark come back. Returns the decoded
// record at which the caller goes on, or null. `integer`: v is known to be
// an integer, whose number is `number`.
template <bool integer = false>
[[gnu::always_inline]] inline const decoded_op* return_to_caller(run_state& s, const Word* v,
                                                                 std::int64_t number = 0) {
    Word* frame = s.frame;
    // The result may be placed over the frame: read it first.
    Word* ret = frame_return(frame);
    std::int32_t result = frame_distance(frame, FRAME_RESULT);
    Word* place = frame - result;
    s.try_mark = frame - frame_distance(frame, FRAME_TRY);
    s.frame = frame - frame_distance(frame, FRAME_CALLER);
    s.pc = ret;
    const frame_caller& back = detail::callers[frame_depth(frame)];
    const decoded_op* after = back.frame == frame ? back.after_call : nullptr;
    s.block = after != nullptr ? after->block : nullptr;
    // The result place lies below the value: the copy needs no room.
    if (integer) {
        ZFET_ASSERT(*v == HDR_INTEGER && number == static_cast<std::int64_t>(load_pair(v + 1)));
        s.top = put_integer(place, number);
    } else {
        s.top = v != nullptr ? value_copy_down(place, v) : value_copy_or_null(place, v);
    }
    // The caller's frame lies below the one left, its try mark not below
    // its frame, and the result ends the caller's stack.
    ZFET_ASSERT(s.frame < frame && s.try_mark >= s.frame && value_back(s.top) == place);
    return after;
}

} // namespace zfet
