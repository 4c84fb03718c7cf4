// The table from instruction IDs to the operations that execute them.
#include <array>

#include "operations/operations.h"

namespace zfet {

namespace {

using detail::OPERATION_IDS;

constexpr std::array<Operation, OPERATION_IDS> make_table() {
    std::array<Operation, OPERATION_IDS> t{};
    t[12] = op_concat;
    t[20] = op_or;
    t[21] = op_and;
    t[22] = op_not;
    t[23] = op_mod;
    t[30] = op_equal;
    t[31] = op_equal;
    t[32] = op_same;
    t[33] = op_not_same;
    t[34] = op_not_equal;
    t[35] = op_less;
    t[36] = op_greater;
    t[37] = op_less_equal;
    t[38] = op_greater_equal;
    t[40] = op_pos;
    t[41] = op_neg;
    t[42] = op_add;
    t[43] = op_sub;
    t[49] = op_mul1; // the implicit product of juxtaposed operands
    t[50] = op_mul1;
    t[51] = op_mul2;
    t[52] = op_div1;
    t[53] = op_divI;
    t[54] = op_div2;
    t[55] = op_pow1;
    t[56] = op_pow2;
    t[60] = op_bit_or;
    t[61] = op_bit_xor;
    t[62] = op_bit_and;
    t[63] = op_bit_not;
    t[64] = op_shift_right;
    t[65] = op_shift_left;
    t[70] = op_not_available;
    t[71] = op_transpose;
    t[72] = op_index;
    t[90] = fn_factorial;
    for (Word id = 91; id <= 94; ++id)
        t[id] = op_not_available;
    t[95] = fn_gcd;
    t[96] = fn_ilog;
    t[97] = fn_isqrt;
    t[98] = fn_floor;
    t[99] = fn_ceil;
    t[100] = fn_sqrt;
    t[101] = fn_cbrt;
    t[102] = fn_exp;
    t[103] = fn_log;
    t[110] = fn_cos;
    t[111] = fn_sin;
    t[112] = fn_tan;
    t[113] = fn_acos;
    t[114] = fn_asin;
    t[115] = fn_atan;
    t[116] = fn_cosh;
    t[117] = fn_sinh;
    t[118] = fn_tanh;
    t[119] = fn_acosh;
    t[120] = fn_asinh;
    t[121] = fn_atanh;
    t[122] = fn_cabs;
    t[123] = fn_carg;
    t[124] = fn_real;
    t[125] = fn_imag;
    t[126] = fn_conj;
    t[127] = fn_proj;
    t[140] = fn_size;
    t[141] = fn_span;
    t[142] = fn_sum;
    t[143] = fn_max;
    t[144] = fn_min;
    t[150] = fn_vector;
    t[151] = fn_range;
    t[160] = fn_tostr;
    t[161] = op_not_available;
    t[162] = op_not_available;
    t[163] = fn_toflt;
    t[173] = fn_strlen;
    return t;
}

} // namespace

// Every ID not set here is executed by the interpreter itself (end, comma,
// replacement, condition, constants, try, eval, call, print, pushes and
// calls) or only advances the code.
constinit const std::array<Operation, OPERATION_IDS> detail::operation_table = make_table();

} // namespace zfet
