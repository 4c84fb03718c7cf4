// The shared operand handling of the operations: the error rule, error
// results, the per-value rule and the numeric reading.
#include "operations/operand.h"

#include "support/host_stack.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

Word plain_pair_general(Word* top, PlainPair& p) {
    Word* right_start = value_back(top);
    Word* left_start = value_back(right_start);
    const Word* left = value_resolve(left_start);
    const Word* right = value_resolve(right_start);
    if (left == nullptr || right == nullptr || *left != *right) return 0;
    if (*left != HDR_INTEGER && *left != HDR_FLOAT) return 0;
    p = {left_start, left, right};
    return *left;
}

Word* binary_error_rule(Word* top, const Binary& b) {
    if (is_error_value(b.right)) return top;
    if (is_error_value(b.left)) return value_copy_or_null(b.start, b.left);
    return nullptr;
}

Word* result_error(Word* out, Word message_id) {
    if (!stack_fits(out, 2)) return stack_full_error(out);
    out[0] = error_header(message_id);
    out[1] = trailer_word(1);
    return out + 2;
}

namespace {

// Each nesting level of a per-value operation is one level of host
// recursion; a tuple nested deeper than the host stack allows is an error.
Word* nesting_error(Word* out) {
    return error_make_text(out, u"Tuples are nested too deeply.");
}

} // namespace

Word* map_unary(Word* top, const Unary& u, Operation self) {
    if (host_stack_exhausted()) return nesting_error(u.start);
    Word* result = tuple_map(top, u.value, self);
    return value_copy(u.start, result);
}

Word* map_binary(Word* top, const Binary& b, Operation self) {
    if (host_stack_exhausted()) return nesting_error(b.start);
    Word* result = tuple_map_pair(top, b.left, b.right, self);
    return value_copy(b.start, result);
}

Word* unary_operation(Word* top, Operation self, UnaryRule rule) {
    Unary u = fetch_unary(top);
    if (is_error_value(u.value)) return top;
    if (is_tuple_header(*u.value)) return map_unary(top, u, self);
    return rule(u.start, top, u.value);
}

Word* binary_operation(Word* top, Operation self, BinaryRule rule) {
    Binary b = fetch_binary(top);
    if (Word* done = binary_error_rule(top, b)) return done;
    if (is_tuple_header(*b.left) || is_tuple_header(*b.right)) return map_binary(top, b, self);
    return rule(b.start, top, b.left, b.right);
}

Number read_number(const Word* v) {
    switch (value_type_class(v)) {
        case TC_INTEGER: return {NumKind::integer, value_get_integer(v), 0.0, 0.0};
        case TC_FLOAT: return {NumKind::real, 0, value_get_float(v), 0.0};
        case TC_COMPLEX: return {NumKind::complex, 0, complex_real(v), complex_imag(v)};
        default: return {NumKind::other, 0, 0.0, 0.0};
    }
}

std::int64_t truncate_to_integer(double x) {
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}

Complex complex_power(const Complex& z, const Complex& w) {
    return std::exp(w * std::log(z));
}

} // namespace zfet
