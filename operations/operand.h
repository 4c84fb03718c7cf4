// The pieces every operation shares: finding the operands by the back-walk,
// the error rule, error results that carry only a message ID, the numeric
// reading of operands, and the per-value rule that maps an operation over
// tuple members.
#pragma once

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

#include "tables/ids.h"
#include "values/value.h"

namespace zfet {

// An absent value (an absolute pointer to nothing) counts as the null word.
inline bool is_error_value(const Word* v) {
    return v == nullptr || is_error_header(*v);
}
inline bool is_tuple_value(const Word* v) {
    return v != nullptr && is_tuple_header(*v);
}

// The only operand of a unary operation: where it begins on the stack, and
// what it designates.
struct Unary {
    Word* start;
    Word* value;
};

// The two operands: the left one begins where the result goes.
struct Binary {
    Word* start;
    Word* left;
    Word* right;
};

inline Unary fetch_unary(Word* top) {
    Word* start = value_back(top);
    return {start, value_resolve(start)};
}

inline Binary fetch_binary(Word* top) {
    Word* right_start = value_back(top);
    Word* left_start = value_back(right_start);
    return {left_start, value_resolve(left_start), value_resolve(right_start)};
}

// Two operands that are plain numbers of the same kind, the common case of
// small arithmetic: two integers just pushed (two_pushed_integers), or any
// other pair for which plain_pair_general gives their common header
// (HDR_INTEGER or HDR_FLOAT) and fills the pair; any other pair gives 0 and
// takes the general path, which sees exactly the same operands.
struct PlainPair {
    Word* start;
    const Word* left;
    const Word* right;
};

// Two integers just pushed, each with its trailer: the back-walks of the
// general path would read exactly these words.
inline bool two_pushed_integers(const Word* top) {
    return top[-1] == trailer_word(3) && top[-4] == HDR_INTEGER && top[-5] == trailer_word(3) &&
           top[-8] == HDR_INTEGER;
}

// Operands reached through pointers, or floats.
Word plain_pair_general(Word* top, PlainPair& p);

inline std::int64_t integer_of(const Word* v) {
    return static_cast<std::int64_t>(load_pair(v + 1));
}
inline double float_of(const Word* v) {
    return std::bit_cast<double>(load_pair(v + 1));
}

// The operations with a rule for two plain numbers below.
inline bool has_plain_rule(Word id) {
    constexpr std::uint64_t ids =
        1ull << Oper_mod | 1ull << Assignment | 1ull << EqualTo | 1ull << NotEqual |
        1ull << LessThan | 1ull << GreaterThan | 1ull << LessOrEqual | 1ull << GreaterOrEqual |
        1ull << Oper_add | 1ull << Oper_sub | 1ull << Oper_implicit_mul | 1ull << Oper_mul1 |
        1ull << Oper_mul2 | 1ull << Oper_div1 | 1ull << Oper_div2 | 1ull << Oper_divI;
    return id < 64 && ((ids >> id) & 1) != 0;
}

// A float converted to an integer by truncation; anything outside the
// signed 64-bit range, infinities and NaN included, gives INT64_MIN.
inline std::int64_t truncate_to_integer(double x) {
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}

// The integer of floor: a positive float within about 0.000001 below an
// integer floors to that integer (the sum is formed in extended precision,
// then rounded).
inline std::int64_t floor_value(double x) {
    if (x > 0) {
        auto lifted = static_cast<double>(static_cast<long double>(x) + 0.000001L);
        return truncate_to_integer(std::floor(lifted));
    }
    return truncate_to_integer(std::floor(x));
}

// a // b of two integers: floor_value of their float quotient. Where b is
// positive and both are small, and the exact quotient's fraction lies at
// least 0.00001 below 1, that is the exact floor of a / b, which integers
// give at once: the float quotient then lies within the same two integers,
// and the lift of floor_value does not carry it past the upper one.
inline std::int64_t integer_quotient(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t small_a = std::int64_t(1) << 50;
    constexpr std::int64_t small_b = std::int64_t(1) << 40;
    if (b > 0 && b < small_b && a > -small_a && a < small_a) {
        std::int64_t n, f;
        if ((b & (b - 1)) == 0) {
            // A power of two, the common halving: the shift floors.
            n = a >> std::countr_zero(static_cast<std::uint64_t>(b));
            f = a & (b - 1);
        } else {
            n = a / b;
            f = a % b;
            if (f < 0) {
                n -= 1;
                f += b;
            }
        }
        if (100000 * (b - f) >= b) return n;
    }
    return floor_value(static_cast<double>(a) / static_cast<double>(b));
}

// The truth of comparison `id` of two numbers of one kind (integers or
// floats): 1 or 0, or -1 when `id` is no comparison. <= and >= are `not` of
// > and <, so a NaN makes them true.
template <typename T> [[gnu::always_inline]] inline int plain_comparison(Word id, T a, T b) {
    switch (id) {
        case Assignment:
        case EqualTo: return a == b;
        case NotEqual: return !(a == b);
        case LessThan: return a < b;
        case GreaterThan: return b < a;
        case LessOrEqual: return !(b < a);
        case GreaterOrEqual: return !(a < b);
        default: return -1;
    }
}

// The result of operation `id` on the integers a and b, pushed at out with
// its trailer; null when `id` has no rule for them, and for a remainder by 0.
// The results are those of the general rules: integers wrap modulo 2^64, a
// quotient is a float, the integer quotient // is the floor of that float,
// and no result is an error (but the stack-full one).
// Unchecked, the caller has made sure of the room for any of the results.
template <bool checked = true>
[[gnu::always_inline]] inline Word* integer_rule(Word id, std::int64_t a, std::int64_t b,
                                                 Word* out) {
    auto ua = static_cast<std::uint64_t>(a);
    auto ub = static_cast<std::uint64_t>(b);
    std::uint64_t n;
    bool truth;
    // One switch for the comparisons (those of plain_comparison) and the
    // arithmetic.
    switch (id) {
        case Assignment:
        case EqualTo: truth = a == b; goto compared;
        case NotEqual: truth = a != b; goto compared;
        case LessThan: truth = a < b; goto compared;
        case GreaterThan: truth = b < a; goto compared;
        case LessOrEqual: truth = !(b < a); goto compared;
        case GreaterOrEqual: truth = !(a < b); goto compared;
        case Oper_add: n = ua + ub; break;
        case Oper_sub: n = ua - ub; break;
        case Oper_implicit_mul:
        case Oper_mul1:
        case Oper_mul2: n = ua * ub; break;
        case Oper_mod:
            if (b == 0) return nullptr;
            // INT64_MIN % -1 overflows in C++; every remainder by -1 is 0.
            n = b == -1 ? 0 : static_cast<std::uint64_t>(a % b);
            break;
        case Oper_div1:
        case Oper_div2: {
            double q = static_cast<double>(a) / static_cast<double>(b);
            return checked ? push_float(out, q) : put_float(out, q);
        }
        case Oper_divI: n = static_cast<std::uint64_t>(integer_quotient(a, b)); break;
        default: return nullptr;
    }
    {
        auto result = static_cast<std::int64_t>(n);
        return checked ? push_integer(out, result) : put_integer(out, result);
    }
compared:
    return checked ? push_bool(out, truth) : put_bool(out, truth);
}

// The float arithmetic of the rules: IEEE leaves open which of two NaN
// operands a result carries, and a compiler may choose either way wherever
// it adds; here it is the left one's (quieted), so that every path that
// computes two floats gives the same words.
inline double float_sum(double a, double b) {
    return a != a ? a + a : a + b;
}
inline double float_difference(double a, double b) {
    return a != a ? a - a : a - b;
}
inline double float_product(double a, double b) {
    return a != a ? a * a : a * b;
}
inline double float_quotient(double a, double b) {
    return a != a ? a / a : a / b;
}

// As integer_rule for two floats.
template <bool checked = true> inline Word* float_rule(Word id, double a, double b, Word* out) {
    int truth = plain_comparison(id, a, b);
    if (truth >= 0) return checked ? push_bool(out, truth != 0) : put_bool(out, truth != 0);
    double x;
    switch (id) {
        case Oper_add: x = float_sum(a, b); break;
        case Oper_sub: x = float_difference(a, b); break;
        case Oper_implicit_mul:
        case Oper_mul1:
        case Oper_mul2: x = float_product(a, b); break;
        case Oper_div1:
        case Oper_div2: x = float_quotient(a, b); break;
        case Oper_divI: {
            std::int64_t n = floor_value(float_quotient(a, b));
            return checked ? push_integer(out, n) : put_integer(out, n);
        }
        default: return nullptr;
    }
    return checked ? push_float(out, x) : put_float(out, x);
}

// The operation `id` on two plain integers or two plain floats on top: the
// result written over the operands and the new top. Null for other operands
// and where the rules above have none; the general operation then sees
// exactly the same stack.
// The result lies within the operands' words, whose room is therefore known
// (unchecked, the caller knows that the operands lie in the stack).
template <bool checked = true>
[[gnu::always_inline]] inline Word* plain_binary(Word id, Word* top) {
    // Only two-operand operations may look for a second operand.
    if (!has_plain_rule(id)) return nullptr;
    if (two_pushed_integers(top))
        return integer_rule<checked>(id, integer_of(top - 8), integer_of(top - 4), top - 8);
    PlainPair p;
    Word header = plain_pair_general(top, p);
    if (header == HDR_INTEGER)
        return integer_rule<checked>(id, integer_of(p.left), integer_of(p.right), p.start);
    if (header == HDR_FLOAT)
        return float_rule<checked>(id, float_of(p.left), float_of(p.right), p.start);
    return nullptr;
}

// Two floats just pushed, each with its trailer.
inline bool two_pushed_floats(const Word* top) {
    return top[-1] == trailer_word(4) && top[-5] == HDR_FLOAT && top[-6] == trailer_word(4) &&
           top[-10] == HDR_FLOAT;
}

// As plain_binary (unchecked) for two integers or two floats just pushed;
// null for every other pair, which plain_binary may still take.
[[gnu::always_inline]] inline Word* pushed_binary(Word id, Word* top) {
    if (two_pushed_integers(top))
        return integer_rule<false>(id, integer_of(top - 8), integer_of(top - 4), top - 8);
    if (two_pushed_floats(top))
        return float_rule<false>(id, float_of(top - 10), float_of(top - 5), top - 10);
    return nullptr;
}

// The only operand when it is a plain integer, float or bool: its header
// (the general path takes every other, with 0).
inline Word plain_single(Word* top, Word*& start, const Word*& value) {
    start = value_back(top);
    value = value_resolve(start);
    if (value == nullptr) return 0;
    Word h = *value;
    return h == HDR_INTEGER || h == HDR_FLOAT || h == HDR_TRUE || h == HDR_FALSE ? h : 0;
}

// The error rule: a right error stays on top unchanged; otherwise a left
// error replaces both operands. Returns the new top when an error decided the
// result, else null.
Word* binary_error_rule(Word* top, const Binary& b);

// Writes an error value with the message ID and no text, with its trailer.
Word* result_error(Word* out, Word message_id);

// The per-value rule: the operation applied to every member, the result
// tuple built above top and copied down to the operand's start. The first
// member error is the whole result.
//
// A tuple whose members are all plain integers and floats is mapped at once
// by a kernel when the operation has one: for one operand a member kernel
// (which writes the result of one plain member, or gives null when it would
// not be plain), for two the ID of a rule of plain_member_rule (plain.h).
// The kernel writes the words the general path writes; any other member
// leaves the whole tuple to the general path.
//
// An operation whose rule gives a float for every float may also have a
// float kernel, the same rule on the number: a tuple of floats that is
// itself the operand on the stack then takes its results in place, member by
// member, since each is as large as the float it replaces (the words are
// those the general path writes, and its room is still required).
using MemberKernel = Word* (*)(Word* out, const Word* member);
using FloatKernel = double (*)(double x);
Word* map_unary(Word* top, const Unary& u, Operation self, MemberKernel kernel = nullptr,
                FloatKernel floats = nullptr);
Word* map_binary(Word* top, const Binary& b, Operation self, Word plain_id = 0);

// Whether the kernels of plain members are used (on unless a test compares
// them with the general path).
bool plain_kernels_on();
void set_plain_kernels(bool on);

// The common shape of the per-value operations: errors, then tuples, then
// the rule for single values, which writes its result at out and returns the
// new top. `top` is where scratch work may begin.
using UnaryRule = Word* (*)(Word* out, Word* top, const Word* v);
using BinaryRule = Word* (*)(Word* out, Word* top, const Word* left, const Word* right);
Word* unary_operation(Word* top, Operation self, UnaryRule rule, MemberKernel kernel = nullptr,
                      FloatKernel floats = nullptr);
Word* binary_operation(Word* top, Operation self, BinaryRule rule, Word plain_id = 0);

// The numeric reading of a single value.
enum class NumKind { other, integer, real, complex };
struct Number {
    NumKind kind;
    std::int64_t i; // integer class
    double re;      // float, or the real part of a complex
    double im;      // the imaginary part of a complex
};

Number read_number(const Word* v);

// The real value of an integer-class or float number.
inline double real_of(const Number& n) {
    return n.kind == NumKind::integer ? static_cast<double>(n.i) : n.re;
}

using Complex = std::complex<double>;

inline Complex complex_of(const Number& n) {
    return n.kind == NumKind::complex ? Complex(n.re, n.im) : Complex(real_of(n), 0.0);
}
inline Word* push_complex(Word* top, const Complex& z) {
    return push_complex(top, z.real(), z.imag());
}

// The principal value exp(w * log z).
Complex complex_power(const Complex& z, const Complex& w);

} // namespace zfet
