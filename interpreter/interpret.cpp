#include "interpreter/interpret.h"

#include <array>
#include <cstring>

#include "components/component.h"
#include "components/replacement.h"
#include "interpreter/call.h"
#include "interpreter/control.h"
#include "interpreter/machine.h"
#include "operations/operand.h"
#include "operations/operations.h"
#include "support/memory.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t CONDITION_NOT_SINGLE[] = u"Condition must evalute to a single value.";
constexpr char16_t NESTED_TRY[] = u"A try() inside another is not allowed.";
constexpr char16_t VALUE_TOO_LARGE[] = u"The value is too large to be kept by ':='.";
constexpr char16_t PARAMETER_MISSING[] = u"The parameter is not in the argument of this call.";
constexpr char16_t PRINT_FORMAT[] = u"[On \"%s\" at (%s,%s) in %s]\r\n%s";

// Instructions whose operand words 1 to 4 are a token range. The others carry
// values, counts or distances there (or nothing), which must never be read as
// addresses when an error is placed.
constexpr std::array<bool, 4096> NO_TOKEN = [] {
    std::array<bool, 4096> t{};
    for (Word id : {OP_END, OP_COMMA, OP_REPLACE_CLOSE, OP_SKIP, OP_TRUE, OP_FALSE, OP_E, OP_PI,
                    OP_I, OP_TRY_NEXT, OP_TRY_END, OP_CONSTANT, OP_LHS, OP_PARAMETER})
        t[id] = true;
    return t;
}();

// The depth of the frame whose eval or call() started the run now beginning.
// A nested run counts on from it, so that recursion through eval and call()
// meets the recursion question at the same depth as any other recursion.
Word nested_run_depth = 0;

Word* run_nested(const run_state& s, Operation op) {
    Word outer = nested_run_depth;
    nested_run_depth = frame_depth(s.frame);
    Word* top = op(s.top);
    nested_run_depth = outer;
    return top;
}

bool carries_token(Word id, Word length) {
    return length >= 4 && !NO_TOKEN[id & 0xFFFu];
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
    if (s.top <= s.frame + FRAME_WORDS) return nullptr;
    return value_resolve(value_back(s.top));
}

bool top_is_error(const run_state& s) {
    if (s.top <= s.frame + FRAME_WORDS) return false;
    Word* v = value_resolve(value_back(s.top));
    return v == nullptr || is_error_header(*v);
}

// The result cache of a parameterless, committed component: inline when the
// value and its trailer fit the record's own words, else a block of its own.
void cache_result(component* owner, const Word* v, component* context) {
    if (owner == nullptr || owner->state != ISPARSE || effective_parameters(owner).count != 0)
        return;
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
    std::memmove(owner->cache, v, std::size_t(size) * sizeof(Word));
    owner->cache[size] = trailer_word(size);
    owner->cache_stamp = change_counter(false);
    owner->cache_context = context;
}

// End instruction at s.pc: the frame is left.
Step end_instruction(run_state& s) {
    Word* instruction = s.pc;
    Word* frame = s.frame;
    if (s.top <= frame + FRAME_WORDS) {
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
    if (instruction_length(*instruction) >= 2 && !error)
        cache_result(load_address<component>(instruction + 1), v, frame_context(frame));

    // The result may be placed over the frame: read it first.
    Word* ret = load_address<Word>(frame + FRAME_RETURN);
    std::int32_t result = frame_distance(frame, FRAME_RESULT);
    Word* place = result == -1 ? start : frame - result;
    Word* caller_try = frame - frame_distance(frame, FRAME_TRY);
    Word* caller = frame - frame_distance(frame, FRAME_CALLER);
    if (ret == nullptr) {
        if (error) {
            Word* wrapped = s.token != nullptr ? wrap_error_at(s.top, v, s.token) : nullptr;
            if (wrapped != nullptr) s.top = wrapped;
        }
        s.top = value_move_down(place, s.top);
        return Step::finish;
    }
    s.top = value_copy_or_null(place, v); // v is what the top value designates
    s.try_mark = caller_try;
    s.frame = caller;
    s.pc = ret;
    return error ? Step::scan : Step::next;
}

Word* next_instruction(Word* p) {
    return p + 1 + instruction_length(*p);
}

// The position of the end instruction at or after p.
Word* find_end(Word* p) {
    while (instruction_id(*p) != OP_END)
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
            case OP_END: return p;
            case OP_TRY: ++nested; break;
            case OP_TRY_NEXT:
                if (nested == 0) return p;
                break;
            case OP_TRY_END:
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
        Word* p = s.try_mark != s.frame ? alternative_end(s.pc) : s.pc;
        if (instruction_id(*p) == OP_TRY_NEXT) {
            s.pc = p + 1;
            s.top = s.try_mark;
            return Step::next;
        }
        s.pc = find_end(p);
        Step r = end_instruction(s);
        if (r != Step::scan) return r;
    }
}

