// Comparison, truth and bit operations: equality and sameness, the order of
// numbers and strings, not / and / or, and the bitwise operators on 64-bit
// patterns. The composed operators (!=, !==, <=, >=) apply `not` to the
// result of the operator they build on, so errors pass through them.
#include <algorithm>
#include <cstdint>

#include "operations/operand.h"
#include "operations/operations.h"

namespace zfet {

namespace {

bool is_real(const Number& n) {
    return n.kind == NumKind::integer || n.kind == NumKind::real;
}

bool both_strings(const Word* left, const Word* right) {
    return value_type_class(left) == TC_STRING && value_type_class(right) == TC_STRING;
}

// Negative, 0 or positive as the left string orders before, with or after
// the right one, by UTF-16 code unit; a proper prefix orders first.
int compare_strings(const Word* left, const Word* right) {
    Word ln = string_length(left);
    Word rn = string_length(right);
    const char16_t* a = string_chars(left);
    const char16_t* b = string_chars(right);
    Word n = std::min(ln, rn);
    for (Word k = 0; k < n; ++k)
        if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
    return ln == rn ? 0 : (ln < rn ? -1 : 1);
}

Word* equal_rule(Word* out, Word*, const Word* left, const Word* right) {
    if (both_strings(left, right)) return push_bool(out, compare_strings(left, right) == 0);
    Number a = read_number(left);
    Number b = read_number(right);
    bool equal = false;
    if (a.kind == NumKind::other || b.kind == NumKind::other) {
        equal = false; // a ratio, an array or a string beside a number equals nothing
    } else if (a.kind == NumKind::integer && b.kind == NumKind::integer) {
        equal = a.i == b.i;
    } else if (is_real(a) && is_real(b)) {
        equal = real_of(a) == real_of(b);
    } else if (a.kind == NumKind::complex && b.kind == NumKind::complex) {
        equal = a.re == b.re && a.im == b.im;
    } else if (a.kind == NumKind::complex) {
        equal = a.re == real_of(b) && a.im == 0.0;
    } else {
        equal = real_of(a) == b.re && b.im == 0.0;
    }
    return push_bool(out, equal);
}

Word* less_rule(Word* out, Word*, const Word* left, const Word* right) {
    if (both_strings(left, right)) return push_bool(out, compare_strings(left, right) < 0);
    Number a = read_number(left);
    Number b = read_number(right);
    if (!is_real(a) || !is_real(b)) return result_error(out, Operand_Not_Supported);
    if (a.kind == NumKind::integer && b.kind == NumKind::integer) return push_bool(out, a.i < b.i);
    return push_bool(out, real_of(a) < real_of(b));
}

Word* greater_rule(Word* out, Word* top, const Word* left, const Word* right) {
    return less_rule(out, top, right, left);
}

// The truth of a single value as `not` reads it; false for kinds that are
// neither numbers nor strings.
bool is_zero(const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: return n.i == 0;
        case NumKind::real: return n.re == 0.0;
        case NumKind::complex: return n.re == 0.0 && n.im == 0.0;
        default: break;
    }
    // Every string holds at least its terminating 0, so only a count of 0
    // (never produced) is false; kinds without a truth are "zero" as well.
    return value_type_class(v) == TC_STRING ? low_field(*v) == 0 : true;
}

Word* not_rule(Word* out, Word*, const Word* v) {
    return push_bool(out, is_zero(v));
}

// and / or see truth only in the numeric pairs and in two strings; every
// other pair gives false.
bool truth_pair(const Word* left, const Word* right) {
    if (both_strings(left, right)) return true;
    return read_number(left).kind != NumKind::other && read_number(right).kind != NumKind::other;
}

Word* and_rule(Word* out, Word*, const Word* left, const Word* right) {
    return push_bool(out, truth_pair(left, right) && !is_zero(left) && !is_zero(right));
}

Word* or_rule(Word* out, Word*, const Word* left, const Word* right) {
    return push_bool(out, truth_pair(left, right) && (!is_zero(left) || !is_zero(right)));
}

// --- bits ---------------------------------------------------------------------

enum class Bits { bit_or, bit_xor, bit_and, shift_right, shift_left };

template <Bits op> Word* bits_rule(Word* out, Word*, const Word* left, const Word* right) {
    if (value_type_class(left) != TC_INTEGER || value_type_class(right) != TC_INTEGER)
        return result_error(out, Only_On_Integer_Number);
    auto a = static_cast<std::uint64_t>(value_get_integer(left));
    auto b = static_cast<std::uint64_t>(value_get_integer(right));
    unsigned shift = Word(b) & 63u; // the count is taken modulo 64 from the low word
    std::uint64_t r = 0;
    switch (op) {
        case Bits::bit_or: r = a | b; break;
        case Bits::bit_xor: r = a ^ b; break;
        case Bits::bit_and: r = a & b; break;
        case Bits::shift_left: r = a << shift; break;
        case Bits::shift_right: r = std::uint64_t(std::int64_t(a) >> shift); break;
    }
    return push_integer(out, static_cast<std::int64_t>(r));
}

Word* bit_not_rule(Word* out, Word*, const Word* v) {
    if (value_type_class(v) != TC_INTEGER) return result_error(out, Only_On_Integer_Number);
    return push_integer(out, ~value_get_integer(v));
}

} // namespace

