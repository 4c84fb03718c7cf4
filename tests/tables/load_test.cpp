// Loading the name and message tables from given texts and from the built-in
// ones.
#include <gtest/gtest.h>

#include <string>

#include "engine/api.h"
#include "tables/tables.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {
namespace {

// Feeds small texts to the name and message loaders and reads the results back through the lookup
// functions, then checks what the built-in texts load. A loader returns the output position
// unchanged on success; on failure it writes an error value there and returns a position beyond
// it. The tables are shared by the whole program and keep their entries between loads, so a test
// that loads twice clears them wherever an earlier entry could hide the result.
std::u16string name(Word id) {
    return id_name(id);
}
std::u16string message(Word id) {
    return message_text(id);
}
std::u16string error_at(const Word* v) {
    // A null text is replaced because a string cannot be built from a null pointer; the comparison
    // then fails with a readable placeholder.
    const char16_t* t = error_text(v);
    return t ? t : u"<no text>";
}

// Empty tables and a stack for the error values; the built-in tables are
// back in place afterwards for the other tests.
class GivenText : public ::testing::Test {
  protected:
    void SetUp() override {
        // Engine start fills the tables from the built-in texts, so clearing has to come after it.
        engine::start(STACK_MIN_WORDS);
        clear_tables();
        out = stack_array();
    }
    void TearDown() override { load_tables(nullptr); }
    Word* out = nullptr;
};

TEST_F(GivenText, FirstDefinitionOfAnIdWins) {
    EXPECT_EQ(load_names(out, u"42 + first\n42 plus second\n"), out);
    EXPECT_EQ(name(42), u"+");
    EXPECT_EQ(load_messages(out, u"90 A\nfirst[[]]\n90 B\nsecond[[]]\n"), out);
    EXPECT_EQ(message(90), u"first");
}

TEST_F(GivenText, EmptyMessageStillCountsAsLoaded) {
    // An empty text and an ID not yet loaded both read back as empty, so the loader must track
    // loading separately. If it tested for empty text, the second entry would put "second" here.
    load_messages(out, u"90 A\n[[]]\n90 B\nsecond[[]]\n");
    EXPECT_EQ(message(90), u"");
}

TEST_F(GivenText, DigitsInsideWordsNeverStartAnEntry) {
    // Digits after a letter, a backslash escape, before a letter, or at the
    // very end of the text are no entry numbers.
    EXPECT_EQ(load_names(out, u"Oper_mul1 (\n\\u0020 x\n12x y\n50 *\nz 4"), out);
    EXPECT_EQ(name(1), u"");
    EXPECT_EQ(name(20), u"");
    EXPECT_EQ(name(12), u"");
    EXPECT_EQ(name(4), u"");
    EXPECT_EQ(name(50), u"*");
}

TEST_F(GivenText, NameIsTheRunUpToTheNextBlankAfterAnyWhitespace) {
    // The blanks skipped before a name may include line breaks, so the name of 1 is found on the
    // second line and ends at the tab. The carriage return ends the name of 2.
    load_names(out, u"1\t\r\n  (x\tcomment\n2 {\r\n3");
    EXPECT_EQ(name(1), u"(x");
    EXPECT_EQ(name(2), u"{");
    EXPECT_EQ(name(3), u"");
    // IDs without a name slot, and the ID 0, are skipped with their line's
    // number only: what follows is scanned on.
    clear_tables();
    // After 49 is passed over, scanning goes on at the asterisk and still finds 5 on the same
    // line. Skipping the whole line would lose it.
    load_names(out, u"0 zero\n49 * 5 }\n200 x\n");
    EXPECT_EQ(name(0), u"");
    EXPECT_EQ(name(49), u"");
    EXPECT_EQ(name(5), u"}");
}

TEST_F(GivenText, DigitsInsideALoadedMessageNeverStartAnEntry) {
    // Scanning resumes after the terminator, so the numbers standing between
    // blanks inside a text are not read as IDs.
    load_messages(out, u"55 A\nvalue 57 here\n10 next line[[]]\n57 B\nreal[[]]\n");
    // Had the 57 inside this text been taken as an entry, its message would have begun after the
    // line feed as "10 next line", and the later "real" would have been ignored as a second
    // definition.
    EXPECT_EQ(message(55), u"value 57 here\n10 next line");
    EXPECT_EQ(message(57), u"real");
    EXPECT_EQ(message(10), u"");
}

TEST_F(GivenText, UnwantedMessageIdSkipsOnlyItsLine) {
    // Skipping to the next terminator instead of the line's end would swallow the entry for 90,
    // since 12 has no terminator of its own.
    load_messages(out, u"12 not valid\n90 A\nloaded[[]]\n");
    EXPECT_EQ(message(90), u"loaded");
    EXPECT_EQ(message(12), u"");
}

TEST_F(GivenText, MessageWithoutTerminatorTakesTheRestOfTheText) {
    EXPECT_EQ(load_messages(out, u"90 A\nfirst[[]]\n91 B\nno end\r\nhere\n"), out);
    EXPECT_EQ(message(90), u"first");
    // The rest is taken as it stands, with its inner carriage return and the final line feed.
    EXPECT_EQ(message(91), u"no end\r\nhere\n");
    // No line feed after the number: nothing more to load, and no error.
    EXPECT_EQ(load_messages(out, u"92 Only_On_Integer_Number"), out);
    EXPECT_EQ(message(92), u"");
}

TEST_F(GivenText, NameLengthLimit) {
    // The limit is inclusive: 100 characters load and 101 do not. Entry 43 shows whether loading
    // went on after 42.
    const std::u16string ok(100, u'a'), too_long(101, u'b');
    EXPECT_EQ(load_names(out, u"42 " + ok + u"\n43 -\n"), out);
    EXPECT_EQ(name(42), ok);
    EXPECT_EQ(name(43), u"-");

    // Without this, 42 and 43 would still hold the names loaded above and the checks for empty
    // names would fail.
    clear_tables();
    Word* end = load_names(out, u"40 +\n42 " + too_long + u"\n43 -\n");
    ASSERT_GT(end, out);
    EXPECT_EQ(error_at(out), u"Error on loading TWSF ID 42, text length must be <= 100.");
    EXPECT_EQ(name(40), u"+"); // loaded before the failure
    EXPECT_EQ(name(42), u"");
    EXPECT_EQ(name(43), u""); // the load stopped
}

TEST_F(GivenText, MessageLengthLimit) {
    const std::u16string ok(1000, u'a'), too_long(1001, u'b');
    // The four characters of the terminator do not count towards the limit, so 1000 characters
    // followed by [[]] still load.
    EXPECT_EQ(load_messages(out, u"90 A\n" + ok + u"[[]]\n91 B\nx[[]]"), out);
    EXPECT_EQ(message(90), ok);
    EXPECT_EQ(message(91), u"x");

    clear_tables();
    Word* end = load_messages(out, u"90 A\nx[[]]\n91 B\n" + too_long + u"[[]]\n92 C\ny[[]]");
    ASSERT_GT(end, out);
    EXPECT_EQ(error_at(out), u"Error on loading TWST ID 91, text length must be <= 1000.");
    EXPECT_EQ(message(90), u"x");
    EXPECT_EQ(message(91), u"");
    EXPECT_EQ(message(92), u"");

    // Without a terminator the limit applies to the rest of the text.
    clear_tables();
    EXPECT_GT(load_messages(out, u"93 D\n" + too_long), out);
    EXPECT_EQ(message(93), u"");
}

TEST_F(GivenText, WithoutOutputPositionNothingIsWritten) {
    // With a null position the failure leaves no error value, and the null result equals the
    // position passed in, so the caller cannot tell it from success. The name is still refused.
    EXPECT_EQ(load_names(nullptr, u"42 " + std::u16string(101, u'b')), nullptr);
    EXPECT_EQ(name(42), u"");
}

class BuiltIn : public ::testing::Test {
  protected:
    void SetUp() override { engine::start(STACK_MIN_WORDS); }
};

TEST_F(BuiltIn, LoadsWithoutError) {
    Word* out = stack_array();
    // Engine start has loaded these texts already, so this also checks that loading them again is
    // no error.
    EXPECT_EQ(load_tables(out), out);
}

TEST_F(BuiltIn, ExactlyTheNameIdsHaveNames) {
    for (Word id = 0; id < NAME_IDS; ++id)
        EXPECT_EQ(name(id).empty(), !name_id_valid(id)) << "ID " << id;
    EXPECT_EQ(name(49), u"");
    EXPECT_EQ(name(72), u"");
    // This bullet lies outside ASCII, so it would not survive a loader that narrowed characters to
    // 8 bits.
    EXPECT_EQ(name(70), u"\u2022");
    EXPECT_EQ(name(16), u".");
    EXPECT_EQ(name(17), u"\"");
    EXPECT_EQ(name(79), u"this");
    EXPECT_EQ(name(51), u".*");
}

TEST_F(BuiltIn, EveryMessageAsListed) {
    // The texts are compared as stored, with placeholders such as %1 and %s not yet filled in and
    // line breaks as carriage return and line feed.
    const struct {
        Word id;
        const char16_t* text;
    } expected[] = {
        {10, u"Error on '%1' at (%2,%3) in %4:\r\nCannot find component from %s."},
        {11, u"Error on '%1' at (%2,%3) in %4:\r\nComponent is already defined."},
        {21, u"Error on '%1' at (%2,%3) in %4:\r\nMust be a bracket, comma or name."},
        {22, u"Error at (%2,%3) in %4:\r\nInvalid end of expression."},
        {23, u"Error at (%2,%3) in %4:\r\nInvalid syntax due to '%1'."},
        {30, u"Error on '%1' at (%2,%3) in %4:\r\nExpected '%5' instead."},
        {31, u"Error on '%1' at (%2,%3) in %4:\r\nDoes not have a matching '%5'."},
        {32, u"Error at (%2,%3) in %4:\r\nExpect %s closed bracket%s at end of expression."},
        {51, u"Left and right operands do not match."},
        {52, u"Operand is not a vector nor a matrix."},
        {53, u"Argument structure is different from parameter structure.\r\nArgument structure "
             u"is %s instead of %s."},
        {54, u"Result structure is different from expected.\r\nResult structure is %s not %s."},
        {55, u"Indexing number = %s is not in range [0,%s]."},
        {56, u"The sum of the middle argument must be non-zero."},
        {57, u"Vector length must be a single integer > 0."},
        {70, u"Left operand is not a vector nor a matrix.\r\nIf per-value operation then use "
             u"'%s' instead."},
        {71, u"Right operand is not a vector nor a matrix.\r\nIf per-value operation then use "
             u"'%s' instead."},
        {72, u"Matrix multiplication (%s by %s)(%s by %s) is invalid."},
        {73, u"Operand is a (%s by %s) matrix, not an (n by n) matrix."},
        {74, u"Left operand must be a single value."},
        {75, u"Right operand must be a single value."},
        {80, u"Error on '%1' at (%2,%3) in %4:\r\nExpected '?' before it."},
        {81, u"Error on '%1' at (%2,%3) in %4:\r\nExpected ':' after it."},
        {82, u"Condition must evalute to a single value."},
        {90, u"Division by zero."},
        {91, u"Operand value type is not supported."},
        {92, u"Operand must be an integer."},
        {93, u"Argument is out of domain."},
    };
    for (const auto& e : expected)
        EXPECT_EQ(message(e.id), e.text) << "message " << e.id;
    // Covers the IDs in both directions: a valid one must have text, and the others must give an
    // empty string. The wording is checked only for messages in the list above, so a new message
    // needs its entry there.
    for (Word id = 0; id < MESSAGE_IDS; ++id)
        EXPECT_EQ(message(id).empty(), !message_id_valid(id)) << "message " << id;
}

} // namespace
} // namespace zfet
