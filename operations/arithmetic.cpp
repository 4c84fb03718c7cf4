// Arithmetic over the numeric kinds: negation, sum and difference (with the
// character and string rules), product, the quotients, the remainder and the
// powers. Integers wrap modulo 2^64 (computed unsigned, so nothing overflows
// in C++), floats follow IEEE-754, and complex products and quotients are
// formed in extended precision with the recovery of infinite parts.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

#include "operations/operand.h"
#include "operations/operations.h"
#include "operations/plain.h"
#include "values/convert.h"
#include "values/stack.h"

namespace zfet {

namespace {

using ComplexX = std::complex<long double>;

bool is_real(const Number& n) {
    return n.kind == NumKind::integer || n.kind == NumKind::real;
}
bool is_numeric(const Number& n) {
    return n.kind != NumKind::other;
}

std::int64_t wrap(std::uint64_t bits) {
    return static_cast<std::int64_t>(bits);
}

// The product and quotient of two complex numbers: GCC's long double complex
// operators recover infinities the way IEC 60559 complex arithmetic asks.
Complex multiply_extended(const Complex& a, const Complex& b) {
    ComplexX r = ComplexX(a.real(), a.imag()) * ComplexX(b.real(), b.imag());
    return {static_cast<double>(r.real()), static_cast<double>(r.imag())};
}

Complex divide_extended(const Complex& a, const Complex& b) {
    ComplexX r = ComplexX(a.real(), a.imag()) / ComplexX(b.real(), b.imag());
    return {static_cast<double>(r.real()), static_cast<double>(r.imag())};
}

// --- negation, sum, difference, product, quotient ---------------------------

Word* neg_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: return push_integer(out, wrap(0 - std::uint64_t(n.i)));
        case NumKind::real: return push_float(out, -n.re);
        case NumKind::complex: return push_complex(out, -n.re, -n.im);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// The character rule looks at the left operand only: a wchar shifted by an
// integer-class value stays a wchar, its code taken modulo 65536.
bool is_wchar(const Word* v) {
    return kind_of(*v) == KIND_WCHAR;
}

Word* add_rule(Word* out, Word*, const Word* left, const Word* right) {
    Number a = read_number(left);
    Number b = read_number(right);
    if (!is_numeric(a) || !is_numeric(b)) return result_error(out, Operand_Not_Supported);
    if (a.kind == NumKind::integer && b.kind == NumKind::integer && is_wchar(left))
        return push_wchar(out, Word(std::uint64_t(a.i) + std::uint64_t(b.i)) & 0xFFFFu);
    if (is_real(a) && is_real(b)) return push_real(out, real_sum(a, b));
    if (a.kind == NumKind::complex && b.kind == NumKind::complex)
        return push_complex(out, a.re + b.re, a.im + b.im);
    if (a.kind == NumKind::complex) return push_complex(out, a.re + real_of(b), a.im);
    return push_complex(out, real_of(a) + b.re, b.im);
}

Word* sub_rule(Word* out, Word*, const Word* left, const Word* right) {
    Number a = read_number(left);
    Number b = read_number(right);
    if (!is_numeric(a) || !is_numeric(b)) return result_error(out, Operand_Not_Supported);
    if (a.kind == NumKind::integer && b.kind == NumKind::integer && is_wchar(left))
        return push_wchar(out, Word(std::uint64_t(a.i) - std::uint64_t(b.i)) & 0xFFFFu);
    if (is_real(a) && is_real(b)) return push_real(out, real_difference(a, b));
    if (a.kind == NumKind::complex && b.kind == NumKind::complex)
        return push_complex(out, a.re - b.re, a.im - b.im);
    if (a.kind == NumKind::complex) return push_complex(out, a.re - real_of(b), a.im);
    return push_complex(out, real_of(a) - b.re, -b.im);
}

Word* mul_rule(Word* out, Word*, const Word* left, const Word* right) {
    Number a = read_number(left);
    Number b = read_number(right);
    if (!is_numeric(a) || !is_numeric(b)) return result_error(out, Operand_Not_Supported);
    if (is_real(a) && is_real(b)) return push_real(out, real_product(a, b));
    if (is_real(a)) return push_complex(out, real_of(a) * b.re, real_of(a) * b.im);
    if (is_real(b)) return push_complex(out, a.re * real_of(b), a.im * real_of(b));
    return push_complex(out, multiply_extended(complex_of(a), complex_of(b)));
}

Word* div_rule(Word* out, Word*, const Word* left, const Word* right) {
    Number a = read_number(left);
    Number b = read_number(right);
    if (!is_numeric(a) || !is_numeric(b)) return result_error(out, Operand_Not_Supported);
    if (is_real(a) && is_real(b)) return push_real(out, real_quotient(a, b));
    if (is_real(b)) return push_complex(out, a.re / real_of(b), a.im / real_of(b));
    return push_complex(out, divide_extended(complex_of(a), complex_of(b)));
}

Word* mod_rule(Word* out, Word*, const Word* left, const Word* right) {
    if (value_type_class(left) != TC_INTEGER || value_type_class(right) != TC_INTEGER)
        return result_error(out, Only_On_Integer_Number);
    std::int64_t a = value_get_integer(left);
    std::int64_t b = value_get_integer(right);
    if (b == 0) return result_error(out, Division_By_Zero);
    // INT64_MIN % -1 overflows in C++; every remainder by -1 is 0.
    return push_integer(out, b == -1 ? 0 : a % b);
}

// --- powers ------------------------------------------------------------------

// Steps taken one by one before the rest of a float power is computed at
// once; integer bases reach 0, +-1 or an infinity long before this.
constexpr std::uint64_t POWER_STEPS = std::uint64_t(1) << 16;

// b multiplied `count` times, rounded after each step. Once the product is
// 0, infinite or NaN, or |b| is 1, further factors can change only the
// sign, which follows the parity of the remaining count.
double repeated_product(double b, std::uint64_t count) {
    double p = 1.0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t remaining = count - i;
        if (p == 0.0 || std::isinf(p) || std::isnan(p) || std::fabs(b) == 1.0)
            return (remaining & 1) ? p * b : p;
        if (i == POWER_STEPS) {
            double m = std::pow(std::fabs(b), static_cast<double>(remaining));
            return p * ((b < 0 && (remaining & 1)) ? -m : m);
        }
        p *= b;
    }
    return p;
}

std::uint64_t magnitude(std::int64_t n) {
    return n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
}

Word* integer_power(Word* out, std::int64_t b, std::int64_t n) {
    if (n == 0) return push_integer(out, 1);
    double p = repeated_product(static_cast<double>(b), magnitude(n));
    if (n > 0) {
        std::int64_t t = truncate_to_integer(p);
        if (static_cast<double>(t) == p) return push_integer(out, t);
        return push_float(out, p);
    }
    double q = 1.0 / p;
    if (q == -1.0) return push_integer(out, -1);
    return push_float(out, q);
}

Word* float_integer_power(Word* out, double b, std::int64_t n) {
    if (n == 0) return push_float(out, 1.0);
    double p = repeated_product(b, magnitude(n));
    return push_float(out, n > 0 ? p : 1.0 / p);
}

Word* real_power(Word* out, double b, double e) {
    if (b < 0 && std::floor(e) != e) return push_complex(out, complex_power({b, 0.0}, {e, 0.0}));
    return push_float(out, std::pow(b, e));
}

Word* pow_rule(Word* out, Word*, const Word* left, const Word* right) {
    Number b = read_number(left);
    Number e = read_number(right);
    if (!is_numeric(b) || !is_numeric(e)) return result_error(out, Operand_Not_Supported);
    if (b.kind != NumKind::complex && e.kind == NumKind::integer) {
        if (b.kind == NumKind::integer) return integer_power(out, b.i, e.i);
        return float_integer_power(out, b.re, e.i);
    }
    if (b.kind != NumKind::complex && e.kind == NumKind::real)
        return real_power(out, real_of(b), e.re);
    return push_complex(out, complex_power(complex_of(b), complex_of(e)));
}

// --- string concatenation ----------------------------------------------------

// Both texts are written above the stack top as one string value, which then
// moves down over the operands.
Word* concatenate_texts(Word* top, const Binary& b) {
    if (!stack_fits(top, 4)) return stack_full_error(b.start);
    // Keep the word after the text free for the trailer.
    const auto* limit = reinterpret_cast<const char16_t*>(stack_limit() - 1);
    // Two strings that lie on the stack themselves, the left one at the
    // start, where the text above the top would fit: the right one's
    // characters join the left one's where they are, which gives the words
    // that the copy down gives.
    Word* right_start = value_back(top);
    if (b.left == b.start && b.right == right_start && is_string(b.left) && is_string(b.right) &&
        in_stack(top)) {
        Word n1 = string_length(b.left);
        Word n2 = string_length(b.right);
        const char16_t* text = string_chars(top);
        if (text <= limit && std::size_t(limit - text) >= std::size_t(n1) + n2 + 1) {
            char16_t* joined = string_chars(b.start);
            std::memmove(joined + n1, string_chars(b.right), std::size_t(n2) * sizeof(char16_t));
            return string_finish(b.start, joined + n1 + n2);
        }
    }
    char16_t* end = ValToStr_bounded(b.left, string_chars(top), limit, 0);
    if (end != nullptr) end = ValToStr_bounded(b.right, end, limit, 0);
    if (end == nullptr) return stack_full_error(b.start);
    string_finish(top, end);
    return value_copy(b.start, top);
}

} // namespace

