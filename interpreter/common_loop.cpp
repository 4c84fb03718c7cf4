// The common loop: the common instructions run on a copy of the run's state,
// between the general steps of interpret.cpp. The common instructions are
// parameters (an integer, or any value that fits, copied as the general
// step copies it), constants that are integers, one-member brackets,
// brackets of values of their own that no call takes (packed as the general
// step packs them), skips,
// conditions on a bool or an integer, the operations, plain calls and
// returns (a call of an integer to a callee whose code is one shape of
// small arithmetic of its parameter writes the shape's result, as the
// callee and its return would, without a frame), and the shapes of a few instructions that the loop
// takes as one step: x op c and x op y of integer parameters (with the branch of a condition that
// tests a comparison), y op c of the integer on top, a bracket of members and the plain call that
// takes them as its parameters (two or three where they lie, unpacked, more packed in place), a
// path string's constant with the member access or call that takes it, whose target the path cache
// holds (an access of a target whose code is an integer constant writes the constant, as the call
// and its return would, without a frame), and call() of a path string and one argument with the end
// of its evaluation (of an integer to a target whose code is one shape of small arithmetic, the
// shape's result, as the evaluation would write it, without its frames). They come decoded from the
// running code's decoded form when it has one, else decoded here one by one.
//
// The contract of run_common(s):
//
// On entry, s is the state of a run between two instructions, as the main
// loop of interpret() keeps it: s.pc stands at an instruction not begun; the
// running frame lies inside the run (s.entry or above it), and the try mark
// and the stack top are not below it; s.block is the decoded form of the
// code that s.pc lies in, or null.
//
// Copies: the loop works on r, a local copy of s that lives in registers,
// and s is stale while it runs; no function that is not inlined is given
// r's address (that would keep r out of registers in the whole loop). r is
// copied back to s whenever the loop hands over: before it returns, and
// before each step that it calls out of line (call_by_name for a call that
// is not plain, end_instruction for a return that is not, the call of a
// bracket packed in place, the next evaluation of a call() that iterates
// its argument); after such a step s is copied to r again. Every copy goes through copy_back,
// which checks what holds between instructions.
//
// Known: after a step that wrote an integer on top (with its header and
// trailer), the loop keeps its number in `known` and goes on through
// known_steps, whose steps that take the top integer as their operand (y
// op c, the argument of a call or of a member call, the last member of a
// call, a return) use it without reading it back; every other step is
// reached as through steps, and known means nothing there.
//
// Hand-over: each instruction is either done here completely or not begun.
// The loop returns Step::next with s.pc at an instruction not begun, for
// execute(), when the general step has to take it: an instruction of kind
// general, operands other than the ones of the loop's rule (a parameter
// that does not fit, a condition on a value that is no bool or plain
// integer, an operation's operands that are not plain numbers, a bracket
// of members whose call is not plain, which the general step packs, a path
// string whose target the cache does not hold, a call() that call_fn_plain
// does not take), or a run of steps whose room is not known to be there. A
// shape whose rule gives no result (x mod 0) is taken as far as its first
// instruction, and the others go on one by one. It returns Step::check after a step that may leave
// an error on top (a one-member bracket or an operation), and the step of a general call or return
// when that needs the main loop (Step::check, scan or finish).
//
// Cancel: the loop reads the cancel request only where it would call the
// general call step; a cancelled run gets the error "Evaluation cancelled."
// there in place of the call, and Step::scan. A plain call (a member call,
// a bracket's call, call()) does not begin while a cancel is requested:
// request_cancel holds every call at its room check (call_fits), so each
// call goes to that point. Code runs forward only, and what repeats is a
// call, so a cancelled run stops at its next call. The general steps read
// the request before each instruction.
//
// Room: the loop's own writes above the stack top are not checked one by
// one. decoded_op::room is the most that the steps from an instruction on
// may write before the next point where the loop checks again, and room_for
// checks it where a run of steps begins: at an instruction found by its code
// position, after a return or a call or an access done without a frame, and after an operation, a
// packed bracket or a parameter that is no integer, whose value has a size of its own (a bracket
// checks the one word that its packing may add above the top). A plain call checks the room of its
// frame and of the callee's first steps itself (call_plain), and a member call the room of the
// string that the general step would push. An instruction whose room is not there goes to its
// general step, which checks every write.
#include "interpreter/common_loop.h"

