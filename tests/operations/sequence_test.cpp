// vector and range with their step patterns and the length question, and the
// conversions tostr, toflt and strlen.
#include <gtest/gtest.h>

#include <vector>

#include "operations/operations.h"
#include "struct_support.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"

namespace {

using ztest::run;
using namespace zfet;

// Answers every question with a fixed choice and counts the questions.
class AnsweringHost : public EngineHost {
  public:
    // True lets a sequence grow past the length limit; false ends it with an error value.
    bool answer = true;
    int questions = 0;
    // These hold the latest question only, since each call of message_box overwrites them.
    std::u16string caption, text;
    bool cancel_offered = false;

    bool message_box(const char16_t* c, const char16_t* t, bool with_cancel) override {
        ++questions;
        caption = c;
        text = t;
        cancel_offered = with_cancel;
        return answer;
    }
    Word outsider_id(const lchar*, const lchar*) override { return 0; }
    Word* outsider_value(Word* top, Word) override { return top; }
    bool approve_container(Word*, component*, const char16_t*, bool, bool) override { return true; }
};

class Sequences : public ::testing::Test {
  protected:
    AnsweringHost host;
    void SetUp() override {
        ztest::ensure_engine();
        set_engine_host(&host);
    }
    // The host is a member of the fixture and dies with it, so the engine must let go of the
    // pointer first.
    void TearDown() override { set_engine_host(nullptr); }

    // The operation runs twice, once on the operand itself and once through a reference to it, so
    // a question to the host would count twice here. Tests that count questions above the limit
    // use long_result, which runs it once.
    void expect(Operation op, const char* argument, const char* result) {
        EXPECT_EQ(run(op, {argument}), result) << argument;
        EXPECT_EQ(run(op, {argument}, true), result) << argument << " (by reference)";
    }
    // The number of members of a long result, and its last member.
    std::string long_result(Operation op, const char* argument) {
        Word* base = stack_array() + 16;
        op(ztest::push_literal(base, argument));
        if (!is_tuple_header(*base)) return ztest::describe(base);
        std::int64_t n = tuple_count(base);
        // The members start after the header and the size word. They vary in size, so the last one
        // is reached by n - 1 steps from the first.
        Word* slot = base + 2;
        for (std::int64_t i = 1; i < n; ++i)
            slot = value_next(slot);
        return std::to_string(n) + " members, last " + ztest::describe(slot);
    }
};

TEST_F(Sequences, VectorStepPatterns) {
    expect(fn_vector, "(1, 1, 5)", "(1, 2, 3, 4, 5)");
    // The integer start stays an integer, while the sums with 0.5 are floats, hence 1.0 at the
    // end.
    expect(fn_vector, "(0, 0.5, 3)", "(0, 0.5, 1.0)");
    expect(fn_vector, "(10, -3, 4)", "(10, 7, 4, 1)");
    // The steps are used in turn and start over: 0, +1 is 1, +2 is 3, +1 is 4, +2 is 6.
    expect(fn_vector, "(0, (1, 2), 5)", "(0, 1, 3, 4, 6)");
    expect(fn_vector, "(0, (1, 2, -1), 7)", "(0, 1, 3, 2, 3, 5, 4)");
    expect(fn_vector, "('a', 1, 3)", "('a', 'b', 'c')");
    expect(fn_vector, "(1, 1, 1)", "(1,)");
    // A tuple as start is one member, and each step is added to all its parts: (1, 2) + 1 is (2,
    // 3), then + 10 is (12, 13).
    expect(fn_vector, "((1, 2), (1, 10), 3)", "((1, 2), (2, 3), (12, 13))");
    // The low 32 bits of the length count: 2^32 + 2 is 2.
    expect(fn_vector, "(1, 1, 4294967298)", "(1, 2)");
    // Empty steps give the start, whatever the length.
    expect(fn_vector, "(7, (), 0)", "7");
}

TEST_F(Sequences, VectorErrors) {
    // The length must be a positive integer; a float is refused even when its value is whole.
    expect(fn_vector, "(1, 1, 0)", "error 57");
    expect(fn_vector, "(1, 1, -2)", "error 57");
    expect(fn_vector, "(1, 1, 2.0)", "error 57");
    expect(fn_vector, "(1, 1)", "error: Expected 3 arguments not 2.");
    expect(fn_vector, "5", "error: Expected 3 arguments not 1.");
    // The total step ("a" + 1) - "a" cannot be formed.
    expect(fn_vector, "(\"a\", 1, 3)", "error 91");
    // The first sum could be formed, but one bad step makes the whole result an error, not a
    // shorter tuple.
    expect(fn_vector, "(1, (1, \"x\"), 3)", "error 91");
    EXPECT_EQ(host.questions, 0);
}

TEST_F(Sequences, RangeStopsPastTheEnd) {
    expect(fn_range, "(1, 1, 5)", "(1, 2, 3, 4, 5)");
    // An end that is not hit exactly is left out: after 5 comes 7, which is past 6.
    expect(fn_range, "(1, 2, 6)", "(1, 3, 5)");
    expect(fn_range, "(5, -2, 0)", "(5, 3, 1)");
    // The start is given even when it already lies past the end in the direction of the step.
    expect(fn_range, "(5, 1, 3)", "(5,)");
    expect(fn_range, "(3, 1, 1)", "(3,)");
    // In doubles 0.1 + 0.1 + 0.1 comes out slightly above 0.3, so the end itself is missing.
    expect(fn_range, "(0, 0.1, 0.3)", "(0, 0.1, 0.2)");
    expect(fn_range, "(0, (1, 2), 7)", "(0, 1, 3, 4, 6, 7)");
    expect(fn_range, "('a', 1, 'e')", "('a', 'b', 'c', 'd', 'e')");
    // Two strings pass as comparable; the error comes from the step, which cannot be added to a
    // string.
    expect(fn_range, "(\"b\", -1, \"a\")", "error 91");
    expect(fn_range, "(7, (), 0)", "7");
}

TEST_F(Sequences, RangeNeedsComparableValues) {
    const char* text = "error: At least one argument is not comparable.";
    expect(fn_range, "(0, c(0,2), 5)", text);
    expect(fn_range, "(0, (1, 2), 5)", "(0, 1, 3, 4)");
    expect(fn_range, "(1, 1, \"x\")", text);
    // vector takes a tuple as start, but range must compare its members with the end and refuses
    // one.
    expect(fn_range, "((1, 2), 1, 5)", text);
    expect(fn_range, "(1, 1, 2, 3)", "error: Expected 3 arguments not 4.");
}

TEST_F(Sequences, VectorAsksOnceAboveTheLimit) {
    // Exactly 100000 members raise no question; one more does.
    EXPECT_EQ(long_result(fn_vector, "(1, 1, 100000)"), "100000 members, last 100000");
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(long_result(fn_vector, "(1, 1, 100001)"), "100001 members, last 100001");
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.caption, u"Warning");
    EXPECT_EQ(host.text, u"Vector length is greater than 100000. Continue?");
    EXPECT_TRUE(host.cancel_offered);