Word* op_neg(Word* top) {
    Word* start;
    const Word* v;
    switch (plain_single(top, start, v)) {
        case HDR_INTEGER: return push_integer(start, wrap(0 - std::uint64_t(integer_of(v))));
        case HDR_FLOAT: return push_float(start, -float_of(v));
        default: return unary_operation(top, op_neg, neg_rule);
    }
}

// Each operator first tries two plain integers or two plain floats, which
// need neither the string, tuple and character rules nor the promotions.
Word* op_add(Word* top) {
    // Two strings of their own, the common join: the rules below come to it.
    Word* right = value_back(top);
    Word* left = value_back(right);
    if (is_string(left) && is_string(right))
        return concatenate_texts(top, Binary{left, left, right});
    if (Word* done = plain_binary(Oper_add, top)) return done;
    Binary b = fetch_binary(top);
    if (Word* done = binary_error_rule(top, b)) return done;
    if (value_type_class(b.left) == TC_STRING || value_type_class(b.right) == TC_STRING)
        return concatenate_texts(top, b);
    if (is_tuple_header(*b.left) || is_tuple_header(*b.right))
        return map_binary(top, b, op_add, Oper_add);
    return add_rule(b.start, top, b.left, b.right);
}

Word* op_sub(Word* top) {
    if (Word* done = plain_binary(Oper_sub, top)) return done;
    return binary_operation(top, op_sub, sub_rule, Oper_sub);
}

