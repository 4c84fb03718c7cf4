// The interpreter's main loop: the common-instruction loop, the general step
// of every instruction, the error scan and the end instruction.
#include "interpreter/interpret.h"

#include <array>
#include <csignal>
#include <cstring>

#include "components/component.h"
#include "components/replacement.h"
#include "interpreter/call.h"
#include "interpreter/control.h"
#include "interpreter/decoded.h"
#include "interpreter/machine.h"
#include "operations/operand.h"
#include "operations/operations.h"
#include "support/assert.h"
#include "support/memory.h"
#include "tables/tables.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t NESTED_TRY[] = u"A try() inside another is not allowed.";
constexpr char16_t VALUE_TOO_LARGE[] = u"The value is too large to be kept by ':='.";
constexpr char16_t PARAMETER_MISSING[] = u"The parameter is not in the argument of this call.";
constexpr char16_t PRINT_FORMAT[] = u"[On \"%s\" at (%s,%s) in %s]\r\n%s";
// The outermost frame's wrapping of an error: its place, then its text; a
// token that is itself quoted stands without the quotes.
constexpr auto WRAP = on_token(u"%s");
constexpr auto WRAP_QUOTED = on_text(u"%s");
constexpr char16_t CANCELLED[] = u"Evaluation cancelled.";

// Written by a signal handler, which also holds every call at its room
// check: a call's slow side and each general step read it.
volatile std::sig_atomic_t cancel_flag = 0;

// Whether the common loop runs (a test may compare it with the general steps).
bool common_loop = true;

// The depth of the frame whose eval or call() started the run now beginning.
// A nested run counts on from it, so that recursion through eval and call()
// meets the recursion question at the same depth as any other recursion.
Word nested_run_depth = 0;

Word* run_nested(const run_state& s, Operation op) {
    Word outer = nested_run_depth;
    nested_run_depth = frame_depth(s.frame);
    Word* top = op(s.top);
    nested_run_depth = outer;
    // The nested run may have updated records (eval builds and removes a
    // container).
    records_changed();
    return top;
}

// A header that is a value of its own: neither an error, nor an offset or a
// pointer that would have to be resolved.
bool is_plain_value(Word header) {
    Word kind = kind_of(header);
    return !is_error_header(header) && kind != KIND_OFFSET && kind != KIND_POINTER;
}

// The value on top of the running frame, resolved; null when the frame holds
// no value yet or the top designates nothing.
Word* top_value(const run_state& s) {
    if (!frame_has_value(s)) return nullptr;
    return value_resolve(value_back(s.top));
}

bool top_is_error(const run_state& s) {
    if (!frame_has_value(s)) return false;
    Word* v = value_resolve(value_back(s.top));
    return v == nullptr || is_error_header(*v);
}

// The result cache of a parameterless, committed component: inline when the
// value and its trailer fit the record's own words, else a block of its own.
void cache_result(component* owner, const Word* v, component* context) {
    if (!caches_result(owner)) return;
    Word size = value_size(v);
    if (std::size_t(size) + 1 <= std::size_t(CACHE_WORDS)) {
        if (owner->cache != nullptr && owner->cache != owner->cache_inline)
            words_resize(owner->cache, 0);
        owner->cache_words = 0;
        owner->cache = owner->cache_inline;
    } else {
        // A fresh block, so that a failed allocation leaves the old cache whole.
        Word* block = words_resize(nullptr, std::size_t(size) + 1);
        if (block == nullptr) return;
        if (owner->cache != nullptr && owner->cache != owner->cache_inline)
            words_resize(owner->cache, 0);
        owner->cache = block;
        owner->cache_words = size + 1;
    }
    // A cache where there was none: calls of the owner now look at it.
    if (owner->cache == nullptr) records_changed();
    std::memmove(owner->cache, v, std::size_t(size) * sizeof(Word));
    owner->cache[size] = trailer_word(size);
    owner->cache_stamp = change_counter(false);
    owner->cache_context = context;
}

