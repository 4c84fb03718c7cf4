// The application's text rules that need no engine: the command-line
// splitter, matching and searching, line counting and the code-number
// conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/code_numbers.h"
#include "app/find.h"
#include "app/memory_host.h"
#include "app/state.h"

namespace zfet::app {
namespace {

// Both sides of most comparisons pass through this helper, so the escaping cancels out and a
// failure prints readable text. Where the expected side is a bare narrow literal, that literal
// must be written as escape_text would leave it.
std::string u8(std::u16string_view s) {
    return utf8_text(escape_text(s));
}

TEST(SplitArgument, SplitsOneArgumentAndLeavesTheRest) {
    struct Case {
        std::u16string text, argument, rest;
    } cases[] = {
        {u"  a.zfet b", u"a.zfet", u" b"},
        {u"\"b c.zfet\" d", u"b c.zfet", u" d"},
        // A backslash stays and makes the quote after it ordinary.
        {u"\"x\\\"y\"", u"x\\\"y", u""},
        {u"a\\ b c", u"a\\ b", u" c"},
        {u"a\\\\ b", u"a\\\\", u" b"},
        // A quote ends an unquoted argument; the rest begins after it.
        {u"ab\"cd", u"ab", u"cd"},
        {u"\t\r\n", u"", u""},
        {u"", u"", u""},
        {u"\"\" next", u"", u" next"},
    };
    for (const Case& c : cases) {
        // split_argument reports through this view where the next call has to begin. Blanks after
        // an argument stay in the rest (" b"), because leading blanks are skipped at the start of
        // a call, whereas a closing quote is consumed.
        std::u16string_view rest;
        EXPECT_EQ(u8(split_argument(c.text, &rest)), u8(c.argument)) << u8(c.text);
        EXPECT_EQ(u8(rest), u8(c.rest)) << u8(c.text);
    }
}

TEST(SplitArgument, CommandLineDropsTheProgramAndStopsAtAnEmptyArgument) {
    // The empty quoted argument ends the list, so "after" is not returned, and the program path is
    // dropped from the front: two arguments remain.
    std::vector<std::u16string> args =
        command_line_arguments(u"C:\\zfet\\calc.exe a.zfet \"b c.zfet\"  \"\" after");
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(u8(args[0]), "a.zfet");
    EXPECT_EQ(u8(args[1]), "b c.zfet");
    EXPECT_TRUE(command_line_arguments(u"prog").empty());
}

TEST(MatchAt, FoldsOnlyAsciiAndChecksWordEdges) {
    FindOptions plain, word, exact;
    word.whole_word = true;
    exact.match_case = true;
    // In the whole-word cases a letter next to the match blocks it ("abc", "xab"), while a digit,
    // a parenthesis or é does not. An empty pattern matches even at offset 2, the end of "ab".
    struct Case {
        std::u16string text, pattern;
        std::size_t at;
        const FindOptions* options;
        bool match;
    } cases[] = {
        {u"xAb", u"ab", 1, &plain, true},         {u"xAb", u"ab", 1, &exact, false},
        {u"\u00C4", u"\u00E4", 0, &plain, false}, {u"ab", u"ab", 1, &plain, false},
        {u"abc", u"ab", 0, &word, false},         {u"xab", u"ab", 1, &word, false},
        {u"ab1", u"ab", 0, &word, true},          {u"(ab)", u"ab", 1, &word, true},
        {u"\u00E9ab", u"ab", 1, &word, true},     {u"ab", u"", 2, &plain, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_at(c.text, c.pattern, c.at, *c.options), c.match)
            << u8(c.text) << " / " << u8(c.pattern) << " at " << c.at;
}

TEST(FindMatch, SearchesFromTheSelectionAndWrapsAround) {
    FindOptions down, up;
    up.down = false;
    struct Case {
        std::u16string text, pattern;
        // The selection. A downward search begins at its end and an upward one looks before its
        // start: in "ab ab" with 0 to 2 selected, down finds 3, while up has nothing before 0 and
        // wraps to 3.
        std::size_t start, end;
        const FindOptions* options;
        long long found; // -1: none
    } cases[] = {
        {u"ab ab", u"ab", 5, 5, &down, 0}, // from the end it wraps to the first
        {u"ab ab", u"ab", 0, 2, &down, 3}, {u"ab ab", u"ab", 3, 5, &up, 0},
        {u"ab ab", u"ab", 0, 2, &up, 3}, // up from the start wraps to the last
        {u"ab ab", u"ab", 0, 5, &down, 0}, {u"ab", u"zz", 0, 0, &down, -1},
        {u"a", u"abc", 0, 0, &up, -1},     {u"abc", u"", 0, 0, &down, -1},
    };
    for (const Case& c : cases) {
        auto found = find_match(c.text, c.pattern, c.start, c.end, *c.options);
        // Offset 0 is a valid match, so the test is on found itself and not on the offset.
        EXPECT_EQ(found ? static_cast<long long>(*found) : -1, c.found)
            << u8(c.text) << " / " << u8(c.pattern) << " from " << c.start << "," << c.end;
    }
}

TEST(FindMatch, ReplaceMatchesSkipsEachMatchAndIgnoresAnEmptyPattern) {
    FindOptions word;
    word.whole_word = true;
    // The match at 0 is replaced and the search resumes at 2, where the single "a" left is copied:
    // "ba".
    EXPECT_EQ(u8(replace_matches(u"aaa", u"aa", u"b", {})), "ba");
    EXPECT_EQ(u8(replace_matches(u"cat cats cat", u"cat", u"dog", word)), "dog cats dog");
    // match_at accepts an empty pattern, but replacing must leave the text as it is.
    EXPECT_EQ(u8(replace_matches(u"abc", u"", u"x", {})), "abc");
}

TEST(LineColumn, CountsLineFeedsAndFindsLineStarts) {
    // Offset 5 is the end of the text. One line feed precedes it, so the line is 2; that line
    // starts at 3, so the column is 5 - 3 + 1 = 3.
    EXPECT_EQ(u8(status_text(line_column(u"ab\ncd", 5))), " (Line,Coln) = (2,3) ");
    EXPECT_EQ(u8(status_text(line_column(u"", 0))), " (Line,Coln) = (1,1) ");
    std::u16string five = u"l1\nl2\nl3\nl4\nl5";
    EXPECT_EQ(line_start(five, 1), 0u);
    EXPECT_EQ(line_start(five, 3), 6u);
    EXPECT_EQ(line_start(five, 6), 12u);
    EXPECT_EQ(line_start(u"a\n", 2), 2u);
}

TEST(CodeNumbers, DecodeTable) {
    // A decimal code takes at most three digits: \1234 is code 123, "{", followed by "4". \U needs
    // eight hex digits and keeps the low 16 bits, so 0001F600 becomes F600. Incomplete hex forms
    // stay unchanged. The zero character is built by count because a literal would end at it.
    struct Case {
        std::u16string text, decoded;
    } cases[] = {
        {u"\\u00e9", u"\u00E9"},
        {u"\\u00g", u"\\u00g"},
        {u"\\65", u"A"},
        {u"\\1234", u"{4"},
        {u"\\q", u"q"},
        {u"\\\\", u"\\"},
        {u"a\\", u"a\\"},
        {u"\\t\\r\\n", u"\t\r\n"},
        {u"\\U0001F600", u"\uF600"},
        {u"\\U12", u"\\U12"},
        {u"\\u", u"\\u"},
        {u"\\0x", std::u16string(1, 0) + u"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(decode_code_numbers(c.text)), u8(c.decoded)) << u8(c.text);
}

TEST(CodeNumbers, EncodeAndFlag) {
    // The flags carry over from call to call, so the order of the checks matters: é passes partial
    // encoding unchanged until flag_code_numbers has met its code number in a text.
    CodeFlags flags;
    std::u16string text = u"a\tb\r\n\\";
    std::u16string partly = encode_code_numbers(text, false, flags);
    EXPECT_EQ(u8(partly), u8(u"a\\tb\\r\\n\\\\"));
    // The round trip works because the backslash itself is doubled; otherwise decoding would read
    // it as the start of an escape.
    EXPECT_EQ(u8(decode_code_numbers(partly)), u8(text));
    EXPECT_EQ(u8(encode_code_numbers(u"A\u00E9\t", true, flags)), u8(u"\\65\\u00E9\\9"));
    // Code 1 is always written as a code number.
    EXPECT_EQ(u8(encode_code_numbers(u"\u0001", false, flags)), u8(u"\\1"));
    EXPECT_EQ(u8(encode_code_numbers(u"\u00E9", false, flags)), u8(u"\u00E9"));
    EXPECT_TRUE(flag_code_numbers(u"x\\u00E9y", flags));
    EXPECT_EQ(u8(encode_code_numbers(u"a\u00E9b", false, flags)), u8(u"a\\u00E9b"));
    // Neither an incomplete hex form nor an escaped ordinary letter counts as a code number.
    EXPECT_FALSE(flag_code_numbers(u"\\u00g \\q", flags));
    EXPECT_TRUE(flag_code_numbers(u"\\7", flags));
    EXPECT_EQ(u8(encode_code_numbers(u"\a", false, flags)), u8(u"\\7"));
}

TEST(CodeNumbers, ConversionsThatWouldOverrunTheWorkStackAreRefused) {
    CodeFlags flags;
    const char16_t* too_long = u"Selection is too long to convert.";
    // 40000 characters take 20004 words as a value; fully encoded, each x
    // becomes six characters, which no longer fit beside them.
    std::u16string selection(40000, u'x');
    ConversionResult r = convert_text(Conversion::fully, selection, flags);
    EXPECT_FALSE(r.ok);
    // The view makes this a comparison of characters, not of pointers.
    EXPECT_EQ(r.error, std::u16string_view(too_long));
    // Partial encoding leaves x as it is, so the same selection still fits.
    EXPECT_TRUE(convert_text(Conversion::partly, selection, flags).ok);
    std::u16string huge(200000, u'x');
    // A run of x does not grow under these conversions; here the selection is too large by itself.
    for (Conversion kind : {Conversion::decode, Conversion::partly, Conversion::flag}) {
        ConversionResult refused = convert_text(kind, huge, flags);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, std::u16string_view(too_long));
    }
    // An empty selection gets its own message, distinct from the one for length.
    ConversionResult empty = convert_text(Conversion::decode, u"", flags);
    EXPECT_EQ(empty.error, std::u16string_view(u"No text selected."));
}

} // namespace
} // namespace zfet::app
