// The built-in functions that run other code, eval and call(), and the deep
// copy of call()'s result.
#include "interpreter/control.h"

#include <cstring>
#include <new>

#include "components/component.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/path_cache.h"
#include "interpreter/call.h"
#include "interpreter/machine.h"
#include "support/assert.h"
#include "support/host_stack.h"
#include "support/memory.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t TOO_DEEP_TO_COPY[] = u"The value is nested too deeply to be copied.";
constexpr char16_t CALL_NEEDS_PATH[] = u"1st argument must be the path to function to call.";
constexpr char16_t CALL_PATH_BAR[] = u"Given path to function must start with a '|'.";
constexpr char16_t CALL_MASK[] = u"Second argument must be an integer mask.";
constexpr char16_t CALL_TOO_DEEP[] = u"Calls through call() are nested too deeply.";
constexpr char16_t EVAL_USAGE[] =
    u"Valid usage is eval(\"zfet\") or\r\neval(\"\\(parameter)= zfet\", argument).";

enum class copy_failure { none, stack, depth };

// Writes the plain words of the value (no trailer); null on failure.
Word* copy_plain(Word* dst, Word* value, copy_failure& failure) {
    Word* v = value_resolve(value);
    if (v == nullptr) {
        if (!stack_fits(dst, 1)) {
            failure = copy_failure::stack;
            return nullptr;
        }
        *dst = 0;
        return dst + 1;
    }
    if (!is_tuple_header(*v)) {
        Word size = value_size(v);
        if (!stack_fits(dst, size)) {
            failure = copy_failure::stack;
            return nullptr;
        }
        std::memmove(dst, v, std::size_t(size) * sizeof(Word));
        return dst + size;
    }
    if (host_stack_exhausted()) {
        failure = copy_failure::depth;
        return nullptr;
    }
    if (!stack_fits(dst, 2)) {
        failure = copy_failure::stack;
        return nullptr;
    }
    Word n = tuple_count(v);
    Word* slot = v + 2;
    Word* p = dst + 2;
    for (Word i = 0; i < n; ++i) {
        p = copy_plain(p, slot, failure);
        if (p == nullptr) return nullptr;
        slot = value_next(slot);
    }
    dst[0] = tuple_header(n);
    dst[1] = Word(p - dst - 2);
    return p;
}

struct call_argument {
    Word* slot;     // the current member slot of an iterated argument
    Word* current;  // the current element (resolved)
    Word remaining; // members still to come
};

} // namespace

Word* deep_copy(Word* dst, Word* value) {
    copy_failure failure = copy_failure::none;
    Word* end = copy_plain(dst, value, failure);
    if (end == nullptr)
        return failure == copy_failure::depth ? error_make_text(dst, TOO_DEEP_TO_COPY)
                                              : stack_full_error(dst);
    if (!stack_fits(end, 1)) return stack_full_error(dst);
    *end = trailer_word(Word(end - dst));
    return end + 1;
}

Word* fn_eval(Word* top) {
    Word* start = value_back(top);
    Word* a = value_resolve(start);
    if (a == nullptr || is_error_header(*a)) return top;
    Word* text = nullptr;
    if (is_string(a)) {
        text = a;
    } else if (is_tuple_header(*a) && (tuple_count(a) == 1 || tuple_count(a) == 2)) {
        Word* first = value_resolve(a + 2);
        if (first != nullptr && is_string(first)) text = first;
    }
    if (text == nullptr) return error_make_text(start, EVAL_USAGE);
    Word* argument = nullptr;
    if (is_tuple_header(*a) && tuple_count(a) == 2) argument = value_resolve(value_next(a + 2));
    // A throw-away container above the top; the result then replaces A.
    Word* end = evaluate_text(top, string_chars(text), u"eval()", argument);
    return value_move_down(start, end);
}

