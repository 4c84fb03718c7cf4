// The elementary functions of one number (rounding, factorial, roots,
// exponential and logarithm, trigonometric and hyperbolic functions, the
// parts of a complex number) and the two-argument integer functions gcd and
// ilog. Each function picks the real or the complex computation by the
// argument's kind and has its own rule outside the real domain: a switch to
// a complex result, NaN, or the error Argument_OutOf_Domain.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

#include "operations/operand.h"
#include "operations/operations.h"
#include "operations/plain.h"
#include "support/assert.h"
#include "values/error.h"

namespace zfet {

namespace {

// Integers are returned unchanged and bypass double, which could not hold every value beyond 2^53
// exactly. A real gives an integer as well, so 2.7 becomes the integer 2. Complex values and
// non-numbers are refused.
Word* floor_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    if (n.kind == NumKind::integer) return push_integer(out, n.i);
    if (n.kind == NumKind::real) return push_integer(out, floor_value(n.re));
    return result_error(out, Operand_Not_Supported);
}

Word* ceil_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    if (n.kind == NumKind::integer) return push_integer(out, n.i);
    // std::ceil has already moved the value up to a whole number, so the truncation only changes
    // its type: -1.5 becomes -1.0 and then the integer -1.
    if (n.kind == NumKind::real) return push_integer(out, truncate_to_integer(std::ceil(n.re)));
    return result_error(out, Operand_Not_Supported);
}

// floor of sqrt: a negative or NaN argument has a complex root, which floor
// does not take.
Word* isqrt_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    if (n.kind != NumKind::integer && n.kind != NumKind::real)
        return result_error(out, Operand_Not_Supported);
    // Integers are widened to double too, so both kinds share one path: 10 has the root 3.16...,
    // which floors to 3.
    double x = real_of(n);
    if (!(x >= 0)) return result_error(out, Operand_Not_Supported);
    return push_integer(out, floor_value(std::sqrt(x)));
}

// An integer argument gives an integer product modulo 2^64, and a real one gives a float through
// the gamma function, so 5 yields the integer 120 and 5.0 a float.
Word* factorial_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    if (n.kind == NumKind::integer) {
        if (n.i < 0) return result_error(out, Argument_OutOf_Domain);
        // 66! holds 2^64, so every larger product is 0 modulo 2^64.
        if (n.i >= 66) return push_integer(out, 0);
        // The product is kept unsigned because unsigned wrap-around is defined, while signed
        // overflow is not. Up to 20! the result is exact; 21! already wraps and reads as a
        // negative number once it is cast back to signed.
        std::uint64_t p = 1;
        // For 0 and 1 the loop body does not run, which leaves the correct product of 1.
        for (std::int64_t k = 2; k <= n.i; ++k)
            p *= std::uint64_t(k);
        return push_integer(out, static_cast<std::int64_t>(p));
    }
    if (n.kind == NumKind::real) {
        // x! is computed as gamma(x + 1), whose first pole is at x = -1, so the domain ends just
        // above it: -0.5 is accepted and -1.0 is an error. NaN fails this comparison and passes
        // through tgamma as NaN.
        if (n.re <= -1) return result_error(out, Argument_OutOf_Domain);
        return push_float(out, std::tgamma(n.re + 1));
    }
    return result_error(out, Operand_Not_Supported);
}

// --- roots, exponential, logarithm, trigonometry ---------------------------------

enum class Fn {
    sqrt,
    cbrt,
    exp,
    log,
    cos,
    sin,
    tan,
    acos,
    asin,
    atan,
    cosh,
    sinh,
    tanh,
    acosh,
    asinh,
    atanh,
};

// The exponent shared by the real and the complex cube root. Both are computed as powers, so the
// real one follows the rules of pow, not those of std::cbrt.
constexpr double ONE_THIRD = 1.0 / 3.0;

// NaN fails both comparisons and so counts as outside, which makes acos and asin of NaN a domain
// error.
bool in_unit_interval(double x) {
    return x >= -1 && x <= 1;
}

