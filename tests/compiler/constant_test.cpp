// parse_constant: numbers in every base, characters and strings with their
// escapes, bare names, and every message of a constant that does not convert.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../values/value_testing.h"
#include "compiler/lexer.h"
#include "engine/api.h"
#include "values/error.h"

namespace zfet::testing {
namespace {

// Gives each test a freshly started engine with a stack of STACK_MIN_WORDS words and points `out`
// at the start of that stack. Tests pass a text to convert, which has parse_constant write the
// value at `out`, checks how the block is closed and hands the same address back. Every conversion
// therefore overwrites the one before, and a returned pointer must be read before the next call.
class ConstantTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::start(STACK_MIN_WORDS);
        out = stack_array();
    }
    void TearDown() override { engine::stop(); }

    // Converts and checks that the trailer closes what was written.
    const Word* convert(const char16_t* text) {
        Word* end = parse_constant(out, text);
        // value_size leaves out the trailer, so the returned end lies one word further, just past
        // the trailer that repeats the size. These are EXPECTs because a fatal ASSERT can only
        // stand in a function returning void.
        EXPECT_EQ(end, out + value_size(out) + 1) << narrow(text);
        EXPECT_EQ(end[-1], trailer_word(value_size(out))) << narrow(text);
        return out;
    }
    Word* out = nullptr;
};

