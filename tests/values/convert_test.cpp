// Value to text with every flag, the number formatters, value_to_string and
// the string builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/lchar.h"
#include "tables/tables.h"
#include "value_testing.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {
namespace {

using testing::narrow;
using testing::StackTest;
using testing::string_value_text;

// Builders push one value on the stack and return the new top.
using Build = std::function<Word*(Word*)>;

// The builders capture their arguments by value, so a case can be kept in a table and built later
// at whatever top it is given.
Build I(std::int64_t v) {
    return [=](Word* top) { return push_integer(top, v); };
}
Build F(double x) {
    return [=](Word* top) { return push_float(top, x); };
}
Build C(double re, double im) {
    return [=](Word* top) { return push_complex(top, re, im); };
}
Build Ch(Word code) {
    return [=](Word* top) { return push_wchar(top, code); };
}
// The words are a value as it lies in memory, without the trailer. The closure owns the vector, so
// its data stays valid until the copy is made.
Build Raw(std::vector<Word> words) {
    return [=](Word* top) { return value_copy(top, words.data()); };
}
Build S(std::u16string text) {
    return [=](Word* top) { return string_from_wide(top, text.c_str()); };
}
// With a text the ID is ignored and the text is stored in the value. With null only the ID is
// stored, and the wording has to come from the message table.
Build Err(Word id, const char16_t* text) {
    return [=](Word* top) {
        return text ? error_make_text(top, text) : error_make(top, id, nullptr, 0);
    };
}
// Each member is built on the top left by the one before, and the pack takes exactly that many
// values. A wrong count would take in values that lie below, or leave some unpacked. No members
// gives the empty tuple.
Build T(std::vector<Build> members) {
    return [=](Word* top) {
        for (const auto& m : members)
            top = m(top);
        return tuple_pack(top, Word(members.size()));
    };
}

// A bool header that is neither HDR_TRUE nor HDR_FALSE. Its low part is 0x41, which is 65, so it
// prints in octal as 0o101.
const Word BOOL_65 = 0x50000041;
// The second word of a tuple is the number of words after it, here the three of the integer: its
// header, then the high and the low half of 1.
const Build ONE_TUPLE =
    Raw({0xB0000001, 3, HDR_INTEGER, 0, 1}); // packing one value gives the value
const Word INSTRUCTION = 0x10050002;

class ConvertTest : public StackTest {
  protected:
    void SetUp() override {
        StackTest::SetUp();
        std::u16string i = u"i";
        std::copy(i.begin(), i.end() + 1, detail::names[84]);
        // Message 91 is the text that the case "error by ID" expects. The copy takes one unit more
        // than the length, so that the terminating 0 goes along.
        const char16_t* msg = u"Operand value type is not supported.";
        std::copy(msg, msg + std::char_traits<char16_t>::length(msg) + 1, detail::messages[91]);
    }
    // The tables outlive the test, so both entries are made empty again by a 0 in their first
    // unit.
    void TearDown() override {
        detail::names[84][0] = 0;
        detail::messages[91][0] = 0;
    }
    // The buffer starts out as 0xFFFF, so the 0 found at the end must have been written by the
    // call. ValToStr is given no limit here, and a case's text has to fit in 4096 units with its
    // 0.
    std::u16string text(const Word* v, Word flags) {
        std::vector<char16_t> buf(4096, 0xFFFF);
        char16_t* end = ValToStr(v, buf.data(), flags);
        EXPECT_EQ(*end, 0);
        return std::u16string(buf.data(), end);
    }
};

// One flags word carries both the number base, such as 2, 8 or 16, and the VTS_ bits. A base of 0
// or an unsupported one such as 3 prints in decimal.
struct TextCase {
    const char* name;
    Build build;
    Word flags;
    std::u16string expected;
};

// Fractions are rounded to six places in the base in use, and zeros at the end are dropped. In
// base 2, 0.1 times 64 is 6.4, rounded to 6 or 000110, which prints as 0b0.00011. When all six
// places are 0 the point can remain: 5.0000002 gives "5." but 1.9999999 carries over to "2".
TEST_F(ConvertTest, ValToStrEveryKindAndFlag) {
    // Infinity, NaN and magnitudes from 2^63 up all print as inf. The most negative integer does
    // too, since its magnitude, 2^63, is one more than the largest positive integer.
    const double inf = std::numeric_limits<double>::infinity();
    // In the byte string, 0x00A9C368 lies in memory as 68 C3 A9 00: an h, the two UTF-8 bytes of e
    // acute and the ending 0. Its header counts 4 because the 0 is included.
    const TextCase cases[] = {
        {"zero", I(0), 0, u"0"},
        {"hex", I(255), 16, u"0xFF"},
        {"negative binary", I(-5), 2, u"-0b101"},
        {"octal", I(8), 8, u"0o10"},
        {"negative hex", I(-1), 16, u"-0x1"},
        {"most negative", I(INT64_MIN), 0, u"inf"},
        {"most positive", I(INT64_MAX), 10, u"9223372036854775807"},
        {"other base is decimal", I(12), 3, u"12"},
        {"tenth", F(0.1), 0, u"0.1"},
        {"two and a half", F(2.5), 0, u"2.5"},
        {"third", F(1.0 / 3), 0, u"0.333333"},
        {"rounds up to integer", F(1.9999999), 0, u"2"},
        {"fraction rounds to one", F(0.9999999), 0, u"1"},
        {"whole float", F(3.0), 0, u"3"},
        {"zero float", F(0.0), 0, u"0"},
        {"negative zero", F(-0.0), 0, u"0"},
        {"digits all zero keep the point", F(5.0000002), 0, u"5."},
        {"below a sixth-place unit", F(4e-7), 0, u"0."},
        {"rounds to a sixth-place unit", F(5e-7), 0, u"0.000001"},
        {"far below a unit", F(1e-8), 0, u"0"},
        {"negative float", F(-2.5), 0, u"-2.5"},
        {"mixed", F(123.456), 0, u"123.456"},
        {"too large", F(1e300), 0, u"inf"},
        {"too large negative", F(-1e300), 0, u"-inf"},
        {"2^63", F(9223372036854775808.0), 0, u"inf"},
        {"infinity", F(inf), 0, u"inf"},
        {"NaN", F(std::nan("")), 0, u"inf"},
        {"hex fraction", F(2.5), 16, u"0x2.8"},
        {"binary fraction", F(0.1), 2, u"0b0.00011"},
        {"negative hex fraction", F(-0.25), 16, u"-0x0.4"},
        {"octal fraction", F(0.5), 8, u"0o0.4"},
        {"unit imaginary", C(0, 1), 0, u"i"},
        {"negative unit imaginary", C(0, -1), 0, u"-i"},
        {"zero imaginary shows", C(2, 0), 0, u"2+0i"},
        {"full complex", C(1, 2), 0, u"1+2i"},
        {"pure imaginary", C(0, 2), 0, u"2i"},
        {"minus unit", C(3, -1), 0, u"3-i"},
        {"fraction real", C(1.5, 0), 0, u"1.5+0i"},
        {"both negative", C(-1, -2), 0, u"-1-2i"},
        {"hex unit imaginary", C(0, 1), 16, u"i"},
        {"hex imaginary", C(0, 2.5), 16, u"0x2.8i"},
        {"tiny negative real drops", C(-1e-300, 1), 16, u"i"},
        {"char", Ch('a'), 0, u"a"},
        {"char unquoted outside ASCII", Ch(0xE9), 0, u"\u00E9"},
        {"quoted line feed", Ch(10), VTS_QUOTE, u"'\\10'"},
        {"quoted backslash", Ch('\\'), VTS_QUOTE, u"'\\\\'"},
        {"quoted single quote", Ch('\''), VTS_QUOTE, u"'\\''"},
        {"double quote in a char", Ch('"'), VTS_QUOTE, u"'\"'"},
        {"quoted tilde", Ch('~'), VTS_QUOTE, u"'~'"},
        {"quoted delete", Ch(127), VTS_QUOTE, u"'\\u007F'"},
        {"quoted e acute", Ch(0xE9), VTS_QUOTE, u"'\\u00E9'"},
        {"true", Raw({HDR_TRUE}), 0, u"true"},
        {"false", Raw({HDR_FALSE}), 16, u"false"},
        {"other bool word", Raw({BOOL_65}), 0, u"0o101"},
        {"string", S(u"ab"), 0, u"ab"},
        {"quoted string escapes", S(u"a\"b\\"), VTS_QUOTE, u"\"a\\\"b\\\\\""},
        {"single quote in a string", S(u"it's"), VTS_QUOTE, u"\"it's\""},
        {"control in a string", S(u"tab\t"), VTS_QUOTE, u"\"tab\\9\""},
        {"empty quoted string", S(u""), VTS_QUOTE, u"\"\""},
        {"bit array", Raw({0xA0000003, 0x50000000, 5}), 0, u""},
        {"bit array quoted", Raw({0xA0000003, 0x50000000, 5}), VTS_QUOTE, u"\"\""},
        {"byte string", Raw({0xA0000004, ELEM_BYTES, 0x00A9C368}), 0, u"h\u00E9"},
        {"inline error", Err(0, u"Bad thing."), 0, u"Bad thing."},
        {"error by ID", Err(91, nullptr), 0, u"Operand value type is not supported."},
        {"error ID not in the table", Err(95, nullptr), 0, u""},
        {"null word", Raw({0}), 0, u""},
        {"ratio", Raw({HDR_RATIO, 1, 2, 3, 4}), 0, u"Error in ValToStr()."},
        {"instruction", Raw({INSTRUCTION, 0, 0}), 0, u"Error in ValToStr()."},
        {"empty tuple", T({}), 0, u""},
        {"pair", T({I(1), I(2)}), 0, u"(1, 2)"},
        {"matrix breaks lines", T({T({I(1), I(2)}), T({I(3), I(4)})}), VTS_MULTI_LINE,
         u"((1, 2),\r\n (3, 4))"},
        {"vector stays on one line", T({I(1), I(2)}), VTS_MULTI_LINE, u"(1, 2)"},
        {"empty member does not break", T({I(1), T({})}), VTS_MULTI_LINE, u"(1, )"},
        {"only the outermost breaks", T({T({T({I(1), I(2)}), T({I(3), I(4)})}), I(5)}),
         VTS_MULTI_LINE, u"(((1, 2), (3, 4)),\r\n 5)"},
        {"member base", T({I(255), F(2.5)}), 16, u"(0xFF, 0x2.8)"},
        {"type names", T({I(1), F(2.5), S(u"a")}), VTS_TYPE_NAMES, u"(integer, float, string)"},
        {"more type names", T({Err(90, nullptr), Ch('a'), Raw({HDR_TRUE}), C(1, 1)}),
         VTS_TYPE_NAMES, u"(error, wchar, bool, complex)"},
        {"ratio type name", Raw({HDR_RATIO, 1, 2, 3, 4}), VTS_TYPE_NAMES, u"ratio"},
        {"structure", T({I(1), T({I(2), S(u"x")})}), VTS_STRUCTURE, u"(v, (v, v))"},
        {"structure before type names", I(1), VTS_STRUCTURE | VTS_TYPE_NAMES, u"v"},
        {"quoted members", T({Ch('a'), S(u"b")}), VTS_QUOTE, u"('a', \"b\")"},
    };
    for (const auto& c : cases) {
        // Each case is built at base over the one before, so no case depends on another. The start
        // of the value is then found from the new top by value_back.
        Word* top = c.build(base);
        EXPECT_EQ(narrow(text(value_back(top), c.flags)), narrow(c.expected)) << c.name;
    }
}

TEST_F(ConvertTest, ValToStrFollowsPointers) {
    Word stored[3];
    // A 64-bit integer takes three words: the header and two halves. It lies outside the stack,
    // and the value on the stack only points to it.
    write_integer(stored, 7);
    Word* top = write_absolute_pointer(base, stored);
    EXPECT_EQ(text(value_back(top), 0), u"7");

    // A tuple member that is a pointer, and one behind a forward offset.
    Word t[] = {0xB0000002, 6, PTR_ABSOLUTE, 0, 0, OFFSET_WORD | 2, 0, HDR_TRUE};
    // The address is known only at run time, so it is filled into words 3 and 4. The second member
    // is at word 5, whose offset of 2 leads to word 7, HDR_TRUE, past the unused word 6.
    store_address(t + 3, stored);
    EXPECT_EQ(text(t, 0), u"(7, true)");

    top = write_absolute_pointer(base, nullptr);
    // A null pointer prints as empty text, not as an error.
    EXPECT_EQ(text(value_back(top), 0), u"");
}

struct NumberCase {
    std::int64_t value;
    int base;
    std::u16string expected;
};

// Each formatter returns the address of the terminating 0 and not the start, so a caller can go on
// writing there.
TEST(NumberText, FormattersWriteAndTerminate) {
    char16_t buf[100];
    char16_t* end = number_to_text(buf, -255, 16);
    EXPECT_EQ(std::u16string(buf, end), u"-0xFF");
    EXPECT_EQ(*end, 0);
    // This is 2^32 - 1, the largest 32-bit unsigned value. It has to come out without a sign,
    // which it would not if it were read as a signed word.
    end = integer_to_text(buf, 4294967295u);
    EXPECT_EQ(std::u16string(buf, end), u"4294967295");
    end = float_to_text(buf, 10, 0.5);
    EXPECT_EQ(std::u16string(buf, end), u"0.5");
    EXPECT_EQ(*end, 0);
}

TEST(CharEscape, DigitsThenHex) {
    const std::pair<std::uint16_t, std::u16string> cases[] = {
        {0, u"\\0"},   {9, u"\\9"},       {10, u"\\10"},      {13, u"\\13"},
        {99, u"\\99"}, {100, u"\\u0064"}, {0xE9, u"\\u00E9"}, {0xFFFF, u"\\uFFFF"},
    };
    for (const auto& [code, expected] : cases) {
        char16_t buf[16];
        char16_t* end = char_escape(buf, code);
        EXPECT_EQ(narrow(std::u16string(buf, end)), narrow(expected)) << code;
    }
}

TEST_F(ConvertTest, BoundedWritesNothingAtOrPastTheLimit) {
    Word* top = T({I(12), I(345)})(base); // "(12, 345)": 9 units
    const Word* v = value_back(top);
    // The room counts the terminating 0. The text has 9 units, so a room of 9 fails and 10 is the
    // first that works.
    for (std::size_t room = 0; room <= 12; ++room) {
        std::vector<char16_t> buf(16, 0xFFFF);
        char16_t* end = ValToStr_bounded(v, buf.data(), buf.data() + room, 0);
        if (room >= 10) {
            ASSERT_NE(end, nullptr) << room;
            EXPECT_EQ(std::u16string(buf.data(), end), u"(12, 345)");
        } else {
            // Failure is a null result. Units below the limit may have been written by then, so
            // the test makes no claim about them.
            EXPECT_EQ(end, nullptr) << room;
        }
        // The units from the limit on must still hold their filler, whether the call worked or
        // failed.
        for (std::size_t i = room; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], 0xFFFF) << room;
    }
}