// The functions of a real argument whose result is a float: false where the
// result is complex or an error (real_case below gives those).
bool real_float(Fn f, double x, double& r) {
    // r is written only on the paths that return true, so a caller must check the result before
    // reading it.
    switch (f) {
        case Fn::sqrt:
            // Written as a negated >= so that NaN is turned away together with the negatives; -0.0
            // passes.
            if (!(x >= 0)) return false;
            r = std::sqrt(x);
            return true;
        // pow gives NaN for a negative finite base with a fractional exponent, so the cube root of
        // the real -8 is NaN and not -2.
        case Fn::cbrt: r = std::pow(x, ONE_THIRD); return true;
        case Fn::exp: r = std::exp(x); return true;
        case Fn::log:
            // Zero is refused along with negatives and NaN, so log of 0 becomes a domain error
            // instead of -inf.
            if (!(x > 0)) return false;
            r = std::log(x);
            return true;
        case Fn::cos: r = std::cos(x); return true;
        case Fn::sin: r = std::sin(x); return true;
        case Fn::tan: r = std::tan(x); return true;
        case Fn::acos:
            if (!in_unit_interval(x)) return false;
            r = std::acos(x);
            return true;
        case Fn::asin:
            if (!in_unit_interval(x)) return false;
            r = std::asin(x);
            return true;
        case Fn::atan: r = std::atan(x); return true;
        case Fn::cosh: r = std::cosh(x); return true;
        case Fn::sinh: r = std::sinh(x); return true;
        case Fn::tanh: r = std::tanh(x); return true;
        // There is no domain test here: below 1 the library returns NaN, and that NaN is the
        // result. atanh behaves the same way beyond -1 and 1. Both must keep returning true, since
        // float_for_every_float lists them as total.
        case Fn::acosh: r = std::acosh(x); return true;
        case Fn::asinh: r = std::asinh(x); return true;
        case Fn::atanh: r = std::atanh(x); return true;
    }
    return false;
}

// Handles one real argument in two steps: the float result where real_float has one, otherwise the
// replacement chosen by function. Only sqrt, log, acos and asin can get past the first step.
Word* real_case(Fn f, Word* out, double x) {
    double r = 0;
    if (real_float(f, x, r)) return push_float(out, r);
    switch (f) {
        case Fn::sqrt: {
            // 0 * s keeps the NaN of sqrt(-inf) in the real part.
            double s = std::sqrt(-x);
            // For -4, s is 2 and the result is the complex pair (0, 2). A NaN argument also
            // arrives here and gives NaN in both parts.
            return push_complex(out, 0.0 * s, s);
        }
        // The kind of the argument decides, not its value: a real -1 is a domain error for log,
        // while a complex -1 + 0i has a logarithm in complex_case.
        case Fn::log:
        case Fn::acos:
        case Fn::asin: return result_error(out, Argument_OutOf_Domain);
        default: return result_error(out, Operand_Not_Supported);
    }
}

Word* complex_case(Fn f, Word* out, const Complex& z) {
    switch (f) {
        case Fn::sqrt: return push_complex(out, std::sqrt(z));
        case Fn::cbrt: return push_complex(out, complex_power(z, {ONE_THIRD, 0.0}));
        case Fn::exp: return push_complex(out, std::exp(z));
        case Fn::log:
            // The modulus is 0 only when both parts are zero, the one point where the logarithm
            // has no value. A NaN modulus fails the test as well.
            if (!(std::abs(z) > 0)) return result_error(out, Argument_OutOf_Domain);
            return push_complex(out, std::log(z));
        case Fn::cos: return push_complex(out, std::cos(z));
        case Fn::sin: return push_complex(out, std::sin(z));
        case Fn::tan: return push_complex(out, std::tan(z));
        // Only the closed unit disc, although the functions exist beyond it.
        case Fn::acos:
            // The test is on the modulus, not on each part: 0.8 + 0.7i has modulus of about 1.06
            // and is refused although both parts lie below 1. The negated form refuses a NaN
            // modulus too.
            if (!(std::abs(z) <= 1)) return result_error(out, Argument_OutOf_Domain);
            return push_complex(out, std::acos(z));
        case Fn::asin:
            if (!(std::abs(z) <= 1)) return result_error(out, Argument_OutOf_Domain);
            return push_complex(out, std::asin(z));
        case Fn::atan: return push_complex(out, std::atan(z));
        case Fn::cosh: return push_complex(out, std::cosh(z));
        case Fn::sinh: return push_complex(out, std::sinh(z));
        case Fn::tanh: return push_complex(out, std::tanh(z));
        case Fn::acosh: return push_complex(out, std::acosh(z));
        case Fn::asinh: return push_complex(out, std::asinh(z));
        case Fn::atanh: return push_complex(out, std::atanh(z));
    }
    return result_error(out, Operand_Not_Supported);
}