// End instruction at s.pc: the frame is left.
Step end_instruction(run_state& s) {
    Word* instruction = s.pc;
    Word* frame = s.frame;
    if (!frame_has_value(s)) {
        // Nothing was computed: the result is the null word.
        if (!stack_fits(s.top, 1)) {
            s.top = stack_full_error(s.top);
        } else {
            *s.top++ = 0;
        }
    }
    Word* start = value_back(s.top);
    Word* v = value_resolve(start);
    bool error = v == nullptr || is_error_header(*v);
    if (!error) cache_result(end_owner(instruction), v, frame_context(frame));

    if (frame_return(frame) == nullptr) {
        // The outermost frame: its result goes where the entry frame says.
        // Only the entry frame has no return position.
        ZFET_ASSERT(frame == s.entry);
        std::int32_t result = frame_distance(frame, FRAME_RESULT);
        Word* place = result == -1 ? start : frame - result;
        if (error) {
            Word* wrapped = s.token != nullptr ? wrap_error_at(s.top, v, s.token) : nullptr;
            if (wrapped != nullptr) s.top = wrapped;
        }
        s.top = value_move_down(place, s.top);
        // The run leaves one value, at its place.
        ZFET_ASSERT(value_back(s.top) == place);
        return Step::finish;
    }
    // The loop goes on at the caller's record after the call.
    s.after_call = return_to_caller(s, start, v);
    return error ? Step::scan : Step::next;
}

// The position of the end instruction at or after p.
Word* find_end(Word* p) {
    while (instruction_id(*p) != Code_end)
        p = next_instruction(p);
    return p;
}

// From p, inside an alternative of a try: the 153 or 154 that ends this
// alternative, or the end instruction. A try met on the way (one written in
// an alternative that did not run) is passed whole, 152 to its own 154, so
// that its 153 and 154 are never taken for those of the running try.
Word* alternative_end(Word* p) {
    int nested = 0;
    for (;; p = next_instruction(p)) {
        switch (instruction_id(*p)) {
            case Code_end: return p;
            case Func_try: ++nested; break;
            case Code_try_next:
                if (nested == 0) return p;
                break;
            case Code_try_last:
                if (nested == 0) return p;
                --nested;
                break;
            default: break;
        }
    }
}

// The error on top travels: into the next alternative of the try running in
// this frame, or out of the frame through its end instruction, and so on
// into the callers. After the try's last alternative (its 154) nothing later
// in the code catches it.
Step error_scan(run_state& s) {
    for (;;) {
        // A cancelled run ends: no alternative catches its errors.
        bool catching = s.try_mark != s.frame && !cancel_flag;
        Word* p = catching ? alternative_end(s.pc) : s.pc;
        if (catching && instruction_id(*p) == Code_try_next) {
            s.pc = next_instruction(p);
            s.top = s.try_mark;
            return Step::next;
        }
        s.pc = find_end(p);
        Step r = end_instruction(s);
        if (r != Step::scan) return r;
    }
}

Step advance(run_state& s) {
    s.pc = next_instruction(s.pc);
    return Step::check;
}

Step condition(run_state& s) {
    // A bool or a plain integer decides at once: `not` of it would be
    // written over it and popped again.
    if (take_plain_condition(s)) return Step::next;
    Word* instruction = s.pc;
    s.top = op_not(s.top);
    Word* start = value_back(s.top);
    Word* v = value_resolve(start);
    if (v != nullptr && (*v == HDR_TRUE || *v == HDR_FALSE)) {
        s.top = start;
        // not(condition) false: the condition holds, the true branch follows.
        s.pc = condition_branch(instruction, *v == HDR_FALSE);
        return Step::next;
    }
    s.top = error_make_text(start, message_text(Condition_IsNot_Single));
    s.pc = condition_true_branch(instruction);
    return Step::check;
}