TEST_F(ConvertTest, ValueToStringReplacesTheTop) {
    Word* start = push_integer(base, 1);
    Word* top = push_integer(start, 42);
    top = value_to_string(top, 0);
    // The count is 3: two digits and the terminating 0. Header, element word, one word for "42",
    // one for the 0 and the trailer make the five words by which the top moves.
    EXPECT_EQ(start[0], 0xA0000003u);
    EXPECT_EQ(start[1], ELEM_STRING);
    EXPECT_EQ(string_value_text(start), u"42");
    EXPECT_EQ(top, start + 5);
    EXPECT_EQ(value_back(top), start);
    // Only the value on top may be replaced. The integer 1 pushed first lies directly below and
    // would show a write that began too early.
    EXPECT_EQ(base[0], HDR_INTEGER) << "values below stay";

    struct Case {
        Build build;
        Word flags;
        std::u16string expected;
    };
    // The results differ from ValToStr where the structure is asked for: a single value gives
    // "(v)" here but "v" there, and the empty tuple gives "()". Without that flag the empty tuple
    // is still empty text.
    const Case cases[] = {
        {I(1), VTS_STRUCTURE, u"(v)"},
        {T({}), VTS_STRUCTURE, u"()"},
        {T({I(1), I(2)}), VTS_STRUCTURE, u"(v, v)"},
        {T({}), 0, u""},
        {T({ONE_TUPLE, I(2)}), VTS_MULTI_LINE, u"((1),\r\n 2)"},
        {S(u"q\""), VTS_QUOTE, u"\"q\\\"\""},
    };
    for (const auto& c : cases) {
        Word* t = c.build(base);
        Word* after = value_to_string(t, c.flags);
        EXPECT_EQ(narrow(string_value_text(base)), narrow(c.expected));
        EXPECT_EQ(after, base + value_size(base) + 1);
        // value_size leaves the trailer out. The last word below the new top must hold that size,
        // because value_back steps back by it.
        EXPECT_EQ(*(after - 1), trailer_word(value_size(base)));
    }
}

