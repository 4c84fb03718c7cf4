// Arithmetic: promotion, wrap-around, the character and string rules,
// complex recovery, quotients, remainders, powers and the per-value rule.
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/operations/arith_values.h"

namespace zfet::test {
namespace {

// Checks the arithmetic operations by their results on small operand tables. Most tests hand rows
// to run_all, which passes each row's operation, operands and expected value to the fixture's run.
// Tests that care where the result lies, or that can pin only part of it, push operands from
// base() themselves, left before right, call the operation on the stack top and find the result
// with value_back. Failures are expected as numbered error values on the stack, so they are
// compared like other results.
constexpr double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself under ==, so the rows expecting it rely on a comparison that accepts
// NaN for NaN.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t MIN = INT64_MIN;
constexpr std::int64_t MAX = INT64_MAX;

// One table row: left is pushed first, so right lies on top, and what names the row when it fails.
struct BinaryCase {
    const char* what;
    Operation op;
    V left, right, want;
};

class Arithmetic : public StackTest {
  protected:
    // Uses EXPECT, not ASSERT, so one failing row does not hide those after it; the trace tells
    // which row it was.
    void run_all(const std::vector<BinaryCase>& cases) {
        for (const BinaryCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(run(c.op, {c.left, c.right}, c.want));
        }
    }
};

// The wider kind of the two operands decides the result, from integer over float to complex, and
// nothing narrows back: 1.5 + 1.5 is the float 3. Dividing two integers with ./ gives a float even
// when exact. In 1 - (1+0i) the expected imaginary part is -0.0, as negating 0 gives, where 0 - 0
// would give +0.0. The last row is (1+2i)(3-4i)/25 = (11+2i)/25, inexact in binary, hence its
// tolerance.
TEST_F(Arithmetic, PromotionTable) {
    run_all({
        {"int + int", op_add, I(2), I(3), I(5)},
        {"int + float", op_add, I(2), F(0.5), F(2.5)},
        {"int + complex", op_add, I(2), C(1, 2), C(3, 2)},
        {"float + int", op_add, F(0.5), I(2), F(2.5)},
        {"float + float", op_add, F(0.5), F(0.25), F(0.75)},
        {"float + complex", op_add, F(0.5), C(1, 2), C(1.5, 2)},
        {"complex + int", op_add, C(1, 2), I(1), C(2, 2)},
        {"complex + float", op_add, C(1, 2), F(0.5), C(1.5, 2)},
        {"complex + complex", op_add, C(1, 2), C(3, 4), C(4, 6)},
        {"complex stays complex", op_add, C(1, 2), C(1, -2), C(2, 0)},
        {"integral float stays float", op_add, F(1.5), F(1.5), F(3)},
        {"bool + bool", op_add, B(true), B(true), I(2)},
        {"int - complex", op_sub, I(1), C(1, 0), C(0, -0.0)},
        {"float - complex", op_sub, F(1), C(2, 3), C(-1, -3)},
        {"complex - float", op_sub, C(2, 3), F(0.5), C(1.5, 3)},
        {"complex - complex", op_sub, C(2, 3), C(1, 1), C(1, 2)},
        {"int .* float", op_mul2, I(3), F(0.5), F(1.5)},
        {"int .* complex", op_mul2, I(2), C(3, 4), C(6, 8)},
        {"complex .* float", op_mul2, C(3, 4), F(0.5), C(1.5, 2)},
        {"complex .* complex", op_mul2, C(1, 2), C(3, 4), C(-5, 10)},
        {"int ./ int", op_div2, I(6), I(3), F(2)},
        {"float ./ int", op_div2, F(3), I(2), F(1.5)},
        {"complex ./ int", op_div2, C(2, 4), I(2), C(1, 2)},
        {"int ./ complex", op_div2, I(1), C(0, 1), C(0, -1)},
        {"complex ./ complex", op_div2, C(1, 2), C(3, 4), C(0.44, 0.08, 1e-15)},
    });
}

// Results are taken modulo 2^64 and read as signed: MAX .* 2 is 2^64 - 2, which reads as -2, and
// 2^32 .* 2^32 is 2^64, which reads as 0.
TEST_F(Arithmetic, IntegersWrap) {
    run_all({
        {"max + 1", op_add, I(MAX), I(1), I(MIN)},
        {"min - 1", op_sub, I(MIN), I(1), I(MAX)},
        {"max .* 2", op_mul2, I(MAX), I(2), I(-2)},
        {"2^32 .* 2^32", op_mul2, I(std::int64_t(1) << 32), I(std::int64_t(1) << 32), I(0)},
        {"min .* -1", op_mul2, I(MIN), I(-1), I(MIN)},
    });
    // The true result, 2^63, is one more than MAX and wraps back to MIN.
    EXPECT_TRUE(run(op_neg, {I(MIN)}, I(MIN)));
    EXPECT_TRUE(run(op_neg, {I(5)}, I(-5)));
}

// With + and -, a character on the left and an integer, bool or character on the right give a
// character, modulo 65536: 97 - 98 is -1, so 65535. A float on the right gives a float, and a
// character on the right of an integer counts as its code: 1 + 122 = 123.
TEST_F(Arithmetic, CharacterRuleLooksAtTheLeftOperand) {
    run_all({
        {"'z' + 1", op_add, W('z'), I(1), W('{')},
        {"65535 + 1 wraps", op_add, W(65535), I(1), W(0)},
        {"1 + 'z'", op_add, I(1), W('z'), I(123)},
        {"'a' + true", op_add, W('a'), B(true), W('b')},
        {"'a' + 1.0", op_add, W('a'), F(1), F(98)},
        {"'b' - 'a'", op_sub, W('b'), W('a'), W(1)},
        {"'a' - 98", op_sub, W('a'), I(98), W(65535)},
        {"no rule in .*", op_mul2, W('a'), I(2), I(194)},
    });
}

TEST_F(Arithmetic, Negation) {
    EXPECT_TRUE(run(op_neg, {W('a')}, I(-97)));
    EXPECT_TRUE(run(op_neg, {B(true)}, I(-1)));
    EXPECT_TRUE(run(op_neg, {F(0)}, F(-0.0)));
    EXPECT_TRUE(run(op_neg, {C(1, -2)}, C(-1, 2)));
    EXPECT_TRUE(run(op_neg, {S(u"a")}, E(91)));
    EXPECT_TRUE(run(op_neg, {RATIO()}, E(91)));
    EXPECT_TRUE(run(op_neg, {T({I(1), T({I(2), F(3)})})}, T({I(-1), T({I(-2), F(-3)})})));
    EXPECT_TRUE(run(op_neg, {T({})}, T({})));
    // The string member alone would give 91, but the error member comes first and replaces the
    // whole tuple.
    EXPECT_TRUE(run(op_neg, {T({I(1), E(90), S(u"a")})}, E(90)));
}

TEST_F(Arithmetic, UnsupportedOperands) {
    for (Operation op : {op_add, op_sub, op_mul2, op_div2, op_div1, op_divI, op_pow1, op_pow2}) {
        EXPECT_TRUE(run(op, {RATIO(), I(1)}, E(91)));
        EXPECT_TRUE(run(op, {I(1), RATIO()}, E(91)));
    }
    // op_add is absent because two strings join under it.
    for (Operation op : {op_sub, op_mul2, op_div2, op_pow2})
        EXPECT_TRUE(run(op, {S(u"a"), S(u"b")}, E(91)));
    // The remainder reports operands of the wrong kind with its own number, 92 instead of 91.
    EXPECT_TRUE(run(op_mod, {RATIO(), I(1)}, E(92)));
}

TEST_F(Arithmetic, ComplexRecovery) {
    // Multiplied out term by term, both parts would be NaN, since inf * 0 is NaN; the infinite
    // result has to be recovered.
    Word* top = push(push(base(), C(inf, inf)), C(0, 1));
    EXPECT_TRUE(matches(value_back(op_mul2(top)), C(-inf, inf)));

    // A nonzero value over a complex zero is infinite; a finite one over an
    // infinite one is zero.
    top = push(push(base(), I(1)), C(0, 0));
    // Only the real part is pinned, so no whole value is matched. The header is asserted first
    // because complex_real reads r as a complex value.
    Word* r = value_back(op_div2(top));
    ASSERT_EQ(*r, HDR_COMPLEX);
    EXPECT_TRUE(std::isinf(complex_real(r)));
    top = push(push(base(), C(1, 1)), C(inf, inf));
    r = value_back(op_div2(top));
    ASSERT_EQ(*r, HDR_COMPLEX);
    EXPECT_EQ(complex_real(r), 0.0);
    EXPECT_EQ(complex_imag(r), 0.0);
}

// Division by zero follows floating point for / and ./, while 5 // 0 gives MIN. The / operation
// refuses a tuple on the right with 75. The // operation rounds down, so -3.5 becomes -4, but a
// quotient just below an integer is lifted: 0.3 / 0.1 is 2.9999999999999996 in doubles and must
// give 3, not 2.
TEST_F(Arithmetic, Quotients) {
    run_all({
        {"1 ./ 0", op_div2, I(1), I(0), F(inf)},
        {"-1 ./ 0", op_div2, I(-1), I(0), F(-inf)},
        {"0 ./ 0", op_div2, I(0), I(0), F(nan)},
        {"1 / 0", op_div1, I(1), I(0), F(inf)},
        {"tuple / single", op_div1, T({I(2), I(4)}), I(2), T({F(1), F(2)})},
        {"single / tuple", op_div1, I(2), T({I(1), I(2)}), E(75)},
        {"tuple ./ tuple", op_div2, T({I(2), I(4)}), T({I(1), I(2)}), T({F(2), F(2)})},
        {"7 // 2", op_divI, I(7), I(2), I(3)},
        {"-7 // 2", op_divI, I(-7), I(2), I(-4)},
        {"0.3 // 0.1 lifted", op_divI, F(0.3), F(0.1), I(3)},
        {"5 // 0", op_divI, I(5), I(0), I(MIN)},
        {"complex // 1", op_divI, C(1, 1), I(1), E(91)},
        {"tuple // 2", op_divI, T({I(7), I(9)}), I(2), T({I(3), I(4)})},
        {"string // 2", op_divI, S(u"a"), I(2), E(91)},
    });
}

// The sign follows the left operand. MIN mod -1 needs care because the C++ % overflows there,
// though the remainder is 0. Floats are refused even when integral, as 5.0 is.
TEST_F(Arithmetic, Remainder) {
    run_all({
        {"7 mod 3", op_mod, I(7), I(3), I(1)},
        {"-7 mod 3", op_mod, I(-7), I(3), I(-1)},
        {"7 mod -3", op_mod, I(7), I(-3), I(1)},
        {"min mod -1", op_mod, I(MIN), I(-1), I(0)},
        {"'a' mod 10", op_mod, W('a'), I(10), I(7)},
        {"5 mod 0", op_mod, I(5), I(0), E(90)},
        {"5.0 mod 2", op_mod, F(5), I(2), E(92)},
        {"4 mod 2.0", op_mod, I(4), F(2), E(92)},
        {"string mod 2", op_mod, S(u"a"), I(2), E(92)},
        {"tuple mod 3", op_mod, T({I(7), I(8)}), I(3), T({I(1), I(2)})},
        // The first failing pair decides, though a later one fails too.
        {"first error", op_mod, T({I(5), F(1)}), T({I(0), I(1)}), E(90)},
    });
}

// An integer power stays an integer while it fits: 10^18 does, 10^19 exceeds 2^63 - 1 and becomes
// a float, and (-2)^63 is exactly MIN. A negative base with a fractional exponent gives the
// principal complex root, so (-8)^(1/3) is 1 + 1.732i, not -2. A tuple is refused by ^ on the left
// with 74 and on the right with 75; .^ works member by member.
TEST_F(Arithmetic, PowerRules) {
    run_all({
        {"2^10", op_pow1, I(2), I(10), I(1024)},
        {"10^18", op_pow1, I(10), I(18), I(1000000000000000000)},
        {"10^19", op_pow1, I(10), I(19), F(1e19)},
        {"2^64", op_pow1, I(2), I(64), F(18446744073709551616.0)},
        {"(-2)^63", op_pow1, I(-2), I(63), I(MIN)},
        {"(-1)^-3", op_pow1, I(-1), I(-3), I(-1)},
        {"(-1)^-2", op_pow1, I(-1), I(-2), F(1)},
        {"1^-2", op_pow1, I(1), I(-2), F(1)},
        {"0^-1", op_pow1, I(0), I(-1), F(inf)},
        {"2^-1", op_pow1, I(2), I(-1), F(0.5)},
        {"0^0", op_pow1, I(0), I(0), I(1)},
        {"0.0^0", op_pow1, F(0), I(0), F(1)},
        {"2.0^3", op_pow1, F(2), I(3), F(8)},
        {"2.0^-2", op_pow1, F(2), I(-2), F(0.25)},
        {"4^0.5", op_pow1, I(4), F(0.5), F(2)},
        {"(-8)^2.0", op_pow1, I(-8), F(2), F(64)},
        {"0^-1.0", op_pow1, I(0), F(-1), F(inf)},
        {"(-8)^0.5", op_pow1, I(-8), F(0.5), C(0, std::sqrt(8.0), 1e-12)},
        {"(-8)^(1/3)", op_pow1, I(-8), F(1.0 / 3), C(1, std::sqrt(3.0), 1e-12)},
        {"i^2", op_pow1, C(0, 1), I(2), C(-1, 0, 1e-15)},
        {"2^(0+0i)", op_pow1, I(2), C(0, 0), C(1, 0)},
        {"tuple ^ 2", op_pow1, T({I(1), I(2)}), I(2), E(74)},
        {"2 ^ tuple", op_pow1, I(2), T({I(1), I(2)}), E(75)},
        {"tuple .^ 2", op_pow2, T({I(1), I(2)}), I(2), T({I(1), I(4)})},
    });
}

// MAX is odd and MAX - 1 even, which decides the sign for negative bases, even of a zero result.
// Converting MAX to double rounds it to 2^63, an even number, so parity must come from the integer
// exponent.
TEST_F(Arithmetic, HugeExponents) {
    run_all({
        {"2^max", op_pow2, I(2), I(MAX), F(inf)},
        {"(-2)^max", op_pow2, I(-2), I(MAX), F(-inf)},
        {"(-2)^(max-1)", op_pow2, I(-2), I(MAX - 1), F(inf)},
        {"(-1)^max", op_pow2, I(-1), I(MAX), I(-1)},
        {"(-1)^min", op_pow2, I(-1), I(MIN), F(1)},
        {"0^max", op_pow2, I(0), I(MAX), I(0)},
        {"2^min", op_pow2, I(2), I(MIN), F(0)},
        {"0.5^max", op_pow2, F(0.5), I(MAX), F(0)},
        {"(-0.5)^max", op_pow2, F(-0.5), I(MAX), F(-0.0)},
        {"(-0.5)^(max-1)", op_pow2, F(-0.5), I(MAX - 1), F(0.0)},
        {"(-1.0)^max", op_pow2, F(-1), I(MAX), F(-1)},
        {"(1+1e-7)^max", op_pow2, F(1.0000001), I(MAX), F(inf)},
        {"-(1-1e-7)^max", op_pow2, F(-0.9999999), I(MAX), F(-0.0)},
        {"(1+1e-5)^100000", op_pow2, F(1.00001), I(100000),
         F(std::exp(100000 * std::log1p(1e-5)), 1e-9)},
        {"nan^max", op_pow2, F(nan), I(MAX), F(nan)},
    });
}

// A string on either side makes + join the texts of both operands, with a tuple written out as
// "(1, 2)". An error on the left still wins over the joining.
TEST_F(Arithmetic, StringRuleJoinsTexts) {
    run_all({
        {"string + int", op_add, S(u"a"), I(5), S(u"a5")},
        {"int + string", op_add, I(5), S(u"a"), S(u"5a")},
        {"string + string", op_add, S(u"a"), S(u"b"), S(u"ab")},
        // Two strings join in place: lengths odd and even, and empty.
        {"odd + even", op_add, S(u"abc"), S(u"defg"), S(u"abcdefg")},
        {"even + odd", op_add, S(u"ab"), S(u"cde"), S(u"abcde")},
        {"even + even", op_add, S(u"ab"), S(u"cd"), S(u"abcd")},
        {"string + empty", op_add, S(u"abc"), S(u""), S(u"abc")},
        {"empty + string", op_add, S(u""), S(u"xyz"), S(u"xyz")},
        {"long + long", op_add, S(u"the quick brown fox jumps over"),
         S(u" the lazy dog, twice over"),
         S(u"the quick brown fox jumps over the lazy dog, twice over")},
        {"string + float", op_add, S(u"x="), F(1.5), S(u"x=1.5")},
        {"string + tuple", op_add, S(u"a"), T({I(1), I(2)}), S(u"a(1, 2)")},
        {"empty + wchar", op_add, S(u""), W('x'), S(u"x")},
        {"error first", op_add, E(90), S(u"a"), E(90)},
    });
}

// A single value meets each member at every depth, while two tuples need equal counts at each
// level: in the third row the outer counts agree at 2, but the inner 2 against 3 gives 51. An
// error member replaces the whole result.
TEST_F(Arithmetic, PerValueRule) {
    run_all({
        {"counts differ", op_add, T({I(1), I(2)}), T({I(1), I(2), I(3)}), E(51)},
        {"nested + single", op_add, T({I(1), T({I(2), I(3)})}), I(1), T({I(2), T({I(3), I(4)})})},
        {"nested counts differ", op_add, T({I(1), T({I(2), I(3)})}),
         T({I(1), T({I(2), I(3), I(4)})}), E(51)},
        {"single on the left", op_sub, I(1), T({I(1), I(2)}), T({I(0), I(-1)})},
        {"left error member", op_add, T({E(90), I(1)}), I(1), E(90)},
        {"right error member", op_add, T({I(1), I(2)}), T({I(3), E(91)}), E(91)},
        {"empty tuples", op_mul2, T({}), T({}), T({})},
    });
}

TEST_F(Arithmetic, ErrorRule) {
    for (Operation op :
         {op_add, op_sub, op_mul2, op_div1, op_divI, op_div2, op_pow1, op_pow2, op_mod}) {
        // A right error stays on top, the stack unchanged.
        Word* top = push(push(base(), E(90)), E(91));
        // The returned top is unchanged, so the result is the right operand where it already lay,
        // not a value at base(). With errors on both sides the right one, 91, therefore wins.
        EXPECT_EQ(op(top), top);
        EXPECT_TRUE(matches(value_back(top), E(91)));
        top = push(push(base(), I(1)), E(91));
        EXPECT_EQ(op(top), top);
        // A left error replaces both operands.
        EXPECT_TRUE(run(op, {E(90), T({I(1)})}, E(90)));
    }
    // A unary operation likewise returns an error operand untouched.
    Word* top = push(base(), E(93));
    EXPECT_EQ(op_neg(top), top);
}

// The pointer on top refers to the left operand itself, so this adds 21 to 21. The result is
// written at base(), over the value pointed to, so both operands must be read before that write.
TEST_F(Arithmetic, PointerOperandsGivePlainResults) {
    Word* top = push(base(), I(21));
    top = write_pointer(top, base());
    Word* end = op_add(top);
    EXPECT_EQ(value_back(end), base());
    EXPECT_TRUE(matches(base(), I(42)));
}

} // namespace
} // namespace zfet::test
