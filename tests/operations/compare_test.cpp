// Equality, sameness, order, truth and bits.
#include <cstdint>
#include <limits>

#include "tests/operations/arith_values.h"

namespace zfet::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* what;
    Operation op;
    // The result need not be a single truth: want may be a tuple with one truth per member, or an
    // error such as E(51).
    V left, right, want;
};

class Compare : public StackTest {
  protected:
    // A failed EXPECT does not stop the loop, so one run reports each wrong row. The trace adds
    // the row's text to the failure, which would otherwise show the same source line whichever row
    // failed.
    void run_all(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(run(c.op, {c.left, c.right}, c.want));
        }
    }
};

TEST_F(Compare, Equality) {
    // Numbers compare by value across types, so 'a' equals 97 and 2+0i equals 2, but the string
    // "a" does not equal the character 'a'. A ratio is not equal even to another one built the
    // same way. A single operand is paired with each member of a tuple and gives a tuple of
    // truths; tuples of two and three members give error 51, not false.
    run_all({
        {"1 == 1.0", op_equal, I(1), F(1), B(true)},
        {"'a' == 97", op_equal, W('a'), I(97), B(true)},
        {"true == 1", op_equal, B(true), I(1), B(true)},
        {"0.0 == -0.0", op_equal, F(0), F(-0.0), B(true)},
        {"NaN == NaN", op_equal, F(nan), F(nan), B(false)},
        {"2i == 2i", op_equal, C(0, 2), C(0, 2), B(true)},
        {"2 == 2+0i", op_equal, I(2), C(2, 0), B(true)},
        {"2+0i == 2.0", op_equal, C(2, 0), F(2), B(true)},
        {"2+i == 2", op_equal, C(2, 1), I(2), B(false)},
        {"strings", op_equal, S(u"ab"), S(u"ab"), B(true)},
        {"prefix", op_equal, S(u"ab"), S(u"abc"), B(false)},
        {"string and wchar", op_equal, S(u"a"), W('a'), B(false)},
        {"number and string", op_equal, I(1), S(u"1"), B(false)},
        {"ratios", op_equal, RATIO(), RATIO(), B(false)},
        {"single and tuple", op_equal, I(1), T({I(1), I(1)}), T({B(true), B(true)})},
        {"counts differ", op_equal, T({I(1), I(2)}), T({I(1), I(2), I(3)}), E(51)},
        {"assignment form", op_equal, I(3), I(4), B(false)},
        {"1 != 2", op_not_equal, I(1), I(2), B(true)},
        {"NaN != NaN", op_not_equal, F(nan), F(nan), B(true)},
        {"tuple !=", op_not_equal, T({I(1), I(2)}), T({I(1), I(3)}), T({B(false), B(true)})},
    });
}

TEST_F(Compare, Sameness) {
    // Unlike op_equal, op_same folds nested tuples into one truth: (1, (2, 3)) against (1, (2, 4))
    // gives a single false. Two edge cases do not give a truth at all: different member counts are
    // still error 51, and two empty tuples give an empty tuple.
    run_all({
        {"nested same", op_same, T({I(1), T({I(2), I(3)})}), T({I(1), T({I(2), I(3)})}), B(true)},
        {"nested differ", op_same, T({I(1), T({I(2), I(3)})}), T({I(1), T({I(2), I(4)})}),
         B(false)},
        {"single paired with every member", op_same, T({I(1), I(1)}), I(1), B(true)},
        {"one member", op_same, T({I(1)}), T({I(1)}), B(true)},
        {"counts differ", op_same, T({I(1), I(2)}), T({I(1), I(2), I(3)}), E(51)},
        {"empty tuples", op_same, T({}), T({}), T({})},
        {"singles", op_same, I(1), F(1), B(true)},
        {"!== differ", op_not_same, T({I(1), I(2)}), T({I(1), I(3)}), B(true)},
        {"!== same", op_not_same, T({I(1), I(2)}), T({I(1), I(2)}), B(false)},
    });
}

