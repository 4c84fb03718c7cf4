// The built-in functions that run other code, eval and call(), and the deep
// copy of call()'s result.
#include "interpreter/control.h"

#include <cstring>

#include "components/component.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/path_cache.h"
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

Word* fn_call(Word* top) {
    Word* start = value_back(top);
    Word* a = value_resolve(start);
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
    call_argument few[4];
    owned_block<call_argument> block(count > 4 ? count : 0, "call arguments");
    if (count > 4 && !block) return error_out_of_memory(start);
    call_argument* args = count > 4 ? block.get() : few;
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

    // Each evaluation builds its argument above the results so far; its
    // result then takes the argument's place.
    Word* results = top;
    Word* end = results;
    Word evaluations = 0;
    Word* failure = nullptr;
    for (;;) {
        // Only a stack-full error can arise here; it stops the call.
        Word* p = end;
        bool full = false;
        if (count == 0) {
            p = push_empty_tuple(p);
            full = is_error_header(*value_back(p));
        }
        for (Word i = 0; i < count && !full; ++i) {
            p = write_absolute_pointer(p, args[i].current);
            full = is_error_header(*value_back(p));
        }
        if (!full && count >= 2) {
            p = tuple_pack(p, count);
            full = is_error_header(*value_back(p));
        }
        if (full) {
            failure = value_back(p);
            break;
        }
        if (host_stack_exhausted()) {
            failure = p;
            error_make_text(p, CALL_TOO_DEEP);
            break;
        }
        Word* result = p;
        evaluate_component(result, f, f, end);
        if (is_error_header(*result)) {
            failure = result;
            break;
        }
        Word size = value_size(result);
        std::memmove(end, result, std::size_t(size) * sizeof(Word));
        end += size;
        ++evaluations;
        bool advanced = false;
        for (Word i = 0; i < count; ++i) {
            if (args[i].remaining == 0) continue;
            args[i].slot = value_next(args[i].slot);
            args[i].current = value_resolve(args[i].slot);
            --args[i].remaining;
            advanced = true;
        }
        if (!advanced) break;
    }
    if (failure != nullptr) return value_copy(start, failure);

    if (evaluations > 1) {
        if (!stack_fits(end, 2)) return stack_full_error(start);
        Word words = Word(end - results);
        std::memmove(results + 2, results, std::size_t(words) * sizeof(Word));
        results[0] = tuple_header(evaluations);
        results[1] = words;
        end += 2;
    }
    Word* copy_end = deep_copy(end, results);
    return value_move_down(start, copy_end);
}

} // namespace zfet
