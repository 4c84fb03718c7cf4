// Wide text comparisons, UTF-8 conversion, number text slots and path parts.
#include "support/lchar.h"
#include "support/memory.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zfet {
namespace {

// Checks UTF-8 conversion, comparison and search of wide text, number texts and path parts.
// decoded and encoded call their converter twice, first with a null output to learn the length and
// then with a buffer one unit longer, and require the same length and a closing zero. Other
// conversions return pointers into shared storage that a later call may overwrite, so the tests
// copy such results into strings before converting again. One test makes memory requests fail and
// must switch that off before it goes on.
std::u16string decoded(const std::vector<char>& bytes) {
    std::size_t n = utf8_decode(nullptr, bytes.data());
    // Filled with question marks, so the zero expected at the end must come from the decoder.
    std::u16string out(n + 1, u'?');
    EXPECT_EQ(utf8_decode(out.data(), bytes.data()), n);
    EXPECT_EQ(out[n], 0);
    out.resize(n);
    return out;
}

// Widens each byte to one unit and decodes nothing, which is enough for the empty or ASCII results
// it is given.
std::u16string from_utf8_copy(const char* text) {
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::string encoded(const std::u16string& text) {
    // Here the length counts bytes, not units: one unit can take up to three.
    std::size_t n = utf8_encode(nullptr, text.c_str());
    std::string out(n + 1, '?');
    EXPECT_EQ(utf8_encode(out.data(), text.c_str()), n);
    EXPECT_EQ(out[n], 0);
    out.resize(n);
    return out;
}

// Takes ints because values such as 0xC3 do not fit a signed char, and a braced list of char would
// reject them.
std::vector<char> bytes(std::initializer_list<int> list) {
    std::vector<char> v;
    for (int b : list)
        v.push_back(static_cast<char>(b));
    return v;
}

TEST(Utf8, DecodesLeadBytesByTheirRules) {
    struct Case {
        std::vector<char> in; // zero-terminated, nothing after the zero
        std::u16string out;
    };
    // A two-byte lead gives its low five bits and the next byte its low six, unchecked: 0xC3 with
    // 'A' (0x41) is 3 * 64 + 1 = 0xC1. Leads from 0xF0 up stand for their own value but still
    // swallow the bytes of their sequence: 0xF0 skips three, 0xF8 four and 0xFF seven, after which
    // z is read normally.
    const Case cases[] = {
        {bytes({'a', 'b', 0}), u"ab"},
        {bytes({0xC3, 0xA9, 0}), u"\u00E9"},
        {bytes({0xE2, 0x82, 0xAC, 0}), u"\u20AC"},
        {bytes({0xA9, 0}), u"\u00A9"},                              // stray continuation byte
        {bytes({0xC3, 'A', 0}), u"\u00C1"},                         // continuation not validated
        {bytes({0xC1, 0xBF, 0}), u"\u007F"},                        // over-long form
        {bytes({0xC0, 0x80, 'x', 0}), std::u16string(1, 0) + u"x"}, // over-long zero
        {bytes({0xF0, 0x9F, 0x98, 0x80, 'z', 0}), u"\u00F0z"},      // four-byte lead is itself
        {bytes({0xF8, 1, 2, 3, 4, 'z', 0}), u"\u00F8z"},
        {bytes({0xFF, 1, 2, 3, 4, 5, 6, 7, 'z', 0}), u"\u00FFz"},
        // Sequences cut off by the terminator yield nothing.
        {bytes({'a', 0xC3, 0}), u"a"},
        {bytes({'a', 0xE2, 0x82, 0}), u"a"},
        {bytes({'a', 0xF0, 0x9F, 0x98, 0}), u"a"},
        {bytes({0xFF, 1, 2, 0}), u""},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy lets the sanitizer build catch any read
        // past the terminator.
        std::vector<char> exact(c.in);
        exact.shrink_to_fit();
        // decoded takes the vector by reference, so the decoder reads this very allocation and not
        // another copy.
        EXPECT_EQ(decoded(exact), c.out) << "case with " << c.in.size() << " bytes";
    }
}

TEST(Utf8, CutOffSequenceDoesNotReachPastTheTerminator) {
    // A decoder that ran on would take the zero and X as continuation bytes
    // and then produce Y.
    const char text[] = {'a', static_cast<char>(0xE2), 0, 'X', 'Y', 0};
    EXPECT_EQ(decoded(std::vector<char>(text, text + sizeof text)), u"a");
}

TEST(Utf8, EncodesUnitByUnit) {
    struct Case {
        std::u16string in;
        std::vector<char> out;
    };
    // 0x07FF is the last unit that fits two bytes and 0x0800 the first that needs three. For
    // 0x00E9 the upper bits give 0xC0 + 3 and the lower six 0x80 + 0x29, hence C3 A9.
    const Case cases[] = {
        {u"A", bytes({'A'})},
        {u"\u00E9", bytes({0xC3, 0xA9})},
        {u"\u07FF", bytes({0xDF, 0xBF})},
        {u"\u0800", bytes({0xE0, 0xA0, 0x80})},
        {u"\uFFFF", bytes({0xEF, 0xBF, 0xBF})},
        // A surrogate pair is two three-byte sequences.
        {u"\U0001F600", bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoded(c.in), std::string(c.out.begin(), c.out.end()));
}

TEST(Utf8, EveryUnitRoundTripsThroughTheSharedBuffers) {
    std::u16string all;
    // Starts at 1 because a zero unit would end the text. The surrogate range is included and
    // survives, since each unit is converted by itself.
    for (unsigned u = 1; u <= 0xFFFF; ++u)
        all.push_back(static_cast<char16_t>(u));
    // A short text goes first, so the shared buffers are then asked for a far longer one.
    EXPECT_EQ(std::u16string(from_utf8(to_utf8(u"short"))), u"short");
    std::string utf8 = to_utf8(all.c_str());
    EXPECT_EQ(std::u16string(from_utf8(utf8.c_str())), all);
    EXPECT_STREQ(to_utf8(nullptr), "");
}

TEST(Path, AConversionThatCannotGrowItsBufferGivesNoPartOfTheText) {
    // Each shared buffer first holds a short text; the longer one needs it to
    // grow, which fails: a path cut short could name another file.
    release_text_storage();
    // These short results are copied at once and compared later; they show that each conversion
    // works before its growth is made to fail.
    std::string narrow_short = to_utf8(u"/a");
    std::u16string wide_short = from_utf8("/a");
    std::u16string name_short = path_file_name(u"/d/a");
    std::u16string dir_short = path_directory(u"/d/a");
    lstring short_chars = lchar_from_wide(nullptr, nullptr, u"/a", nullptr);
    std::u16string lchar_wide_short = lchar_to_wide(short_chars.start, short_chars.end);
    std::string lchar_narrow_short = lchar_to_narrow(short_chars.start, short_chars.end);
    // Both chains are made before any failure is set, since making them takes memory too.
    lstring long_chars = lchar_from_wide(nullptr, nullptr, u"/home/user/notes.zfet", nullptr);
    EXPECT_EQ(narrow_short, "/a");
    EXPECT_EQ(dir_short, u"/d/");
    struct Case {
        const char* what;
        std::u16string result;
    } cases[6];
    // Set anew before each conversion, so that each buffer meets a failure of its own when it has
    // to grow.
    mem_fail_at(1);
    cases[0] = {"to_utf8", from_utf8_copy(to_utf8(u"/home/user/documents/notes.zfet.bak"))};
    mem_fail_at(1);
    cases[1] = {"from_utf8", from_utf8("/home/user/documents/notes.zfet.bak")};
    mem_fail_at(1);
    cases[2] = {"path_file_name", path_file_name(u"/home/user/documents/notes.zfet.bak")};
    mem_fail_at(1);
    cases[3] = {"path_directory", path_directory(u"/home/user/documents/deeper/notes.zfet")};
    mem_fail_at(1);
    cases[4] = {"lchar_to_wide", lchar_to_wide(long_chars.start, long_chars.end)};
    mem_fail_at(1);
    cases[5] = {"lchar_to_narrow",
                from_utf8_copy(lchar_to_narrow(long_chars.start, long_chars.end))};
    // Switched off before the chains are freed and the results compared, so that no later request
    // fails.
    mem_fail_at(0);
    lchar_free(short_chars.start, nullptr);
    lchar_free(long_chars.start, nullptr);
    EXPECT_EQ(lchar_wide_short, u"/a");
    EXPECT_EQ(lchar_narrow_short, "/a");
    // An empty text is the required answer to failure: neither the start of the long text nor the
    // old short one may come back.
    for (const Case& c : cases)
        EXPECT_EQ(c.result, u"") << c.what;
}

TEST(Compare, AllVariantsOrderByCodeUnits) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The variants must return exactly -1, 0 or 1, not just the right sign. The 0xFF case fails if
    // bytes are compared as signed char, where it would be -1 and sort before 'a'.
    const Case cases[] = {
        {"abc", "ab", 1}, {"abc", "abd", -1}, {"abc", "abc", 0}, {"ab", "abc", -1},
        {"", "", 0},      {"", "a", -1},      {"b", "abc", 1},   {"\xFF", "a", 1},
    };
    for (const Case& c : cases) {
        std::u16string a, b;
        // Going through unsigned char keeps 0xFF at 0x00FF; a signed char would widen to 0xFFFF.
        for (const char* p = c.a; *p; ++p)
            a.push_back(static_cast<unsigned char>(*p));
        for (const char* p = c.b; *p; ++p)
            b.push_back(static_cast<unsigned char>(*p));
        lstring la = lchar_from_wide(nullptr, nullptr, a.c_str(), nullptr);
        lstring lb = lchar_from_wide(nullptr, nullptr, b.c_str(), nullptr);
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(wide_compare(a.c_str(), b.c_str()), c.expected);
        EXPECT_EQ(wide_compare_narrow(a.c_str(), c.b), c.expected);
        EXPECT_EQ(lchar_compare_wide(la.start, la.end, b.c_str()), c.expected);
        EXPECT_EQ(lchar_compare_narrow(la.start, la.end, c.b), c.expected);
        EXPECT_EQ(lchar_compare(la.start, la.end, lb.start, lb.end), c.expected);
        lchar_free(la.start, la.end);
        lchar_free(lb.start, lb.end);
    }
    // Units compare unsigned, above the narrow range too.
    EXPECT_EQ(wide_compare(u"\uFFFF", u"\u0100"), 1);
    // Null is not symmetric: on the left it sorts before even an empty text, on the right it
    // equals one. Swapping the arguments therefore does not always negate the result.
    EXPECT_EQ(wide_compare(nullptr, u""), -1);
    EXPECT_EQ(wide_compare(u"", nullptr), 0);
    EXPECT_EQ(wide_compare(u"a", nullptr), 1);
}

TEST(WideFind, FirstUnitAtEveryPlaceOfAGroupOfSixteen) {
    // The unit sought at each place of the first and second group of sixteen
    // and in the rest after them; units that differ from it only in one
    // bit or in the high bit of a lane, and the sought unit past n, are no
    // match.
    for (char16_t u : {char16_t(0), u'\n', char16_t(0x8000), char16_t(0xFFFF)}) {
        // For '\n' (0x000A) these are 0x000B, 0x800A, 0x010A and 0x0009. The third has the same
        // low byte, so a search that compared single bytes would stop at it.
        const char16_t near[] = {char16_t(u ^ 1), char16_t(u ^ 0x8000), char16_t(u + 0x100),
                                 char16_t(u - 1)};
        // Lengths up to 40 cover two whole groups of sixteen and a rest of up to eight units.
        for (std::size_t n = 0; n <= 40; ++n) {
            std::u16string text;
            for (std::size_t i = 0; i < n; ++i)
                text += near[i % 4];
            text += u;
            EXPECT_EQ(wide_find(text.data(), n, u), n) << int(u) << " absent from " << n;
            for (std::size_t at = 0; at < n; ++at) {
                std::u16string with = text;
                with[at] = u;
                // A second match right behind the first makes sure that the lowest place is
                // reported, not just some match in the group.
                if (at + 1 < n) with[at + 1] = u;
                EXPECT_EQ(wide_find(with.data(), n, u), at)
                    << int(u) << " at " << at << " of " << n;
            }
        }
    }
}

TEST(NumberText, DecimalTextInClampedSlots) {
    // INT32_MIN is included because its magnitude does not fit in 32 bits, so negating it first
    // would overflow.
    const std::pair<std::int32_t, std::u16string> cases[] = {
        {0, u"0"},
        {7, u"7"},
        {123, u"123"},
        {-45, u"-45"},
        {INT32_MAX, u"2147483647"},
        {INT32_MIN, u"-2147483648"},
    };
    // One slot serves every case, so each text is copied and compared before the next call
    // overwrites it.
    for (const auto& [value, text] : cases)
        EXPECT_EQ(std::u16string(number_text(3, value)), text);

    const char16_t* first = number_text(0, 11);
    // Both slots are filled before either is read; with shared storage the first would read 22.
    const char16_t* second = number_text(1, 22);
    EXPECT_EQ(std::u16string(first), u"11"); // slots do not share storage
    EXPECT_EQ(std::u16string(second), u"22");

    const char16_t* high = number_text(25, 123);
    // Slot 25 is clamped to 20, so both calls give the same address and the later 9 replaces 123.
    // Slot 19 below is still separate.
    EXPECT_EQ(high, number_text(20, 9));
    EXPECT_EQ(std::u16string(high), u"9");
    EXPECT_NE(number_text(19, 1), high);
}

TEST(Path, Parts) {
    struct Case {
        const char16_t* path;
        const char16_t* file;
        const char16_t* directory;
        const char16_t* extension; // null when there is none
    };
    // Slash, backslash and bar all separate parts, and the directory keeps its last separator, so
    // directory and file name together give the path again. The extension starts after the last
    // dot or, failing that, after the last separator: dir/zfet gives zfet. Ten units are still an
    // extension, eleven are not.
    const Case cases[] = {
        {u"a.b.zfet", u"a.b.zfet", u"", u"zfet"},
        {u"a.longextension1", u"a.longextension1", u"", nullptr},
        {u"x.", u"x.", u"", u""},
        {u"dir/zfet", u"zfet", u"dir/", u"zfet"},
        {u"c:\\docs\\n.txt", u"n.txt", u"c:\\docs\\", u"txt"},
        {u"|a|b", u"b", u"|a|", u"b"},
        {u"a/b\\c|d.e", u"d.e", u"a/b\\c|", u"e"},
        {u"dir/", u"", u"dir/", u""},
        {u"abc", u"abc", u"", nullptr},
        {u"a.0123456789", u"a.0123456789", u"", u"0123456789"},
        {u"a.01234567890", u"a.01234567890", u"", nullptr},
        {u"", u"", u"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(to_utf8(c.path));
        EXPECT_EQ(std::u16string(path_file_name(c.path)), c.file);
        EXPECT_EQ(std::u16string(path_directory(c.path)), c.directory);
        const char16_t* ext = path_extension(c.path);
        // Null and empty are different answers: abc has no extension, while x. has an empty one.
        if (c.extension == nullptr) {
            EXPECT_EQ(ext, nullptr);
        } else {
            // Stops the test here on null, because building a string from it below would be
            // undefined.
            ASSERT_NE(ext, nullptr);
            EXPECT_EQ(std::u16string(ext), c.extension);
        }
    }
}

} // namespace
} // namespace zfet