Step advance(run_state& s) {
    s.pc += 1 + instruction_length(*s.pc);
    return Step::check;
}

Step condition(run_state& s) {
    Word* instruction = s.pc;
    // A bool or a plain integer decides at once: `not` of it would be
    // written over it and popped again.
    if (s.top > s.frame + FRAME_WORDS) {
        Word* start = value_back(s.top);
        const Word* v = value_resolve(start);
        if (v != nullptr && (*v == HDR_TRUE || *v == HDR_FALSE || *v == HDR_INTEGER)) {
            bool holds = *v == HDR_INTEGER ? value_get_integer(v) != 0 : *v == HDR_TRUE;
            s.top = start;
            s.pc = holds ? instruction + 6 : instruction + instruction[5];
            return Step::next;
        }
    }
    s.top = op_not(s.top);
    Word* start = value_back(s.top);
    Word* v = value_resolve(start);
    if (v != nullptr && (*v == HDR_TRUE || *v == HDR_FALSE)) {
        s.top = start;
        // not(condition) false: the condition holds, the true branch follows.
        s.pc = *v == HDR_FALSE ? instruction + 6 : instruction + instruction[5];
        return Step::next;
    }
    s.top = error_make_text(start, CONDITION_NOT_SINGLE);
    s.pc = instruction + 6;
    return Step::check;
}

// The 13 of a := b. The value area begins operand 9 words back; the leading
// skip instruction is the word before it.
Step replacement(run_state& s) {
    Word* x = s.pc;
    Word area_words = x[9];
    Word* area = x - area_words;
    Word* lead = area - 1;
    if (instruction_length(*lead) == 0) {
        // First run: a's value replaces a's code, and the skip now jumps
        // straight here.
        Word* start = value_back(s.top);
        Word* v = value_resolve(start);
        Word size = value_size(v);
        if (v == nullptr || size > area_words) {
            s.top = error_make_text(start, VALUE_TOO_LARGE);
            s.pc = x + x[10];
            return Step::check;
        }
        std::memmove(area, v, std::size_t(size) * sizeof(Word));
        *lead = instruction_word(OP_SKIP, area_words);
        s.top = start;
    }
    std::uint32_t counter = change_counter(false);
    if (x[7] != counter) {
        x[7] = counter;
        component* owner = load_address<component>(x + 5);
        component* owner_container = owner != nullptr ? container_of(owner) : nullptr;
        if (owner_container == frame_context(s.frame)) {
            s.pc = x + 11;
            return Step::next;
        }
    }
    s.pc = x + x[10];
    return push_copy(s, area) ? Step::next : Step::check;
}

// The 18 closing a := b: b's value is on top and stays the result.
Step replacement_close(run_state& s) {
    Word* close = s.pc;
    Word* x = close - close[1];
    Word area_words = x[9];
    Word* area = x - area_words;
    s.pc = close + 2;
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
    Word k = s.pc[1];
    s.pc += 2;
    if (k >= frame_parameters(s.frame)) {
        s.top = error_make_text(s.top, PARAMETER_MISSING);
        return Step::check;
    }
    const Word* v = load_address<Word>(s.frame - (2 * k + 2));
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
    s.pc += 1 + instruction_length(*instruction);
    s.top = value_to_string(s.top, VTS_MULTI_LINE);
    Word* text = value_resolve(value_back(s.top));
    if (text == nullptr || !is_string(text)) return Step::check;
    const char16_t* args[] = {PRINT_FORMAT, string_chars(text)};
    s.top = error_make_at(s.top, 0, args, 2, token_first(instruction), token_end(instruction));
    s.top = value_move_down(s.entry, s.top);
    return Step::finish;
}

Step try_begin(run_state& s) {
    if (s.try_mark != s.frame) {
        s.top = error_make_text(s.top, NESTED_TRY);
        s.pc = find_end(s.pc + 1 + instruction_length(*s.pc));
        return end_instruction(s);
    }
    s.try_mark = s.top;
    s.pc += 1 + instruction_length(*s.pc);
    return Step::next;
}

// An alternative succeeded: the ones after it are skipped, up to the 154 of
// this try.
Step try_next(run_state& s) {
    Word* p = alternative_end(s.pc + 1);
    while (instruction_id(*p) == OP_TRY_NEXT)
        p = alternative_end(p + 1);
    s.pc = instruction_id(*p) == OP_TRY_END ? p + 1 : p;
    s.try_mark = s.frame;
    return Step::next;
}

