// Every operation of the language that the interpreter dispatches by ID.
// Each takes the stack top and returns the new stack top: it finds its
// operands by the back-walk, resolves them, and writes its result (always a
// plain value, never a relative pointer) where its first operand began,
// followed by the trailer. An error operand leaves the stack unchanged (the
// right one wins when both are errors).
#pragma once

#include <array>

#include "values/value.h"

namespace zfet {

// Arithmetic.
Word* op_neg(Word* top);  // 41 -x
Word* op_add(Word* top);  // 42 +
Word* op_sub(Word* top);  // 43 -
Word* op_mul1(Word* top); // 49, 50 * (matrix product, else .*)
Word* op_mul2(Word* top); // 51 .*
Word* op_div1(Word* top); // 52 /
Word* op_divI(Word* top); // 53 //
Word* op_div2(Word* top); // 54 ./
Word* op_pow1(Word* top); // 55 ^
Word* op_pow2(Word* top); // 56 .^
Word* op_mod(Word* top);  // 23 mod

// Comparison, logic and bits.
Word* op_equal(Word* top);         // 30 =, 31 ==
Word* op_same(Word* top);          // 32 ===
Word* op_not_same(Word* top);      // 33 !==
Word* op_not_equal(Word* top);     // 34 !=
Word* op_less(Word* top);          // 35 <
Word* op_greater(Word* top);       // 36 >
Word* op_less_equal(Word* top);    // 37 <=
Word* op_greater_equal(Word* top); // 38 >=
Word* op_or(Word* top);            // 20 or
Word* op_and(Word* top);           // 21 and
Word* op_not(Word* top);           // 22 not
Word* op_bit_or(Word* top);        // 60 |
Word* op_bit_xor(Word* top);       // 61 ^|
Word* op_bit_and(Word* top);       // 62 &
Word* op_bit_not(Word* top);       // 63 ~
Word* op_shift_right(Word* top);   // 64 >>
Word* op_shift_left(Word* top);    // 65 <<

// Elementary functions.
Word* fn_factorial(Word* top); // 90
Word* fn_gcd(Word* top);       // 95
Word* fn_ilog(Word* top);      // 96
Word* fn_isqrt(Word* top);     // 97
Word* fn_floor(Word* top);     // 98
Word* fn_ceil(Word* top);      // 99
Word* fn_sqrt(Word* top);      // 100
Word* fn_cbrt(Word* top);      // 101
Word* fn_exp(Word* top);       // 102
Word* fn_log(Word* top);       // 103
Word* fn_cos(Word* top);       // 110
Word* fn_sin(Word* top);       // 111
Word* fn_tan(Word* top);       // 112
Word* fn_acos(Word* top);      // 113
Word* fn_asin(Word* top);      // 114
Word* fn_atan(Word* top);      // 115
Word* fn_cosh(Word* top);      // 116
Word* fn_sinh(Word* top);      // 117
Word* fn_tanh(Word* top);      // 118
Word* fn_acosh(Word* top);     // 119
Word* fn_asinh(Word* top);     // 120
Word* fn_atanh(Word* top);     // 121
Word* fn_cabs(Word* top);      // 122
Word* fn_carg(Word* top);      // 123
Word* fn_real(Word* top);      // 124
Word* fn_imag(Word* top);      // 125
Word* fn_conj(Word* top);      // 126
Word* fn_proj(Word* top);      // 127

// Aggregates, sequences and conversions.
Word* fn_sum(Word* top);    // 142
Word* fn_vector(Word* top); // 150
Word* fn_range(Word* top);  // 151
Word* fn_tostr(Word* top);  // 160
Word* fn_toflt(Word* top);  // 163
Word* fn_strlen(Word* top); // 173

// Structural operations.
Word* op_concat(Word* top);    // 12 .,
Word* op_pos(Word* top);       // 40 unary +
Word* op_transpose(Word* top); // 71 ^T
Word* op_index(Word* top);     // 72 x[...]
Word* fn_size(Word* top);      // 140
Word* fn_span(Word* top);      // 141
Word* fn_max(Word* top);       // 143
Word* fn_min(Word* top);       // 144
// 70, 91 to 94, 161, 162: replaces the top value by "Operation not yet available!".
Word* op_not_available(Word* top);

namespace detail {
constexpr Word OPERATION_IDS = 188;
extern const std::array<Operation, OPERATION_IDS> operation_table;
} // namespace detail

// The operation of an instruction ID, or null for the IDs that the
// interpreter executes itself or that have no operation.
inline Operation operation_for_id(Word id) {
    return id < detail::OPERATION_IDS ? detail::operation_table[id] : nullptr;
}

} // namespace zfet