TEST_F(Compare, Order) {
    // With NaN, <= and >= come out as the negation of > and <: NaN > 1 is false, so NaN <= 1 is
    // true. The C++ operators <= and >= would give false and break these rows. The row with
    // INT64_MIN fails if integers are compared as unsigned. Strings order by their characters,
    // with a prefix first. Complex numbers, ratios and a string against a number have no order and
    // give error 91, although op_equal answers false for a string against a number.
    run_all({
        {"NaN < 1", op_less, F(nan), I(1), B(false)},
        {"NaN > 1", op_greater, F(nan), I(1), B(false)},
        {"NaN <= 1", op_less_equal, F(nan), I(1), B(true)},
        {"NaN >= 1", op_greater_equal, F(nan), I(1), B(true)},
        {"1.0 <= NaN", op_less_equal, F(1), F(nan), B(true)},
        {"NaN >= 1.0", op_greater_equal, F(nan), F(1), B(true)},
        {"1.0 > NaN", op_greater, F(1), F(nan), B(false)},
        {"2.5 > 1.5", op_greater, F(2.5), F(1.5), B(true)},
        {"signed", op_less, I(INT64_MIN), I(INT64_MAX), B(true)},
        {"int < float", op_less, I(1), F(1.5), B(true)},
        {"float > int", op_greater, F(2.5), I(2), B(true)},
        {"wchar < int", op_less, W('a'), I(98), B(true)},
        {"3 <= 3", op_less_equal, I(3), I(3), B(true)},
        {"3 >= 4", op_greater_equal, I(3), I(4), B(false)},
        {"a < b", op_less, S(u"a"), S(u"b"), B(true)},
        {"ab < a", op_less, S(u"ab"), S(u"a"), B(false)},
        {"a < ab", op_less, S(u"a"), S(u"ab"), B(true)},
        {"b > a", op_greater, S(u"b"), S(u"a"), B(true)},
        {"complex", op_less, I(1), C(0, 2), E(91)},
        {"complex >", op_greater, C(0, 2), I(1), E(91)},
        {"string and number", op_less, S(u"a"), I(1), E(91)},
        {"ratio", op_greater_equal, RATIO(), I(1), E(91)},
        {"tuple < single", op_less, T({I(1), I(3)}), I(2), T({B(true), B(false)})},
        {"single > tuple", op_greater, I(2), T({I(1), I(3)}), T({B(true), B(false)})},
    });
}

TEST_F(Compare, Truth) {
    // op_not gives true for a zero of any number type, including -0.0, while NaN counts as
    // nonzero. A complex number is zero only if both parts are, so i gives false. An empty string
    // behaves like a full one and gives false, whereas a ratio gives true.
    for (auto [operand, want] : std::vector<std::pair<V, V>>{
             {I(0), B(true)},
             {F(0.5), B(false)},
             {F(-0.0), B(true)},
             {F(nan), B(false)},
             {C(0, 0), B(true)},
             {C(0, 1), B(false)},
             {S(u""), B(false)},
             {S(u"x"), B(false)},
             {RATIO(), B(true)},
             {T({I(0), I(1)}), T({B(true), B(false)})},
         }) {
        // These rows carry no text of their own, so the operand's description identifies the
        // failing one.
        SCOPED_TRACE(describe(operand));
        EXPECT_TRUE(run(op_not, {operand}, want));
    }
    // A number paired with a string gives false for both operations, so even 1 or "a" is false,
    // and so is a ratio or 1. Two strings under op_and give true. NaN counts as true here too,
    // which makes 0 or NaN true.
    run_all({
        {"1 and string", op_and, I(1), S(u"a"), B(false)},
        {"1 or string", op_or, I(1), S(u"a"), B(false)},
        {"strings", op_and, S(u"a"), S(u"b"), B(true)},
        {"0 or NaN", op_or, I(0), F(nan), B(true)},
        {"0 and 1", op_and, I(0), I(1), B(false)},
        {"i and 1", op_and, C(0, 1), I(1), B(true)},
        {"0 or 0.0", op_or, I(0), F(0), B(false)},
        {"ratio or 1", op_or, RATIO(), I(1), B(false)},
        {"tuple and 1", op_and, T({I(1), I(0)}), I(1), T({B(true), B(false)})},
    });
}

