// tostr and strlen: a value as a string with the options of the conversion,
// and the length of a string.
#include <cstring>

#include "operations/operand.h"
#include "operations/operations.h"
#include "operations/stack_operands.h"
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

Word* strlen_rule(Word* out, Word*, const Word* v) {
    if (!is_string(v)) return result_error(out, Operand_Not_Supported);
    return push_integer(out, string_length(v));
}

} // namespace

Word* fn_tostr(Word* top) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    if (Word* done = check_argument_count(x.start, *x.value, 2)) return done;
    Word flags;
    if (!read_options(tuple_member(x.value, 0), flags))
        return error_make_text(x.start, OPTIONS_INVALID);
    Word* value = tuple_member(x.value, 1);
    if (is_error_value(value)) return value_copy_or_null(x.start, value);
    // An integer is its digits, which the conversion below would write as
    // they are: written at once where the stack has room for the
    // conversion's words many times over.
    if (*value == HDR_INTEGER && (flags & (VTS_STRUCTURE | VTS_TYPE_NAMES)) == 0 &&
        stack_fits(top, 64)) {
        char16_t digits[80];
        char16_t* end = number_to_text(digits, integer_of(value), int(flags & 0xFFu));
        auto n = std::size_t(end - digits);
        std::memcpy(string_chars(x.start), digits, n * sizeof(char16_t));
        return string_finish(x.start, string_chars(x.start) + n);
    }
    // Converted above the argument, then moved down over it.
    Word* after = write_reference(top, value);
    if (is_error_header(*top)) return value_copy(x.start, top);
    return value_move_down(x.start, value_to_string(after, flags));
}

Word* fn_strlen(Word* top) {
    return unary_operation(top, fn_strlen, strlen_rule);
}

} // namespace zfet