#include <cstdint>

#include "components/component.h"
#include "interpreter/call.h"
#include "interpreter/call_fn.h"
#include "interpreter/control.h"
#include "interpreter/decoded.h"
#include "interpreter/machine.h"
#include "operations/operand.h"
#include "support/assert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// Every copy of the state between s and the loop's copy: the run's entry
// frame is the same in both, and after the copy the running frame lies
// inside the run, with the try mark and the stack top not below it.
[[gnu::always_inline]] inline void copy_back(run_state& to, const run_state& from) {
    ZFET_ASSERT(to.entry == from.entry);
    to = from;
    ZFET_ASSERT(to.frame >= to.entry && to.try_mark >= to.frame &&
                to.top >= to.frame + FRAME_WORDS);
}

// The error check without resolving: false when the top value is a plain
// value that is no error (or the frame holds none), true when the general
// check has to look.
bool may_be_error(const Word* top, const Word* frame) {
    if (top <= frame + FRAME_WORDS) return false;
    return !is_plain_value(*value_back(top));
}

// The common return (the end instruction at r.pc, decoded as op), done
// completely or not begun (null): a result that is a plain value, from a
// frame with a caller, with no result cache to fill but an integer in an
// inline cache. end_instruction takes every other one. Returns the record at which the caller goes
// on. `integer` is the result's start when the step before wrote it there, an integer in the frame
// (null when not known), whose number is `number`.
template <bool known>
[[gnu::always_inline]] inline const decoded_op* end_plain(run_state& r, const decoded_op& op,
                                                          Word* integer, std::int64_t number) {
    call_record& record = op.record;
    // The record holds only while its owner caches no result (else the
    // generation stays 0 and it is read at every end).
    component* caching = nullptr;
    if (record.generation != record_generation()) {
        component* owner = end_owner(op.pc);
        if (caches_result(owner)) {
            // An integer kept in the owner's own words, which hold one
            // already: as cache_result keeps it. end_instruction takes
            // every other result to keep.
            if (owner->cache != owner->cache_inline) return nullptr;
            caching = owner;
        } else {
            record.generation = record_generation();
        }
    }
    Word* start;
    if (known) {
        start = integer;
    } else if (r.top[-1] == trailer_word(3) && r.top[-4] == HDR_INTEGER &&
               r.top - 4 >= r.frame + FRAME_WORDS) {
        start = r.top - 4; // an integer, the common result
    } else {
        if (caching != nullptr || !frame_has_value(r)) return nullptr;
        start = value_back(r.top);
        if (!is_plain_value(*start)) return nullptr;
    }
    if (frame_return(r.frame) == nullptr) return nullptr;
    if (caching != nullptr) {
        copy_integer(caching->cache, start);
        caching->cache_stamp = change_counter(false);
        caching->cache_context = frame_context(r.frame);
    }
    const decoded_op* after =
        known ? return_to_caller<true>(r, start, number) : return_to_caller(r, start);
    return after != nullptr ? after : &decoded_op::unknown;
}

// The room check where the loop begins a run of its own steps at op: true
// when the general steps would find room for everything those steps write.
inline bool room_for(const run_state& r, const decoded_op& op) {
    // A room is a count of words well below the address space: the sum
    // cannot wrap.
    auto end = reinterpret_cast<std::uintptr_t>(r.top) + std::uintptr_t(op.room) * sizeof(Word);
    return end <= reinterpret_cast<std::uintptr_t>(stack_limit());
}

// The parameter of op when it is an integer, else null (the general step
// then takes the instruction).
[[gnu::always_inline]] inline const Word* integer_parameter(const run_state& r,
                                                            const decoded_op& op) {
    if (op.k >= frame_parameters(r.frame)) return nullptr;
    const Word* v = load_frame_address<Word>(r.frame + op.slot);
    return v != nullptr && *v == HDR_INTEGER ? v : nullptr;
}

