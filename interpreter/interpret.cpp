// The interpreter's main loop and its general steps: the general step of
// every instruction, the error scan and the end instruction. The main loop
// lets the common loop (common_loop.cpp) run what it can first.
#include "interpreter/interpret.h"

#include <array>
#include <cstring>

#include "components/component.h"
#include "components/replacement.h"
#include "interpreter/call.h"
#include "interpreter/common_loop.h"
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
// Whether the common loop runs (a test may compare it with the general steps).
bool common_loop = true;

// The depth of the frame whose eval or call() started the run now beginning.
// A nested run counts on from it, so that recursion through eval and call()
// meets the recursion question at the same depth as any other recursion.
Word nested_run_depth = 0;

// The runs in progress, the outermost and those nested in it.
int runs = 0;

Word* run_nested(const run_state& s, Operation op) {
    Word outer = nested_run_depth;
    nested_run_depth = frame_depth(s.frame);
    Word* top = op(s.top);
    nested_run_depth = outer;
    // eval builds and removes a container, which may have changed records
    // that the run's calls have read; call() changes none that it does not
    // count itself.
    if (op == fn_eval) records_changed();
    return top;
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

} // namespace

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
        // The outermost frame, or the frame of an evaluation of call(),
        // which ends as an outermost frame would: its result goes where the
        // frame says. Only those have no return position.
        std::int32_t result = frame_distance(frame, FRAME_RESULT);
        Word* place = frame - result;
        if (error) {
            Word* wrapped = s.token != nullptr ? wrap_error_at(s.top, v, s.token) : nullptr;
            if (wrapped != nullptr) s.top = wrapped;
        }
        s.top = value_move_down(place, s.top);
        // The run leaves one value, at its place.
        ZFET_ASSERT(value_back(s.top) == place);
        return frame == s.entry ? Step::finish : call_evaluated(s);
    }
    // The loop goes on at the caller's record after the call.
    s.after_call = return_to_caller(s, v);
    return error ? Step::scan : Step::next;
}

namespace {

// The position of the end instruction at or after p.
Word* find_end(Word* p) {
    while (instruction_id(*p) != Code_end)
        p = next_instruction(p);
    return p;
}

// From p, inside an alternative of a try: the Code_try_next or Code_try_last
// that ends this alternative, or the end instruction. A try met on the way
// (one written in an alternative that did not run) is passed whole, Func_try
// to its own Code_try_last, so that its Code_try_next and Code_try_last are
// never taken for those of the running try.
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
// this frame, or out of the frame through its end instruction, and so on into
// the callers. After the try's last alternative (its Code_try_last) nothing
// later in the code catches it.
Step error_scan(run_state& s) {
    for (;;) {
        // A cancelled run ends: no alternative catches its errors.
        bool catching = s.try_mark != s.frame && !cancel_pending();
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

// The Replacement of a := b. The value area begins operand 9 words back; the
// leading skip instruction is the word before it.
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

// The Code_replacement_end closing a := b: b's value is on top and stays the
// result.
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
    // Inside an evaluation of call() the output ends that evaluation, as it
    // would end a nested run.
    if (Word* frame = running_call_frame(s)) {
        s.top = value_move_down(frame, s.top);
        s.frame = frame;
        return call_evaluated(s);
    }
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

// An alternative succeeded: the ones after it are skipped, up to the
// Code_try_last of this try.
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
        case Func_call:
            if (!detail::call_in_run_on) {
                s.top = run_nested(s, fn_call);
                return advance(s);
            }
            return call_in_run(s, [](const run_state& r) { return run_nested(r, fn_call); });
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
    detail::cancel_flag.store(on, std::memory_order_relaxed);
    hold_calls(on);
}

bool cancel_requested() {
    return cancel_pending();
}

void set_common_loop(bool on) {
    common_loop = on;
}

void set_call_in_run(bool on) {
    detail::call_in_run_on = on;
}

// Whether call() runs in the running interpreter (a test may compare it
// with nested runs).
bool detail::call_in_run_on = true;

Word* interpret(Word* frame, Word* code) {
    if (frame == nullptr) return nullptr;
    if (code == nullptr || code == COMPILING || is_error_header(*code))
        return value_copy_or_null(frame, code == COMPILING ? nullptr : code);
    if (is_tuple_header(*code)) code += 2;

    run_state s;
    // Records may have changed since the last run. Inside a run every
    // change moves the generation on where it is made (an update's finish,
    // a removal, a result cache filled), so that a nested run keeps what
    // the calls have read.
    if (runs == 0) records_changed();
    ++runs;
    struct run_end {
        ~run_end() {
            if (--runs == 0) release_call_drivers();
        }
    } counted;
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
            if (cancel_pending()) {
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