Step push_constant_word(run_state& s, Word w) {
    s.pc += 1 + instruction_length(*s.pc);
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
    s.pc += 1 + instruction_length(*s.pc);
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
        case OP_END: return end_instruction(s);
        case OP_COMMA:
            // A bracket of one member (an argument such as f(x)) packs nothing.
            if (instruction[1] != 1) s.top = tuple_pack(s.top, instruction[1]);
            return advance(s);
        case OP_REPLACE: return replacement(s);
        case OP_REPLACE_CLOSE: return replacement_close(s);
        case OP_SKIP: s.pc += 1 + length; return Step::next;
        case OP_CONDITION: return condition(s);
        case OP_TRUE: return push_constant_word(s, HDR_TRUE);
        case OP_FALSE: return push_constant_word(s, HDR_FALSE);
        case OP_E: return push_computed(s, 1, fn_exp);
        case OP_PI: return push_computed(s, -1, fn_acos);
        case OP_I: return push_computed(s, -1, fn_sqrt);
        case OP_TRY: return try_begin(s);
        case OP_TRY_NEXT: return try_next(s);
        case OP_TRY_END: s.try_mark = s.frame; return advance(s);
        case OP_EVAL: s.top = run_nested(s, fn_eval); return advance(s);
        case OP_CALL_PATH: s.top = run_nested(s, fn_call); return advance(s);
        case OP_PRINT: return print(s);
        case OP_CONSTANT:
            s.pc += 1 + length;
            if (!stack_fits(s.top, std::size_t(length) + 1)) {
                s.top = stack_full_error(s.top);
                return Step::check;
            }
            {
                Word* end = value_copy(s.top, instruction + 1);
                // A number, character or string copied whole needs no error check.
                bool whole = end == s.top + length + 1 && is_plain_value(instruction[1]);
                s.top = end;
                return whole ? Step::next : Step::check;
            }
        case OP_OUTSIDER:
            s.top = engine_host().outsider_value(s.top, instruction[5]);
            return advance(s);
        case OP_LHS:
            s.pc += 1 + length;
            push_copy(s, instruction - instruction[1]);
            return Step::check;
        case OP_PARAMETER: return parameter(s);
        case OP_CALL: return call_by_name(s);
        case OP_MEMBER:
        case OP_MEMBER_CALL: return call_member(s);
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
    return !is_plain_value(*value_back(const_cast<Word*>(top)));
}

// The common return, done completely or not begun (false): a result that is
// a plain value, from a frame with a caller, with no result cache to fill.
// end_instruction takes every other one.
bool end_plain(run_state& r) {
    Word* frame = r.frame;
    if (r.top <= frame + FRAME_WORDS) return false;
    Word* start = value_back(r.top);
    if (!is_plain_value(*start)) return false;
    Word* instruction = r.pc;
    if (instruction_length(*instruction) >= 2) {
        const component* owner = load_address<component>(instruction + 1);
        if (owner != nullptr && owner->state == ISPARSE && effective_parameters(owner).count == 0)
            return false;
    }
    // The result may be placed over the frame: read it first.
    Word* ret = load_address<Word>(frame + FRAME_RETURN);
    if (ret == nullptr) return false;
    std::int32_t result = frame_distance(frame, FRAME_RESULT);
    Word* place = result == -1 ? start : frame - result;
    r.try_mark = frame - frame_distance(frame, FRAME_TRY);
    r.frame = frame - frame_distance(frame, FRAME_CALLER);
    r.pc = ret;
    r.top = value_copy(place, start);
    return true;
}