// The second parameter of a parameters_op or parameters_if when it is an
// integer, else null.
[[gnu::always_inline]] inline const Word* second_integer_parameter(const run_state& r,
                                                                   const decoded_op& op) {
    if (op.k2 >= frame_parameters(r.frame)) return nullptr;
    const Word* v = load_frame_address<Word>(r.frame + op.slot2);
    return v != nullptr && *v == HDR_INTEGER ? v : nullptr;
}

// x op c of an integer parameter and an integer constant (the operation's ID
// fixed, or op's when `fixed` is 0): the result written at once where the two
// pushes would have put it; where the rule gives none, the parameter pushed
// and the shape's other instructions next. False when the parameter is no
// integer (nothing done).
template <Word fixed>
[[gnu::always_inline]] inline bool parameter_op_step(run_state& r, const decoded_op*& op) {
    const Word* v = integer_parameter(r, *op);
    if (v == nullptr) return false;
    std::int64_t a = integer_of(v);
    if (Word* done = integer_rule<false>(fixed != 0 ? fixed : op->id, a, op->constant, r.top)) {
        // The operations with kinds of their own carry their token.
        if (fixed != 0 || op->op_token) r.token = op->op;
        r.top = done;
        r.pc = op->after;
        op = op->after_op;
        return true;
    }
    r.top = put_integer(r.top, a);
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// x op y of two integer parameters (the operation's ID fixed, or op's when
// `fixed` is 0, which gives an integer of them): the result written at
// once where the two pushes would have put it, *integer telling whether
// it is an integer; where the rule gives none, the first parameter pushed
// and the shape's other instructions next. False when a parameter is no
// integer (nothing done).
template <Word fixed>
[[gnu::always_inline]] inline bool parameters_op_step(run_state& r, const decoded_op*& op,
                                                      bool* integer = nullptr) {
    const Word* a = integer_parameter(r, *op);
    const Word* b = second_integer_parameter(r, *op);
    if (a == nullptr || b == nullptr) return false;
    if (Word* done =
            integer_rule<false>(fixed != 0 ? fixed : op->id, integer_of(a), integer_of(b), r.top)) {
        if (op->op_token) r.token = op->op;
        if (integer != nullptr) *integer = *r.top == HDR_INTEGER;
        r.top = done;
        r.pc = op->after;
        op = op->after_op;
        return true;
    }
    r.top = put_integer(r.top, integer_of(a));
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// The integer of x op y for the operations with kinds of their own that
// give one (+, -, //), as integer_rule gives it.
template <Word id>
[[gnu::always_inline]] inline std::int64_t fixed_integer(std::int64_t a, std::int64_t b) {
    static_assert(id == Oper_add || id == Oper_sub || id == Oper_divI);
    if constexpr (id == Oper_add)
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) +
                                         static_cast<std::uint64_t>(b));
    if constexpr (id == Oper_sub)
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) -
                                         static_cast<std::uint64_t>(b));
    return integer_quotient(a, b);
}

// x op c of an integer parameter and an integer constant by + or -, the
// result `known` written where the two pushes would have put it. False when
// the parameter is no integer (nothing done).
template <Word id>
[[gnu::always_inline]] inline bool parameter_fixed_step(run_state& r, const decoded_op*& op,
                                                        std::int64_t& known) {
    const Word* v = integer_parameter(r, *op);
    if (v == nullptr) return false;
    known = fixed_integer<id>(integer_of(v), op->constant);
    r.top = put_integer(r.top, known);
    r.token = op->op;
    r.pc = op->after;
    op = op->after_op;
    return true;
}

// x op y of two integer parameters by + or -, the result `known` written
// where the two pushes would have put it. False when a parameter is no
// integer (nothing done).
template <Word id>
[[gnu::always_inline]] inline bool parameters_fixed_step(run_state& r, const decoded_op*& op,
                                                         std::int64_t& known) {
    const Word* a = integer_parameter(r, *op);
    if (a == nullptr) return false;
    const Word* b = second_integer_parameter(r, *op);
    if (b == nullptr) return false;
    known = fixed_integer<id>(integer_of(a), integer_of(b));
    r.top = put_integer(r.top, known);
    if (op->op_token) r.token = op->op;
    r.pc = op->after;
    op = op->after_op;
    return true;
}

