// call() in the running interpreter: the drivers of its evaluations, and
// the common call() and end of an evaluation, which the common loop runs
// inline on its own copy of the run's state (control.cpp holds the rest).
#pragma once

#include <cstdint>
#include <cstring>

#include "components/component.h"
#include "interpreter/call.h"
#include "interpreter/decoded.h"
#include "interpreter/machine.h"
#include "support/host_stack.h"
#include "support/words.h"
#include "values/code.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace detail {

extern bool call_in_run_on;

struct call_argument {
    Word* slot;     // the current member slot of an iterated argument
    Word* current;  // the current element (resolved)
    Word remaining; // members still to come
};

// What call() was asked: the component and its arguments, read from A (the
// top value) by the rules every call() follows.
struct call_plan {
    Word* start = nullptr; // A
    component* f = nullptr;
    Word count = 0;
    call_argument* args = nullptr;
};

// A call() that runs in the running interpreter: each evaluation's frame D
// lies where the engine entry of a nested run would put its entry frame, with
// the same words above it (the code of one call of f with f's name as its
// token, and a pointer to the argument), so that the stack is used word for
// word as the nested run uses it. D has no return position, like an entry
// frame; its end hands over to call_evaluated. The drivers of the call()s
// running, innermost last.
struct call_driver {
    call_plan plan;
    call_argument few[4];
    Word* frame = nullptr;   // D of the evaluation running
    Word* results = nullptr; // the results begin here
    Word* end = nullptr;     // and end here
    Word evaluations = 0;
    // The caller of call(): its frame and try mark, where it goes on and its
    // token (D's own words are overwritten by each result).
    Word* caller = nullptr;
    Word* try_mark = nullptr;
    Word* ret = nullptr;
    Word* token = nullptr;
    const decoded_block* block = nullptr; // the decoded form of the caller's code
    const decoded_op* after = nullptr;    // the caller's record after call(), when known
    // Begun by call_fn_plain: one argument, not iterated, one evaluation,
    // and only the words above written; complete_single writes the rest
    // (the plan's arguments, the results) before anything else reads
    // them.
    bool single = false;
};
// In a block of their own that grows as call()s nest (its records hold no
// pointer into it: the arguments' records are reached by index).
extern call_driver* drivers;
extern int driver_capacity;
extern int drivers_active;

// The driver's words that call_fn_plain leaves unwritten, as call_in_run
// would have them for the evaluation running: the plan of its argument (at
// the pointer below D, which the evaluation's result does not reach), no
// results yet.
void complete_single(call_driver& d);

// Grows the drivers' block by one or more; false when memory ran out.
bool grow_drivers();
// Room for one more driver; false when memory ran out (call() then takes a
// nested run).
inline bool driver_room() {
    return drivers_active < driver_capacity || grow_drivers();
}

// Goes back to the caller of call(), the stack's top at `top`: the driver
// ends.
inline void leave_driver(run_state& s, const call_driver& d, Word* top) {
    s.frame = d.caller;
    s.try_mark = d.try_mark;
    s.top = top;
    s.pc = d.ret;
    s.token = d.token;
    s.block = d.block;
    s.after_call = nullptr;
    --drivers_active;
}

// The end instruction of an evaluation's code, at which its target's return
// goes on.
extern const decoded_op call_end_op;

// The words of the engine entry's program: a call instruction and an end.
constexpr Word CALL_PROGRAM_WORDS = 1 + CALL_OPERANDS + 1;
constexpr Word ENTRY_WORDS = FRAME_WORDS + CALL_PROGRAM_WORDS + 4;

// The frame D of an evaluation and the words above it, as evaluate_next
// writes them for f with the argument pointer at `argument`; returns the
// position after them.
[[gnu::always_inline]] inline Word* write_evaluation(Word* frame, const call_driver& d,
                                                     component* f, Word* argument) {
    frame[FRAME_HEADER] = frame_depth(d.caller) << FRAME_DEPTH_SHIFT;
    frame[FRAME_RESULT] = 0;
    frame[FRAME_CALLER] = static_cast<Word>(frame - d.caller);
    frame[FRAME_TRY] = static_cast<Word>(frame - d.try_mark);
    store_frame_address(frame + FRAME_RETURN, nullptr);
    store_frame_address(frame + FRAME_CONTEXT, f);
    Word* code = frame + FRAME_WORDS;
    const lstring& name = effective_name(f);
    Word* after = write_token_instruction(code, Token_call, CALL_OPERANDS, name.start, name.end);
    set_operand_address(code, CALL_TARGET, f);
    *after = instruction_word(Code_end, 0);
    return put_absolute_pointer(code + CALL_PROGRAM_WORDS, argument);
}