TEST_F(ConvertTest, ValueToStringThroughPointerAndErrorsStay) {
    // This tuple lies outside the stack. Its text takes the place of the pointer at base and not
    // of the tuple itself.
    Word stored[] = {0xB0000002, 4, HDR_TRUE, HDR_INTEGER, 0, 3};
    Word* top = write_absolute_pointer(base, stored);
    top = value_to_string(top, 0);
    EXPECT_EQ(string_value_text(base), u"(true, 3)");

    top = error_make(base, 90, nullptr, 0);
    // An error passes through with the same top, so its header and message ID survive and the
    // failure isn't turned into an ordinary string.
    EXPECT_EQ(value_to_string(top, 0), top);
    EXPECT_EQ(base[0], error_header(90));

    top = write_absolute_pointer(base, nullptr);
    // A null pointer is left as it is too, although ValToStr gives empty text for one.
    EXPECT_EQ(value_to_string(top, 0), top);
    EXPECT_EQ(base[0], PTR_ABSOLUTE);
}

TEST_F(ConvertTest, LongTextNearTheEndIsStackFull) {
    // A 4000-character string 3000 words below the limit: its copy as text,
    // written above it, would pass the end.
    Word* start = stack_limit() - 3000;
    std::u16string long_text(4000, u'x');
    Word* top = string_from_wide(start, long_text.c_str());
    // The string itself fits: 4001 units take 2001 words, and with two header words and the
    // trailer that is 2004 of the 3000. So the failure below comes from the conversion, not from
    // the build.
    ASSERT_EQ(value_back(top), start);
    Word* after = value_to_string(top, VTS_QUOTE);
    EXPECT_EQ(narrow(error_text(start)), "Evaluation stack is full.");
    // The error takes the place of the string it could not convert, so the stack still holds one
    // value at the same start.
    EXPECT_EQ(value_back(after), start);
    EXPECT_LE(after, stack_array() + stack_words());

    // The same text lower down converts.
    top = string_from_wide(base, long_text.c_str());
    top = value_to_string(top, VTS_QUOTE);
    // The 4000 characters and the two quotes. The terminating 0 is not part of the length.
    EXPECT_EQ(string_length(base), 4002u);
}

