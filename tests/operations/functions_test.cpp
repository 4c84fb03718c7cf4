// Elementary functions: rounding, factorial, roots, logarithm, the inverse
// functions' domains, the parts of a complex number, gcd and ilog.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "tests/operations/arith_values.h"
#include "values/error.h"

namespace zfet::test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = std::numbers::pi;

struct Case {
    const char* what;
    Operation fn;
    // Each function takes one value, so those with two arguments, such as fn_gcd, receive them as
    // a tuple of two members.
    V arg, want;
};

class Functions : public StackTest {
  protected:
    void run_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(run(c.fn, {c.arg}, c.want));
        }
    }
};

TEST_F(Functions, Rounding) {
    // Floor lifts a value just under an integer: 2.9999995 is 5e-7 short of 3 and gives 3, while
    // 2.999998 is 2e-6 short and gives 2. The lift must not reach -0.0000001, which still gives
    // -1, and ceil has no counterpart, so 2.0000001 gives 3. Values with no 64-bit integer result,
    // NaN among them, give INT64_MIN. The root of INT64_MAX is 3037000499 because the square of
    // 3037000500 is already too large. Nested tuples keep their shape.
    run_all({
        {"floor 2.9999995 lifted", fn_floor, F(2.9999995), I(3)},
        {"floor 2.999998", fn_floor, F(2.999998), I(2)},
        {"floor -2.9999995", fn_floor, F(-2.9999995), I(-3)},
        {"floor -0.0000001", fn_floor, F(-0.0000001), I(-1)},
        {"floor 1e300", fn_floor, F(1e300), I(INT64_MIN)},
        {"floor inf", fn_floor, F(inf), I(INT64_MIN)},
        {"floor NaN", fn_floor, F(nan), I(INT64_MIN)},
        {"floor 'a'", fn_floor, W('a'), I(97)},
        {"floor true", fn_floor, B(true), I(1)},
        {"floor 2i", fn_floor, C(0, 2), E(91)},
        {"floor string", fn_floor, S(u"1"), E(91)},
        {"ceil 2.0000001", fn_ceil, F(2.0000001), I(3)},
        {"ceil -2.9999995", fn_ceil, F(-2.9999995), I(-2)},
        {"ceil 5", fn_ceil, I(5), I(5)},
        {"ceil i", fn_ceil, C(0, 1), E(91)},
        {"isqrt 2.5", fn_isqrt, F(2.5), I(1)},
        {"isqrt 16", fn_isqrt, I(16), I(4)},
        {"isqrt max", fn_isqrt, I(INT64_MAX), I(3037000499)},
        {"isqrt -4", fn_isqrt, I(-4), E(91)},
        {"isqrt i", fn_isqrt, C(0, 1), E(91)},
        {"tuple", fn_floor, T({F(1.5), T({F(-1.5)})}), T({I(1), T({I(-2)})})},
    });
}

TEST_F(Functions, Factorial) {
    // Integer factorials wrap modulo 2^64, and 20! is the last that fits. 65! contains the factor
    // 2 exactly 63 times, which leaves only the sign bit, and 66! contains it 64 times, which
    // leaves 0. The row for INT64_MAX also expects 0, so the function must not multiply its way
    // through every factor. Floats follow gamma(x + 1), so 0.5! is half the root of pi. From -1
    // down they give error 93, even at -1.5, where gamma itself is finite.
    run_all({
        {"0!", fn_factorial, I(0), I(1)},
        {"20!", fn_factorial, I(20), I(2432902008176640000)},
        {"21! wraps", fn_factorial, I(21), I(-4249290049419214848)},
        {"65!", fn_factorial, I(65), I(-9223372036854775807 - 1)},
        {"66!", fn_factorial, I(66), I(0)},
        {"max!", fn_factorial, I(INT64_MAX), I(0)},
        {"-1", fn_factorial, I(-1), E(93)},
        {"0.5!", fn_factorial, F(0.5), F(std::sqrt(pi) / 2, 1e-15)},
        {"-0.5!", fn_factorial, F(-0.5), F(std::sqrt(pi), 1e-15)},
        {"-1.0!", fn_factorial, F(-1), E(93)},
        {"-1.5!", fn_factorial, F(-1.5), E(93)},
        {"complex", fn_factorial, C(1, 0), E(91)},
    });
}