// Whether the top value is an integer of the running frame, with its trailer.
[[gnu::always_inline]] inline bool top_integer(const run_state& r) {
    return r.top[-1] == trailer_word(3) && r.top[-4] == HDR_INTEGER &&
           r.top - 4 >= r.frame + FRAME_WORDS;
}

// y op c of the integer on top, whose number is `known`, and an integer
// constant by +, - or //: the result written over y (its number alone, the
// header and the trailer stay) and known.
template <Word id>
[[gnu::always_inline]] inline void integer_fixed_step(run_state& r, const decoded_op*& op,
                                                      std::int64_t& known) {
    // y // c by a power of two c up to 2^16 (op->k its exponent plus one)
    // of y below 2^50 in size: the shift that integer_quotient takes, whose
    // fraction check always holds there (c - f >= 1 and c < 100000).
    constexpr std::int64_t small = std::int64_t(1) << 50;
    if (id == Oper_divI && op->k != 0 && known > -small && known < small)
        known = known >> (op->k - 1);
    else
        known = fixed_integer<id>(known, op->constant);
    store_pair(r.top - 3, static_cast<std::uint64_t>(known));
    if (op->op_token) r.token = op->op;
    r.pc = op->after;
    op = op->after_op;
}

// x op c tested by a condition (op a parameter_if, a the parameter): the
// branch at once, the condition popping the comparison's bool again.
[[gnu::always_inline]] inline void parameter_if_step(run_state& r, const decoded_op*& op,
                                                     std::int64_t a) {
    r.token = op->op;
    bool holds = (static_cast<std::uint64_t>(a) - op->low <= op->span) != op->outside;
    r.pc = condition_branch(op->op, holds);
    op = holds ? op->true_op : op->false_op;
}

// x op y of two integer parameters tested by a condition (op a
// parameters_if): the branch at once.
[[gnu::always_inline]] inline void parameters_if_step(run_state& r, const decoded_op*& op,
                                                      std::int64_t x, std::int64_t y) {
    r.token = op->op;
    bool holds = (op->truths >> (Word(x >= y) + Word(x > y)) & 1u) != 0;
    r.pc = condition_branch(op->op, holds);
    op = holds ? op->true_op : op->false_op;
}