// The common instructions, run on a local copy of the state: parameters and
// constants that are integers, one-member brackets, skips, conditions on a
// bool or an integer, the operations, and plain calls and returns. Each is
// either done here completely or not begun; calls and returns that are not
// plain go through their general steps on s. Returns the step of the last
// instruction done when that needs the main loop (Step::check, scan or
// finish), and Step::next when s.pc stands at an instruction not begun, for
// execute().
Step run_common(run_state& s) {
    run_state r = s;
    for (;;) {
        Word* pc = r.pc;
        Word w = *pc;
        Word id = instruction_id(w);
        Word length = instruction_length(w);
        switch (id) {
            case OP_PARAMETER: {
                Word k = pc[1];
                if (k >= frame_parameters(r.frame)) break;
                const Word* v = load_address<Word>(r.frame - (2 * k + 2));
                if (v == nullptr || *v != HDR_INTEGER || !stack_fits(r.top, 4)) break;
                // x op c, the most common shape of small arithmetic: with an
                // integer constant and an operation that has a rule for two
                // integers, the result is written at once where the two
                // pushes would have put it (given the room both would check).
                const Word* c = pc + 2;
                Word* op = pc + 6;
                if (c[0] == instruction_word(OP_CONSTANT, 3) && c[1] == HDR_INTEGER &&
                    has_plain_rule(instruction_id(*op)) && stack_fits(r.top, 8)) {
                    Word op_id = instruction_id(*op);
                    std::int64_t a = integer_of(v);
                    std::int64_t b = integer_of(c + 1);
                    Word* after = op + 1 + instruction_length(*op);
                    // A comparison that a condition tests next decides the
                    // branch at once; the condition pops its bool again.
                    int truth = plain_comparison(op_id, a, b);
                    if (truth >= 0 && instruction_id(*after) == OP_CONDITION) {
                        r.token = after;
                        r.pc = truth != 0 ? after + 6 : after + after[5];
                        continue;
                    }
                    if (Word* done = integer_rule(op_id, a, b, r.top)) {
                        if (carries_token(op_id, instruction_length(*op))) r.token = op;
                        r.top = done;
                        r.pc = after;
                        continue;
                    }
                }
                r.top = value_copy(r.top, v);
                r.pc = pc + 2;
                continue;
            }
            case OP_CONSTANT:
                if (length != 3 || pc[1] != HDR_INTEGER || !stack_fits(r.top, 4)) break;
                r.top = value_copy(r.top, pc + 1);
                r.pc = pc + 4;
                continue;
            case OP_COMMA:
                if (pc[1] != 1) break;
                r.pc = pc + 1 + length;
                if (!may_be_error(r.top, r.frame)) continue;
                s = r;
                return Step::check;
            case OP_SKIP: r.pc = pc + 1 + length; continue;
            case OP_CONDITION: {
                if (r.top <= r.frame + FRAME_WORDS) break;
                Word* start = value_back(r.top);
                const Word* v = value_resolve(start);
                if (v == nullptr || (*v != HDR_TRUE && *v != HDR_FALSE && *v != HDR_INTEGER)) break;
                r.token = pc;
                bool holds = *v == HDR_INTEGER ? value_get_integer(v) != 0 : *v == HDR_TRUE;
                r.top = start;
                r.pc = holds ? pc + 6 : pc + pc[5];
                continue;
            }
            case OP_CALL:
            case OP_END: {
                if (carries_token(id, length)) r.token = pc;
                if (id == OP_CALL ? call_plain(r) : end_plain(r)) continue;
                s = r;
                Step step = id == OP_CALL ? call_by_name(s) : end_instruction(s);
                if (step != Step::next) return step;
                r = s;
                continue;
            }
            default: {
                Operation op = operation_for_id(id);
                if (op == nullptr) break;
                if (carries_token(id, length)) r.token = pc;
                r.top = op(r.top);
                r.pc = pc + 1 + length;
                if (!may_be_error(r.top, r.frame)) continue;
                s = r;
                return Step::check;
            }
        }
        // Not begun: the general step takes it.
        s = r;
        return Step::next;
    }
}

} // namespace

Word* wrap_error_at(Word* out, const Word* error, const Word* instruction) {
    lchar* first = token_first(instruction);
    if (first == nullptr) return nullptr;
    const char16_t* text = error != nullptr ? error_text(error) : nullptr;
    if (text == nullptr) text = u"";
    const char16_t* format = first->ch == u'"' || first->ch == u'\''
                                 ? u"Error on %s at (%s,%s) in %s:\r\n%s"
                                 : u"Error on '%s' at (%s,%s) in %s:\r\n%s";
    return error_wrap_at(out, format, text, first, token_end(instruction));
}

Word* interpret(Word* frame, Word* code) {
    if (frame == nullptr) return nullptr;
    if (code == nullptr || code == COMPILING || is_error_header(*code))
        return value_copy_or_null(frame, code == COMPILING ? nullptr : code);
    if (is_tuple_header(*code)) code += 2;

    run_state s;
    Word placed = frame[FRAME_HEADER] >> FRAME_DEPTH_SHIFT;
    frame[FRAME_HEADER] = (nested_run_depth << FRAME_DEPTH_SHIFT) | (frame[FRAME_HEADER] & 0xFFFFu);
    s.entry = frame;
    s.frame = frame;
    s.try_mark = frame;
    s.top = frame + FRAME_WORDS + placed;
    s.pc = code;

    for (;;) {
        Step r = run_common(s);
        if (r == Step::next) {
            Word w = *s.pc;
            if (carries_token(instruction_id(w), instruction_length(w))) s.token = s.pc;
            r = execute(s);
        }
        if (r == Step::check) r = top_is_error(s) ? Step::scan : Step::next;
        if (r == Step::scan) r = error_scan(s);
        if (r == Step::finish) return s.top;
    }
}

} // namespace zfet
