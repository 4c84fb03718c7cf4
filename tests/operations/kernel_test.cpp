// The kernels of plain members against the general path: the same operation
// on the same random operands (integers near the ends of their range, floats
// with NaN, infinities, -0 and tiny values, mixed with one another) gives the
// same words with the kernels on and off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "arith_values.h"
#include "operations/operand.h"
#include "operations/operations.h"

namespace zfet::test {
namespace {

class Kernels : public StackTest {
  protected:
    std::mt19937_64 random{20251224};

    void TearDown() override { set_plain_kernels(true); }

    V integer() {
        static const std::int64_t edges[] = {
            0,         1,           -1, 2, INT64_MAX, INT64_MIN, INT64_MAX - 1, INT64_MIN + 1,
            1LL << 32, -(1LL << 62)};
        switch (random() % 3) {
            case 0: return I(edges[random() % std::size(edges)]);
            case 1: return I(std::int64_t(random() % 2001) - 1000);
            default: return I(std::int64_t(random()));
        }
    }
    V real() {
        static const double edges[] = {0.0,
                                       -0.0,
                                       1.0,
                                       -1.5,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::denorm_min(),
                                       std::numeric_limits<double>::max(),
                                       1e-300};
        switch (random() % 3) {
            case 0: return F(edges[random() % std::size(edges)]);
            case 1: return F(double(std::int64_t(random() % 2001) - 1000) / 8.0);
            default: {
                std::uniform_real_distribution<double> d(-1e6, 1e6);
                return F(d(random));
            }
        }
    }
    // Integers, floats or both mixed.
    V member(int mix) {
        return mix == 0 ? integer() : mix == 1 ? real() : (random() % 2 ? integer() : real());
    }
    V plain_tuple(Word n, int mix) {
        V t = T({});
        for (Word i = 0; i < n; ++i)
            t.members.push_back(member(mix));
        return t;
    }

    // The words of the result of op on the operands.
    std::vector<Word> result_of(Operation op, const std::vector<V>& operands, bool kernels) {
        set_plain_kernels(kernels);
        Word* top = base();
        for (const V& v : operands)
            top = push(top, v);
        Word* end = op(top);
        set_plain_kernels(true);
        return std::vector<Word>(base(), end);
    }

    // The words of the result of op on an absolute pointer to t, which lies
    // below the pointer.
    std::vector<Word> result_through_pointer(Operation op, const V& t, bool kernels) {
        set_plain_kernels(kernels);
        Word* held = base();
        Word* top = push(held, t);
        Word* start = top;
        top = write_absolute_pointer(top, held);
        Word* end = op(top);
        set_plain_kernels(true);
        std::vector<Word> words(start, end);
        // The tuple it points to stays as it was.
        std::vector<Word> before(base(), start);
        top = push(held, t);
        EXPECT_EQ(before, std::vector<Word>(held, top));
        return words;
    }

