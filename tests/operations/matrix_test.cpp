// The product *: cross product, matrix product and its shapes, the fallback
// to the per-value product, and the errors 70, 71 and 72.
#include <gtest/gtest.h>

#include "operations/operations.h"
#include "struct_support.h"

namespace {

using ztest::run;
using namespace zfet;

class MatrixProduct : public ::testing::Test {
  protected:
    void SetUp() override { ztest::ensure_engine(); }

    // Each product is computed twice, the second time with the operands passed by reference, and
    // both must give the same text. The text also fixes the number types, since 3 and 3.0 differ.
    void expect(const char* left, const char* right, const char* product) {
        EXPECT_EQ(run(op_mul1, {left, right}), product) << left << " * " << right;
        EXPECT_EQ(run(op_mul1, {left, right}, true), product)
            << left << " * " << right << " (by reference)";
    }
};

TEST_F(MatrixProduct, CrossProductOfThreeMemberVectors) {
    // For the first pair the members are 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3. Each
    // member gets its own type: in the row with 1.5 the first uses only integers and stays 0, the
    // others become floats.
    expect("(1, 2, 3)", "(4, 5, 6)", "(-3, 6, -3)");
    expect("(1, 0, 0)", "(0, 1, 0)", "(0, 0, 1)");
    expect("(1.5, 0, 0)", "(0, 2, 0)", "(0, 0.0, 3.0)");
    expect("(\"a\", 0, 0)", "(0, 1, 0)", "error 91");
}

TEST_F(MatrixProduct, RowsTimesColumns) {
    // A flat tuple is a column and ((1, 2, 3),) a row, so row times column gives the bare number 4
    // + 10 + 18 = 32. A result of one column comes back flat, while one of a single row stays
    // nested.
    expect("((1, 2, 3),)", "(4, 5, 6)", "32");
    expect("(4, 5, 6)", "((1, 2, 3),)", "((4, 8, 12), (5, 10, 15), (6, 12, 18))");
    expect("((1, 2), (3, 4))", "((5, 6), (7, 8))", "((19, 22), (43, 50))");
    expect("((1.0, 2), (3, 4))", "((5, 6), (7, 8))", "((19.0, 22.0), (43, 50))");
    expect("((1, 2), (3, 4))", "(1, 1)", "(3, 7)");
    expect("((1, 2),)", "((1, 2), (3, 4))", "((7, 10),)");
    expect("((1, 2), (3, 4), (5, 6))", "((1, 0, 1), (0, 1, 1))",
           "((1, 2, 3), (3, 4, 7), (5, 6, 11))");
    expect("(2, 3)", "((4, 5),)", "((8, 10), (12, 15))");
}

TEST_F(MatrixProduct, FirstElementErrorStopsTheProduct) {
    expect("((1, \"a\"), (2, 3))", "((1, 2), (3, 4))", "error 91");
}

TEST_F(MatrixProduct, SingleOperandsUseThePerValueProduct) {
    expect("2", "((1, 2), (3, 4))", "((2, 4), (6, 8))");
    expect("(1, 2)", "3", "(3, 6)");
    expect("6", "7", "42");
}

TEST_F(MatrixProduct, ShapeErrors) {
    // The doubled backslashes make the expected text contain \13\10 as visible characters.
    const char* left =
        "error 70: Left operand is not a vector nor a matrix.\\13\\10If per-value operation then "
        "use '.*' instead.";
    const char* right =
        "error 71: Right operand is not a vector nor a matrix.\\13\\10If per-value operation then "
        "use '.*' instead.";
    // The left operand is checked first, so two empty tuples report error 70. Two flat pairs count
    // as 2 by 1 each and cannot be multiplied; only flat vectors of three members have the cross
    // product.
    expect("((1, 2), 3)", "(1, 2)", left);
    expect("(1, 2)", "()", right);
    expect("()", "()", left);
    expect("((1, 2), 3)", "()", left);
    expect("(1, 2)", "(3, 4)", "error 72: Matrix multiplication (2 by 1)(2 by 1) is invalid.");
    expect("((1, 2, 3), (4, 5, 6))", "((1, 2, 3), (4, 5, 6))",
           "error 72: Matrix multiplication (2 by 3)(2 by 3) is invalid.");
}

TEST_F(MatrixProduct, ProductsThatDoNotFitBecomeTheStackFullError) {
    // A column of 1500 times a row of 1500 would be 2.25 million elements.
    Word* base = stack_array() + 16;
    Word n = 1500;
    Word* top = base;
    for (Word i = 0; i < n; ++i)
        top = push_integer(top, i);
    top = tuple_pack(top, n);
    Word* row = top;
    for (Word i = 0; i < n; ++i)
        top = push_integer(top, i);
    top = op_transpose(tuple_pack(top, n));
    // fn_size works on a copy above top, so both operands are still in place for the product,
    // which starts from the old top.
    EXPECT_EQ(ztest::describe(value_back(fn_size(value_copy(top, row)))), "(1, 1500)");
    Word* result = op_mul1(top);
    EXPECT_EQ(ztest::describe(base), "error: Evaluation stack is full.");
    // The error has replaced both operands and is the only value left from base on.
    EXPECT_EQ(value_back(result), base);
}

} // namespace