// The kernel of the function for one plain member.
template <Fn f> Word* elementary_member(Word* out, const Word* v) {
    Number n;
    double r = 0;
    // The order matters, since n is filled by plain_number before real_of reads it. Null means
    // that nothing was written to out, either because the member is not a plain number or because
    // its result is not a float, as for sqrt of -4.
    if (!plain_number(v, n) || !real_float(f, real_of(n), r)) return nullptr;
    return write_float(out, r);
}

// The functions whose real rule gives a float for every float (real_float
// holds for every number), and their float kernel.
constexpr bool float_for_every_float(Fn f) {
    // These four must match the functions for which real_float can return false. A new domain test
    // there needs a new entry here, or the assertion in float_member fails.
    return f != Fn::sqrt && f != Fn::log && f != Fn::acos && f != Fn::asin;
}
template <Fn f> double float_member(double x) {
    double r = 0;
    bool real = real_float(f, x, r);
    // Holds because float_kernel instantiates this template only for functions that pass
    // float_for_every_float.
    ZFET_ASSERT(real);
    (void)real;
    return r;
}
// Chosen at compile time: the address of float_member for a total function, and null for sqrt,
// log, acos and asin, which may need a complex result or an error for some floats.
template <Fn f> constexpr FloatKernel float_kernel() {
    if constexpr (float_for_every_float(f)) return float_member<f>;
    return nullptr;
}

// The general path, which covers every kind of operand. Integers are widened to double first, so
// sqrt of the integer 4 is the float 2.0.
template <Fn f> Word* elementary_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer:
        case NumKind::real: return real_case(f, out, real_of(n));
        case NumKind::complex: return complex_case(f, out, {n.re, n.im});
        default: return result_error(out, Operand_Not_Supported);
    }
}

// --- parts of a complex number ------------------------------------------------

Word* cabs_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: // INT64_MIN has no positive counterpart and stays itself
            // The negation is done in unsigned arithmetic because negating INT64_MIN as a signed
            // number would overflow. For -5 the unsigned subtraction wraps around to 5.
            return push_integer(out, n.i < 0 ? std::int64_t(0 - std::uint64_t(n.i)) : n.i);
        case NumKind::real: return push_float(out, std::fabs(n.re));
        // hypot avoids the overflow of squaring the parts: 1e200 and 1e200 give about 1.41e200,
        // where the plain sum of squares would be infinite.
        case NumKind::complex: return push_float(out, std::hypot(n.re, n.im));
        default: return result_error(out, Operand_Not_Supported);
    }
}

Word* carg_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer:
            // The kind of the result depends on the sign here: a negative integer gives the float
            // pi, any other integer gives the integer 0.
            if (n.i < 0) return push_float(out, std::numbers::pi);
            return push_integer(out, 0);
        // -0.0 does not compare below 0, so its angle is 0.0 and not pi.
        case NumKind::real: return push_float(out, n.re < 0 ? std::numbers::pi : 0.0);
        // atan2 takes the imaginary part first and uses both signs to find the quadrant: -1 - 1i
        // gives -3/4 pi, where atan of the quotient would give pi/4.
        case NumKind::complex: return push_float(out, std::atan2(n.im, n.re));
        default: return result_error(out, Operand_Not_Supported);
    }
}

// An integer keeps its kind, while real and complex operands both give a float, read from the same
// field re.
Word* real_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: return push_integer(out, n.i);
        case NumKind::real:
        case NumKind::complex: return push_float(out, n.re);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// The zero returned for a number without an imaginary part has the operand's kind: integer 0 for
// an integer, 0.0 for a real.
Word* imag_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: return push_integer(out, 0);
        case NumKind::real: return push_float(out, 0.0);
        case NumKind::complex: return push_float(out, n.im);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// Unlike real_rule, this turns an integer into a float: conj of 3 is 3.0. A real stays real and
// does not become a complex number with a zero part.
Word* conj_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer:
        case NumKind::real: return push_float(out, real_of(n));
        // The sign of a zero flips too, so 1 + 0i becomes 1 - 0i.
        case NumKind::complex: return push_complex(out, n.re, -n.im);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// The projection onto the Riemann sphere: an infinite part sends z to
