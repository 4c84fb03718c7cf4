// Error values, the two message formatters and the argument-count check.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/lchar.h"
#include "support/text.h"
#include "tables/tables.h"
#include "value_testing.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {
namespace {

using testing::narrow;
using testing::StackTest;

// Runs the formatter and the size function on the same arguments, so that each case also proves
// that the two agree. The first argument is the format itself. The buffer is fixed, so a case must
// stay below 512 units.
std::u16string format(std::vector<const char16_t*> args) {
    char16_t buf[512];
    char16_t* end = format_message(buf, args.data(), int(args.size()));
    EXPECT_EQ(*end, 0);
    // The size is in bytes and includes the terminating 0: "x|" would need (2 + 1) * 2 = 6.
    EXPECT_EQ(format_message_size(args.data(), int(args.size())),
              std::size_t(end - buf + 1) * sizeof(char16_t));
    return std::u16string(buf, end);
}

TEST(FormatMessage, Directives) {
    struct Case {
        std::vector<const char16_t*> args;
        std::u16string expected;
    };
    // %s takes the next argument and a digit or capital letter picks one by number, A being the
    // tenth; a following %s goes on from there. So "%2 then %s" with a, b, c writes b and then c.
    // %0 writes nothing but still uses up one place, so the %s after it takes the second argument.
    // Missing and null arguments write nothing, and an unknown directive stays as it is.
    const Case cases[] = {
        {{u"50%% of %s", u"x"}, u"50% of x"},
        {{u"%q"}, u"%q"},
        {{u"ends in %"}, u"ends in %"},
        {{u"%"}, u"%"},
        {{u"%a%z%-"}, u"%a%z%-"},
        {{u"%2 then %s", u"a", u"b", u"c"}, u"b then c"},
        {{u"%0%s", u"a", u"b"}, u"b"},
        {{u"%3%s|%1", u"a", u"b", u"c", u"d"}, u"cd|a"},
        {{u"[%s][%s][%5]", u"a"}, u"[a][][]"},
        {{u"%s and %s", u"a", nullptr}, u"a and "},
        {{u"%A", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"ten"}, u"ten"},
        {{u"%Z%s"}, u""},
        {{u"plain"}, u"plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(format(c.args)), narrow(c.expected)) << narrow(c.args[0]);

    // The z shows that a call without arguments still writes the terminating 0.
    char16_t buf[8] = {u'z'};
    EXPECT_EQ(format_message(buf, nullptr, 0), buf);
    EXPECT_EQ(buf[0], 0);
    // With no buffer there is nothing to terminate and null comes back, yet the size function
    // still asks for the room of one terminator.
    EXPECT_EQ(format_message(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(format_message_size(nullptr, 0), sizeof(char16_t));
}

// A token "abc" at line 3, column 7 of a named source, followed by more text.
class PositionedTest : public StackTest {
  protected:
    void SetUp() override {
        StackTest::SetUp();
        const char16_t text[] = u"xx\n  abc+1";
        for (int i = 0; i < 11; ++i) {
            c[i].ch = text[i];
            c[i].prev = i > 0 ? &c[i - 1] : nullptr;
            c[i].next = i < 10 ? &c[i + 1] : nullptr;
        }
        lchar_set_positions(&c[0], nullptr, 2, 1, u"file.zfet");
        first = &c[5];
        end = &c[8];
    }
    // Like format() above, but with a token: the formatter and its size function get the same
    // token and must agree on the length. A null end is allowed.
    std::u16string format_at(std::vector<const char16_t*> args, const lchar* e) {
        char16_t buf[512];
        char16_t* out = format_message_at(buf, args.data(), int(args.size()), first, e);
        EXPECT_EQ(format_message_at_size(args.data(), int(args.size()), first, e),
                  std::size_t(out - buf + 1) * sizeof(char16_t));
        return std::u16string(buf, out);
    }
    // The characters link to one another by address, so the array must stay in place for as long
    // as a test uses it.
    lchar c[11] = {};
    lchar* first = nullptr;
    lchar* end = nullptr;
};

TEST_F(PositionedTest, TokenLineColumnSource) {
    ASSERT_EQ(first->line, 3);
    ASSERT_EQ(first->column, 3);
    struct Case {
        std::vector<const char16_t*> args;
        std::u16string expected;
    };
    // The token, line, column and source name come first as arguments 1 to 4, and the caller's own
    // start at 5. In "%9%s" the 9 is therefore the caller's fifth argument, "5", and the %s goes
    // on to the sixth, "6". "%0%s" skips the token and writes the line, 3.
    const Case cases[] = {
        {{u"Error on '%1' at (%2,%3) in %4:\r\nCannot find component from %s.", u"|"},
         u"Error on 'abc' at (3,3) in file.zfet:\r\nCannot find component from |."},
        {{u"Error on '%s' at (%s,%s) in %s:\r\n%s", u"inner"},
         u"Error on 'abc' at (3,3) in file.zfet:\r\ninner"},
        {{u"%5|%6", u"x"}, u"x|"},
        {{u"%6|%5", u"x", u"y"}, u"y|x"},
        {{u"%0%s", u"x"}, u"3"},
        {{u"%9%s", u"1", u"2", u"3", u"4", u"5", u"6"}, u"56"},
        {{u"100%% %q %"}, u"100% %q %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(format_at(c.args, end)), narrow(c.expected));

    // Without an end the token runs to the terminating character.
    EXPECT_EQ(narrow(format_at({u"'%1'"}, nullptr)), "'abc+1'");
}

TEST_F(PositionedTest, NothingWithoutTokenOrArguments) {
    const char16_t* args[] = {u"text %1"};
    char16_t buf[32] = {u'z'};
    // A missing token, a count of 0 and a null argument list are each enough to give an empty
    // text, even where the other arguments are good.
    EXPECT_EQ(format_message_at(buf, args, 1, nullptr, end), buf);
    EXPECT_EQ(format_message_at(buf, args, 0, first, end), buf);
    EXPECT_EQ(format_message_at(buf, nullptr, 1, first, end), buf);
    EXPECT_EQ(buf[0], 0);

    // A source index outside the table has no name.
    first->source = 9999;
    EXPECT_EQ(narrow(format_at({u"[%4]"}, end)), "[]");
}

TEST_F(PositionedTest, MakeAtWrapsAnErrorInPlace) {
    // The arriving error's own text is an argument of the error written over
    // it.
    Word* top = error_make_text(base, u"Cannot divide by the given operand.");
    const char16_t* args[] = {u"Error on '%s' at (%s,%s) in %s:\r\n%s", error_text(base)};
    // The inner text lies in the very words that the new error is written to, so it has to be read
    // before it is overwritten.
    top = error_make_at(base, 0, args, 2, first, end);
    EXPECT_EQ(
        narrow(error_text(base)),
        narrow(u"Error on 'abc' at (3,3) in file.zfet:\r\nCannot divide by the given operand."));
    // The trailer word below top leads back to the start of the value; top itself is one word past
    // that trailer.
    EXPECT_EQ(value_back(top), base);
    EXPECT_EQ(top, base + value_size(base) + 1);
}

// Ten levels is the most that is shown: beyond that the five outermost and the five innermost stay
// and a line between them counts the rest. 11 wraps leave out 1 and 300 leave out 290, so the
// count must survive repeated wrapping.
TEST_F(PositionedTest, DeepWrappingKeepsTheOuterAndInnerLevels) {
    const char16_t* format = u"Error on '%s' at (%s,%s) in %s:\r\n%s";
    const std::u16string level = u"Error on 'abc' at (3,3) in file.zfet:\r\n";
    auto levels = [&](int n) {
        std::u16string r;
        for (int i = 0; i < n; ++i)
            r += level;
        return r;
    };
    struct Case {
        std::u16string reason;
        int wraps;
        std::u16string expected;
    };
    // This reason has a position of its own and counts as a level: 39 wraps and itself make 40, of
    // which 30 are left out, and only four more levels stand before it at the end.
    const std::u16string positioned =
        u"Error on 'f' at (1,1) in input:\r\nFound too many recursive calls.";
    const Case cases[] = {
        {u"Cannot divide.", 3, levels(3) + u"Cannot divide."},
        {u"Cannot divide.", 10, levels(10) + u"Cannot divide."},
        {u"Cannot divide.", 11,
         levels(5) + u"... (1 level left out)\r\n" + levels(5) + u"Cannot divide."},
        {u"Cannot divide.", 300,
         levels(5) + u"... (290 levels left out)\r\n" + levels(5) + u"Cannot divide."},
        // A reason of several lines stays whole, and so does a positioned
        // reason, which is the innermost level itself.
        {u"Structure differs.\r\nArgument structure is (v, v).", 40,
         levels(5) + u"... (30 levels left out)\r\n" + levels(5) +
             u"Structure differs.\r\nArgument structure is (v, v)."},
        {positioned, 39, levels(5) + u"... (30 levels left out)\r\n" + levels(4) + positioned},
    };
    for (const Case& c : cases) {
        Word* top = error_make_text(base, c.reason.c_str());
        for (int i = 0; i < c.wraps; ++i) {
            // As the interpreter does: the error on top is wrapped above it,
            // then moved down.
            Word* wrapped = error_wrap_at(top, format, error_text(base), first, end);
            top = value_move_down(base, wrapped);
        }
        EXPECT_EQ(narrow(error_text(base)), narrow(c.expected)) << c.wraps;
        EXPECT_EQ(value_back(top), base);
    }
}

TEST_F(PositionedTest, WrappingACutTextCountsWhatWasLeftOut) {
    ASSERT_TRUE(stack_allocate(400000));
    // A new allocation may move the stack, so its start is read again here instead of using the
    // fixture's base. The size leaves room for two errors of the longest length, since a wrap is
    // built above the one it reads.
    Word* base = stack_array();
    const char16_t* format = u"Error on '%s' at (%s,%s) in %s:\r\n%s";
    // No other part of the message contains a y, so counting that letter counts the characters of
    // the reason that are still shown.
    std::u16string reason(200000, u'y');
    Word* top = error_make_text(base, reason.c_str());
    for (int wraps = 0; wraps <= 3; ++wraps) {
        if (wraps > 0)
            top = value_move_down(base, error_wrap_at(top, format, error_text(base), first, end));
        std::u16string text = error_text(base);
        // The length field holds at most 0xFFFF words, two units each, less one unit for the
        // terminating 0: 131069.
        ASSERT_EQ(text.size(), 2 * std::size_t(0xFFFF) - 1) << wraps;
        // The reason's characters shown and those the mark counts are all
        // of them.
        std::size_t mark = text.rfind(u"\r\n... (");
        ASSERT_NE(mark, std::u16string::npos);
        std::u16string tail = text.substr(mark);
        ASSERT_EQ(tail.substr(tail.size() - 21), u" characters left out)") << wraps;
        // Cuts the number out of the mark: 7 units stand before it and 21 after it, together the
        // 28 taken from the length.
        std::size_t counted = std::stoul(narrow(tail.substr(7, tail.size() - 28)));
        std::size_t shown = std::count(text.begin(), text.end(), u'y');
        EXPECT_EQ(shown + counted, reason.size()) << wraps;
        EXPECT_EQ(text.find(u"Error on 'abc'"), wraps > 0 ? 0 : std::u16string::npos);
    }
    // Puts the stack back to the size that the other tests start from.
    stack_allocate(STACK_MIN_WORDS);
}

// A token too long for an error value gives way: the message keeps its place
// and its reason, and the token its first characters and the cut mark inside
// its quotes. Tokens of many lengths, so that the mark's count crosses a
// change of its own number of digits.
TEST_F(PositionedTest, ALongTokenIsCutInsideItsQuotesAndTheReasonStays) {
    ASSERT_TRUE(stack_allocate(400000));
    Word* base = stack_array();
    const std::size_t max_units = 2 * std::size_t(0xFFFF) - 1;
    // The first two lie at and just above the 131069 units that a value can hold, where the
    // message around the token alone forces a cut; the last one needs a longer count in the mark.
    for (std::size_t length : {131072u, 131069u, 140000u, 1000000u}) {
        // One character more than the token, for the "+" that the end pointer refers to.
        std::vector<lchar> chars(length + 1);
        for (std::size_t i = 0; i <= length; ++i) {
            chars[i].ch = i < length ? u'b' : u'+';
            chars[i].prev = i > 0 ? &chars[i - 1] : nullptr;
            chars[i].next = i < length ? &chars[i + 1] : nullptr;
        }
        lchar_set_positions(&chars[0], nullptr, 4, 2, u"file.zfet");
        const char16_t* args[] = {
            u"Error on '%1' at (%2,%3) in %4:\r\nExpression part is too long."};
        error_make_at(base, 0, args, 1, &chars[0], &chars[length]);
        std::u16string text = error_text(base);
        EXPECT_LE(text.size(), max_units) << length;
        const std::u16string tail = u" characters left out)' at (4,2) in file.zfet:\r\n"
                                    u"Expression part is too long.";
        ASSERT_GT(text.size(), tail.size());
        EXPECT_EQ(narrow(text.substr(text.size() - tail.size())), narrow(tail)) << length;
        std::size_t mark = text.rfind(u"\r\n... (");
        ASSERT_NE(mark, std::u16string::npos) << length;
        // The conversion stops at the blank after the digits.
        std::size_t counted = std::stoul(narrow(text.substr(mark + 7)));
        // Neither the message nor the source name has a b in it, so this counts the token's
        // characters that are left.
        std::size_t shown = std::count(text.begin(), text.end(), u'b');
        EXPECT_EQ(shown + counted, length) << length;
        EXPECT_EQ(text.find(u"Error on 'bbb"), 0u) << length;
    }
    // A token that fits is whole.
    const char16_t* args[] = {u"Error on '%1':\r\nreason"};
    error_make_at(base, 0, args, 1, first, end);
    EXPECT_EQ(narrow(error_text(base)), narrow(u"Error on 'abc':\r\nreason"));
    stack_allocate(STACK_MIN_WORDS);
}

class ErrorTest : public StackTest {
  protected:
    void SetUp() override {
        StackTest::SetUp();
        const char16_t* msg = u"Operand value type is not supported.";
        // Gives message 91 a text of its own, copied with its terminating 0, so the tests need no
        // loaded messages. The table is shared, which is why TearDown empties the entry again.
        std::copy(msg, msg + std::char_traits<char16_t>::length(msg) + 1, detail::messages[91]);
    }
    void TearDown() override { detail::messages[91][0] = 0; }
};

TEST_F(ErrorTest, IdOnly) {
    Word* top = error_make(base, 91, nullptr, 0);
    EXPECT_EQ(top, base + 2);
    // The ID stands in the upper 16 bits and the text length in words in the lower: 91 is 0x5B,
    // and without an inline text the length is 0. Header and trailer are then the whole value, so
    // top is base + 2.
    EXPECT_EQ(base[0], 0x005B0000u);
    EXPECT_EQ(base[1], 0x20000001u);
    EXPECT_EQ(narrow(error_text(base)), "Operand value type is not supported.");

    Word not_in_table = error_header(95);
    Word null_word = 0;
    // Null comes back for an ID whose message is empty, for a zero header and for a null pointer
    // alike.
    EXPECT_EQ(error_text(&not_in_table), nullptr);
    EXPECT_EQ(error_text(&null_word), nullptr);
    EXPECT_EQ(error_text(nullptr), nullptr);
    EXPECT_EQ(error_make(nullptr, 91, nullptr, 0), nullptr);
}

TEST_F(ErrorTest, TextLengthAndLayout) {
    struct Case {
        std::u16string text;
        Word length;
    };
    // The length counts words of two units and includes the terminating 0: "ab" needs 3 units and
    // so 2 words, "abc" fills the same 2, and "abcd" needs 3.
    const Case cases[] = {{u"", 1}, {u"a", 1}, {u"ab", 2}, {u"abc", 2}, {u"abcd", 3}};
    for (const auto& c : cases) {
        // Fills the words with ones first, so that a padding unit left unwritten would show.
        std::fill(base, base + 8, 0xFFFFFFFF);
        const char16_t* args[] = {u"%s", c.text.c_str()};
        Word* top = error_make(base, 91, args, 2);
        EXPECT_EQ(base[0], 0x005B0000u | c.length) << narrow(c.text);
        EXPECT_EQ(base[c.length + 1], trailer_word(c.length + 1)) << narrow(c.text);
        EXPECT_EQ(top, base + c.length + 2);
        EXPECT_EQ(error_text(base), c.text) << "inline text wins over the ID";
        // The unit after the terminating 0 in the last word is cleared.
        EXPECT_EQ(reinterpret_cast<char16_t*>(base + 1)[2 * c.length - 1], 0);
    }
    Word* top = error_make_text(base, u"50%s");
    EXPECT_EQ(narrow(error_text(base)), "50%s") << "plain text reads no directives";
    // Four characters and the 0 take 3 words; header and trailer make it 5.
    EXPECT_EQ(top, base + 5);
}

TEST_F(ErrorTest, HugeTextIsStackFull) {
    std::u16string huge(30000, u'x'); // 15001 words: more than the stack holds
    const char16_t* args[] = {u"%s!", huge.c_str()};
    // The text does not fit, so a stack-full error is written at the same place instead. The
    // caller still gets a complete value with a valid top.
    Word* top = error_make(base + 10, 0, args, 2);
    EXPECT_EQ(narrow(error_text(base + 10)), "Evaluation stack is full.");
    EXPECT_EQ(value_back(top), base + 10);

    // Six characters need 4 words plus header and trailer, which crosses the limit from 3 words
    // below it. The error that takes their place may pass the limit too, but must end inside the
    // array.
    top = error_make_text(stack_limit() - 3, u"abcdef");
    EXPECT_EQ(narrow(error_text(stack_limit() - 3)), "Evaluation stack is full.");
    EXPECT_LE(top, stack_array() + stack_words());
}

TEST_F(ErrorTest, TextLongerThanTheLengthFieldIsCut) {
    ASSERT_TRUE(stack_allocate(200000));
    Word* out = stack_array();
    std::u16string huge(200000, u'y');
    Word* top = error_make_text(out, huge.c_str());
    EXPECT_EQ(out[0] & 0xFFFFu, 0xFFFFu);
    std::u16string text = error_text(out);
    EXPECT_EQ(text.size(), 2 * std::size_t(0xFFFF) - 1);
    // The end says how much is missing.
    const std::u16string mark = u"\r\n... (68964 characters left out)";
    EXPECT_EQ(narrow(text.substr(text.size() - mark.size())), narrow(mark));
    EXPECT_EQ(text.find_first_not_of(u'y'), text.size() - mark.size());
    EXPECT_EQ(top, out + 0xFFFF + 2);
    EXPECT_EQ(value_back(top), out);
    stack_allocate(STACK_MIN_WORDS);
}

TEST_F(ErrorTest, ArgumentCount) {
    struct Case {
        Word header;
        Word n;
        const char* expected; // null: the count matches
    };
    // A tuple header carries its count in the low bits, and the bare HDR_TUPLE counts as 0. Other
    // values count as one argument whatever their low bits say, so 0xA0000005 matches 1. The word
    // "argument" follows the expected number, not the given one.
    const Case cases[] = {
        {0xB0000003, 2, "Expected 2 arguments not 3."},
        {0xB0000002, 1, "Expected 1 argument not 2."},
        {HDR_INTEGER, 2, "Expected 2 arguments not 1."},
        {HDR_TUPLE, 1, "Expected 1 argument not 0."},
        {HDR_INTEGER, 1, nullptr},
        {0xA0000005, 1, nullptr},
        {0xB0000003, 3, nullptr},
    };
    for (const auto& c : cases) {
        // Null means that the count matches; otherwise an error was written at base and the top
        // after it is returned.
        Word* top = check_argument_count(base, c.header, c.n);
        if (c.expected == nullptr) {
            EXPECT_EQ(top, nullptr) << std::hex << c.header;
            continue;
        }
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(error_message_id(base[0]), 0u);
        EXPECT_EQ(narrow(error_text(base)), c.expected);
        EXPECT_EQ(value_back(top), base);
    }
}

} // namespace
} // namespace zfet