// Whether the n units at a and at b are the same: a path's few units
// compared in place, sixteen bytes at a time, the last sixteen ending at
// the end (no call of memcmp at each call()).
[[gnu::always_inline]] inline bool same_units(const char16_t* a, const char16_t* b, Word n) {
    auto eight = [](const char16_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto differ = [&](Word i) {
        return ((eight(a + i) ^ eight(b + i)) | (eight(a + i + 4) ^ eight(b + i + 4))) != 0;
    };
    if (n < 8) {
        for (Word i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    for (Word i = 0; i + 8 < n; i += 8)
        if (differ(i)) return false;
    return !differ(n - 8);
}

// Reads again what the call() at op may do at once: the target that the
// path cache holds for the path `chars` of n units, by the rules of the
// call record for one argument.
void read_fn_record(const decoded_op& op, const char16_t* chars, Word n);

} // namespace detail

// The common call() (call_fn at s.pc: the CommaSeparator of its two members
// and the Func_call), done completely or not begun (null): a path string
// whose target the path cache holds, with one argument that is a value of
// its own but a tuple, and a target that call_plain would call with it.
// The words are those of call_in_run, up to the target's frame, whose
// return goes on at the record call_end. Returns the record of the
// target's first instruction; or, for an integer argument to a target whose
// code is one shape of small arithmetic (the record's leaf), the record
// after call(), with `returned` set to the result's start: the shape's
// result written over A, as the target's steps, its return and the end of
// the evaluation would write it, the token call()'s. Not begun where the
// shape's rule gives no result.
// `host` is the answer of host_stack_exhausted() for the caller's frame
// once asked (0 before: it is asked here then).
[[gnu::always_inline]] inline const decoded_op* call_fn_plain(run_state& s, const decoded_op& op,
                                                              int& host, Word*& returned) {
    if (!detail::call_in_run_on) return nullptr;
    // The argument x on top, any value of its own but a tuple (which call()
    // would iterate), and the path string g below it.
    const Word* bottom = s.frame + FRAME_WORDS;
    if (s.top <= bottom + 1) return nullptr;
    Word* x = value_back(s.top);
    if (x <= bottom || !is_plain_value(*x) || is_tuple_header(*x)) return nullptr;
    Word* g = value_back(x);
    if (g < bottom || !is_string(g)) return nullptr;
    Word n = string_length(g);
    const char16_t* chars = string_chars(g);
    call_record& record = op.record;
    if (record.generation != record_generation() || record.lookups != lookup_generation() ||
        record.path_length != n || !detail::same_units(record.path, chars, n)) {
        detail::read_fn_record(op, chars, n);
        if (!record.plain) return nullptr;
    }
    Word depth = call_depth(s);
    if (depth == RECURSION_QUESTION_DEPTH || !detail::driver_room()) return nullptr;
    if (host == 0) host = host_stack_exhausted() ? 2 : 1;
    if (host != 1) return nullptr;
    // The words where the general steps write them: the bracket packed into
    // A, the argument's pointer at T, the evaluation's frame D with its code
    // and the pointer to the argument's pointer, then the target's frame.
    // Of A, only the argument is read again (the result then replaces A):
    // the path's words stay where they lie.
    Word g_size = string_size(g);
    const bool integer = *x == HDR_INTEGER;
    Word x_size = integer ? 3 : value_size(x);
    Word* a = g;
    Word packed = g_size + x_size;
    Word* t = a + packed + 3;
    Word* frame = t + 4;
    const Word names = record.names;
    Word* callee = frame + FRAME_WORDS + detail::CALL_PROGRAM_WORDS + 4 + 2 * names;
    if (!call_fits(callee, FRAME_WORDS + std::size_t(record.room))) return nullptr;
    if (const decoded_op* shape = record.leaf; shape != nullptr && integer) {
        // The evaluation's words and the target's frame would lie above
        // the result, which nothing reads again.
        std::int64_t v = integer_of(x);
        std::int64_t w = is_parameters_op(shape->kind) ? v : shape->constant;
        Word* done = integer_rule<false>(shape->id, v, w, a);
        if (done == nullptr) return nullptr;
        if (op.op_token) s.token = op.op;
        s.top = done;
        s.pc = op.next;
        s.after_call = nullptr;
        returned = a;
        return op.next_op != nullptr ? op.next_op : &decoded_op::unknown;
    }
    // The bracket, as tuple_pack packs it: x moves up by one word (and g
    // would move by two).
    Word* member = a + 2 + g_size;
    if (integer) {
        // Read before any is written: they overlap.
        Word x1 = x[1], x2 = x[2];
        member[0] = HDR_INTEGER;
        member[1] = x1;
        member[2] = x2;
    } else {
        std::memmove(member, x, std::size_t(x_size) * sizeof(Word));
    }
    a[0] = tuple_header(2);
    a[1] = packed;
    a[packed + 2] = trailer_word(packed + 2);
    component* f = record.context;
    detail::call_driver& d = detail::drivers[detail::drivers_active++];
    d.plan.start = a;
    d.plan.f = f;
    d.caller = s.frame;
    d.try_mark = s.try_mark;
    d.ret = op.next;
    d.token = op.op_token ? op.op : s.token;
    d.block = s.block;
    d.after = op.next_op;
    d.frame = frame;
    d.single = true;
    put_absolute_pointer(t, member);
    Word* above = detail::write_evaluation(frame, d, f, t);
    Word* code = frame + FRAME_WORDS;
    s.frame = frame;
    s.try_mark = frame;
    s.token = code;
    std::int32_t result = 0;
    if (names != 0) {
        set_frame_parameter(callee, 0, member);
        result = static_cast<std::int32_t>(callee - (above - 4));
    }
    push_frame(s, callee, call_header(s), names, result, code + 1 + CALL_OPERANDS, f, record.start,
               record.block, &detail::call_end_op);
    return record.first;
}

// The record at which the return of an evaluation's target goes on.
inline const decoded_op* const CALL_END = &detail::call_end_op;

// What call_end_plain found when the evaluation that ended is not the only
// one: call_end_next goes on to the next (out of line).
inline const decoded_op* const CALL_END_MORE = &detail::call_end_op;

// The common end of an evaluation of call() (the end instruction of its
// frame, running), done completely or not begun (null): a result that is a
// value of its own but a tuple, as call_evaluated takes it. After the only
// evaluation the caller of call() is given the result and the record at
// which it goes on is returned; when more are to come, CALL_END_MORE with
// nothing done, and call_end_next goes on.
[[gnu::always_inline]] inline const decoded_op* call_end_plain(run_state& s) {
    if (detail::drivers_active == 0) return nullptr;
    detail::call_driver& d = detail::drivers[detail::drivers_active - 1];
    // A result that is a value of its own but a tuple: the general steps
    // move it to D, copy it to the results and, after the last evaluation,
    // from there over A, where the copy to the results leaves room for a
    // second one.
    if (d.frame != s.frame) return nullptr;
    Word* v;
    Word size;
    if (s.top[-1] == trailer_word(3) && s.top[-4] == HDR_INTEGER &&
        s.top - 4 >= s.frame + FRAME_WORDS) {
        v = s.top - 4; // an integer, the common result
        size = 3;
    } else {
        if (!frame_has_value(s)) return nullptr;
        v = value_back(s.top);
        if (!is_plain_value(*v) || is_tuple_header(*v)) return nullptr;
        size = value_size(v);
    }
    // A call() begun by call_fn_plain has no more evaluations.
    if (!d.single) {
        d.plan.args = d.few; // the block may have moved since
        bool more = false;
        for (Word i = 0; i < d.plan.count; ++i)
            more = more || d.plan.args[i].remaining != 0;
        if (more) return CALL_END_MORE;
        if (d.evaluations != 0) return nullptr;
    }
    // The results begin at the argument's pointer below D.
    Word* end = d.single ? d.frame - 4 : d.end;
    if (!stack_fits(end + size, std::size_t(size) + 1)) return nullptr;
    detail::leave_driver(s, d, value_copy_down(d.plan.start, v));
    return d.after != nullptr ? d.after : &decoded_op::unknown;
}

// After call_end_plain gave CALL_END_MORE: the result kept and the next
// evaluation begun, with `step` its step, as evaluate_next gives it.
// Returns the record at which the run goes on (unknown).
const decoded_op* call_end_next(run_state& s, Step& step);

} // namespace zfet
