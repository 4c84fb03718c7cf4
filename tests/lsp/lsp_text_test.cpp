// The language server's texts: places in UTF-16 units against the engine's
// lines and columns, incremental edits, words and strings under a place, the
// heads of the engine's messages, and the framing of messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/lsp_protocol.h"
#include "cli/lsp_text.h"

namespace zfet::lsp {
namespace {

TEST(LspText, PositionsCountUtf16UnitsAndEveryKindOfLineEnd) {
    // "é" is one unit, the emoji two; \r\n, \r and \n each end a line.
    const std::u16string text = u"a\u00e9b\r\n\U0001F600x\ry\nz";
    struct Case {
        std::size_t offset;
        Position position;
    };
    const Case cases[] = {
        {0, {0, 0}}, {2, {0, 2}}, {3, {0, 3}},  {5, {1, 0}},  {7, {1, 2}},
        {8, {1, 3}}, {9, {2, 0}}, {11, {3, 0}}, {12, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(position_at(text, c.offset), c.position);
        EXPECT_EQ(offset_at(text, c.position), c.offset);
    }
    // Between \r and \n is the line's end; past a line's end is its end,
    // past the last line the text's end.
    EXPECT_EQ(position_at(text, 4), (Position{0, 3}));
    EXPECT_EQ(offset_at(text, {0, 40}), 3u);
    EXPECT_EQ(offset_at(text, {9, 0}), text.size());
}

TEST(LspText, TheEnginesPlacesEndLinesAtLineFeedsOnly) {
    const std::u16string text = u"ab\r\ncd\re\n\n";
    EXPECT_EQ(engine_offset(text, 1, 1), 0u);
    EXPECT_EQ(engine_offset(text, 1, 3), 2u); // the \r is a column
    EXPECT_EQ(engine_offset(text, 2, 4), 7u); // so is the lone \r
    EXPECT_EQ(engine_offset(text, 2, 5), 8u); // the line's end
    EXPECT_EQ(engine_offset(text, 3, 1), 9u);
    EXPECT_EQ(engine_offset(text, 4, 1), 10u); // the end of the text
    EXPECT_EQ(engine_offset(text, 2, 6), std::u16string::npos);
    EXPECT_EQ(engine_offset(text, 5, 1), std::u16string::npos);
    EXPECT_EQ(engine_offset(text, 0, 1), std::u16string::npos);
}

TEST(LspText, IncrementalChangesReplaceTheirRange) {
    std::u16string text = u"x = \"\U0001F600\" + y;\nz";
    apply_change(text, {{0, 11}, {0, 12}}, u"1");
    EXPECT_EQ(text, u"x = \"\U0001F600\" + 1;\nz");
    apply_change(text, {{1, 0}, {1, 1}}, u"w = 2;\nv");
    EXPECT_EQ(text, u"x = \"\U0001F600\" + 1;\nw = 2;\nv");
    apply_change(text, {{0, 13}, {2, 0}}, u"");
    EXPECT_EQ(text, u"x = \"\U0001F600\" + 1;v");
}

TEST(LspText, WordsAndStringsUnderAPlace) {
    const std::u16string text = u"f(x_1) + \u00e9t\u00e9; type = \"a|b.zfet\"; 'x' \"q";
    auto word = [&](std::size_t at) {
        Span s = word_at(text, at);
        return text.substr(s.begin, s.end - s.begin);
    };
    EXPECT_EQ(word(0), u"f");
    EXPECT_EQ(word(1), u"f"); // a word ends here
    EXPECT_EQ(word(3), u"x_1");
    EXPECT_EQ(word(10), u"\u00e9t\u00e9");
    EXPECT_EQ(word(7), u"");
    auto string = [&](std::size_t at) {
        Span s = string_at(text, at);
        return text.substr(s.begin, s.end - s.begin);
    };
    std::size_t quote = text.find(u'"');
    EXPECT_EQ(string(quote + 3), u"a|b.zfet");
    EXPECT_EQ(string(quote), u"");
    EXPECT_EQ(string(text.find(u'\'') + 1), u"");
    EXPECT_EQ(string(text.size() - 1), u""); // not closed
}

TEST(LspText, HeadsOfTheEnginesMessages) {
    struct Case {
        const char16_t* text;
        Message::Kind kind;
        std::vector<std::u16string> places; // token/bare@line,column:source
        std::u16string reason;
    };
    auto shown = [](const MessagePlace& p) {
        auto n = [](int v) {
            std::u16string s;
            for (char c : std::to_string(v))
                s += char16_t(c);
            return s;
        };
        return p.token + u"/" + p.bare_token + u"@" + n(p.line) + u"," + n(p.column) + u":" +
               p.source;
    };
    const Case cases[] = {
        {u"Error on 'y' at (2,13) in doc.zfet:\r\nCannot find component from doc.zfet.",
         Message::ERROR,
         {u"'y'/y@2,13:doc.zfet"},
         u"Cannot find component from doc.zfet."},
        {u"Error at (1,7) in input:\r\nExpect 1 closed bracket at end of expression.",
         Message::ERROR,
         {u"/@1,7:input"},
         u"Expect 1 closed bracket at end of expression."},
        {u"Error on \"a b\" at (1,1) in x.zfet:\r\nNo.",
         Message::ERROR,
         {u"\"a b\"/a b@1,1:x.zfet"},
         u"No."},
        {u"Error on '.balance' at (1,13) in input:\r\nError on 'balance' at (1,14) in "
         u"input:\r\n... (3 levels left out)\r\nError on 'x' at (9,1) in b.zfet:\r\nOne.\r\nTwo.",
         Message::ERROR,
         {u"'.balance'/.balance@1,13:input", u"'balance'/balance@1,14:input", u"'x'/x@9,1:b.zfet"},
         u"One.\nTwo."},
        {u"Warning on 'w' at (3,2) in d:\r\nCareful.",
         Message::WARNING,
         {u"'w'/w@3,2:d"},
         u"Careful."},
        {u"[On \"print\" at (1,8) in input]\r\n((1, 2),\r\n (3, 4))",
         Message::PRINT,
         {u"\"print\"/print@1,8:input"},
         u"((1, 2),\n (3, 4))"},
        {u"Empty input.", Message::ERROR, {}, u"Empty input."},
        {u"Error on 'z' at (x,1) in a:\r\nNot a place.",
         Message::ERROR,
         {},
         u"Error on 'z' at (x,1) in a:\nNot a place."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8_of(c.text));
        Message m = read_message(c.text);
        std::vector<std::u16string> places;
        for (const MessagePlace& p : m.places)
            places.push_back(shown(p));
        EXPECT_EQ(places, c.places);
        if (!c.places.empty()) {
            EXPECT_EQ(m.kind, c.kind);
        }
        EXPECT_EQ(m.reason, c.reason);
    }
}

TEST(LspText, Utf8OfUtf16) {
    EXPECT_EQ(utf8_of(u"a\u00e9\u20ac\U0001F600"), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8_of(std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
}

// What the reader gives for the bytes, fed in pieces of `piece` bytes:
// each body, or "!" for a fault.
std::vector<std::string> read_all(const std::string& bytes, std::size_t piece) {
    MessageReader reader;
    std::vector<std::string> got;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.feed(std::string_view(bytes).substr(at, piece));
        while (auto item = reader.next())
            got.push_back(item->fault ? "!" : item->body);
    }
    return got;
}

TEST(LspProtocol, MessagesAreCutOutOfTheStreamAndFaultsPassedOver) {
    const std::string a = frame("{\"a\":1}"), b = frame("{\"b\":\"\xc3\xa9\"}");
    EXPECT_EQ(a, "Content-Length: 7\r\n\r\n{\"a\":1}");
    struct Case {
        std::string bytes;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {a + b, {"{\"a\":1}", "{\"b\":\"\xc3\xa9\"}"}},
        // Other headers, any letter case, a lone line feed.
        {"content-length: 2\nContent-Type: x\n\n{}" + a, {"{}", "{\"a\":1}"}},
        // No Content-Length: one fault, then the next message.
        {"Content-Type: x\r\n\r\n{\"lost\":1}" + a, {"!", "{\"a\":1}"}},
        {"Content-Length: x2\r\n\r\n{}" + b, {"!", "{\"b\":\"\xc3\xa9\"}"}},
        {"Content-Length: 99999999999\r\n\r\n" + a, {"!", "{\"a\":1}"}},
        // Garbage without a header's end, longer than a header may be.
        {std::string(MessageReader::MAX_HEADER + 10, 'z') + a, {"!", "{\"a\":1}"}},
        // A message not yet whole is no message.
        {a + "Content-Length: 10\r\n\r\n{}", {"{\"a\":1}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        for (std::size_t piece : {std::size_t(1), std::size_t(5), c.bytes.size()})
            EXPECT_EQ(read_all(c.bytes, piece), c.expected) << "in pieces of " << piece;
    }
}

} // namespace
} // namespace zfet::lsp