Word* op_mul2(Word* top) {
    if (Word* done = plain_binary(Oper_mul2, top)) return done;
    return binary_operation(top, op_mul2, mul_rule, Oper_mul2);
}

Word* op_div2(Word* top) {
    if (Word* done = plain_binary(Oper_div2, top)) return done;
    return binary_operation(top, op_div2, div_rule, Oper_div2);
}

Word* op_div1(Word* top) {
    Binary b = fetch_binary(top);
    if (Word* done = binary_error_rule(top, b)) return done;
    if (is_tuple_header(*b.right)) return result_error(b.start, Right_IsNot_Single);
    return op_div2(top);
}

Word* op_divI(Word* top) {
    if (Word* done = plain_binary(Oper_divI, top)) return done;
    return fn_floor(op_div2(top));
}

Word* op_mod(Word* top) {
    if (Word* done = plain_binary(Oper_mod, top)) return done;
    return binary_operation(top, op_mod, mod_rule);
}
Word* op_pow2(Word* top) {
    return binary_operation(top, op_pow2, pow_rule);
}

Word* op_pow1(Word* top) {
    Binary b = fetch_binary(top);
    if (Word* done = binary_error_rule(top, b)) return done;
    if (is_tuple_header(*b.left)) return result_error(b.start, Left_IsNot_Single);
    if (is_tuple_header(*b.right)) return result_error(b.start, Right_IsNot_Single);
    return op_pow2(top);
}

} // namespace zfet
