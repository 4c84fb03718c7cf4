// Reading results into host numbers: shapes, conversions and messages.
#include <gtest/gtest.h>

#include "struct_support.h"
#include "values/error.h"
#include "operations/read_numbers.h"

namespace {

using namespace zfet;

// Each test writes its value at the same place, 16 words into the evaluation stack, so a test must
// not rely on words left there by an earlier one.
class ReadNumbers : public ::testing::Test {
  protected:
    Word* base = nullptr;
    void SetUp() override {
        ztest::ensure_engine();
        base = stack_array() + 16;
    }
    // Returns the new top while base keeps the start of the value, so a test can pass the top to
    // the reader and afterwards describe whatever stands at base.
    Word* push(const char* literal) { return ztest::push_literal(base, literal); }
};

// Fractions go down, not towards zero: 2.7 gives 2 and -2.5 gives -3, yet 2.9999995 is near enough
// to 3 to give 3. Large values keep their low 32 bits, so 4294967301, which is 2^32 + 5, gives 5.
// A complex number or a string counts as 0 and the read still succeeds.
TEST_F(ReadNumbers, SingleValuesAsIntegers) {
    struct Case {
        const char* literal;
        std::int32_t expected;
    } cases[] = {{"5", 5},         {"2.7", 2},          {"-2.5", -3}, {"c(3,4)", 0},
                 {"'a'", 97},      {"true", 1},         {"\"7\"", 0}, {"4294967301", 5},
                 {"2.9999995", 3}, {"-4294967296.0", 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that an expected 0 was really stored.
        std::int32_t n = -1;
        EXPECT_TRUE(read_integers(push(c.literal), 1, 1, &n, "GoTo")) << c.literal;
        EXPECT_EQ(n, c.expected) << c.literal;
    }
}

TEST_F(ReadNumbers, RowsAndColumnsInRowMajorOrder) {
    std::int32_t m[6] = {};
    EXPECT_TRUE(read_integers(push("((1, 2, 3), (4, 5.5, 'A'))"), 2, 3, m, nullptr));
    EXPECT_EQ(std::vector<std::int32_t>(m, m + 6), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 65}));

    double v[3] = {};
    EXPECT_TRUE(read_floats(push("(1.5, 2, \"x\")"), 3, 1, v, nullptr));
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1.5, 2.0, 0.0}));

    double row[3] = {};
    // One row of three needs a nested tuple, because a flat tuple of three is read as three rows
    // of one column. The complex member gives its real part here, while the integer reader turns
    // c(3,4) into 0.
    EXPECT_TRUE(read_floats(push("((1, c(2,9), 3),)"), 1, 3, row, nullptr));
    EXPECT_EQ(std::vector<double>(row, row + 3), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST_F(ReadNumbers, ReferencesAreFollowed) {
    Word* stored = base;
    Word* top = ztest::push_literal(stored, "(10, 20)");
    Word* start = top;
    // The pointer lies above the tuple it refers to, and the reader gets only the top after the
    // pointer.
    top = write_absolute_pointer(top, stored);
    std::int32_t n[2] = {};
    EXPECT_TRUE(read_integers(top, 2, 1, n, nullptr));
    EXPECT_EQ(n[0], 10);
    EXPECT_EQ(n[1], 20);
    EXPECT_EQ(ztest::describe(start), "pointer"); // the result stays where it was
}

TEST_F(ReadNumbers, ShapeCheckWithoutOutput) {
    Word* top = push("(1, 2, 3, 4)");
    // With no output array only the shape is checked, and the value must stay as it was pushed.
    EXPECT_TRUE(read_numbers(top, 4, 1, nullptr, NumberForm::integer, "rect"));
    EXPECT_EQ(ztest::describe(base), "(1, 2, 3, 4)");
}

TEST_F(ReadNumbers, WrongShapesAreReplacedByTheirMessage) {
    struct Case {
        const char* literal;
        Word rows, columns;
        // A null name appears as "result" in the message. The non-ASCII name is given in UTF-8,
        // and describe shows its two special characters by their codes, 246 and 223.
        const char* name;
        const char* message;
    } cases[] = {
        {"(1, 2)", 1, 1, "GoTo", "error: Error: GoTo must evaluate to a single value."},
        {"(1, 2)", 1, 1, nullptr, "error: Error: result must evaluate to a single value."},
        {"(1, 2, 3)", 1, 3, nullptr, "error: Error: result must evaluate to a (1 by 3) matrix."},
        {"5", 4, 1, "calc_input", "error: Error: calc_input must evaluate to a (4 by 1) matrix."},
        {"((1, 2), 3)", 2, 2,
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "error: Error: Gr\\246\\223e must evaluate to a (2 by 2) matrix."},
        {"()", 1, 1, "", "error: Error:  must evaluate to a single value."},
    };
    for (const Case& c : cases) {
        // The 7s are markers: a reader that stored members before checking the shape would
        // overwrite the first.
        std::int32_t out[4] = {7, 7, 7, 7};
        Word* top = push(c.literal);
        EXPECT_FALSE(read_integers(top, c.rows, c.columns, out, c.name)) << c.literal;
        EXPECT_EQ(ztest::describe(base), c.message);
        EXPECT_EQ(out[0], 7) << "nothing is stored for a wrong shape";
    }
}

TEST_F(ReadNumbers, ErrorResultsStay) {
    Word* top = error_make(base, 90, nullptr, 0);
    std::int32_t n = 7;
    EXPECT_FALSE(read_integers(top, 1, 1, &n, "GoTo"));
    EXPECT_EQ(ztest::describe(base), "error 90");
    EXPECT_EQ(n, 7);
}

} // namespace