TEST(ConvertDepth, DeepNestingBecomesAnError) {
    // This test has no fixture, so it sizes the stack itself. stack_array is read only after this
    // call.
    ASSERT_TRUE(stack_allocate(1000000));
    // A million tuples each holding the next: deeper than the host stack.
    const std::size_t depth = 1000000;
    // Two words for each tuple and three for the integer inside, over two million in all. That is
    // more than the stack holds, so the value is kept on the heap and reached by a pointer.
    std::vector<Word> v(2 * depth + 3);
    for (std::size_t k = 0; k < depth; ++k) {
        v[2 * k] = 0xB0000001;
        // The number of words after this one. For k = 0 that is 2000003 - 2 = 2000001, and it
        // falls by 2 with each level.
        v[2 * k + 1] = Word(v.size() - 2 * k - 2);
    }
    write_integer(v.data() + 2 * depth, 1);

    std::vector<char16_t> buf(depth + 16);
    EXPECT_EQ(ValToStr_bounded(v.data(), buf.data(), buf.data() + buf.size(), 0), nullptr);
    char16_t* end = ValToStr(v.data(), buf.data(), 0);
    // The form without a limit has no null result to give. It returns the end of what it wrote,
    // which must be less than one unit for each level.
    EXPECT_LT(std::size_t(end - buf.data()), depth) << "stops where the host stack runs out";

    Word* top = write_absolute_pointer(stack_array(), v.data());
    top = value_to_string(top, 0);
    // Here the same failure becomes an error value in place of the pointer, which a program can
    // see and report.
    EXPECT_EQ(narrow(error_text(stack_array())),
              "The value is nested too deeply to be converted to text.");
    EXPECT_EQ(value_back(top), stack_array());
    // The stack is shared by the whole test program, so its usual size is put back.
    stack_allocate(STACK_MIN_WORDS);
}