// Two integers just pushed under operation `id`, which has a kind of its own
// and gives an integer of them: the result written over them. False, with
// nothing done, for any other operands.
template <Word id>
[[gnu::always_inline]] inline bool integer_binary_step(run_state& r, const decoded_op*& op,
                                                       std::int64_t& known) {
    if (!two_pushed_integers(r.top)) return false;
    known = fixed_integer<id>(integer_of(r.top - 8), integer_of(r.top - 4));
    r.top = put_integer(r.top - 8, known);
    r.token = op->pc;
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// The same when the right one is the integer on top whose number is
// `known` (after NEXT_KNOWN): only the left one is looked at.
template <Word id>
[[gnu::always_inline]] inline bool known_binary_step(run_state& r, const decoded_op*& op,
                                                     std::int64_t& known) {
    if (r.top[-5] != trailer_word(3) || r.top[-8] != HDR_INTEGER) return false;
    known = fixed_integer<id>(integer_of(r.top - 8), known);
    r.top = put_integer(r.top - 8, known);
    r.token = op->pc;
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// Two plain numbers just pushed, the common case, computed here (the
// operation's ID fixed, or op's when `fixed` is 0); the operation itself
// would try the same rule first, and takes every other pair (numbers
// reached through pointers among them) by it. False, with nothing done,
// for any other operands.
template <Word fixed>
[[gnu::always_inline]] inline bool plain_binary_step(run_state& r, const decoded_op*& op) {
    Word* done = pushed_binary(fixed != 0 ? fixed : op->id, r.top);
    if (done == nullptr) return false;
    if (op->token) r.token = op->pc;
    r.top = done;
    r.pc = op->next;
    op = op->next_op;
    return true;
}
} // namespace

Step run_common(run_state& s) {
    run_state r = s;
    decoded_op scratch;
    const decoded_op* op = &decoded_op::unknown; // the record at r.pc
    Word* argument = nullptr;                    // of a call that knows it
    Step step = Step::next;                      // of a general call or return
    std::int64_t known = 0;                      // the integer on top, after NEXT_KNOWN
    // Whether the host's stack is exhausted at this frame, once asked (0
    // before): the loop's steps do not recurse in the host.
    int host = 0;
    // Each step goes on at the label of the next record's kind: a jump of
    // its own at the end of every step, which the processor predicts by
    // the step it ends.
    static void* const steps[] = {
        &&step_unknown,        &&step_general,        &&step_parameter,     &&step_parameter_op,
        &&step_parameter_add,  &&step_parameter_sub,  &&step_parameter_if,  &&step_parameters_op,
        &&step_parameters_add, &&step_parameters_sub, &&step_parameters_if, &&step_integer,
        &&step_integer_op,     &&step_integer_add,    &&step_integer_sub,   &&step_integer_divi,
        &&step_one_member,     &&step_skip,           &&step_condition,     &&step_call,
        &&step_call_members,   &&step_call_packed,    &&step_member,        &&step_call_fn,
        &&step_call_end,       &&step_pack,           &&step_end,           &&step_operation,
        &&step_plain_binary,   &&step_plain_add,      &&step_plain_sub,
    };
    static_assert(sizeof steps / sizeof steps[0] == std::size_t(op_kind::plain_sub) + 1);
    // After a step that wrote an integer on top whose number is `known`:
    // the steps that take it as their operand without reading it back.
    static void* const known_steps[] = {
        &&step_unknown,        &&step_general,       &&step_parameter,
        &&step_parameter_op,   &&step_parameter_add, &&step_parameter_sub,
        &&step_parameter_if,   &&step_parameters_op, &&step_parameters_add,
        &&step_parameters_sub, &&step_parameters_if, &&step_integer,
        &&known_integer_op,    &&known_integer_add,  &&known_integer_sub,
        &&known_integer_divi,  &&step_one_member,    &&known_skip,
        &&step_condition,      &&call_of_integer,    &&call_members_of_integer,
        &&step_call_packed,    &&member_of_integer,  &&step_call_fn,
        &&step_call_end,       &&step_pack,          &&end_of_integer,
        &&step_operation,      &&step_plain_binary,  &&known_plain_add,
        &&known_plain_sub,
    };
    static_assert(sizeof known_steps == sizeof steps);
#define NEXT_STEP goto* steps[static_cast<std::size_t>(op->kind)]
#define NEXT_KNOWN goto* known_steps[static_cast<std::size_t>(op->kind)]
    NEXT_STEP;
step_unknown:
    op = decoded_at(r.block, r.pc);
    if (op == nullptr) {
        decode_op(r.pc, scratch);
        op = &scratch;
    }
    if (!room_for(r, *op)) goto general;
    NEXT_STEP;
step_parameter : {
    if (op->k >= frame_parameters(r.frame)) goto general;
    const Word* v = load_frame_address<Word>(r.frame + op->slot);
    if (v == nullptr) goto general;
    if (*v != HDR_INTEGER) {
        // Any other value is copied as the general step copies it, where
        // it fits, with the room of the steps after it (its size is its
        // own); else the general step copies it.
        Word size = is_string(v) ? string_size(v) : value_size(v);
        if (size == 0) goto general;
        Word* end = r.top + size + 1;
        auto room = reinterpret_cast<std::uintptr_t>(end) +
                    std::uintptr_t(op->next_op->room) * sizeof(Word);
        if (room > reinterpret_cast<std::uintptr_t>(stack_limit())) goto general;
        // The value lies below the frame: the copy above the top does not
        // overlap it.
        copy_words(r.top, v, size);
        end[-1] = trailer_word(size);
        r.top = end;
        r.pc = op->next;
        op = op->next_op;
        NEXT_STEP;
    }
    known = integer_of(v);
    r.top = put_integer(r.top, known);
    r.pc = op->next;
    op = op->next_op;
    NEXT_KNOWN;
}
step_parameter_if : {
    const Word* v = integer_parameter(r, *op);
    if (v == nullptr) goto general;
    parameter_if_step(r, op, integer_of(v));
    NEXT_STEP;
}
// A sum or difference is an integer: the steps after it know it.
step_parameter_add:
    if (!parameter_fixed_step<Oper_add>(r, op, known)) goto general;
    NEXT_KNOWN;
step_parameter_sub:
    if (!parameter_fixed_step<Oper_sub>(r, op, known)) goto general;
    NEXT_KNOWN;
step_parameter_op : {
    Word* at = r.top;
    if (!parameter_op_step<0>(r, op)) goto general;
    // An integer written (the result, or the parameter where the rule gave
    // none): the steps after it know it.
    if (*at != HDR_INTEGER) NEXT_STEP;
    known = integer_of(at);
    NEXT_KNOWN;
}
step_parameters_if : {
    const Word* a = integer_parameter(r, *op);
    const Word* b = second_integer_parameter(r, *op);
    if (a == nullptr || b == nullptr) goto general;
    parameters_if_step(r, op, integer_of(a), integer_of(b));
    NEXT_STEP;
}
step_parameters_add:
    if (!parameters_fixed_step<Oper_add>(r, op, known)) goto general;
    NEXT_KNOWN;
step_parameters_sub:
    if (!parameters_fixed_step<Oper_sub>(r, op, known)) goto general;
    NEXT_KNOWN;
step_parameters_op : {
    bool integer = false;
    if (!parameters_op_step<0>(r, op, &integer)) goto general;
    if (!integer) NEXT_STEP;
    known = integer_of(r.top - 4);
    NEXT_KNOWN;
}
step_integer_add:
    if (!top_integer(r)) goto constant_alone;
    known = integer_of(r.top - 4);
known_integer_add:
    integer_fixed_step<Oper_add>(r, op, known);
    NEXT_KNOWN;
step_integer_sub:
    if (!top_integer(r)) goto constant_alone;
    known = integer_of(r.top - 4);
known_integer_sub:
    integer_fixed_step<Oper_sub>(r, op, known);
    NEXT_KNOWN;
step_integer_divi:
    if (!top_integer(r)) goto constant_alone;
    known = integer_of(r.top - 4);
known_integer_divi:
    integer_fixed_step<Oper_divI>(r, op, known);
    NEXT_KNOWN;
step_integer_op:
    if (!top_integer(r)) goto constant_alone;
    known = integer_of(r.top - 4);
known_integer_op : {
    Word* at = r.top - 4;
    Word* done = integer_rule<false>(op->id, known, op->constant, at);
    if (done == nullptr) goto constant_alone;
    if (op->op_token) r.token = op->op;
    r.top = done;
    r.pc = op->after;
    op = op->after_op;
    if (*at != HDR_INTEGER) NEXT_STEP;
    known = integer_of(at);
    NEXT_KNOWN;
}
constant_alone:
    // Else the constant alone.
step_integer:
    known = op->constant;
    r.top = put_integer(r.top, known);
    r.pc = op->next;
    op = op->next_op;
    NEXT_KNOWN;
step_one_member:
    r.pc = op->next;
    op = op->next_op;
    if (!may_be_error(r.top, r.frame)) NEXT_STEP;
    copy_back(s, r);
    return Step::check;
step_skip:
    r.pc = op->next;
    op = op->next_op;
    NEXT_STEP;
known_skip:
    // A skip after a call that returned an integer (other skips are passed
    // over by the records before them): the steps after it know it.
    r.pc = op->next;
    op = op->next_op;
    NEXT_KNOWN;
step_condition : {
    Word* at = r.pc;
    if (!take_plain_condition(r)) goto general;
    r.token = op->pc;
    op = r.pc == condition_true_branch(at) ? op->true_op : op->false_op;
    NEXT_STEP;
}
step_call:
    r.token = op->pc;
    if (const decoded_op* first = call_plain(r, *op, nullptr)) {
        op = first;
        NEXT_STEP;
    }
    goto call_general;
step_call_members:
    argument = nullptr;
    goto call_members;
call_members_of_integer:
    // The step before wrote the last member, an integer, on top.
    argument = r.top - 4;
call_members:
    if (const decoded_op* first = call_members_plain(r, *op, argument)) {
        r.token = op->op;
        bool tests = op->record.tests_parameter;
        op = first;
        if (tests) {
            // A callee that begins by comparing two of its parameters,
            // which are members just passed: the branch at once when both
            // are integers (their pointers designate them).
            const Word* a = load_frame_address<Word>(r.frame + op->slot);
            const Word* b = load_frame_address<Word>(r.frame + op->slot2);
            if (*a == HDR_INTEGER && *b == HDR_INTEGER)
                parameters_if_step(r, op, integer_of(a), integer_of(b));
        }
        NEXT_STEP;
    }
    // The bracket is packed by its general step; the call follows.
    goto general;
step_call_packed : {
    // Out of line, on s: r stays in registers.
    copy_back(s, r);
    const decoded_op* first = call_members_packed(s, *op);
    if (first == nullptr) return Step::next;
    copy_back(r, s);
    r.token = op->op;
    op = first;
    NEXT_STEP;
}
step_call_fn : {
    Word* returned = nullptr;
    const decoded_op* first = call_fn_plain(r, *op, host, returned);
    if (first == nullptr) goto general;
    op = first;
    if (returned == nullptr) NEXT_STEP;
    // Done without a frame: the room is checked again, as after a return.
    if (!room_for(r, *op)) goto general;
    if (*returned != HDR_INTEGER) NEXT_STEP;
    known = integer_of(returned);
    NEXT_KNOWN;
}
step_call_end : {
    const decoded_op* after = call_end_plain(r);
    if (after == nullptr) goto end_general;
    if (after == CALL_END_MORE) {
        // The next evaluation, out of line.
        copy_back(s, r);
        after = call_end_next(s, step);
        if (step != Step::next) return step;
        copy_back(r, s);
    }
    op = after;
    goto returned;
}
step_pack : {
    // The members packed in place as tuple_pack packs them: values of their
    // own, joined without their trailers, then moved up for the header.
    Word n = op->k;
    const Word* bottom = r.frame + FRAME_WORDS;
    Word* start = r.top;
    Word packed = 0;
    for (Word k = 0; k < n; ++k) {
        if (start <= bottom) goto general;
        Word* member = value_back(start);
        if (member < bottom || !is_plain_value(*member)) goto general;
        Word size = value_size(member);
        if (member + size + 1 != start) goto general;
        packed += size;
        start = member;
    }
    if (!stack_fits(start, std::size_t(packed) + 3)) goto general;
    Word* read = start;
    Word* write = start;
    for (Word k = 0; k < n; ++k) {
        Word size = value_size(read);
        for (Word i = 0; i < size; ++i)
            write[i] = read[i];
        write += size;
        read += size + 1;
    }
    for (Word i = packed; i-- > 0;)
        start[i + 2] = start[i];
    start[0] = tuple_header(n);
    start[1] = packed;
    start[packed + 2] = trailer_word(packed + 2);
    r.top = start + packed + 3;
    r.pc = op->next;
    op = op->next_op;
    // The tuple's size is its own: the room is checked again.
    if (!room_for(r, *op)) goto general;
    NEXT_STEP;
}
step_member:
    argument = nullptr;
    goto member;
member_of_integer:
    // The step before wrote the argument, an integer, on top.
    argument = r.top - 4;
member : {
    bool returned = false;
    if (const decoded_op* first = call_member_plain(r, *op, returned, argument)) {
        r.token = op->op;
        op = first;
        if (!returned) NEXT_STEP;
        // The access is done, its integer on top: the room is checked
        // again, as after a return.
        if (!room_for(r, *op)) goto general;
        known = integer_of(r.top - 4);
        NEXT_KNOWN;
    }
    goto general;
}
call_of_integer:
    // The step before wrote the argument, an integer, on top.
    argument = r.top - 4;
    r.token = op->pc;
    // A callee of one shape of small arithmetic: its result at once (a
    // record not read yet has no leaf, and call_plain reads it).
    if (op->record.leaf != nullptr && call_leaf(r, *op, argument)) {
        op = op->next_op;
        // The room is checked again, as after a return.
        if (!room_for(r, *op)) goto general;
        if (*argument != HDR_INTEGER) NEXT_STEP;
        known = integer_of(argument);
        NEXT_KNOWN;
    }
    if (const decoded_op* first = call_plain(r, *op, argument)) {
        // A callee that begins by testing its parameter: the
        // parameter is the argument just written.
        bool tests = op->record.tests_parameter;
        op = first;
        if (tests) parameter_if_step(r, op, known);
        NEXT_STEP;
    }
call_general:
    copy_back(s, r);
    // After the return the caller goes on at the record after the call.
    s.after_call = op->next_op;
    if (cancel_pending()) {
        s.top = error_make_text(s.top, CANCELLED);
        step = Step::scan;
    } else {
        step = call_by_name(s);
    }
    // A frame pushed has kept it; no frame, no return to it.
    s.after_call = nullptr;
    if (step != Step::next) return step;
    copy_back(r, s);
    op = &decoded_op::unknown;
    NEXT_STEP;
step_end:
    if (const decoded_op* after = end_plain<false>(r, *op, nullptr, 0)) {
        // The end of an evaluation of call() (a record of its own kind,
        // which writes nothing at once) is reached through the steps too.
        op = after;
        goto returned;
    }
    goto end_general;
end_of_integer:
    // The step before wrote the result, an integer, on top.
    if (const decoded_op* after = end_plain<true>(r, *op, r.top - 4, known)) {
        // The result, known, now lies on top of the caller's frame: the
        // caller's steps know it.
        op = after;
        // The caller goes on with the integer returned on top, known (or
        // the end of an evaluation of call() takes it).
        ZFET_ASSERT(op->kind == op_kind::unknown || op->kind == op_kind::call_end ||
                    op->pc == r.pc);
        if (!room_for(r, *op)) goto general;
        NEXT_KNOWN;
    }
end_general:
    copy_back(s, r);
    step = end_instruction(s);
    if (step != Step::next) return step;
    copy_back(r, s);
    op = r.after_call != nullptr ? r.after_call : &decoded_op::unknown;
    r.after_call = nullptr;
returned:
    // The caller goes on at the record after its call, with the
    // room checked again.
    ZFET_ASSERT(op->kind == op_kind::unknown || op->kind == op_kind::call_end || op->pc == r.pc);
    if (!room_for(r, *op)) goto general;
    NEXT_STEP;
// Of two integers just pushed, a sum or difference is an
// integer: a return of it knows its result.
known_plain_add:
    // The right operand is the integer on top, known: the left one is
    // read alone.
    if (known_binary_step<Oper_add>(r, op, known)) NEXT_KNOWN;
step_plain_add:
    if (integer_binary_step<Oper_add>(r, op, known)) NEXT_KNOWN;
    if (plain_binary_step<Oper_add>(r, op)) NEXT_STEP;
    goto operation;
known_plain_sub:
    if (known_binary_step<Oper_sub>(r, op, known)) NEXT_KNOWN;
step_plain_sub:
    if (integer_binary_step<Oper_sub>(r, op, known)) NEXT_KNOWN;
    if (plain_binary_step<Oper_sub>(r, op)) NEXT_STEP;
    goto operation;
step_plain_binary:
    if (plain_binary_step<0>(r, op)) NEXT_STEP;
    goto operation;
step_operation:
operation:
    if (op->token) r.token = op->pc;
    r.top = op->operation(r.top);
    r.pc = op->next;
    op = op->next_op;
    if (may_be_error(r.top, r.frame)) {
        copy_back(s, r);
        return Step::check;
    }
    // The result's size is its own: the room is checked again.
    if (!room_for(r, *op)) goto general;
    NEXT_STEP;
step_general:
    goto general;
#undef NEXT_STEP
#undef NEXT_KNOWN
general:
    // Not begun (the general step takes it, as it takes every instruction
    // whose room is not known to be there).
    copy_back(s, r);
    return Step::next;
}

} // namespace zfet