// The 13 of a := b. The value area begins operand 9 words back; the leading
// skip instruction is the word before it.
Step replacement(run_state& s) {
    Word* x = s.pc;
    Word area_words = x[REPLACEMENT_AREA];
    Word* area = replacement_area(x);
    Word* lead = replacement_lead(x);
    if (instruction_length(*lead) == 0) {
        // First run: a's value replaces a's code, and the skip now jumps
        // straight here.
        Word* start = value_back(s.top);
        Word* v = value_resolve(start);
        Word size = value_size(v);
        if (v == nullptr || size > area_words) {
            s.top = error_make_text(start, VALUE_TOO_LARGE);
            s.pc = replacement_after(x);
            return Step::check;
        }
        std::memmove(area, v, std::size_t(size) * sizeof(Word));
        *lead = instruction_word(Code_skip, area_words);
        s.top = start;
    }
    std::uint32_t counter = change_counter(false);
    if (x[REPLACEMENT_STAMP] != counter) {
        x[REPLACEMENT_STAMP] = counter;
        auto* owner = operand_address<component>(x, REPLACEMENT_OWNER);
        component* owner_container = owner != nullptr ? container_of(owner) : nullptr;
        if (owner_container == frame_context(s.frame)) {
            s.pc = replacement_right_side(x);
            return Step::next;
        }
    }
    s.pc = replacement_after(x);
    return push_copy(s, area) ? Step::next : Step::check;
}

// The 18 closing a := b: b's value is on top and stays the result.
Step replacement_close(run_state& s) {
    Word* close = s.pc;
    Word* x = replacement_of(close);
    Word area_words = x[REPLACEMENT_AREA];
    Word* area = replacement_area(x);
    s.pc = next_instruction(close);
    Word* v = top_value(s);
    if (v == nullptr) return Step::check;
    // Two pointers above the top: the stored value and b's value.
    if (!stack_fits(s.top, 8)) {
        s.top = stack_full_error(s.top);
        return Step::check;
    }
    Word* p = write_absolute_pointer(s.top, area);
    p = write_absolute_pointer(p, v);
    Word* after = op_same(p);
    Word* r = value_resolve(value_back(after));
    if (r != nullptr && *r == HDR_TRUE) return Step::next;
    Word size = value_size(v);
    if (size > area_words) {
        s.top = error_make_text(value_back(s.top), VALUE_TOO_LARGE);
        return Step::check;
    }
    std::memmove(area, v, std::size_t(size) * sizeof(Word));
    // A value that could not be registered would never be written back.
    if (!register_replacement(x)) {
        s.top = error_out_of_memory(value_back(s.top));
        return Step::check;
    }
    return Step::next;
}

Step parameter(run_state& s) {
    Word k = s.pc[PARAMETER_INDEX];
    s.pc = next_instruction(s.pc);
    if (k >= frame_parameters(s.frame)) {
        s.top = error_make_text(s.top, PARAMETER_MISSING);
        return Step::check;
    }
    const Word* v = frame_parameter(s.frame, k);
    if (v == nullptr) {
        if (!stack_fits(s.top, 1)) {
            s.top = stack_full_error(s.top);
            return Step::check;
        }
        *s.top++ = 0;
        return Step::check;
    }
    return push_copy(s, v) ? Step::next : Step::check;
}

Step print(run_state& s) {
    Word* instruction = s.pc;
    s.pc = next_instruction(instruction);
    s.top = value_to_string(s.top, VTS_MULTI_LINE);
    Word* text = value_resolve(value_back(s.top));
    if (text == nullptr || !is_string(text)) return Step::check;
    const char16_t* args[] = {PRINT_FORMAT, string_chars(text)};
    s.top = error_make_at(s.top, 0, args, 2, token_first(instruction), token_end(instruction));
    s.top = value_move_down(s.entry, s.top);
    // However deep the frame, the run leaves the one value at its entry.
    ZFET_ASSERT(value_back(s.top) == s.entry);
    return Step::finish;
}