TEST_F(Compare, Bits) {
    // Only the low six bits of a shift count matter: 64 acts as 0, 65 as 1 and -1 as 63, so 1 <<
    // -1 sets just the sign bit. In C++ such counts are undefined for a 64-bit shift, so they must
    // be reduced first. Right shifts keep the sign, as -8 >> 1 = -4 shows. Characters and truths
    // act as integers, but a float gives error 92 even when its value is whole, like 5.0.
    run_all({
        {"5 & 3", op_bit_and, I(5), I(3), I(1)},
        {"5 | 3", op_bit_or, I(5), I(3), I(7)},
        {"5 ^| 3", op_bit_xor, I(5), I(3), I(6)},
        {"'a' | true", op_bit_or, W('a'), B(true), I(97)},
        {"1 << 63", op_shift_left, I(1), I(63), I(INT64_MIN)},
        {"1 << 64", op_shift_left, I(1), I(64), I(1)},
        {"1 << 65", op_shift_left, I(1), I(65), I(2)},
        {"1 << -1", op_shift_left, I(1), I(-1), I(INT64_MIN)},
        {"count from the low word", op_shift_left, I(1), I((std::int64_t(1) << 32) + 1), I(2)},
        {"-1 >> 63", op_shift_right, I(-1), I(63), I(-1)},
        {"-8 >> 1", op_shift_right, I(-8), I(1), I(-4)},
        {"min >> 64", op_shift_right, I(INT64_MIN), I(64), I(INT64_MIN)},
        {"5.0 & 1", op_bit_and, F(5), I(1), E(92)},
        {"1 | string", op_bit_or, I(1), S(u"a"), E(92)},
        {"1 << 1.0", op_shift_left, I(1), F(1), E(92)},
        {"tuple | 4", op_bit_or, T({I(1), I(2)}), I(4), T({I(5), I(6)})},
    });
    // In two's complement the inverse of n is -n - 1, so 5 gives -6 and 'a', which is 97, gives
    // -98.
    EXPECT_TRUE(run(op_bit_not, {I(5)}, I(-6)));
    EXPECT_TRUE(run(op_bit_not, {I(0)}, I(-1)));
    EXPECT_TRUE(run(op_bit_not, {W('a')}, I(-98)));
    EXPECT_TRUE(run(op_bit_not, {F(1)}, E(92)));
    EXPECT_TRUE(run(op_bit_not, {T({I(0), I(-1)})}, T({I(-1), I(0)})));
}

TEST_F(Compare, ErrorRule) {
    for (Operation op : {op_equal, op_same, op_not_same, op_not_equal, op_less, op_greater,
                         op_less_equal, op_greater_equal, op_or, op_and, op_bit_or, op_bit_xor,
                         op_bit_and, op_shift_right, op_shift_left}) {
        // Both operands are errors, with 90 below and 91 on top. The operation must return the
        // same top, leaving 91 as the last value. When only the left operand is an error, as in
        // the run below, that error becomes the result. This holds for op_equal and op_same as
        // well: they pass errors on and do not compare them.
        Word* top = push(push(base(), E(90)), E(91));
        EXPECT_EQ(op(top), top);
        EXPECT_TRUE(matches(value_back(top), E(91)));
        EXPECT_TRUE(run(op, {E(90), I(1)}, E(90)));
    }
    for (Operation op : {op_not, op_bit_not}) {
        Word* top = push(base(), E(93));
        EXPECT_EQ(op(top), top);
    }
}

} // namespace
} // namespace zfet::test