TEST_F(StackTest, StringBuildersLayout) {
    struct Case {
        std::u16string text;
        std::vector<Word> words;
    };
    // The low bits of the header count the units with the 0, two units to a word and the first in
    // the low half. "ab" needs a second word for its 0, while in "abc" the 0 fills the half that
    // is left, so both take five words.
    const Case cases[] = {
        {u"", {0xA0000001, ELEM_STRING, 0, trailer_word(3)}},
        {u"ab", {0xA0000003, ELEM_STRING, 0x00620061, 0, trailer_word(4)}},
        {u"abc", {0xA0000004, ELEM_STRING, 0x00620061, 0x00000063, trailer_word(4)}},
    };
    for (const auto& c : cases) {
        // Filling with ones first shows that the builder clears the unused half of the last word
        // instead of leaving old bits there.
        std::fill(base, base + 16, 0xFFFFFFFF);
        Word* end = string_from_wide(base, c.text.c_str());
        ASSERT_EQ(end, base + c.words.size()) << narrow(c.text);
        for (std::size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(base[i], c.words[i]) << narrow(c.text) << " word " << i;
        EXPECT_EQ(value_size(base) + 1, c.words.size());
    }

    Word* end = string_from_utf8(base, "h\xC3\xA9!");
    EXPECT_EQ(string_value_text(base), u"h\u00E9!");
    // Four bytes of UTF-8 become three units. With the 0 they fill two words, so the whole is five
    // words with the trailer.
    EXPECT_EQ(end, base + 5);

    // Bytes: the count includes the 0 byte.
    std::memcpy(base + 2, "abcd", 4);
    // The bytes must already be in place from the third word on. The call gets their end, adds the
    // 0 and fills in header and trailer around them. The count is 4 + 1 = 5, and the 0 opens a new
    // word, which is cleared whole.
    end = bytes_finish(base, reinterpret_cast<char*>(base + 2) + 4);
    EXPECT_EQ(base[0], 0xA0000005u);
    EXPECT_EQ(base[1], ELEM_BYTES);
    EXPECT_EQ(base[3], 0u);
    EXPECT_EQ(value_size(base), 4u);
    EXPECT_EQ(end, base + 5);
    EXPECT_EQ(base[4], trailer_word(4));
}

TEST_F(StackTest, StringFromLchars) {
    lchar c[4] = {};
    const char16_t text[] = u"abc";
    // The fourth round stores the literal's own 0, which ends the chain together with a null next.
    for (int i = 0; i < 4; ++i) {
        c[i].ch = text[i];
        c[i].next = i < 3 ? &c[i + 1] : nullptr;
    }
    string_from_lchars(base, &c[0], nullptr);
    EXPECT_EQ(string_value_text(base), u"abc");
    // The end is the first character not taken, so c[1] up to c[2] is just "b", and equal ends
    // give an empty string. With a null end the text runs up to the 0.
    string_from_lchars(base, &c[1], &c[2]);
    EXPECT_EQ(string_value_text(base), u"b");
    string_from_lchars(base, &c[1], &c[1]);
    EXPECT_EQ(string_length(base), 0u);
}

TEST_F(StackTest, StringThatDoesNotFitIsStackFull) {
    Word* p = stack_limit() - 10;
    // 16 characters and the 0 are 17 units or 9 words, and header, element word and trailer make
    // 12, two more than there are.
    Word* end = string_from_wide(p, u"0123456789abcdef"); // needs 12 words
    EXPECT_EQ(narrow(error_text(p)), "Evaluation stack is full.");
    // The error may pass the limit, but it must still end inside the stack's own words.
    EXPECT_LE(end, stack_array() + stack_words());
    end = string_from_wide(p, u"0123456789abc"); // 10 words
    // 14 units take 7 words, and with the other three that is exactly 10. The limit is the first
    // word that may not be used, so a value ending on it fits.
    EXPECT_EQ(end, stack_limit());
    EXPECT_EQ(string_value_text(p), u"0123456789abc");
}

} // namespace
} // namespace zfet