// (+inf, +-0); NaN parts alone leave it as it is.
Word* proj_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer:
        case NumKind::real: return push_float(out, real_of(n));
        case NumKind::complex:
            // One infinite part is enough, even when the other is NaN. For example (-inf, -3)
            // becomes (+inf, -0.0): the sign of the real part is dropped and that of the imaginary
            // part survives on the zero.
            if (std::isinf(n.re) || std::isinf(n.im))
                return push_complex(out, INFINITY, std::copysign(0.0, n.im));
            return push_complex(out, n.re, n.im);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// --- gcd and ilog ---------------------------------------------------------------

// The two members of a two-argument call, or the error that replaces it.
struct TwoIntegers {
    // Null when both integers were read; first and second have meaning only in that case, so
    // callers test this field first.
    Word* done; // the new top when an error was written
    std::int64_t first;
    std::int64_t second;
};

// Checks the argument in stages, each relying on the one before: an error value is passed on with
// top unchanged, then the count must be 2, and only then are the member slots read.
TwoIntegers two_integers(Word* top) {
    Unary u = fetch_unary(top);
    if (is_error_value(u.value)) return {top, 0, 0};
    if (Word* e = check_argument_count(u.start, *u.value, 2)) return {e, 0, 0};
    Word* slot = u.value + 2;
    Word* a = value_resolve(slot);
    Word* b = value_resolve(value_next(slot));
    // Both members must have the integer type itself; a float such as 4.0 is refused even though
    // it is whole.
    if (value_type_class(a) != TC_INTEGER || value_type_class(b) != TC_INTEGER)
        return {result_error(u.start, Only_On_Integer_Number), 0, 0};
    return {nullptr, value_get_integer(a), value_get_integer(b)};
}

// INT64_MIN % -1 overflows in C++ and is undefined, yet any remainder by -1 is 0, so that divisor
// is answered without dividing. b must not be 0; the loop in fn_gcd ensures this.
std::int64_t remainder_of(std::int64_t a, std::int64_t b) {
    return b == -1 ? 0 : a % b;
}

} // namespace

Word* fn_floor(Word* top) {
    return unary_operation(top, fn_floor, floor_rule);
}
Word* fn_ceil(Word* top) {
    return unary_operation(top, fn_ceil, ceil_rule);
}
Word* fn_isqrt(Word* top) {
    return unary_operation(top, fn_isqrt, isqrt_rule);
}
Word* fn_factorial(Word* top) {
    return unary_operation(top, fn_factorial, factorial_rule);
}