TEST_F(Functions, RootsExpLog) {
    // The type of the argument decides what happens to negative numbers. sqrt turns to a complex
    // result by itself, so one tuple can yield both 2.0 and 2i. cbrt of the integer -8 is NaN, and
    // only the complex -8+0i gives the principal root 1 + 1.732i. log refuses a real -1 with error
    // 93 but takes -1+0i to i*pi. Zero and NaN are refused in both forms.
    run_all({
        {"sqrt 4", fn_sqrt, I(4), F(2)},
        {"sqrt -4", fn_sqrt, I(-4), C(0, 2)},
        {"sqrt -inf", fn_sqrt, F(-inf), C(nan, inf)},
        {"sqrt -4+0i", fn_sqrt, C(-4, 0), C(0, 2)},
        {"sqrt tuple", fn_sqrt, T({I(4), I(-4)}), T({F(2), C(0, 2)})},
        {"cbrt 8", fn_cbrt, I(8), F(2)},
        {"cbrt -8", fn_cbrt, I(-8), F(nan)},
        {"cbrt -8+0i", fn_cbrt, C(-8, 0), C(1, std::sqrt(3.0), 1e-12)},
        {"exp 1", fn_exp, I(1), F(std::numbers::e)},
        {"exp i*pi", fn_exp, C(0, pi), C(-1, 0, 1e-15)},
        {"log e", fn_log, F(std::numbers::e), F(1, 1e-15)},
        {"log 0", fn_log, I(0), E(93)},
        {"log -1", fn_log, I(-1), E(93)},
        {"log NaN", fn_log, F(nan), E(93)},
        {"log -1+0i", fn_log, C(-1, 0), C(0, pi)},
        {"log 0+0i", fn_log, C(0, 0), E(93)},
        {"log NaN+0i", fn_log, C(nan, 0), E(93)},
        {"log string", fn_log, S(u"e"), E(91)},
    });
}

TEST_F(Functions, TrigonometricDomains) {
    // Outside their domain the functions differ: acos and asin give error 93, while acosh and
    // atanh return NaN, or an infinity at atanh's ends 1 and -1. The limit on acos and asin holds
    // for complex arguments too: 0.5i has an arc cosine here, but 2i is error 93. acosh of 0.5 is
    // NaN as a float, yet 0.5+0i gives the complex result.
    run_all({
        {"acos -1", fn_acos, I(-1), F(pi)},
        {"acos 2", fn_acos, I(2), E(93)},
        {"acos NaN", fn_acos, F(nan), E(93)},
        {"acos 0.5i", fn_acos, C(0, 0.5), C(pi / 2, -std::asinh(0.5), 1e-15)},
        {"acos 2i", fn_acos, C(0, 2), E(93)},
        {"asin 1", fn_asin, I(1), F(pi / 2)},
        {"asin -1.5", fn_asin, F(-1.5), E(93)},
        {"asin 1.5i", fn_asin, C(0, 1.5), E(93)},
        {"acosh 0.5", fn_acosh, F(0.5), F(nan)},
        {"acosh 1", fn_acosh, I(1), F(0)},
        {"acosh 0.5+0i", fn_acosh, C(0.5, 0), C(0, std::acos(0.5), 1e-15)},
        {"atanh 1", fn_atanh, I(1), F(inf)},
        {"atanh -1", fn_atanh, I(-1), F(-inf)},
        {"atanh 2", fn_atanh, I(2), F(nan)},
        {"cos 0", fn_cos, I(0), F(1)},
        {"sinh 0+0i", fn_sinh, C(0, 0), C(0, 0)},
        {"atan inf", fn_atan, F(inf), F(pi / 2)},
        {"tan string", fn_tan, S(u"x"), E(91)},
    });
}

TEST_F(Functions, PartsOfComplex) {
    // The result type matters as much as the value. cabs, real and imag keep integers as integers,
    // while conj and proj turn 5 into 5.0. carg of the integer 1 is the integer 0, but of -1 it is
    // the float pi. cabs of INT64_MIN stays INT64_MIN because 2^63 does not fit. proj maps a
    // number with an infinite part to infinity plus a zero that keeps the imaginary sign, even if
    // the other part is NaN.
    run_all({
        {"cabs -3", fn_cabs, I(-3), I(3)},
        {"cabs min", fn_cabs, I(INT64_MIN), I(INT64_MIN)},
        {"cabs -2.5", fn_cabs, F(-2.5), F(2.5)},
        {"cabs 3+4i", fn_cabs, C(3, 4), F(5)},
        {"carg -1", fn_carg, I(-1), F(pi)},
        {"carg 1", fn_carg, I(1), I(0)},
        {"carg 2.0", fn_carg, F(2), F(0)},
        {"carg -2.0", fn_carg, F(-2), F(pi)},
        {"carg -i", fn_carg, C(0, -1), F(-pi / 2)},
        {"real 5", fn_real, I(5), I(5)},
        {"real 'a'", fn_real, W('a'), I(97)},
        {"real 1+2i", fn_real, C(1, 2), F(1)},
        {"imag 5", fn_imag, I(5), I(0)},
        {"imag 5.0", fn_imag, F(5), F(0)},
        {"imag 1+2i", fn_imag, C(1, 2), F(2)},
        {"conj 5", fn_conj, I(5), F(5)},
        {"conj 1+2i", fn_conj, C(1, 2), C(1, -2)},
        {"proj 5", fn_proj, I(5), F(5)},
        {"proj 1+2i", fn_proj, C(1, 2), C(1, 2)},
        {"proj inf-1i", fn_proj, C(inf, -1), C(inf, -0.0)},
        {"proj NaN+inf i", fn_proj, C(nan, inf), C(inf, 0)},
        {"proj NaN", fn_proj, C(nan, 1), C(nan, 1)},
        {"string", fn_real, S(u"1"), E(91)},
    });
}