namespace {

// What call() was asked: the component and its arguments, read from A (the
// top value) by the rules every call() follows.
struct call_plan {
    Word* start = nullptr; // A
    component* f = nullptr;
    Word count = 0;
    call_argument* args = nullptr;
};

// Reads the plan of call() from the top value into `plan`, with the
// arguments in `few` when there are at most `capacity`, else in a block of
// their own that `allocated` gives to the caller. Null when it is read;
// else the new top, the result (an error, or A unchanged when it is one)
// written over A.
Word* read_call(Word* top, call_plan& plan, call_argument* few, Word capacity,
                call_argument*& allocated) {
    Word* start = value_back(top);
    Word* a = value_resolve(start);
    plan.start = start;
    if (a == nullptr || is_error_header(*a)) return top;

    // A single value counts as a tuple of one member.
    bool single = !is_tuple_header(*a);
    Word members = single ? 1 : tuple_count(a);
    Word* first_slot = single ? a : a + 2;
    Word* path_value = members > 0 ? value_resolve(first_slot) : nullptr;
    if (path_value == nullptr || !is_string(path_value))
        return error_make_text(start, CALL_NEEDS_PATH);
    Word length = string_length(path_value);
    if (length == 0 || string_chars(path_value)[0] != u'|')
        return error_make_text(start, CALL_PATH_BAR);

    // A path found before, while nothing it depends on has changed.
    path_key key;
    bool keyed =
        make_path_key(key, path_kind::call, root_container(), string_chars(path_value), length);
    component* f = keyed ? cached_path(key) : nullptr;
    if (f == nullptr) {
        owned_block<lchar> path(length + 1, "lchar");
        if (!path) return error_out_of_memory(start);
        lstring path_text = lchar_in_place(path.get(), int(length + 1), string_chars(path_value),
                                           u"path to function");
        f = find_by_path(top, root_container(), path_text, 0);
        if (f == nullptr) return value_copy(start, top);
        if (keyed) cache_path(key, f);
    }
    plan.f = f;

    // The mask and the arguments.
    Word mask = 0;
    Word count = 0;
    Word* slot = single ? nullptr : value_next(first_slot);
    if (members >= 3) {
        Word* m = value_resolve(slot);
        if (m == nullptr || value_type_class(m) != TC_INTEGER)
            return error_make_text(start, CALL_MASK);
        mask = Word(value_get_integer(m));
        slot = value_next(slot);
        count = members - 2;
    } else if (members == 2) {
        mask = 1;
        count = 1;
    }
    // A few arguments, the common case, need no block of their own.
    call_argument* args = few;
    if (count > capacity) {
        args = static_cast<call_argument*>(mem_resize(
            nullptr, static_cast<long long>(count * sizeof(call_argument)), "call arguments"));
        if (args == nullptr) return error_out_of_memory(start);
        allocated = args;
    }
    for (Word i = 0; i < count; ++i) {
        Word* v = value_resolve(slot);
        args[i] = {nullptr, v, 0};
        if (i < 32 && (mask >> i & 1u) != 0 && v != nullptr && is_tuple_header(*v) &&
            tuple_count(v) > 0) {
            args[i].slot = v + 2;
            args[i].current = value_resolve(v + 2);
            args[i].remaining = tuple_count(v) - 1;
        }
        slot = value_next(slot);
    }
    plan.count = count;
    plan.args = args;
    return nullptr;
}

// The argument of the next evaluation, built at end: one pointer to the
// current element of each argument, packed when there are two or more, or
// the empty tuple when there are none. Returns the position after it; null
// with `failure` at the stack-full error when it does not fit, or at the
// error that stops call() when the host's stack is exhausted.
Word* build_argument(Word* end, const call_plan& plan, Word*& failure) {
    // Only a stack-full error can arise here; it stops the call.
    Word* p = end;
    bool full = false;
    if (plan.count == 0) {
        p = push_empty_tuple(p);
        full = is_error_header(*value_back(p));
    }
    for (Word i = 0; i < plan.count && !full; ++i) {
        p = write_absolute_pointer(p, plan.args[i].current);
        full = is_error_header(*value_back(p));
    }
    if (!full && plan.count >= 2) {
        p = tuple_pack(p, plan.count);
        full = is_error_header(*value_back(p));
    }
    if (full) {
        failure = value_back(p);
        return nullptr;
    }
    if (host_stack_exhausted()) {
        failure = p;
        error_make_text(p, CALL_TOO_DEEP);
        return nullptr;
    }
    return p;
}

// Every iterated argument that still has members goes to its next one;
// false when none did.
bool advance_arguments(const call_plan& plan) {
    bool advanced = false;
    for (Word i = 0; i < plan.count; ++i) {
        call_argument& a = plan.args[i];
        if (a.remaining == 0) continue;
        a.slot = value_next(a.slot);
        a.current = value_resolve(a.slot);
        --a.remaining;
        advanced = true;
    }
    return advanced;
}

// The results from `results` to `end`, of `evaluations` evaluations, as one
// value (a tuple of them when there were more than one), copied deeply and
// moved down over A; returns the new top.
Word* call_result(const call_plan& plan, Word* results, Word* end, Word evaluations) {
    // One value of its own, the common result: its copy would be the same
    // words, where there is room for it.
    if (evaluations == 1 && !is_tuple_header(*results) && is_plain_value(*results)) {
        Word size = value_size(results);
        if (stack_fits(end, std::size_t(size) + 1)) {
            *end = trailer_word(size);
            return value_move_down(plan.start, end + 1);
        }
    }
    if (evaluations > 1) {
        if (!stack_fits(end, 2)) return stack_full_error(plan.start);
        Word words = Word(end - results);
        std::memmove(results + 2, results, std::size_t(words) * sizeof(Word));
        results[0] = tuple_header(evaluations);
        results[1] = words;
        end += 2;
    }
    Word* copy_end = deep_copy(end, results);
    return value_move_down(plan.start, copy_end);
}

} // namespace