// Each comparison first tries two plain integers or two plain floats.
Word* op_equal(Word* top) {
    if (Word* done = plain_binary(EqualTo, top)) return done;
    return binary_operation(top, op_equal, equal_rule);
}
Word* op_not_equal(Word* top) {
    if (Word* done = plain_binary(NotEqual, top)) return done;
    return op_not(op_equal(top));
}

Word* op_same(Word* top) {
    Word* after = op_equal(top);
    Word* result = value_resolve(value_back(after));
    if (result == nullptr || !is_tuple_header(*result)) return after;
    // A tuple of bools, nested as the operands were: every member is true
    // exactly when the sum of the negated members is false (or 0).
    return op_not(fn_sum(op_not(after)));
}

Word* op_not_same(Word* top) {
    return op_not(op_same(top));
}

Word* op_less(Word* top) {
    if (Word* done = plain_binary(LessThan, top)) return done;
    return binary_operation(top, op_less, less_rule);
}
// right < left, with the operands kept where they are.
Word* op_greater(Word* top) {
    if (Word* done = plain_binary(GreaterThan, top)) return done;
    return binary_operation(top, op_greater, greater_rule);
}
Word* op_less_equal(Word* top) {
    if (Word* done = plain_binary(LessOrEqual, top)) return done;
    return op_not(op_greater(top));
}
Word* op_greater_equal(Word* top) {
    if (Word* done = plain_binary(GreaterOrEqual, top)) return done;
    return op_not(op_less(top));
}

Word* op_not(Word* top) {
    Word* start;
    const Word* v;
    switch (plain_single(top, start, v)) {
        case HDR_INTEGER: return push_bool(start, integer_of(v) == 0);
        case HDR_FLOAT: return push_bool(start, float_of(v) == 0.0);
        case HDR_TRUE: return push_bool(start, false);
        case HDR_FALSE: return push_bool(start, true);
        default: return unary_operation(top, op_not, not_rule);
    }
}
Word* op_and(Word* top) {
    return binary_operation(top, op_and, and_rule);
}
Word* op_or(Word* top) {
    return binary_operation(top, op_or, or_rule);
}

Word* op_bit_or(Word* top) {
    return binary_operation(top, op_bit_or, bits_rule<Bits::bit_or>);
}
Word* op_bit_xor(Word* top) {
    return binary_operation(top, op_bit_xor, bits_rule<Bits::bit_xor>);
}
Word* op_bit_and(Word* top) {
    return binary_operation(top, op_bit_and, bits_rule<Bits::bit_and>);
}
Word* op_bit_not(Word* top) {
    return unary_operation(top, op_bit_not, bit_not_rule);
}
Word* op_shift_right(Word* top) {
    return binary_operation(top, op_shift_right, bits_rule<Bits::shift_right>);
}
Word* op_shift_left(Word* top) {
    return binary_operation(top, op_shift_left, bits_rule<Bits::shift_left>);
}

} // namespace zfet