TEST_F(Functions, GcdAndIlog) {
    // The sign of a gcd follows the second argument: (-4, 6) gives 2 and (4, -6) gives -2. A zero
    // is accepted first but is error 90 second. INT64_MIN % -1 overflows in C++, so that pair
    // needs care in any remainder loop. ilog takes the base first and rounds down: 4 <= 7 < 8
    // makes ilog(2, 7) equal 2. Base 1 has logarithm 0, and the row expects INT64_MIN.
    run_all({
        {"gcd 12 18", fn_gcd, T({I(12), I(18)}), I(6)},
        {"gcd 0 5", fn_gcd, T({I(0), I(5)}), I(5)},
        {"gcd -4 6", fn_gcd, T({I(-4), I(6)}), I(2)},
        {"gcd 4 -6", fn_gcd, T({I(4), I(-6)}), I(-2)},
        {"gcd min -1", fn_gcd, T({I(INT64_MIN), I(-1)}), I(-1)},
        {"gcd 5 0", fn_gcd, T({I(5), I(0)}), E(90)},
        {"gcd 1.0 2", fn_gcd, T({F(1), I(2)}), E(92)},
        {"ilog 10 1000", fn_ilog, T({I(10), I(1000)}), I(3)},
        {"ilog 2 7", fn_ilog, T({I(2), I(7)}), I(2)},
        {"ilog 10 0", fn_ilog, T({I(10), I(0)}), E(93)},
        {"ilog 0 10", fn_ilog, T({I(0), I(10)}), E(93)},
        {"ilog 1 5", fn_ilog, T({I(1), I(5)}), I(INT64_MIN)},
        {"ilog 2 'a'", fn_ilog, T({I(2), S(u"a")}), E(92)},
    });
}

TEST_F(Functions, TwoArgumentsExpected) {
    for (Operation fn : {fn_gcd, fn_ilog}) {
        for (auto [arg, text] : std::vector<std::pair<V, std::u16string>>{
                 {T({I(1), I(2), I(3)}), u"Expected 2 arguments not 3."},
                 {I(7), u"Expected 2 arguments not 1."},
             }) {
            Word* end = fn(push(base(), arg));
            // The error must have replaced the argument as the only value on the stack. Both
            // checks are ASSERTs because the text is then read from base() as an error.
            ASSERT_EQ(value_back(end), base());
            ASSERT_TRUE(is_error_header(*base()));
            const char16_t* got = error_text(base());
            // A string cannot be built from a null pointer, so a missing text becomes an empty one
            // and fails the comparison.
            EXPECT_EQ(std::u16string(got ? got : u""), text);
        }
    }
}

TEST_F(Functions, ErrorsPassThrough) {
    for (Operation fn : {fn_factorial, fn_gcd,  fn_ilog, fn_isqrt, fn_floor, fn_ceil,  fn_sqrt,
                         fn_cbrt,      fn_exp,  fn_log,  fn_cos,   fn_sin,   fn_tan,   fn_acos,
                         fn_asin,      fn_atan, fn_cosh, fn_sinh,  fn_tanh,  fn_acosh, fn_asinh,
                         fn_atanh,     fn_cabs, fn_carg, fn_real,  fn_imag,  fn_conj,  fn_proj}) {
        // The top must come back unchanged. For fn_gcd and fn_ilog this also means that a lone
        // error is passed on before the arguments are counted; otherwise it would turn into
        // "Expected 2 arguments not 1."
        Word* top = push(base(), E(90));
        EXPECT_EQ(fn(top), top);
    }
    // The first failing member decides.
    EXPECT_TRUE(run(fn_log, {T({I(1), I(0), S(u"x")})}, E(93)));
}

} // namespace
} // namespace zfet::test