Word* fn_call(Word* top) {
    call_plan plan;
    call_argument few[4];
    call_argument* allocated = nullptr;
    Word* done = read_call(top, plan, few, 4, allocated);
    owned_block<call_argument> block(allocated, "call arguments");
    if (done != nullptr) return done;

    // Each evaluation builds its argument above the results so far; its
    // result then takes the argument's place.
    Word* results = top;
    Word* end = results;
    Word evaluations = 0;
    Word* failure = nullptr;
    for (;;) {
        Word* result = build_argument(end, plan, failure);
        if (result == nullptr) break;
        evaluate_component(result, plan.f, plan.f, end);
        if (is_error_header(*result)) {
            failure = result;
            break;
        }
        Word size = value_size(result);
        std::memmove(end, result, std::size_t(size) * sizeof(Word));
        end += size;
        ++evaluations;
        if (!advance_arguments(plan)) break;
    }
    if (failure != nullptr) return value_copy(plan.start, failure);
    return call_result(plan, results, end, evaluations);
}

namespace {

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
};
// In a block of their own that grows as call()s nest (its records hold no
// pointer into it: the arguments' records are reached by index).
call_driver* drivers = nullptr;
int capacity = 0;
int active = 0;

// Room for one more driver; false when memory ran out (call() then takes a
// nested run).
bool driver_room() {
    if (active < capacity) return true;
    int more = capacity == 0 ? 64 : capacity * 2;
    void* grown =
        mem_resize(drivers, static_cast<long long>(more * sizeof(call_driver)), "call drivers");
    if (grown == nullptr) return false;
    drivers = static_cast<call_driver*>(grown);
    capacity = more;
    return true;
}

// The end instruction of an evaluation's code, at which its target's return
// goes on.
const decoded_op call_end_op{.kind = op_kind::call_end};

// The call of the entry's code as the common loop would decode it, and the
// target its record was read for.
decoded_op entry_call{.kind = op_kind::call, .next_op = &call_end_op};
const component* entry_target = nullptr;

// The words of the engine entry's program: a call instruction and an end.
constexpr Word CALL_PROGRAM_WORDS = 1 + CALL_OPERANDS + 1;
constexpr Word ENTRY_WORDS = FRAME_WORDS + CALL_PROGRAM_WORDS + 4;

// Leaves the driver and goes back to the caller of call().
Step leave(run_state& s, call_driver& d, Word* top) {
    s.frame = d.caller;
    s.try_mark = d.try_mark;
    s.top = top;
    s.pc = d.ret;
    s.token = d.token;
    s.block = d.block;
    s.after_call = nullptr;
    --active;
    // An error goes on as the caller's error, wherever the evaluation ended
    // (the error scan may have brought it here).
    Word* v = value_resolve(value_back(top));
    return v == nullptr || is_error_header(*v) ? Step::scan : Step::next;
}

// The frame D of an evaluation and the words above it, as evaluate_next
// writes them for f with the argument pointer at `argument`; returns the
// position after them.
[[gnu::always_inline]] inline Word* write_evaluation(Word* frame, const call_driver& d,
                                                     component* f, Word* argument) {
    frame[FRAME_HEADER] = frame_depth(d.caller) << FRAME_DEPTH_SHIFT;
    frame[FRAME_RESULT] = 0;
    frame[FRAME_CALLER] = static_cast<Word>(frame - d.caller);
    frame[FRAME_TRY] = static_cast<Word>(frame - d.try_mark);
    store_address(frame + FRAME_RETURN, nullptr);
    store_address(frame + FRAME_CONTEXT, f);
    Word* code = frame + FRAME_WORDS;
    const lstring& name = effective_name(f);
    Word* after = write_token_instruction(code, Token_call, CALL_OPERANDS, name.start, name.end);
    set_operand_address(code, CALL_TARGET, f);
    *after = instruction_word(Code_end, 0);
    Word* pointer = code + CALL_PROGRAM_WORDS;
    pointer[0] = PTR_ABSOLUTE;
    store_address(pointer + 1, argument);
    pointer[3] = trailer_word(3);
    return pointer + 4;
}

