// Concatenation, size, span, max and min, indexing, transpose, unary plus,
// the operations that are not yet available, and the operation table.
#include <gtest/gtest.h>

#include "operations/operations.h"
#include "struct_support.h"
#include "values/error.h"

namespace {

using ztest::run;
using namespace zfet;

struct Case {
    // Pushed in this order, so for a two-operand operation the right operand is on top. There must
    // be at least one, since check starts its label from the first.
    std::vector<const char*> operands;
    // The text that describe gives for the result, so 2 and 2.0 are different expectations.
    const char* expected;
};

class Structural : public ::testing::Test {
  protected:
    void SetUp() override { ztest::ensure_engine(); }

    // Each case is run on operands in place and on references to them.
    void check(Operation op, const std::vector<Case>& cases) {
        // Through run, each case also checks that the result starts where the first operand did
        // and that its trailer and the returned top agree with its size.
        for (const Case& c : cases) {
            std::string label = c.operands.front();
            for (std::size_t i = 1; i < c.operands.size(); ++i)
                label += " | " + std::string(c.operands[i]);
            EXPECT_EQ(run(op, c.operands), c.expected) << label;
            EXPECT_EQ(run(op, c.operands, true), c.expected) << label << " (by reference)";
        }
    }
};

// Only the outer level is joined, so (1, 2) inside the left operand stays one member. An operand
// that is not a tuple, strings included, counts as a single member, and an empty tuple adds
// nothing: () with 5 gives (5,).
TEST_F(Structural, ConcatenationJoinsMembers) {
    check(op_concat, {
                         {{"(1, 2)", "3"}, "(1, 2, 3)"},
                         {{"1", "2"}, "(1, 2)"},
                         {{"(1, 2)", "(3, 4)"}, "(1, 2, 3, 4)"},
                         {{"((1, 2), 3)", "4"}, "((1, 2), 3, 4)"},
                         {{"\"ab\"", "(1, 2)"}, "(\"ab\", 1, 2)"},
                         {{"()", "()"}, "()"},
                         {{"()", "5"}, "(5,)"},
                     });
}

TEST_F(Structural, ErrorOperandsPassThrough) {
    // A right error stays on top unchanged; a left error replaces both.
    Word* base = stack_array() + 16;
    // Two-operand operations. The tuple beside the error is valid, so the outcome depends only on
    // the side the error is on.
    for (Operation op : {op_concat, op_index, op_mul1}) {
        Word* top = error_make(ztest::push_literal(base, "(1, 2)"), 91, nullptr, 0);
        EXPECT_EQ(op(top), top);
        top = ztest::push_literal(error_make(base, 52, nullptr, 0), "(1, 2)");
        // Both operands are gone, leaving one header word and its trailer, hence base + 2.
        EXPECT_EQ(op(top), base + 2);
        EXPECT_EQ(ztest::describe(base), "error 52");
    }
    // With a single operand the error is already in the place of the result, so the top must not
    // move.
    for (Operation op : {fn_size, fn_span, fn_max, op_transpose, op_not_available}) {
        Word* top = error_make(base, 52, nullptr, 0);
        EXPECT_EQ(op(top), top);
    }
}

// The column count is 0 when the rows differ in length. A single value counts as a row of one
// column, so (3, (4,)) is 2 by 1 while ((1, 2), 3) gives 0 columns. A string is a single value,
// whatever its length.
TEST_F(Structural, SizeReadsRowsAndColumns) {
    check(fn_size, {
                       {{"5"}, "(1, 1)"},
                       {{"\"abc\""}, "(1, 1)"},
                       {{"(1, 2, 3)"}, "(3, 1)"},
                       {{"((1, 2), (3, 4), (5, 6))"}, "(3, 2)"},
                       {{"((1, 2), 3)"}, "(2, 0)"},
                       {{"((1, 2), (3, 4, 5))"}, "(2, 0)"},
                       {{"(3, (4,))"}, "(2, 1)"},
                       {{"()"}, "(0, 0)"},
                   });
}

// Tuples are entered at any depth and only the values inside them are counted, so nested empty
// tuples add nothing.
TEST_F(Structural, SpanCountsSingleValues) {
    check(fn_span, {
                       {{"((1, (2, 3)), 4)"}, "4"},
                       {{"7"}, "1"},
                       {{"()"}, "0"},
                       {{"((), ())"}, "0"},
                   });
}

// The search goes into nested tuples, and a later value wins only if it is strictly better: 2 and
// 2.0 are equal, so whichever comes first is returned in its own kind. Without any value to pick
// the result is null, a single word that has no trailer.
TEST_F(Structural, MaxAndMinPickTheFirstExtreme) {
    check(fn_max, {
                      {{"((3, (9, 2)), 5)"}, "9"},
                      {{"(2, 2.0)"}, "2"},
                      {{"(2.0, 2)"}, "2.0"},
                      {{"4"}, "4"},
                      {{"(\"b\", \"c\", \"a\")"}, "\"c\""},
                      {{"()"}, "null"},
                      {{"((), ())"}, "null"},
                  });
    check(fn_min, {
                      {{"((3, (9, 2)), 5)"}, "2"},
                      {{"(2, 2.0)"}, "2"},
                      {{"(1.5, 'a', -3)"}, "-3"},
                      {{"()"}, "null"},
                  });
}

// The first value becomes the best without a comparison, so the order matters: a leading complex
// number stays to the end, while one in the middle is passed over and 3 still beats 1.
TEST_F(Structural, ValuesThatCannotBeComparedKeepTheBest) {
    // A complex value gives an error in the comparison, which keeps the best.
    check(fn_max, {
                      {{"(1, c(0,5), 3)"}, "3"},
                      {{"(c(0,5), 3)"}, "c(0.0,5.0)"},
                  });
}

// An index is taken modulo the member count plus one, since the end is a position too. With three
// members the cycle is 4: -2 becomes 2 and gives 30, 4 becomes 0 and gives 10, and 'a' with code
// 97 becomes 1 and gives 20. The end position is an empty tuple for tuples and the terminating 0
// unit for strings. A single value acts as a tuple of one member, so its cycle is 2.
TEST_F(Structural, IndexingSingleIndexesWrapAround) {
    check(op_index, {
                        {{"(10, 20, 30)", "0"}, "10"},
                        {{"(10, 20, 30)", "2"}, "30"},
                        {{"(10, 20, 30)", "3"}, "()"},
                        {{"(10, 20, 30)", "-1"}, "()"},
                        {{"(10, 20, 30)", "-2"}, "30"},
                        {{"(10, 20, 30)", "4"}, "10"},
                        {{"(10, (20, 21), 30)", "1"}, "(20, 21)"},
                        {{"(10, 20, 30)", "(1,)"}, "20"},
                        {{"(10, 20, 30)", "'a'"}, "20"}, // code 97
                        {{"(10, 20, 30)", "true"}, "20"},
                        {{"\"abc\"", "0"}, "'a'"},
                        {{"\"abc\"", "3"}, "'\\0'"},
                        {{"\"abc\"", "-1"}, "'\\0'"},
                        {{"\"abc\"", "-2"}, "'c'"},
                        {{"7", "0"}, "7"},
                        {{"7", "1"}, "()"},
                        {{"7", "2"}, "7"},
                        {{"()", "5"}, "()"},
                        // The low 32 bits of the index count: 2^32 + 1 is 1.
                        {{"(10, 20, 30)", "4294967297"}, "20"},
                    });
}

// Two integers are the first and last position, both included; with three, the middle one is the
// step. So (0, 2, 3) takes positions 0 and 2, and (2, -1, 0) reads a string backwards. The last
// position wraps as a single index does: -1 with four members is position 4, the end, which adds
// nothing to a tuple. The steps near the 64-bit limits check that moving on from the first
// position ends the range, although the plain sum may overflow.
TEST_F(Structural, IndexingRanges) {
    check(op_index, {
                        {{"(10, 20, 30, 40)", "(1, 2)"}, "(20, 30)"},
                        {{"(10, 20, 30, 40)", "(0, 2, 3)"}, "(10, 30)"},
                        {{"(10, 20, 30, 40)", "(2, 1)"}, "()"},
                        {{"(10, 20, 30, 40)", "(2, 2)"}, "(30,)"},
                        {{"(10, 20, 30, 40)", "(0, -1)"}, "(10, 20, 30, 40)"},
                        {{"(10, 20, 30, 40)", "(1, 9223372036854775807, 3)"}, "(20,)"},
                        {{"7", "(0, 1)"}, "(7,)"},
                        {{"\"abcd\"", "(1, 2)"}, "\"bc\""},
                        {{"\"abc\"", "(2, -1, 0)"}, "\"cba\""},
                        {{"\"abcde\"", "(0, 2, 4)"}, "\"ace\""},
                        {{"\"abc\"", "(2, 1)"}, "\"\""},
                        // The end position of a string is its terminating 0 unit.
                        {{"\"abc\"", "(1, -1)"}, "\"bc\\0\""},
                        {{"\"abc\"", "(1, -9223372036854775807, 0)"}, "\"b\""},
                        {{"\"abc\"", "(0, 9223372036854775807, 3)"}, "\"a\""},
                    });
}

// A step of 0 would never reach the last position and is refused for strings too. Negative steps
// work on strings only; for tuples and single values they give their own message. An empty index
// tuple is an error, not an empty selection.
TEST_F(Structural, IndexingErrors) {
    const char* arg = "error: Indexing argument must be at most 3 integers.";
    const char* step = "error: The second argument used for incrementing is invalid.";
    const char* negative = "error: Negative incrementation not yet available.";
    check(op_index, {
                        {{"(10, 20)", "1.0"}, arg},
                        {{"(10, 20)", "(0, 1, 1, 1)"}, arg},
                        {{"(10, 20)", "()"}, arg},
                        {{"(10, 20)", "(0, \"a\")"}, arg},
                        {{"(10, 20)", "(0, 0, 1)"}, step},
                        {{"\"ab\"", "(0, 0, 1)"}, step},
                        {{"(10, 20, 30, 40)", "(0, -1, 3)"}, negative},
                        {{"5", "(1, -1, 0)"}, negative},
                    });
}

// A flat tuple is a column, so (1, 2, 3) becomes the single row ((1, 2, 3),) and a second
// transpose would bring it back. Single values and strings stay as they are, while rows of unequal
// length and the empty tuple give error 52.
TEST_F(Structural, TransposeSwapsRowsAndColumns) {
    check(op_transpose, {
                            {{"((1, 2), (3, 4))"}, "((1, 3), (2, 4))"},
                            {{"(1, 2, 3)"}, "((1, 2, 3),)"},
                            {{"((1, 2, 3),)"}, "(1, 2, 3)"},
                            {{"((1, 2, 3), (4, 5, 6))"}, "((1, 4), (2, 5), (3, 6))"},
                            {{"(7,)"}, "(7,)"},
                            {{"7"}, "7"},
                            {{"\"ab\""}, "\"ab\""},
                            {{"((1, 2), 3)"}, "error 52"},
                            {{"()"}, "error 52"},
                        });
    Word* base = stack_array() + 16;
    Word* top = ztest::push_literal(base, "(1, 2, 3)");
    // The size is taken straight from the transposed value, which shows that it is laid out well
    // enough for a following operation to find it from the top.
    top = fn_size(op_transpose(top));
    EXPECT_EQ(ztest::describe(base), "(1, 3)");
    // Two header words, two integers of three words each and the trailer make nine.
    EXPECT_EQ(top, base + 9);
}

TEST_F(Structural, UnaryPlusLeavesTheStack) {
    Word* base = stack_array() + 16;
    Word* top = ztest::push_literal(base, "(1, \"a\")");
    // An equal top alone would not show that the words below are untouched, so the value is
    // described as well.
    EXPECT_EQ(op_pos(top), top);
    EXPECT_EQ(ztest::describe(base), "(1, \"a\")");
}

TEST_F(Structural, NotYetAvailableReplacesTheTopValue) {
    check(op_not_available, {{{"1"}, "error: Operation not yet available!"}});
    // The dot product is two-operand: its right operand is replaced.
    Word* base = stack_array() + 16;
    Word* top = ztest::push_literal(base, "(1, 2)");
    // The top after the left operand is also where the right one starts, so the replacement can be
    // looked at separately.
    Word* right = top;
    top = op_not_available(ztest::push_literal(top, "(3, 4)"));
    EXPECT_EQ(ztest::describe(base), "(1, 2)");
    EXPECT_EQ(ztest::describe(right), "error: Operation not yet available!");
    // Stepping back from the new top must land on the message, which shows that its trailer
    // matches its size.
    EXPECT_EQ(value_back(top), right);
}

TEST_F(Structural, OperationTable) {
    struct Entry {
        Word id;
        Operation op;
    };
    // Several ids may share one operation, as 30 and 31 do. An id mapped to op_not_available still
    // has a function to call, which leaves an error value on the stack.
    for (Entry e : std::initializer_list<Entry>{{12, op_concat},         {30, op_equal},
                                                {31, op_equal},          {40, op_pos},
                                                {49, op_mul1},           {50, op_mul1},
                                                {51, op_mul2},           {70, op_not_available},
                                                {71, op_transpose},      {72, op_index},
                                                {91, op_not_available},  {92, op_not_available},
                                                {93, op_not_available},  {94, op_not_available},
                                                {98, fn_floor},          {140, fn_size},
                                                {141, fn_span},          {142, fn_sum},
                                                {143, fn_max},           {144, fn_min},
                                                {150, fn_vector},        {151, fn_range},
                                                {160, fn_tostr},         {161, op_not_available},
                                                {162, op_not_available}, {163, fn_toflt},
                                                {173, fn_strlen}})
        EXPECT_EQ(operation_for_id(e.id), e.op) << e.id;
    // Executed by the interpreter itself, or only advancing the code.
    for (Word id : {0,   10,  11,  13,  14,  15,  16,  17,  18,  19,  80,  81,  82,  83,  84,  152,
                    153, 154, 170, 171, 172, 180, 181, 182, 183, 184, 185, 186, 187, 188, 4095})
        EXPECT_EQ(operation_for_id(id), nullptr) << id;
}

TEST_F(Structural, ResultsThatDoNotFitBecomeTheStackFullError) {
    // A vector of wchars over 60% of the stack: neither its concatenation
    // with 1 nor the element table of its transpose fits above it.
    Word* base = stack_array() + 16;
    // The share is taken of the space above base, not of the whole stack. A second copy would
    // bring the need to about 120% of that space.
    Word n = Word(std::size_t(stack_limit() - base) * 6 / 10);
    // A wchar is a single header word, so the member count and the size of the members are both n.
    // The value takes n + 2 words, and with its trailer the top is at n + 3.
    auto fill = [&] {
        base[0] = tuple_header(n);
        base[1] = n;
        for (Word i = 0; i < n; ++i)
            base[2 + i] = HDR_WCHAR | 'a';
        base[n + 2] = trailer_word(n + 2);
        return base + n + 3;
    };
    Word* top = fill();
    Word* result = op_concat(push_integer(top, 1));
    EXPECT_EQ(ztest::describe(base), "error: Evaluation stack is full.");
    // The error must replace the large vector at base with a matching trailer, not be left above
    // it.
    EXPECT_EQ(value_back(result), base);

    // The vector has to be written again, because the failed concatenation put its error over the
    // start of it.
    result = op_transpose(fill());
    EXPECT_EQ(ztest::describe(base), "error: Evaluation stack is full.");
    EXPECT_EQ(value_back(result), base);
}

} // namespace
