// tostr and strlen: a value as a string with the options of the conversion,
// and the length of a string.
#include "operations/operations.h"
#include "operations/stack_operands.h"
#include "support/host_stack.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

const char16_t* const OPTIONS_INVALID = u"First argument must have integers only:\r\n (<base> [, "
                                        u"<total_places> [, <decimal_places>]]).";

// The flag word of the options: an integer, the empty tuple, or (flags [,
// total places [, decimal places]]). The places are checked but not used.
bool read_options(Word* options, Word& flags) {
    if (value_type_class(options) == TC_INTEGER) {
        flags = Word(value_get_integer(options));
        return true;
    }
    if (options == nullptr || !is_tuple_header(*options) || tuple_count(options) > 3) return false;
    flags = 0;
    Word n = tuple_count(options);
    Word* slot = options + 2;
    for (Word i = 0; i < n; ++i) {
        Word* member = value_resolve(slot);
        if (value_type_class(member) != TC_INTEGER) return false;
        if (i == 0) flags = Word(value_get_integer(member));
        slot = value_next(slot);
    }
    return true;
}

} // namespace

Word* fn_tostr(Word* top) {
    StackOperand x = stack_operand(top);
    if (is_error_or_none(x.value)) return top;
    if (Word* done = check_argument_count(x.at, *x.value, 2)) return done;
    Word flags;
    if (!read_options(tuple_member(x.value, 0), flags))
        return error_make_text(x.at, OPTIONS_INVALID);
    Word* value = tuple_member(x.value, 1);
    if (is_error_or_none(value)) return value_copy_or_null(x.at, value);
    // Converted above the argument, then moved down over it.
    Word* after = write_reference(top, value);
    if (is_error_header(*top)) return value_copy(x.at, top);
    return value_move_down(x.at, value_to_string(after, flags));
}

Word* fn_strlen(Word* top) {
    StackOperand x = stack_operand(top);
    if (is_error_or_none(x.value)) return top;
    if (is_tuple_header(*x.value)) {
        // One level of host recursion per level of nesting.
        if (host_stack_exhausted()) return error_make_text(x.at, u"Value is nested too deeply.");
        return value_copy(x.at, tuple_map(top, x.value, fn_strlen));
    }
    if (!is_string(x.value)) return error_make(x.at, 91, nullptr, 0);
    return push_integer(x.at, string_length(x.value));
}

} // namespace zfet