// The next evaluation of the driver: its argument at d.end, its frame D
// above it, and the call of f from D (the general call step, as the entry's
// code would take it).
Step evaluate_next(run_state& s, call_driver& d) {
    d.plan.args = d.few; // the block may have moved since
    Word* failure = nullptr;
    Word* result = build_argument(d.end, d.plan, failure);
    component* f = d.plan.f;
    if (result != nullptr) {
        if (f->state == NOFOUND) {
            error_make_text(result, u"Error: component->state==NOFOUND.");
            failure = result;
        } else if (!stack_fits(result, ENTRY_WORDS)) {
            stack_full_error(result);
            failure = result;
        }
    }
    if (failure != nullptr) {
        // Back in the caller: the error over A.
        Word* start = d.plan.start;
        Word* top = value_copy(start, failure);
        return leave(s, d, top);
    }
    Word* frame = result;
    Word* code = frame + FRAME_WORDS;
    Word* after = code + 1 + CALL_OPERANDS;
    s.top = write_evaluation(frame, d, f, d.end);
    d.frame = frame;
    s.frame = frame;
    s.try_mark = frame;
    s.pc = code;
    s.token = code;
    s.block = nullptr;
    s.after_call = nullptr;
    if (cancel_pending()) {
        s.top = error_make_text(s.top, CANCELLED);
        return Step::scan;
    }
    // The common call where it applies, with its record kept while f stays
    // the target; the general call step otherwise, as for the entry's code.
    entry_call.pc = code;
    entry_call.next = after;
    if (entry_target != f) {
        entry_call.record = call_record{};
        entry_target = f;
    }
    if (call_plain(s, entry_call, nullptr) != nullptr) return Step::next;
    // A frame that the general call pushes goes on at the evaluation's end.
    s.after_call = &call_end_op;
    Step step = call_by_name(s);
    s.after_call = nullptr;
    return step;
}

// Reads again what the call() at op may do at once: the target that the
// path cache holds for the path `chars` of n units, by the rules of the
// call record for one argument.
void read_fn_record(const decoded_op& op, const char16_t* chars, Word n) {
    call_record& record = op.record;
    record = call_record{};
    if (n == 0 || chars[0] != u'|') return;
    path_key key;
    if (!make_path_key(key, path_kind::call, root_container(), chars, n)) return;
    const char16_t* text = nullptr;
    // A target not kept yet is looked up by the general step, which keeps it.
    component* f = cached_path(key, &text);
    if (f == nullptr) return;
    read_call_target(record, f, 0);
    if (!record.plain) return;
    record.lookups = lookup_generation();
    record.context = f;
    record.path = text;
    record.path_length = n;
}

} // namespace

const decoded_op* call_fn_plain(run_state& s, const decoded_op& op) {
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
        record.path_length != n ||
        std::memcmp(record.path, chars, std::size_t(n) * sizeof(char16_t)) != 0) {
        read_fn_record(op, chars, n);
        if (!record.plain) return nullptr;
    }
    Word depth = call_depth(s);
    if (depth == RECURSION_QUESTION_DEPTH || !driver_room() || host_stack_exhausted())
        return nullptr;
    // The words as the general steps write them: the bracket packed into A,
    // the argument's pointer at T, the evaluation's frame D with its code and
    // the pointer to the argument's pointer, then the target's frame.
    Word g_size = value_size(g);
    Word x_size = value_size(x);
    Word* a = g;
    Word packed = g_size + x_size;
    Word* t = a + packed + 3;
    Word* frame = t + 4;
    const Word names = record.names;
    Word* callee = frame + FRAME_WORDS + CALL_PROGRAM_WORDS + 4 + 2 * names;
    if (!call_fits(callee, FRAME_WORDS + std::size_t(record.room))) return nullptr;
    // The bracket, as tuple_pack packs it: x moves up by one word, g by two.
    Word* member = a + 2 + g_size;
    std::memmove(member, x, std::size_t(x_size) * sizeof(Word));
    std::memmove(a + 2, g, std::size_t(g_size) * sizeof(Word));
    a[0] = tuple_header(2);
    a[1] = packed;
    a[packed + 2] = trailer_word(packed + 2);
    component* f = record.context;
    call_driver& d = drivers[active++];
    d.plan.start = a;
    d.plan.f = f;
    d.plan.count = 1;
    d.plan.args = d.few;
    d.few[0] = {nullptr, member, 0};
    d.evaluations = 0;
    d.caller = s.frame;
    d.try_mark = s.try_mark;
    d.results = d.end = t;
    d.ret = op.next;
    d.token = op.op_token ? op.op : s.token;
    d.block = s.block;
    d.after = op.next_op;
    d.frame = frame;
    t[0] = PTR_ABSOLUTE;
    store_address(t + 1, member);
    t[3] = trailer_word(3);
    Word* above = write_evaluation(frame, d, f, t);
    Word* code = frame + FRAME_WORDS;
    s.frame = frame;
    s.try_mark = frame;
    s.token = code;
    std::int32_t result = 0;
    if (names != 0) {
        set_frame_parameter(callee, 0, member);
        result = static_cast<std::int32_t>(callee - (above - 4));
    }
    push_frame(s, callee, depth, names, result, code + 1 + CALL_OPERANDS, f, record.start,
               record.block, &call_end_op);
    return record.first;
}