// float_kernel is null for sqrt, because a negative float needs a complex result that a kernel
// returning a double cannot express. The same call for cbrt below yields a real kernel.
Word* fn_sqrt(Word* top) {
    return unary_operation(top, fn_sqrt, elementary_rule<Fn::sqrt>, elementary_member<Fn::sqrt>,
                           float_kernel<Fn::sqrt>());
}
Word* fn_cbrt(Word* top) {
    return unary_operation(top, fn_cbrt, elementary_rule<Fn::cbrt>, elementary_member<Fn::cbrt>,
                           float_kernel<Fn::cbrt>());
}
Word* fn_exp(Word* top) {
    return unary_operation(top, fn_exp, elementary_rule<Fn::exp>, elementary_member<Fn::exp>,
                           float_kernel<Fn::exp>());
}
Word* fn_log(Word* top) {
    return unary_operation(top, fn_log, elementary_rule<Fn::log>, elementary_member<Fn::log>,
                           float_kernel<Fn::log>());
}
Word* fn_cos(Word* top) {
    return unary_operation(top, fn_cos, elementary_rule<Fn::cos>, elementary_member<Fn::cos>,
                           float_kernel<Fn::cos>());
}
Word* fn_sin(Word* top) {
    return unary_operation(top, fn_sin, elementary_rule<Fn::sin>, elementary_member<Fn::sin>,
                           float_kernel<Fn::sin>());
}
Word* fn_tan(Word* top) {
    return unary_operation(top, fn_tan, elementary_rule<Fn::tan>, elementary_member<Fn::tan>,
                           float_kernel<Fn::tan>());
}
Word* fn_acos(Word* top) {
    return unary_operation(top, fn_acos, elementary_rule<Fn::acos>, elementary_member<Fn::acos>,
                           float_kernel<Fn::acos>());
}
Word* fn_asin(Word* top) {
    return unary_operation(top, fn_asin, elementary_rule<Fn::asin>, elementary_member<Fn::asin>,
                           float_kernel<Fn::asin>());
}
Word* fn_atan(Word* top) {
    return unary_operation(top, fn_atan, elementary_rule<Fn::atan>, elementary_member<Fn::atan>,
                           float_kernel<Fn::atan>());
}
Word* fn_cosh(Word* top) {
    return unary_operation(top, fn_cosh, elementary_rule<Fn::cosh>, elementary_member<Fn::cosh>,
                           float_kernel<Fn::cosh>());
}
Word* fn_sinh(Word* top) {
    return unary_operation(top, fn_sinh, elementary_rule<Fn::sinh>, elementary_member<Fn::sinh>,
                           float_kernel<Fn::sinh>());
}
Word* fn_tanh(Word* top) {
    return unary_operation(top, fn_tanh, elementary_rule<Fn::tanh>, elementary_member<Fn::tanh>,
                           float_kernel<Fn::tanh>());
}
Word* fn_acosh(Word* top) {
    return unary_operation(top, fn_acosh, elementary_rule<Fn::acosh>, elementary_member<Fn::acosh>,
                           float_kernel<Fn::acosh>());
}
Word* fn_asinh(Word* top) {
    return unary_operation(top, fn_asinh, elementary_rule<Fn::asinh>, elementary_member<Fn::asinh>,
                           float_kernel<Fn::asinh>());
}
Word* fn_atanh(Word* top) {
    return unary_operation(top, fn_atanh, elementary_rule<Fn::atanh>, elementary_member<Fn::atanh>,
                           float_kernel<Fn::atanh>());
}

// No kernels are passed for this group of functions, so their rules alone decide the result,
// including whether an integer operand gives an integer or a float.
Word* fn_cabs(Word* top) {
    return unary_operation(top, fn_cabs, cabs_rule);
}
Word* fn_carg(Word* top) {
    return unary_operation(top, fn_carg, carg_rule);
}
Word* fn_real(Word* top) {
    return unary_operation(top, fn_real, real_rule);
}
Word* fn_imag(Word* top) {
    return unary_operation(top, fn_imag, imag_rule);
}
Word* fn_conj(Word* top) {
    return unary_operation(top, fn_conj, conj_rule);
}
Word* fn_proj(Word* top) {
    return unary_operation(top, fn_proj, proj_rule);
}

Word* fn_gcd(Word* top) {
    TwoIntegers args = two_integers(top);
    if (args.done != nullptr) return args.done;
    // Both members have been copied out as integers by now, so the result can be written over the
    // argument.
    Word* out = value_back(top);
    // Only a zero second member is an error. With a zero first member the loop below does not run
    // and the second is returned unchanged: (0, 5) gives 5.
    if (args.second == 0) return result_error(out, Division_By_Zero);
    // Euclid with truncating remainders, so the sign follows the operands.
    std::int64_t u = args.second;
    std::int64_t v = args.first;
    // For (12, 18) the pair u, v goes 18, 12, then 12, 6, then 6, 0, and the result is 6. For (4,
    // -6) it goes -6, 4, then 4, -2, then -2, 0, so the result is -2.
    while (v != 0) {
        std::int64_t r = remainder_of(u, v);
        u = v;
        v = r;
    }
    return push_integer(out, u);
}

Word* fn_ilog(Word* top) {
    TwoIntegers args = two_integers(top);
    if (args.done != nullptr) return args.done;
    Word* out = value_back(top);
    // The base is the first argument and the number whose logarithm is taken is the second.
    auto base = static_cast<double>(args.first);
    auto x = static_cast<double>(args.second);
    // Both must be positive before std::log is called, since log of 0 is -inf and log of a
    // negative number is NaN.
    if (!(x > 0) || !(base > 0)) return result_error(out, Argument_OutOf_Domain);
    // Change of base by dividing natural logarithms: for base 2 and x = 10 the quotient is about
    // 3.32, which floors to 3.
    return push_integer(out, floor_value(std::log(x) / std::log(base)));
}

} // namespace zfet