Step try_begin(run_state& s) {
    if (s.try_mark != s.frame) {
        s.top = error_make_text(s.top, NESTED_TRY);
        s.pc = find_end(next_instruction(s.pc));
        return end_instruction(s);
    }
    s.try_mark = s.top;
    s.pc = next_instruction(s.pc);
    return Step::next;
}

// An alternative succeeded: the ones after it are skipped, up to the 154 of
// this try.
Step try_next(run_state& s) {
    Word* p = alternative_end(next_instruction(s.pc));
    while (instruction_id(*p) == Code_try_next)
        p = alternative_end(next_instruction(p));
    s.pc = instruction_id(*p) == Code_try_last ? next_instruction(p) : p;
    s.try_mark = s.frame;
    return Step::next;
}

Step push_constant_word(run_state& s, Word w) {
    s.pc = next_instruction(s.pc);
    if (!stack_fits(s.top, 2)) {
        s.top = stack_full_error(s.top);
        return Step::check;
    }
    s.top[0] = w;
    s.top[1] = trailer_word(1);
    s.top += 2;
    return Step::check;
}

Step push_computed(run_state& s, std::int64_t operand, Operation op) {
    s.pc = next_instruction(s.pc);
    s.top = push_integer(s.top, operand);
    if (is_error_header(*value_back(s.top))) return Step::check;
    s.top = op(s.top);
    return Step::check;
}