    host.answer = false;
    EXPECT_EQ(long_result(fn_vector, "(1, 1, 100001)"),
              "error: Vector length is greater than 100000.");
    // The counter was not reset after the accepted question, so the refused one makes two.
    EXPECT_EQ(host.questions, 2);
}

TEST_F(Sequences, RangeAsksOnceAboveTheLimit) {
    // The result runs five members past the limit, yet the question is not repeated for each of
    // them.
    EXPECT_EQ(long_result(fn_range, "(1, 1, 100005)"), "100005 members, last 100005");
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.text, u"Vector length is greater than 100000. Continue?");

    // After OK a range that never reaches its end grows to a full stack.
    host.questions = 0;
    EXPECT_EQ(long_result(fn_range, "(1, 0, 5)"), "error: Evaluation stack is full.");
    EXPECT_EQ(host.questions, 1);

    host.questions = 0;
    host.answer = false;
    // A total step of 0 repeats the start until the user stops it.
    EXPECT_EQ(long_result(fn_range, "(1, (1, -1), 5)"),
              "error: Vector length is greater than 100000.");
    EXPECT_EQ(host.questions, 1);
}

TEST_F(Sequences, SequencesThatDoNotFitEndWithTheStackFullError) {
    EXPECT_EQ(long_result(fn_range, "(1, 0, 5)"), "error: Evaluation stack is full.");
    // An integer takes three words, so two million of them need six million, more than the four
    // million ensure_engine asks for by default.
    EXPECT_EQ(long_result(fn_vector, "(1, 1, 2000000)"), "error: Evaluation stack is full.");
}

