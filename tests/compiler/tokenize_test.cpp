// The tokens of a line for showing text: every kind on one line, comments and
// texts carried over lines, and the places of the tokens against the lexer's
// own on real texts.
#include "compiler_testing.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "compiler/tokenize.h"

namespace zfet::testing {
namespace {

struct Seen {
    std::u16string text;
    token_kind kind;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "'" << utf8(s.text.c_str()) << "':" << int(s.kind);
}

std::vector<Seen> tokens_of(const std::u16string& line, token_state& state) {
    std::vector<Seen> seen;
    state = tokenize_line(line.data(), std::int32_t(line.size()), state, [&](const token_span& t) {
        seen.push_back({line.substr(std::size_t(t.start), std::size_t(t.length)), t.kind});
    });
    return seen;
}

using K = token_kind;

TEST(Tokenize, EveryKindOnOneLine) {
    token_state state;
    std::u16string line =
        u"f(x) = sin(x) .* pi + \"a\\\"b\" + 'c' + 0x1F + 1_000.5 or LHS mod n.len # rest";
    std::vector<Seen> expected = {
        {u"f", K::name},          {u"(", K::symbol},    {u"x", K::name},
        {u")", K::symbol},        {u"=", K::symbol},    {u"sin", K::function},
        {u"(", K::symbol},        {u"x", K::name},      {u")", K::symbol},
        {u".*", K::symbol},       {u"pi", K::constant}, {u"+", K::symbol},
        {u"\"a\\\"b\"", K::text}, {u"+", K::symbol},    {u"'c'", K::character},
        {u"+", K::symbol},        {u"0x1F", K::number}, {u"+", K::symbol},
        {u"1_000.5", K::number},  {u"or", K::keyword},  {u"LHS", K::keyword},
        {u"mod", K::keyword},     {u"n", K::name},      {u".len", K::member},
        {u"# rest", K::comment},
    };
    EXPECT_EQ(tokens_of(line, state), expected);
    EXPECT_EQ(state, token_state{});

    // The inner container's opening, the access words, this, the bullet, the
    // longest symbol (^T over ^), a word that is not ASCII, a stray character.
    std::vector<Seen> more = {
        {u"\\zfet", K::keyword}, {u"{", K::symbol},      {u"public", K::keyword},
        {u"this", K::keyword},   {u"\u2022", K::symbol}, {u"a", K::name},
        {u"^T", K::symbol},      {u"größe", K::name},    {u"`", K::symbol},
    };
    std::vector<Seen> got = tokens_of(u"\\zfet{ public this \u2022 a^T größe `", state);
    ASSERT_EQ(got.size(), more.size());
    for (std::size_t i = 0; i + 1 < more.size(); ++i)
        EXPECT_EQ(got[i], more[i]) << i;
    // No rule takes a back quote: it stands alone, not as a word.
    EXPECT_EQ(got.back().text, u"`");
    EXPECT_EQ(got.back().kind, K::invalid);
}

TEST(Tokenize, ABlockCommentAndATextGoOnOverLines) {
    token_state state;
    EXPECT_EQ(tokens_of(u"1 #{ one #{ nested }#", state),
              (std::vector<Seen>{{u"1", K::number}, {u"#{ one #{ nested }#", K::comment}}));
    EXPECT_EQ(state.comment_depth, 1);
    EXPECT_EQ(tokens_of(u"  still a comment", state),
              (std::vector<Seen>{{u"  still a comment", K::comment}}));
    EXPECT_EQ(tokens_of(u"end }# + 2", state),
              (std::vector<Seen>{{u"end }#", K::comment}, {u"+", K::symbol}, {u"2", K::number}}));
    EXPECT_EQ(state, token_state{});

    EXPECT_EQ(tokens_of(u"s = \"first line", state),
              (std::vector<Seen>{{u"s", K::name}, {u"=", K::symbol}, {u"\"first line", K::text}}));
    EXPECT_EQ(state.quote, u'"');
    EXPECT_EQ(tokens_of(u"# not a comment", state),
              (std::vector<Seen>{{u"# not a comment", K::text}}));
    EXPECT_EQ(tokens_of(u"last\" ; x", state),
              (std::vector<Seen>{{u"last\"", K::text}, {u";", K::symbol}, {u"x", K::name}}));
    EXPECT_EQ(state, token_state{});
}

// On the examples and a few texts of every token kind, each token starts and
// ends where the lexer's does (the lexer skips comments and makes the rule
// tokens of implicit multiplication and indexing without reading a
// character, so those are left out of its side).
class TokenizeAgainstLexer : public CompilerTest {};

TEST_F(TokenizeAgainstLexer, TheSamePlaces) {
    std::vector<std::string> texts = {
        "(1)2 + 2x - x[1] + \"a\\\"\" .. 'b' # c\n.5 + 1.e3 ^T ./ 0b1_01 <= >>= \\zfet{ 1; }",
        "a.b(3) .,  ==   !== === #{ x\n #{ y }# \n }# ~x ^| y",
    };
    for (const char* example : {"animals", "counter", "fibonacci", "matrix", "shapes"}) {
        const char* data = std::getenv("ZFET_TEST_DATA"); // tests/compiler
        ASSERT_NE(data, nullptr);
        std::ifstream in(std::string(data) + "/../../examples/" + example + ".zfet");
        texts.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_FALSE(texts.back().empty()) << example;
    }
    for (const std::string& t : texts) {
        std::u16string wide = from_utf8(t.c_str());
        // The tokenizer's places as (line, column, length), lines from 1.
        std::vector<std::array<int, 3>> mine, lexer;
        token_state state;
        std::size_t from = 0;
        for (int line = 1; from <= wide.size(); ++line) {
            std::size_t eol = wide.find(u'\n', from);
            if (eol == std::u16string::npos) eol = wide.size();
            std::u16string text = wide.substr(from, eol - from);
            state = tokenize_line(text.data(), std::int32_t(text.size()), state,
                                  [&](const token_span& s) {
                                      if (s.kind != token_kind::comment)
                                          mine.push_back({line, s.start + 1, s.length});
                                  });
            from = eol + 1;
        }
        lstring input = keep(wide.c_str());
        lstring range;
        for (;;) {
            TokenRecord* r = next_token(out, input, range, nullptr, nullptr);
            if (r == nullptr) {
                if (range.start == range.end) break;
                // A lexer failure (a stray character): one character.
                lexer.push_back({range.start->line, range.start->column, 1});
                input.start = range.start->next;
                continue;
            }
            if (r->id == Oper_implicit_mul || r->id == Oper_index) continue;
            lexer.push_back(
                {range.start->line, range.start->column, lchar_length(range.start, range.end)});
        }
        EXPECT_EQ(mine, lexer) << t;
    }
}

} // namespace
} // namespace zfet::testing
