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
#include "interpreter/call_fn.h"
#include "interpreter/machine.h"
#include "support/assert.h"
#include "support/host_stack.h"
#include "support/memory.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

using detail::call_argument;
using detail::call_driver;
using detail::call_end_op;
using detail::call_plan;
using detail::CALL_PROGRAM_WORDS;
using detail::driver_capacity;
using detail::driver_room;
using detail::drivers;
using detail::drivers_active;
using detail::ENTRY_WORDS;
using detail::write_evaluation;

namespace {

// Runs component code from within a built-in function: fn_eval evaluates a text in a temporary
// container, fn_call finds a function by its path and evaluates it once or several times. Both
// take the value that ends at top, build above it, and replace it only at the end, because text,
// path and arguments are still read from it. deep_copy gives fn_call a result with its references
// followed, which stays valid once that value is overwritten. Failures come back as an error value
// in its place.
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
        // A slot that designates nothing still takes one word, so the tuple around it keeps its
        // member count.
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
    // Only tuples recurse, so the host stack is tested here and not for flat values.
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
    // Written last, because the size is known only after the members: two integers of 3 words each
    // end at dst + 8, so dst[1] is 6.
    dst[0] = tuple_header(n);
    dst[1] = Word(p - dst - 2);
    return p;
}

} // namespace

// Members are copied without trailers; the single one added at the end holds the number of words
// before it, 8 for a tuple of two integers. On failure the error is written at dst, over the
// partial copy.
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

call_driver* detail::drivers = nullptr;
int detail::driver_capacity = 0;
int detail::drivers_active = 0;
const decoded_op detail::call_end_op{.kind = op_kind::call_end};

void detail::complete_single(call_driver& d) {
    d.single = false;
    Word* t = d.frame - 4;
    d.plan.count = 1;
    d.plan.args = d.few;
    d.few[0] = {nullptr, load_address<Word>(t + 1), 0};
    d.evaluations = 0;
    d.results = d.end = t;
}

bool detail::grow_drivers() {
    int more = driver_capacity == 0 ? 64 : driver_capacity * 2;
    void* grown =
        mem_resize(drivers, static_cast<long long>(more * sizeof(call_driver)), "call drivers");
    if (grown == nullptr) return false;
    drivers = static_cast<call_driver*>(grown);
    driver_capacity = more;
    return true;
}

namespace {

// The call of the entry's code as the common loop would decode it, and the
// target its record was read for.
decoded_op entry_call{.kind = op_kind::call, .next_op = &call_end_op};
const component* entry_target = nullptr;

// Leaves the driver and goes back to the caller of call().
Step leave(run_state& s, call_driver& d, Word* top) {
    detail::leave_driver(s, d, top);
    // An error goes on as the caller's error, wherever the evaluation ended
    // (the error scan may have brought it here).
    Word* v = value_resolve(value_back(top));
    return v == nullptr || is_error_header(*v) ? Step::scan : Step::next;
}

// The evaluation of one integer argument whose frame D would lie at
// `frame`, done completely or not begun (false), when the entry's call
// record holds for f and f's code is one shape of small arithmetic: the
// shape's result kept at d.end, as the target's steps, its return and the
// end of the evaluation would keep it, after the call's checks of depth
// and room (call_plain's, on the words that evaluate_next writes). The
// first evaluation of a target reads its record on the general side.
bool evaluate_leaf(call_driver& d, Word* frame) {
    const call_record& record = entry_call.record;
    if (entry_target != d.plan.f || record.generation != record_generation() ||
        record.leaf == nullptr || d.plan.count != 1)
        return false;
    const Word* x = d.plan.args[0].current;
    if (*x != HDR_INTEGER || frame_depth(d.caller) + 1 == RECURSION_QUESTION_DEPTH) return false;
    // The call's frame would lie above the pointer to the argument, at
    // the top that write_evaluation gives.
    if (!call_fits(frame + ENTRY_WORDS + 2, FRAME_WORDS + std::size_t(record.room))) return false;
    const decoded_op* shape = record.leaf;
    std::int64_t v = integer_of(x);
    std::int64_t w = is_parameters_op(shape->kind) ? v : shape->constant;
    // Room: the argument's pointer and D lie above d.end.
    Word* done = integer_rule<false>(shape->id, v, w, d.end);
    if (done == nullptr) return false;
    d.end = done - 1; // kept without the trailer, as call_evaluated keeps it
    ++d.evaluations;
    return true;
}

// The next evaluation of the driver: its argument at d.end, its frame D
// above it, and the call of f from D (the general call step, as the entry's
// code would take it). Evaluations that evaluate_leaf does go on to the
// next at once; after the last, back in the caller.
Step evaluate_next(run_state& s, call_driver& d) {
    d.plan.args = d.few; // the block may have moved since
    Word* failure = nullptr;
    Word* result;
    component* f = d.plan.f;
    for (;;) {
        result = build_argument(d.end, d.plan, failure);
        if (result != nullptr) {
            if (f->state == NOFOUND) {
                error_make_text(result, u"Error: component->state==NOFOUND.");
                failure = result;
            } else if (!stack_fits(result, ENTRY_WORDS)) {
                stack_full_error(result);
                failure = result;
            }
        }
        if (failure != nullptr || cancel_pending() || !evaluate_leaf(d, result)) break;
        if (!advance_arguments(d.plan))
            return leave(s, d, call_result(d.plan, d.results, d.end, d.evaluations));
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

} // namespace

// Reads again what the call() at op may do at once: the target that the
// path cache holds for the path `chars` of n units, by the rules of the
// call record for one argument.
void detail::read_fn_record(const decoded_op& op, const char16_t* chars, Word n) {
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
    record.lookups = zfet::lookup_generation();
    record.context = f;
    record.path = text;
    record.path_length = n;
}

const decoded_op* call_end_next(run_state& s, Step& step) {
    call_driver& d = drivers[drivers_active - 1];
    Word* v = value_back(s.top);
    Word size = value_size(v);
    // The next evaluation, as call_evaluated goes on to it.
    std::memmove(d.end, v, std::size_t(size) * sizeof(Word));
    d.end += size;
    ++d.evaluations;
    advance_arguments(d.plan);
    step = evaluate_next(s, d);
    return &decoded_op::unknown;
}

Step call_in_run(run_state& s, Word* (*nested)(const run_state& s)) {
    if (!driver_room()) {
        s.top = nested(s);
        s.pc = next_instruction(s.pc);
        return Step::check;
    }
    call_driver& d = *new (&drivers[drivers_active]) call_driver{};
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
    ++drivers_active;
    d.caller = s.frame;
    d.try_mark = s.try_mark;
    d.results = d.end = s.top;
    d.ret = next_instruction(s.pc);
    d.token = s.token;
    d.block = s.block;
    return evaluate_next(s, d);
}

Word* running_call_frame(const run_state& s) {
    if (drivers_active == 0) return nullptr;
    Word* frame = drivers[drivers_active - 1].frame;
    return frame > s.entry && frame <= s.frame ? frame : nullptr;
}

Step call_evaluated(run_state& s) {
    ZFET_ASSERT(drivers_active > 0 && drivers[drivers_active - 1].frame == s.frame);
    call_driver& d = drivers[drivers_active - 1];
    if (d.single) complete_single(d);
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
    driver_capacity = 0;
    drivers_active = 0;
}

} // namespace zfet