TEST_F(ConstantTest, Integers) {
    struct Case {
        const char16_t* text;
        std::int64_t value;
    };
    // Underscores are skipped, even right after a prefix: 0x_ff_ff is 255 * 256 + 255 = 65535. A
    // prefix without digits counts as 0, and the sign comes before the prefix.
    const Case cases[] = {
        {u"0", 0},
        {u"42", 42},
        {u"-42", -42},
        {u"1_000", 1000},
        {u"0x1F", 31},
        {u"0x1f", 31},
        {u"0o17", 15},
        {u"0b101", 5},
        {u"-0x10", -16},
        {u"0x", 0},
        {u"0o", 0},
        {u"0b", 0},
        {u"0x_ff_ff", 65535},
        {u"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {u"0x7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
        {u"-9223372036854775807", -std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& k : cases) {
        const Word* v = convert(k.text);
        // Fatal, since reading the integer out of a value of another kind would only give a
        // misleading second failure.
        ASSERT_EQ(v[0], HDR_INTEGER) << narrow(k.text);
        EXPECT_EQ(value_get_integer(v), k.value) << narrow(k.text);
    }
}

TEST_F(ConstantTest, Floats) {
    struct Case {
        const char16_t* text;
        double value;
    };
    // Digits after the point count in the base of the prefix: 0x1.8 is 1 + 8/16 = 1.5 and 0b0.1 is
    // 1/2.
    const Case cases[] = {
        {u"1.50", 1.5},  {u"0x1.8", 1.5},     {u"-2.25", -2.25},
        {u"0b0.1", 0.5}, {u"1_0.0_5", 10.05}, {u"0.125", 0.125},
    };
    for (const Case& k : cases) {
        const Word* v = convert(k.text);
        ASSERT_EQ(v[0], HDR_FLOAT) << narrow(k.text);
        EXPECT_DOUBLE_EQ(value_get_float(v), k.value) << narrow(k.text);
    }
}

TEST_F(ConstantTest, CharactersAndStrings) {
    struct Case {
        const char16_t* text;
        Word code;
    };
    // A backslash followed by digits is a decimal code, so '\65' is A. Only the low 16 bits of a
    // longer code are kept: 0x1F600 becomes 0xF600.
    const Case chars[] = {
        {u"'A'", 65},        {u"'\\u0041'", 65}, {u"'\\t'", 9},
        {u"'\\n'", 10},      {u"'\\r'", 13},     {u"'\\65'", 65},
        {u"'\\''", 39},      {u"'\\\\'", 92},    {u"'\\U0001F600'", 0xF600},
        {u"'\u00e9'", 0xE9}, {u"'\\0'", 0},
    };
    for (const Case& k : chars) {
        const Word* v = convert(k.text);
        // The header word carries the character code in its low bits, so this one comparison
        // checks both kind and code.
        EXPECT_EQ(v[0], HDR_WCHAR | k.code) << narrow(k.text);
    }

    struct StringCase {
        const char16_t* text;
        std::u16string value;
    };
    // In the fourth text the decimal escape stops after 123, which is '{', and the 4 stays an
    // ordinary character.
    const StringCase strings[] = {
        {u"\"\"", u""},
        {u"\"abc\"", u"abc"},
        {u"\"a\\tb\\\"c\\\\\"", u"a\tb\"c\\"},
        {u"\"\\u00e9\\1234\"", u"\u00e9{4"}, // at most three decimal digits
        {u"\"\\u00411\"", u"A1"},            // exactly four hexadecimal digits
        {u"\"it's\"", u"it's"},
        // Any other text is a string of itself: the bare names of parameter lists.
        {u"name", u"name"},
        {u"\\zfet", u"\\zfet"},
    };
    for (const StringCase& k : strings) {
        const Word* v = convert(k.text);
        ASSERT_TRUE(is_string(v)) << narrow(k.text);
        EXPECT_EQ(string_value_text(v), k.value) << narrow(k.text);
    }
}

TEST_F(ConstantTest, EveryMessage) {
    struct Case {
        const char16_t* text;
        const char16_t* error;
    };
    // The limit applies to the magnitude before the sign: 9223372036854775808 is one above the
    // largest integer, so it fails with a minus too. In "a\" the last quote closes the constant,
    // which leaves a lone backslash as the bad escape.
    const Case cases[] = {
        {u"", u"Given constant is empty."},
        {u"\"", u"Given string constant must end with \" ."},
        {u"\"abc", u"Given string constant must end with \" ."},
        {u"\"a\\u12\"", u"Given string has invalid character code '\\u12'."},
        {u"\"a\\U1234567\"", u"Given string has invalid character code '\\U1234567'."},
        {u"\"a\\\"", u"Given string has invalid character code '\\'."},
        {u"'", u"Given character constant must end with ' ."},
        {u"'ab", u"Given character constant must end with ' ."},
        {u"''", u"Given character constant is invalid."},
        {u"'ab'", u"Given character constant is invalid."},
        {u"'\\u004'", u"Given string has invalid character code '\\u004'."},
        {u".5", u"Number must not begin with a decimal point."},
        {u"-.5", u"Number must not begin with a decimal point."},
        {u"1.2.3", u"Number has more than one decimal point."},
        {u"1.", u"Number must not end with a decimal point."},
        {u"0x.", u"Number must not end with a decimal point."},
        {u"12a", u"Number contains an invalid digit."},
        {u"0b102", u"Number contains an invalid digit."},
        {u"0o8", u"Number contains an invalid digit."},
        {u"0xg", u"Number contains an invalid digit."},
        {u"9223372036854775808", u"Number has too many digits; BigNum is not yet supported."},
        {u"-9223372036854775808", u"Number has too many digits; BigNum is not yet supported."},
        {u"0x8000000000000000", u"Number has too many digits; BigNum is not yet supported."},
    };
    for (const Case& k : cases) {
        const Word* v = convert(k.text);
        ASSERT_TRUE(is_error_header(v[0])) << narrow(k.text);
        // All these errors share message id 0, so only the text tells them apart.
        EXPECT_EQ(error_message_id(v[0]), 0u) << narrow(k.text);
        EXPECT_EQ(narrow(error_text(v)), narrow(k.error)) << narrow(k.text);
    }
}

TEST_F(ConstantTest, AStringThatDoesNotFitIsTheStackFullError) {
    // Even with two 16-bit characters packed into each 32-bit word, the text alone would take
    // STACK_MIN_WORDS words, leaving no room for header and trailer.
    std::u16string big = u"\"" + std::u16string(2 * STACK_MIN_WORDS, u's') + u"\"";
    Word* end = parse_constant(out, big.c_str());
    // The error value replaces the string at `out` and must itself end within the stack; an end
    // equal to the limit is allowed, as it points one past the last word.
    EXPECT_LE(end, stack_array() + stack_words());
    EXPECT_EQ(narrow(error_text(out)), "Evaluation stack is full.");
}

} // namespace
} // namespace zfet::testing
