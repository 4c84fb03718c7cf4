// Plain members: integers and floats written as themselves (an integer-class
// wchar or bool is not plain, nor is anything reached through a pointer that
// is not resolved first). The rules of + - .* ./ and of the order for two
// real numbers are written here once; the general rules of arithmetic.cpp and
// compare.cpp call them for their integer and float cases, and the kernels of
// whole tuples (vector, range, sum, max, min, the member-wise operators, the
// elementary functions, the matrix product) call them member by member, so
// both paths give the same words.
#pragma once

#include <cstdint>

#include "operations/operand.h"
#include "values/value.h"

namespace zfet {

// Reads a resolved value that is a plain integer or float; false for any
// other value (and for none).
inline bool plain_number(const Word* v, Number& n) {
    if (v == nullptr) return false;
    if (*v == HDR_INTEGER) {
        n = {NumKind::integer, integer_of(v), 0.0, 0.0};
        return true;
    }
    if (*v == HDR_FLOAT) {
        n = {NumKind::real, 0, float_of(v), 0.0};
        return true;
    }
    return false;
}

// The words of an integer or a float without a trailer; returns the
// position after them.
inline Word* write_real(Word* at, const Number& n) {
    return n.kind == NumKind::integer ? write_integer(at, n.i) : write_float(at, n.re);
}
inline Word real_words(const Number& n) {
    return n.kind == NumKind::integer ? 3 : 4;
}
inline Word* push_real(Word* top, const Number& n) {
    return n.kind == NumKind::integer ? push_integer(top, n.i) : push_float(top, n.re);
}

// The four rules for two real numbers (integer class or float): two
// integers give the integer modulo 2^64 (the quotient is always a float),
// anything else the float computed from both as doubles (float_sum, ...).
inline Number real_sum(const Number& a, const Number& b) {
    if (a.kind == NumKind::integer && b.kind == NumKind::integer)
        return {NumKind::integer, std::int64_t(std::uint64_t(a.i) + std::uint64_t(b.i)), 0.0, 0.0};
    return {NumKind::real, 0, float_sum(real_of(a), real_of(b)), 0.0};
}
inline Number real_difference(const Number& a, const Number& b) {
    if (a.kind == NumKind::integer && b.kind == NumKind::integer)
        return {NumKind::integer, std::int64_t(std::uint64_t(a.i) - std::uint64_t(b.i)), 0.0, 0.0};
    return {NumKind::real, 0, float_difference(real_of(a), real_of(b)), 0.0};
}
inline Number real_product(const Number& a, const Number& b) {
    if (a.kind == NumKind::integer && b.kind == NumKind::integer)
        return {NumKind::integer, std::int64_t(std::uint64_t(a.i) * std::uint64_t(b.i)), 0.0, 0.0};
    return {NumKind::real, 0, float_product(real_of(a), real_of(b)), 0.0};
}
inline Number real_quotient(const Number& a, const Number& b) {
    return {NumKind::real, 0, float_quotient(real_of(a), real_of(b)), 0.0};
}
// a < b: as integers when both are, else as doubles (false with a NaN).
inline bool real_less(const Number& a, const Number& b) {
    if (a.kind == NumKind::integer && b.kind == NumKind::integer) return a.i < b.i;
    return real_of(a) < real_of(b);
}
// a == b: as integers when both are, else as doubles.
inline bool real_equal(const Number& a, const Number& b) {
    if (a.kind == NumKind::integer && b.kind == NumKind::integer) return a.i == b.i;
    return real_of(a) == real_of(b);
}

// The operation IDs that a member-wise kernel computes for plain members,
// and their rule: the number (arithmetic) or the bool (comparison) of a and
// b. True when `id` has such a rule.
inline bool plain_member_rule(Word id, const Number& a, const Number& b, Number& number,
                              int& truth) {
    truth = -1;
    switch (id) {
        case Oper_add: number = real_sum(a, b); return true;
        case Oper_sub: number = real_difference(a, b); return true;
        case Oper_mul2: number = real_product(a, b); return true;
        case Oper_div2: number = real_quotient(a, b); return true;
        case LessThan: truth = real_less(a, b); return true;
        case GreaterThan: truth = real_less(b, a); return true;
        case Assignment:
        case EqualTo: truth = real_equal(a, b); return true;
        default: return false;
    }
}

} // namespace zfet