TEST_F(Sequences, TostrOptions) {
    // The message has a line break, which describe shows as the decimal codes \13\10.
    const char* options =
        "error: First argument must have integers only:\\13\\10 (<base> [, <total_places> [, "
        "<decimal_places>]]).";
    expect(fn_tostr, "(16, 255)", "\"0xFF\"");
    expect(fn_tostr, "(10, 1.5)", "\"1.5\"");
    expect(fn_tostr, "(1024, 'a')", "\"'a'\"");
    // The options are base, total places and decimal places; eight total places do not pad the
    // three digits.
    expect(fn_tostr, "((2, 8, 3), 5)", "\"0b101\"");
    expect(fn_tostr, "((16,), 255)", "\"0xFF\"");
    expect(fn_tostr, "((), 7)", "\"7\"");
    expect(fn_tostr, "(512, (1, 2.5, \"a\"))", "\"(integer, float, string)\"");
    expect(fn_tostr, "(1.5, 2)", options);
    expect(fn_tostr, "((1, 2, 3, 4), 5)", options);
    expect(fn_tostr, "((10, 1.0), 5)", options);
    expect(fn_tostr, "(\"a\", 5)", options);
    expect(fn_tostr, "10", "error: Expected 2 arguments not 1.");
}

// tostr of an integer, which writes its digits at once, against the
// conversion of the integer with the same flags.
TEST_F(Sequences, TostrOfAnIntegerIsItsConversion) {
    const Word flag_words[] = {0, 2, 8, 10, 16, 7, 0x400 | 16, 0x800 | 10, 0x100, 0x200};
    // INT64_MIN has no positive counterpart in 64 bits, so digits cannot be taken from its plain
    // negation.
    const std::int64_t numbers[] = {0, 1, -1, 255, -4096, 1234567890123, INT64_MIN, INT64_MAX};
    for (Word flags : flag_words) {
        for (std::int64_t n : numbers) {
            Word* base = stack_array() + 16;
            // The pair (flags, n) laid out by hand: two header words, two integers of three words
            // each, and at index 8 a trailer holding the size before it. The top is therefore base
            // + 9.
            base[0] = tuple_header(2);
            base[1] = 6;
            write_integer(base + 2, flags);
            write_integer(base + 5, n);
            base[8] = trailer_word(8);
            Word* top = fn_tostr(base + 9);
            std::vector<Word> fast(base, top);
            // Far enough above base that the second conversion does not overwrite the first
            // operand.
            Word* other = stack_array() + 400;
            write_integer(other, n);
            other[3] = trailer_word(3);
            Word* end = value_to_string(other + 4, flags);
            EXPECT_EQ(fast, std::vector<Word>(other, end)) << "flags " << flags << ", " << n;
        }
    }
}

TEST_F(Sequences, TostrPassesAnErrorValueThrough) {
    // The literal syntax has no error values, so the tuple is built by hand. Its members take four
    // words: three for the integer and one for the bare error header.
    Word* base = stack_array() + 16;
    base[0] = tuple_header(2);
    base[1] = 4;
    write_integer(base + 2, 10);
    base[5] = error_header(91);
    base[6] = trailer_word(6);
    Word* top = fn_tostr(base + 7);
    EXPECT_EQ(ztest::describe(base), "error 91");
    // One word of error and its trailer are left.
    EXPECT_EQ(top, base + 2);
}

TEST_F(Sequences, StrlenAndToflt) {
    expect(fn_strlen, "\"\"", "0");
    expect(fn_strlen, "\"abc\"", "3");
    // Tuples are mapped member by member and keep their nesting.
    expect(fn_strlen, "(\"ab\", (\"cde\", \"\"))", "(2, (3, 0))");
    expect(fn_strlen, "'a'", "error 91");
    expect(fn_strlen, "(\"ab\", 5)", "error 91");
    expect(fn_toflt, "3", "3.0");
    // Only the real part of a complex number is kept.
    expect(fn_toflt, "c(3,4)", "3.0");
    expect(fn_toflt, "'a'", "97.0");

    // A byte string is not a string.
    Word* base = stack_array() + 16;
    // One word of data follows the two header words, so the size in the trailer is 3.
    base[0] = HDR_ARRAY | 2;
    base[1] = ELEM_BYTES;
    base[2] = 'x';
    base[3] = trailer_word(3);
    fn_strlen(base + 4);
    EXPECT_EQ(ztest::describe(base), "error 91");
}

} // namespace