Step execute(run_state& s) {
    Word* instruction = s.pc;
    Word id = instruction_id(*instruction);
    Word length = instruction_length(*instruction);
    switch (id) {
        case Code_end: return end_instruction(s);
        case CommaSeparator:
            // A bracket of one member (an argument such as f(x)) packs nothing.
            if (instruction[COMMA_COUNT] != 1) s.top = tuple_pack(s.top, instruction[COMMA_COUNT]);
            return advance(s);
        case Replacement: return replacement(s);
        case Code_replacement_end: return replacement_close(s);
        case Code_skip: s.pc = next_instruction(instruction); return Step::next;
        case ConditionAsk: return condition(s);
        case Const_true: return push_constant_word(s, HDR_TRUE);
        case Const_false: return push_constant_word(s, HDR_FALSE);
        case Const_e: return push_computed(s, 1, fn_exp);
        case Const_pi: return push_computed(s, -1, fn_acos);
        case Const_i: return push_computed(s, -1, fn_sqrt);
        case Func_try: return try_begin(s);
        case Code_try_next: return try_next(s);
        case Code_try_last: s.try_mark = s.frame; return advance(s);
        case Func_eval: s.top = run_nested(s, fn_eval); return advance(s);
        case Func_call: s.top = run_nested(s, fn_call); return advance(s);
        case Func_print: return print(s);
        case Token_constant:
            s.pc = next_instruction(instruction);
            if (!stack_fits(s.top, std::size_t(length) + 1)) {
                s.top = stack_full_error(s.top);
                return Step::check;
            }
            {
                const Word* value = instruction + CONSTANT_VALUE;
                Word* end = value_copy(s.top, value);
                // A number, character or string copied whole needs no error check.
                bool whole = end == s.top + length + 1 && is_plain_value(*value);
                s.top = end;
                return whole ? Step::next : Step::check;
            }
        case Token_outsider:
            s.top = engine_host().outsider_value(s.top, instruction[OUTSIDER_ID]);
            return advance(s);
        case Token_LHS:
            s.pc = next_instruction(instruction);
            push_copy(s, lhs_value(instruction));
            return Step::check;
        case Token_name: return parameter(s);
        case Token_call: return call_by_name(s);
        case Token_member:
        case Code_member_call: return call_member(s);
        default: {
            Operation op = operation_for_id(id);
            if (op != nullptr) s.top = op(s.top);
            return advance(s);
        }
    }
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
// frame with a caller, with no result cache to fill. end_instruction takes
// every other one. Returns the record at which the caller goes on.
// `integer` is the result's start when the step before wrote it there, an
// integer in the frame (null when not known).
template <bool known>
[[gnu::always_inline]] inline const decoded_op* end_plain(run_state& r, const decoded_op& op,
                                                          Word* integer) {
    call_record& record = op.record;
    // The record holds only while its owner caches no result (else the
    // generation stays 0 and it is read at every end, which end_instruction
    // takes anyway).
    if (record.generation != record_generation()) {
        if (caches_result(end_owner(op.pc))) return nullptr;
        record.generation = record_generation();
    }
    Word* start;
    if (known) {
        start = integer;
    } else if (r.top[-1] == trailer_word(3) && r.top[-4] == HDR_INTEGER &&
               r.top - 4 >= r.frame + FRAME_WORDS) {
        start = r.top - 4; // an integer, the common result
    } else {
        if (!frame_has_value(r)) return nullptr;
        start = value_back(r.top);
        if (!is_plain_value(*start)) return nullptr;
    }
    if (frame_return(r.frame) == nullptr) return nullptr;
    const decoded_op* after =
        known ? return_to_caller<true>(r, start, start) : return_to_caller(r, start, start);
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
    const Word* v = load_address<Word>(r.frame + op.slot);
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

// x op c tested by a condition (op a parameter_if, a the parameter): the
// branch at once, the condition popping the comparison's bool again.
[[gnu::always_inline]] inline void parameter_if_step(run_state& r, const decoded_op*& op,
                                                     std::int64_t a) {
    r.token = op->op;
    bool holds = (static_cast<std::uint64_t>(a) - op->low <= op->span) != op->outside;
    r.pc = condition_branch(op->op, holds);
    op = holds ? op->true_op : op->false_op;
}

// Two integers just pushed under operation `id`, which has a kind of its own
// and gives an integer of them: the result written over them. False, with
// nothing done, for any other operands.
template <Word id>
[[gnu::always_inline]] inline bool integer_binary_step(run_state& r, const decoded_op*& op) {
    if (!two_pushed_integers(r.top)) return false;
    r.top = integer_rule<false>(id, integer_of(r.top - 8), integer_of(r.top - 4), r.top - 8);
    r.token = op->pc;
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// Two plain numbers on top, the common case, computed here (the operation's
// ID fixed, or op's when `fixed` is 0); the operation itself would try the
// same rule first. False, with nothing done, for any other operands.
template <Word fixed>
[[gnu::always_inline]] inline bool plain_binary_step(run_state& r, const decoded_op*& op) {
    Word* done = plain_binary<false>(fixed != 0 ? fixed : op->id, r.top);
    if (done == nullptr) return false;
    if (op->token) r.token = op->pc;
    r.top = done;
    r.pc = op->next;
    op = op->next_op;
    return true;
}

// The common instructions, run on a local copy of the state: parameters and
// constants that are integers, one-member brackets, skips, conditions on a
// bool or an integer, the operations, and plain calls and returns. Each is
// either done here completely or not begun; calls and returns that are not
// plain go through their general steps on s. Returns the step of the last
// instruction done when that needs the main loop (Step::check, scan or
// finish), and Step::next when s.pc stands at an instruction not begun, for
// execute(). The instructions come decoded from the running code's decoded
// form when it has one, else decoded here one by one. Their own writes above
// the top are not checked: the room for them is checked where a run of them
// begins (decoded_op::room).
Step run_common(run_state& s) {
    run_state r = s;
    decoded_op scratch;
    const decoded_op* op = &decoded_op::unknown; // the record at r.pc
    Word* argument = nullptr;                    // of a call that knows it
    Step step = Step::next;                      // of a general call or return
    for (;;) {
        switch (op->kind) {
            case op_kind::unknown:
                op = decoded_at(r.block, r.pc);
                if (op == nullptr) {
                    decode_op(r.pc, scratch);
                    op = &scratch;
                }
                if (!room_for(r, *op)) goto general;
                continue;
            case op_kind::parameter: {
                const Word* v = integer_parameter(r, *op);
                if (v == nullptr) goto general;
                r.top = put_integer(r.top, integer_of(v));
                r.pc = op->next;
                op = op->next_op;
                if (op->kind == op_kind::end) goto end_of_integer;
                continue;
            }
            case op_kind::parameter_if: {
                const Word* v = integer_parameter(r, *op);
                if (v == nullptr) goto general;
                parameter_if_step(r, op, integer_of(v));
                continue;
            }
            // A sum or difference is an integer: a call of it knows its argument.
            case op_kind::parameter_add:
                if (!parameter_op_step<Oper_add>(r, op)) goto general;
                if (op->kind == op_kind::call) goto call_of_integer;
                continue;
            case op_kind::parameter_sub:
                if (!parameter_op_step<Oper_sub>(r, op)) goto general;
                if (op->kind == op_kind::call) goto call_of_integer;
                continue;
            case op_kind::parameter_op:
                if (!parameter_op_step<0>(r, op)) goto general;
                continue;
            case op_kind::integer:
                r.top = put_integer(r.top, op->constant);
                r.pc = op->next;
                op = op->next_op;
                continue;
            case op_kind::one_member:
                r.pc = op->next;
                op = op->next_op;
                if (!may_be_error(r.top, r.frame)) continue;
                s = r;
                return Step::check;
            case op_kind::skip:
                r.pc = op->next;
                op = op->next_op;
                continue;
            case op_kind::condition: {
                Word* at = r.pc;
                if (!take_plain_condition(r)) goto general;
                r.token = op->pc;
                op = r.pc == condition_true_branch(at) ? op->true_op : op->false_op;
                continue;
            }
            case op_kind::call:
                r.token = op->pc;
                if (const decoded_op* first = call_plain(r, *op, nullptr)) {
                    op = first;
                    continue;
                }
                goto call_general;
            call_of_integer:
                // The step before wrote the argument, an integer, on top.
                argument = r.top - 4;
                r.token = op->pc;
                if (const decoded_op* first = call_plain(r, *op, argument)) {
                    // A callee that begins by testing its parameter: the
                    // parameter is the argument just written.
                    bool tests = op->record.tests_parameter;
                    op = first;
                    if (tests) parameter_if_step(r, op, integer_of(argument));
                    continue;
                }
            call_general:
                s = r;
                // After the return the caller goes on at the record after the call.
                s.after_call = op->next_op;
                if (cancel_flag) {
                    s.top = error_make_text(s.top, CANCELLED);
                    step = Step::scan;
                } else {
                    step = call_by_name(s);
                }
                // A frame pushed has kept it; no frame, no return to it.
                s.after_call = nullptr;
                if (step != Step::next) return step;
                r = s;
                op = &decoded_op::unknown;
                continue;
            case op_kind::end:
                if (const decoded_op* after = end_plain<false>(r, *op, nullptr)) {
                    op = after;
                    goto returned;
                }
                goto end_general;
            end_of_integer:
                // The step before wrote the result, an integer, on top.
                if (const decoded_op* after = end_plain<true>(r, *op, r.top - 4)) {
                    op = after;
                    goto returned;
                }
            end_general:
                s = r;
                step = end_instruction(s);
                if (step != Step::next) return step;
                r = s;
                op = r.after_call != nullptr ? r.after_call : &decoded_op::unknown;
                r.after_call = nullptr;
            returned:
                // The caller goes on at the record after its call, with the
                // room checked again.
                ZFET_ASSERT(op->kind == op_kind::unknown || op->pc == r.pc);
                if (!room_for(r, *op)) goto general;
                continue;
            // Of two integers just pushed, a sum or difference is an
            // integer: a return of it knows its result.
            case op_kind::plain_add:
                if (integer_binary_step<Oper_add>(r, op)) {
                    if (op->kind == op_kind::end) goto end_of_integer;
                    continue;
                }
                if (plain_binary_step<Oper_add>(r, op)) continue;
                goto operation;
            case op_kind::plain_sub:
                if (integer_binary_step<Oper_sub>(r, op)) {
                    if (op->kind == op_kind::end) goto end_of_integer;
                    continue;
                }
                if (plain_binary_step<Oper_sub>(r, op)) continue;
                goto operation;
            case op_kind::plain_binary:
                if (plain_binary_step<0>(r, op)) continue;
                goto operation;
            case op_kind::operation:
            operation:
                if (op->token) r.token = op->pc;
                r.top = op->operation(r.top);
                r.pc = op->next;
                op = op->next_op;
                if (may_be_error(r.top, r.frame)) {
                    s = r;
                    return Step::check;
                }
                // The result's size is its own: the room is checked again.
                if (!room_for(r, *op)) goto general;
                continue;
            case op_kind::general: goto general;
        }
        __builtin_unreachable();
    }
general:
    // Not begun (the general step takes it, as it takes every instruction
    // whose room is not known to be there).
    s = r;
    return Step::next;
}

} // namespace

Word* wrap_error_at(Word* out, const Word* error, const Word* instruction) {
    lchar* first = token_first(instruction);
    if (first == nullptr) return nullptr;
    const char16_t* text = error != nullptr ? error_text(error) : nullptr;
    if (text == nullptr) text = u"";
    const char16_t* format = first->ch == u'"' || first->ch == u'\'' ? WRAP_QUOTED : WRAP;
    return error_wrap_at(out, format, text, first, token_end(instruction));
}

frame_caller detail::callers[1u << 16];

void request_cancel(bool on) {
    cancel_flag = on ? 1 : 0;
    hold_calls(on);
}

bool cancel_requested() {
    return cancel_flag != 0;
}

void set_common_loop(bool on) {
    common_loop = on;
}

Word* interpret(Word* frame, Word* code) {
    if (frame == nullptr) return nullptr;
    if (code == nullptr || code == COMPILING || is_error_header(*code))
        return value_copy_or_null(frame, code == COMPILING ? nullptr : code);
    if (is_tuple_header(*code)) code += 2;

    run_state s;
    // Records may have changed since the last run.
    records_changed();
    Word placed = frame[FRAME_HEADER] >> FRAME_DEPTH_SHIFT;
    frame[FRAME_HEADER] = (nested_run_depth << FRAME_DEPTH_SHIFT) | (frame[FRAME_HEADER] & 0xFFFFu);
    s.entry = frame;
    s.frame = frame;
    s.try_mark = frame;
    s.top = frame + FRAME_WORDS + placed;
    s.pc = code;

    for (;;) {
        // Between instructions the running frame lies inside this run, and
        // the stack top and the try mark are never below it.
        ZFET_ASSERT(s.frame >= s.entry && s.try_mark >= s.frame && s.top >= s.frame + FRAME_WORDS);
        Step r = common_loop ? run_common(s) : Step::next;
        if (r == Step::next) {
            if (carries_token(*s.pc)) s.token = s.pc;
            // A frame that a general step pushes has no decoded record to go on at.
            s.after_call = nullptr;
            if (cancel_flag) {
                // Member calls and the other general steps end here.
                s.top = error_make_text(s.top, CANCELLED);
                r = Step::scan;
            } else {
                r = execute(s);
            }
        }
        if (r == Step::check) r = top_is_error(s) ? Step::scan : Step::next;
        if (r == Step::scan) r = error_scan(s);
        if (r == Step::finish) return s.top;
    }
}

} // namespace zfet