    void expect_same(Operation op, const std::vector<V>& operands, const std::string& what) {
        std::vector<Word> kernel = result_of(op, operands, true);
        std::vector<Word> general = result_of(op, operands, false);
        ASSERT_EQ(kernel, general) << what << " on " << describe(operands[0])
                                   << (operands.size() > 1 ? " and " + describe(operands[1]) : "");
    }
};

TEST_F(Kernels, MemberWiseOperatorsAsTheGeneralPath) {
    const struct {
        Operation op;
        const char* name;
    } ops[] = {{op_add, "+"},
               {op_sub, "-"},
               {op_mul2, ".*"},
               {op_div2, "./"},
               {op_mul1, "* by a number"},
               {op_less, "<"},
               {op_greater, ">"},
               {op_equal, "=="},
               {op_not_equal, "!="},
               {op_less_equal, "<="},
               {op_greater_equal, ">="},
               {op_div1, "/ by a number"}};
    for (const auto& o : ops) {
        for (int round = 0; round < 40; ++round) {
            int mix = round % 3;
            Word n = Word(1 + random() % 12);
            V left = plain_tuple(n, mix);
            V right = plain_tuple(n, (mix + round / 3) % 3);
            V single = member(int(random() % 3));
            bool tuples = o.op != op_mul1 && o.op != op_div1;
            if (tuples) expect_same(o.op, {left, right}, o.name);
            expect_same(o.op, {left, single}, o.name);
            if (o.op != op_div1) expect_same(o.op, {single, right}, o.name);
        }
    }
}

TEST_F(Kernels, FunctionsMemberByMemberAsTheGeneralPath) {
    // sqrt, log, acos and asin leave the kernel where a member has a complex
    // result or an error; the general path then takes the whole tuple.
    const struct {
        Operation op;
        const char* name;
    } ops[] = {{fn_sin, "sin"},     {fn_cos, "cos"},   {fn_tan, "tan"},   {fn_exp, "exp"},
               {fn_sqrt, "sqrt"},   {fn_log, "log"},   {fn_cbrt, "cbrt"}, {fn_acos, "acos"},
               {fn_asin, "asin"},   {fn_atan, "atan"}, {fn_tanh, "tanh"}, {fn_acosh, "acosh"},
               {fn_atanh, "atanh"}, {op_not, "not"},   {fn_sum, "sum"},   {fn_max, "max"},
               {fn_min, "min"}};
    for (const auto& o : ops)
        for (int round = 0; round < 60; ++round)
            expect_same(o.op, {plain_tuple(Word(1 + random() % 12), round % 3)}, o.name);
    // A tuple of floats on the stack takes the results in place, from its
    // last member back, each integer among them growing it by a word; a long
    // one with many integers, and one reached through a pointer, are mapped
    // above the top instead. The words are the same in every case.
    for (const auto& o : ops)
        for (int mix = 0; mix < 3; ++mix)
            expect_same(o.op, {plain_tuple(Word(60 + random() % 80), mix)}, o.name);
    for (const auto& o : ops) {
        V t = plain_tuple(Word(1 + random() % 12), 2);
        std::vector<Word> kernel = result_through_pointer(o.op, t, true);
        ASSERT_EQ(kernel, result_through_pointer(o.op, t, false))
            << o.name << " on " << describe(t);
    }
}

TEST_F(Kernels, SequencesAsTheGeneralPath) {
    for (int round = 0; round < 80; ++round) {
        int mix = round % 3;
        V start = member(mix);
        V steps = random() % 2 ? member(mix) : plain_tuple(Word(1 + random() % 4), mix);
        expect_same(fn_vector, {T({start, steps, I(std::int64_t(1 + random() % 40))})}, "vector");
        // Small steps and a near end, so that most ranges stop soon.
        V small_start = F(double(std::int64_t(random() % 21) - 10));
        std::int64_t step = std::int64_t(1 + random() % 3) * (random() % 2 ? 1 : -1);
        V small_step = random() % 2 ? I(step) : F(0.75 * double(step));
        V end = random() % 2 ? I(std::int64_t(random() % 41) - 20) : F(2.5);
        expect_same(fn_range, {T({small_start, small_step, end})}, "range");
    }
}

TEST_F(Kernels, MatrixProductAsTheGeneralPath) {
    for (int round = 0; round < 45; ++round) {
        // Every pairing of integers, floats and mixed members.
        int mix = round % 3, right_mix = (round / 3) % 3;
        Word m = Word(1 + random() % 4), n = Word(1 + random() % 4), q = Word(2 + random() % 3);
        V a = T({}), b = T({});
        for (Word i = 0; i < m; ++i)
            a.members.push_back(plain_tuple(n, mix));
        for (Word i = 0; i < n; ++i)
            b.members.push_back(plain_tuple(q, right_mix));
        expect_same(op_mul1, {a, b}, "matrix product");
    }
}

// Of two NaN operands a result carries the left one's, on every path: the
// kernels, the rule of two plain numbers and the rule of any two numbers.
TEST_F(Kernels, OfTwoNaNsTheLeftOnesOnEveryPath) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const V left = F(-nan), right = F(nan);
    for (Operation op : {op_add, op_sub, op_mul2, op_div2}) {
        expect_same(op, {T({left, right, I(2)}), T({right, left, left})}, "member-wise");
        expect_same(op, {T({left, right}), right}, "by a number");
        // Two floats alone.
        std::vector<Word> words = result_of(op, {left, right}, true);
        ASSERT_EQ(words.size(), 5u);
        EXPECT_EQ(words[1], 0xFFF80000u) << "the left NaN's sign and payload";
    }
    expect_same(fn_sum, {T({left, right})}, "sum");
    expect_same(fn_sum, {T({right, I(1), left, F(2.5)})}, "sum");
    expect_same(op_mul1, {T({T({left, right})}), T({T({right}), T({left})})}, "matrix product");
}

// The kernel stands aside for whatever is not plain, and the general path
// gives its own result.
TEST_F(Kernels, OtherMembersTakeTheGeneralPath) {
    EXPECT_TRUE(run(fn_sum, {T({I(1), W(65), F(0.5)})}, F(66.5)));
    EXPECT_TRUE(run(op_add, {T({I(1), I(2)}), T({I(1), I(2), I(3)})}, E(Operands_DoNot_Match)));
    EXPECT_TRUE(run(fn_sqrt, {T({F(4.0), I(-4)})}, T({F(2.0), C(0.0, 2.0)})));
    EXPECT_TRUE(run(fn_log, {T({F(1.0), I(0)})}, E(Argument_OutOf_Domain)));
    EXPECT_TRUE(run(fn_max, {T({I(3), T({I(9), I(2)}), I(5)})}, I(9)));
}

} // namespace
} // namespace zfet::test
