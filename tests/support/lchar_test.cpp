// lchar chains: positions, copies, conversions, blank tests and the
// source-name table.
#include "support/lchar.h"
#include "support/memory.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zfet {
namespace {

// The tests build lchar chains from wide or narrow text, then read them back as text, positions or
// comparison results. A chain is given by its start and an end, where a null end means up to the
// terminator. Chains from lchar_from_wide and lchar_new are freed by the test; the in-place string
// lives in the caller's array and the scratch string in storage that later calls reuse. The
// source-name table is shared state, so its test resets it before and after.
std::u16string text_of(const lchar* start, const lchar* end) {
    return lchar_to_wide(start, end);
}

TEST(Lchar, PositionsFollowLineFeeds) {
    lstring s = lchar_from_wide(nullptr, nullptr, u"a\nb", u"src");
    // A line feed still belongs to the line it ends, at 1,2, and the character after it starts at
    // 2,1. The last pair is the terminator, which has a position too.
    const int expected[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    const lchar* c = s.start;
    for (const auto& pos : expected) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->line, pos[0]);
        EXPECT_EQ(c->column, pos[1]);
        EXPECT_EQ(std::u16string(source_name(c)), u"src");
        c = c->next;
    }
    EXPECT_EQ(c, nullptr); // the terminator ends the chain
    EXPECT_EQ(text_of(s.start, nullptr), u"a\nb");

    // A view gets positions up to and including its end lchar, and no further.
    lchar* end = s.start->next->next;
    lchar_set_positions(s.start, end, 7, 3, nullptr);
    EXPECT_EQ(end->line, 8);
    EXPECT_EQ(end->column, 1);
    EXPECT_EQ(end->source, 0);
    EXPECT_EQ(end->next->line, 2);
    lchar_free(s.start, end); // a view is never freed
    EXPECT_EQ(s.start->ch, u'a');
    // With a null end this is the whole chain and no longer a view, so now it is released.
    lchar_free(s.start, nullptr);
}

TEST(Lchar, InPlaceStringKeepsToItsArray) {
    lchar array[4];
    // Four elements hold three characters and the terminator, so "hello" is cut to "hel".
    lstring s = lchar_in_place(array, 4, u"hello", u"tmp");
    EXPECT_EQ(s.start, &array[0]);
    EXPECT_EQ(s.end, &array[3]);
    EXPECT_EQ(s.end->ch, 0);
    EXPECT_EQ(text_of(s.start, s.end), u"hel");
    EXPECT_EQ(lchar_length(s.start, nullptr), 3);
    EXPECT_EQ(array[2].column, 3);
    EXPECT_EQ(std::u16string(source_name(&array[0])), u"tmp");
}

TEST(Lchar, ScratchStringIsReusedAndGrows) {
    lstring a = lchar_from_narrow("abc");
    EXPECT_EQ(text_of(a.start, a.end), u"abc");
    lstring b = lchar_from_narrow("x");
    // The second call reuses the storage of the first, so a no longer holds "abc" and had to be
    // checked earlier.
    EXPECT_EQ(b.start, a.start);
    EXPECT_EQ(text_of(b.start, b.end), u"x");
    lstring c = lchar_from_narrow("a longer scratch text");
    EXPECT_EQ(text_of(c.start, c.end), u"a longer scratch text");
}

TEST(Lchar, CopyCountsCopiesAndNeverOverrunsTheDestination) {
    lstring s = lchar_from_wide(nullptr, nullptr, u"ab\ncdef", u"copy");
    // A null destination only counts: seven characters, with the line feed included and the
    // terminator left out.
    EXPECT_EQ(lchar_copy(nullptr, s.start, nullptr), 7);

    lstring whole = lchar_new(7);
    EXPECT_EQ(lchar_copy(whole.start, s.start, nullptr), 7);
    EXPECT_EQ(lchar_compare(whole.start, nullptr, s.start, nullptr), 0);
    // The copy takes over line, column and source from the original instead of counting positions
    // anew.
    const lchar* d = whole.start->next->next->next; // c
    EXPECT_EQ(d->line, 2);
    EXPECT_EQ(d->column, 1);
    EXPECT_EQ(d->source, s.start->source);

    lstring shorter = lchar_new(2); // room for two characters and the terminator
    EXPECT_EQ(lchar_copy(shorter.start, s.start, nullptr), 2);
    EXPECT_EQ(text_of(shorter.start, nullptr), u"ab");

    lchar_free(s.start, nullptr);
    lchar_free(whole.start, nullptr);
    lchar_free(shorter.start, nullptr);
}

TEST(Lchar, NarrowKeepsLowByteAndBufferedCopiesAreBounded) {
    lstring s = lchar_from_wide(nullptr, nullptr, u"\u0141b\u00E9", nullptr);
    // U+0141 is cut to its low byte 0x41, which is A; U+00E9 fits in one byte and stays.
    EXPECT_STREQ(lchar_to_narrow(s.start, nullptr), "Ab\xE9");
    char16_t out[3];
    // Three units have room for two characters and the terminator, and the result counts only the
    // characters.
    EXPECT_EQ(lchar_to_wide_buffer(out, 3, s.start, nullptr), 2);
    EXPECT_EQ(std::u16string(out), u"\u0141b");
    lchar_free(s.start, nullptr);
}

TEST(Lchar, IsBlank) {
    struct Case {
        const char16_t* text;
        // The test ends at this character as it does at the end of the text: "  ;x" is blank up to
        // the semicolon, whatever follows it.
        char16_t stop;
        bool blank;
    };
    const Case cases[] = {
        {u"", 0, true},        {u" \t\r\n", 0, true}, {u"  a", 0, false},
        {u"  ;x", u';', true}, {u" a;", u';', false}, {u"\v", 0, false},
    };
    for (const Case& c : cases) {
        lstring s = lchar_from_wide(nullptr, nullptr, c.text, nullptr);
        EXPECT_EQ(lchar_is_blank(s.start, nullptr, c.stop), c.blank) << to_utf8(c.text);
        lchar_free(s.start, nullptr);
    }
}

TEST(SourceNames, LastSlotIsSharedByLaterNames) {
    release_text_storage(); // a fresh table
    EXPECT_EQ(source_index(nullptr), 0);
    EXPECT_EQ(source_index(u""), 0);
    EXPECT_EQ(source_name_at(0), nullptr);
    EXPECT_EQ(source_name_at(1), nullptr);

    // The number text sits in a shared slot, so it is copied into the string at once.
    auto name = [](int i) { return u"file" + std::u16string(number_text(0, i)); };
    for (int i = 1; i <= 999; ++i)
        ASSERT_EQ(source_index(name(i).c_str()), i);
    EXPECT_EQ(source_index(name(5).c_str()), 5); // reused, not added
    // Slots 1 to 999 are taken, so every further name replaces the one in 999. An lchar that
    // carries 999 then shows the latest name, not its own.
    EXPECT_EQ(source_index(name(1000).c_str()), 999);
    EXPECT_EQ(source_index(name(1001).c_str()), 999);
    EXPECT_EQ(std::u16string(source_name_at(999)), name(1001));
    EXPECT_EQ(std::u16string(source_name_at(998)), name(998));
    EXPECT_EQ(source_name_at(1000), nullptr);

    release_text_storage();
    EXPECT_EQ(source_name_at(5), nullptr);
    // Numbering starts again at 1, so an index obtained before a release means nothing after it.
    EXPECT_EQ(source_index(u"again"), 1);
    release_text_storage();
}

} // namespace
} // namespace zfet