const decoded_op* call_end_plain(run_state& s, Step& step) {
    if (active == 0) return nullptr;
    call_driver& d = drivers[active - 1];
    // A result that is a value of its own but a tuple: the general steps
    // move it to D, copy it to the results and, after the last evaluation,
    // from there over A, where the copy to the results leaves room for a
    // second one.
    if (d.frame != s.frame || !frame_has_value(s)) return nullptr;
    Word* v = value_back(s.top);
    if (!is_plain_value(*v) || is_tuple_header(*v)) return nullptr;
    Word size = value_size(v);
    d.plan.args = d.few; // the block may have moved since
    bool more = false;
    for (Word i = 0; i < d.plan.count; ++i)
        more = more || d.plan.args[i].remaining != 0;
    step = Step::next;
    if (more) {
        // The next evaluation, as call_evaluated goes on to it.
        std::memmove(d.end, v, std::size_t(size) * sizeof(Word));
        d.end += size;
        ++d.evaluations;
        advance_arguments(d.plan);
        step = evaluate_next(s, d);
        return &decoded_op::unknown;
    }
    if (d.evaluations != 0 || !stack_fits(d.end + size, std::size_t(size) + 1)) return nullptr;
    Word* top = value_copy_down(d.plan.start, v);
    s.frame = d.caller;
    s.try_mark = d.try_mark;
    s.top = top;
    s.pc = d.ret;
    s.token = d.token;
    s.block = d.block;
    s.after_call = nullptr;
    --active;
    return d.after != nullptr ? d.after : &decoded_op::unknown;
}

Step call_in_run(run_state& s, Word* (*nested)(const run_state& s)) {
    if (!driver_room()) {
        s.top = nested(s);
        s.pc = next_instruction(s.pc);
        return Step::check;
    }
    call_driver& d = *new (&drivers[active]) call_driver{};
    call_argument* allocated = nullptr;
    Word* done = read_call(s.top, d.plan, d.few, 4, allocated);
    owned_block<call_argument> block(allocated, "call arguments");
    if (done == nullptr && d.plan.count > 4) {
        // Many arguments: the nested run, with its block of them.
        done = nested(s);
    }
    if (done != nullptr) {
        s.top = done;
        s.pc = next_instruction(s.pc);
        return Step::check;
    }
    ++active;
    d.caller = s.frame;
    d.try_mark = s.try_mark;
    d.results = d.end = s.top;
    d.ret = next_instruction(s.pc);
    d.token = s.token;
    d.block = s.block;
    return evaluate_next(s, d);
}

Word* running_call_frame(const run_state& s) {
    if (active == 0) return nullptr;
    Word* frame = drivers[active - 1].frame;
    return frame > s.entry && frame <= s.frame ? frame : nullptr;
}

Step call_evaluated(run_state& s) {
    ZFET_ASSERT(active > 0 && drivers[active - 1].frame == s.frame);
    call_driver& d = drivers[active - 1];
    d.plan.args = d.few; // the block may have moved since
    Word* result = s.frame;
    if (is_error_header(*result)) return leave(s, d, value_copy(d.plan.start, result));
    Word size = value_size(result);
    std::memmove(d.end, result, std::size_t(size) * sizeof(Word));
    d.end += size;
    ++d.evaluations;
    if (advance_arguments(d.plan)) return evaluate_next(s, d);
    return leave(s, d, call_result(d.plan, d.results, d.end, d.evaluations));
}

void release_call_drivers() {
    mem_resize(drivers, 0, "call drivers");
    drivers = nullptr;
    capacity = 0;
    active = 0;
}

} // namespace zfet
