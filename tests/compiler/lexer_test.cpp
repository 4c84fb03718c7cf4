// The lexer: token sequences, where implicit multiplication and indexing
// stand, symbols by the longest allowed match, member access, comments,
// words and how a word is resolved in its context.
#include "compiler_testing.h"

#include <random>

#include "components/name_index.h"
#include "support/avl.h"
#include "values/convert.h"

namespace zfet::testing {
namespace {

using Ids = std::vector<Word>;

std::string show(const std::vector<Token>& tokens) {
    std::string s;
    for (const Token& t : tokens)
        s += std::to_string(t.id) + ":'" + utf8(t.text.c_str()) + "' ";
    return s;
}

class LexerTest : public CompilerTest {};

TEST_F(LexerTest, TokenSequences) {
    struct Case {
        const char16_t* text;
        bool with_context;
        Ids ids;
    };
    const Case cases[] = {
        {u"2x", true, {180, 49, 185}},
        {u"2(3)", true, {180, 49, 1, 180, 4}},
        {u"(1)2", true, {1, 180, 4, 49, 180}},
        {u"(1)x", true, {1, 180, 4, 49, 185}},
        {u"(1)(2)", true, {1, 180, 4, 49, 1, 180, 4}},
        {u"x 2", true, {185, 180}}, // no multiplication: the parser rejects it
        {u"x[1]", true, {185, 72, 3, 180, 6}},
        {u"x{1}", true, {185, 49, 2, 180, 5}},
        {u"-1", true, {41, 180}},
        {u"1-1", true, {180, 43, 180}},
        {u"+1 + +1", true, {40, 180, 42, 40, 180}},
        {u"(-x)-(-1)", true, {1, 41, 185, 4, 43, 1, 41, 180, 4}},
        {u"1===1", true, {180, 32, 180}},
        {u"1!==1", true, {180, 33, 180}},
        {u"1!=1==1=1", true, {180, 34, 180, 31, 180, 30, 180}},
        {u"1^|1^1", true, {180, 61, 180, 55, 180}},
        {u"x^T", true, {185, 71}},
        {u"x.*x./x.^x.,x//x", true, {185, 51, 185, 54, 185, 56, 185, 12, 185, 53, 185}},
        {u"x := 1 ? 2 : 3; 4", true, {185, 13, 180, 14, 180, 15, 180, 10, 180}},
        {u"1<=2>=3<<4>>5", true, {180, 37, 180, 38, 180, 65, 180, 64, 180}},
        {u"1 \u2022 x & ~x | x", true, {180, 70, 185, 62, 63, 185, 60, 185}},
        {u"#{ a #{ b }# c }# 1", true, {180}},
        {u"1 # the rest of the line\n+ 2 #", true, {180, 42, 180}},
        {u"#{ never closed", true, {}},
        {u"'a' \"s\\\"t\"", true, {180, 180}},
        {u".5 0x1Fz 1_000.5", true, {180, 180, 180}},
        {u"sin(x)", true, {111, 1, 185, 4}},
        {u"pi i e", true, {83, 49, 84, 49, 82}},
        {u"1 mod 2 and not x or x", true, {180, 23, 180, 21, 22, 185, 20, 185}},
        {u"f(1)", true, {185, 1, 180, 4}},
        {u"f", true, {181}},
        {u"(f, f; f)", true, {1, 181, 11, 181, 10, 181, 4}},
        {u"{f}", true, {2, 181, 5}},
        {u"this", true, {181}},
        {u"time + table(1)", true, {182, 42, 182, 1, 180, 4}},
        {u"g", true, {185}},
        {u"(x, (y, z))", false, {1, 184, 11, 1, 184, 11, 184, 4, 4}},
        {u"x y 1", false, {184, 184, 180}},
        {u"LHS not", false, {184, 22}},
        {u"\\zfet{", false, {184, 49, 2}},
    };
    for (const Case& k : cases) {
        std::vector<Token> tokens = lex(k.text, k.with_context ? ctx : nullptr);
        EXPECT_EQ(ids(tokens), k.ids) << utf8(k.text) << " gave " << show(tokens);
        EXPECT_EQ(lex_error, "") << utf8(k.text);
    }
}

TEST_F(LexerTest, RangesOfRuleTokensAndConstants) {
    // Implicit multiplication and indexing take the one character they stand
    // before, which is then read again as its own token.
    std::vector<Token> t = lex(u"2x[0x1F] ( 'a' )(1.5)", ctx);
    std::vector<std::u16string> texts;
    for (const Token& k : t)
        texts.push_back(k.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"2", u"x", u"x", u"[", u"[", u"0x1F", u"]", u"(",
                                                  u"(", u"'a'", u")", u"(", u"(", u"1.5", u")"}));
    EXPECT_EQ(ids(t), (Ids{180, 49, 185, 72, 3, 180, 6, 49, 1, 180, 4, 49, 1, 180, 4}));
}

TEST_F(LexerTest, MemberAccessTakesTheFunctionFormBeforeABracket) {
    struct Case {
        const char16_t* text;
        Word kind;
    };
    const Case cases[] = {
        {u"x.name", VARIABLE},
        {u"x.name(1)", FUNCTION},
        {u"x.name  #{ c }#\n (1)", FUNCTION},
        {u"x.name [1]", VARIABLE},
    };
    for (const Case& k : cases) {
        std::vector<Token> t = lex(k.text, ctx);
        ASSERT_GE(t.size(), 2u) << utf8(k.text);
        EXPECT_EQ(t[1].id, Token_member) << utf8(k.text);
        EXPECT_EQ(t[1].text, u".name") << utf8(k.text);
        EXPECT_EQ(t[1].kind, k.kind) << utf8(k.text);
    }
}

TEST_F(LexerTest, ResolutionOfWords) {
    // A parameter name wins over a component of the same name; the index
    // counts through nested tuples: (u, (x, w)).
    component* p = make(a, u"p", ACCESS_PROTECTED);
    p->para1.value = words_resize(nullptr, PARAMETER_WORDS); // the record owns it
    Word* v = p->para1.value;
    v[0] = tuple_header(2);
    Word* w = string_from_wide(v + 2, u"u") - 1;
    w[0] = tuple_header(2);
    Word* inner = w;
    w = string_from_wide(w + 2, u"x") - 1;
    w = string_from_wide(w, u"w") - 1;
    inner[1] = Word(w - (inner + 2));
    v[1] = Word(w - (v + 2));
    p->para1.count = 4;

    std::vector<Token> t = lex(u"u x w", p);
    ASSERT_EQ(ids(t), (Ids{184, 49, 184, 49, 184}));
    EXPECT_EQ(t[0].index, 0);
    EXPECT_EQ(t[2].index, 1);
    EXPECT_EQ(t[4].index, 2);

    t = lex(u"x + f + this + g + time + table(1)", ctx);
    ASSERT_EQ(t.size(), 14u);
    EXPECT_EQ(t[0].target, x);
    EXPECT_EQ(t[0].kind, START | VARIABLE);
    EXPECT_EQ(t[2].target, f);
    EXPECT_EQ(t[4].target, a); // this: the container
    EXPECT_EQ(t[6].target, inner_by_name(global, owned_text(u"g").s));
    EXPECT_EQ(t[8].outsider, TIME_ID);
    EXPECT_EQ(t[8].kind, START | VARIABLE);
    EXPECT_EQ(t[10].outsider, TABLE_ID);
    EXPECT_EQ(t[10].kind, START | FUNCTION);

    // What the context uses is recorded, but never the context itself.
    EXPECT_TRUE(record_set_contains(&ctx->depend2, x));
    EXPECT_TRUE(record_set_contains(&ctx->depend2, f));
    lex(u"ctx", ctx);
    EXPECT_FALSE(record_set_contains(&ctx->depend2, ctx));

    // A component hides the built-in function of the same name.
    component* sin = make(a, u"sin", ACCESS_PROTECTED);
    t = lex(u"sin", ctx);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, Token_call);
    EXPECT_EQ(t[0].target, sin);
}

TEST_F(LexerTest, AFoundComponentIsCompiledOnFirstUse) {
    component* y = component_create(a, text(u"y"));
    y->text2 = text(u"1 + 2");
    std::vector<Token> t = lex(u"y", ctx);
    ASSERT_EQ(ids(t), (Ids{185}));
    ASSERT_NE(y->oper2, nullptr);
    EXPECT_EQ(y->oper2[0], 0xB0000001u);

    // A component that does not compile makes the word fail with its error.
    component* bad = component_create(a, text(u"bad"));
    bad->text2 = text(u"1 +");
    lex(u"bad", ctx);
    EXPECT_EQ(lex_error, "Error at (1,4) in test:\r\nInvalid end of expression.");
    EXPECT_EQ(bad->oper2, nullptr);
}

TEST_F(LexerTest, Failures) {
    std::u16string w255(255, u'w'), w256(256, u'w');
    struct Case {
        std::u16string text;
        bool with_context;
        std::string error;
    };
    const Case cases[] = {
        {u"x.", true, "Error at (1,2) in test:\r\nExpected a name directly after '.'."},
        {u"x. y", true, "Error at (1,2) in test:\r\nExpected a name directly after '.'."},
        {u"1 + \"abc", true, "Error at (1,5) in test:\r\nExpected a closing '\"'."},
        {u"'ab\\'", true, "Error at (1,1) in test:\r\nExpected a closing '''."},
        {u"1 @", true, "Error on '@' at (1,3) in test:\r\nExpected a valid word instead."},
        {u"$", false, "Error on '$' at (1,1) in test:\r\nExpected a valid word instead."},
        {u"zz", true, "Error on 'zz' at (1,1) in test:\r\nCannot find component from a."},
        // Private in |GLOBAL.ZFET counts as not there; the first lookup's
        // error stands.
        {u"hidden", true, "Error on 'hidden' at (1,1) in test:\r\nCannot find component from a."},
        // Outside the right-hand side of := the word LHS is a plain name.
        {u"LHS", true, "Error on 'LHS' at (1,1) in test:\r\nCannot find component from a."},
        {u"1 " + w256, false, "Error at (1,3) in test:\r\nWord of length 256 is too long."},
        {u"x." + w256, true, "Error at (1,3) in test:\r\nWord of length 256 is too long."},
    };
    for (const Case& k : cases) {
        lex(k.text.c_str(), k.with_context ? ctx : nullptr);
        EXPECT_EQ(lex_error, k.error) << utf8(k.text.c_str());
    }

    std::vector<Token> t = lex(w255.c_str(), nullptr);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, w255);
    EXPECT_EQ(lex_error, "");
}

TEST_F(LexerTest, GlobalLookupErrorsStayBehindTheFirstOne) {
    // Without |GLOBAL.ZFET the second lookup fails too; its error is written
    // after the first and out keeps the first.
    component_delete(global);
    lex(u"zz", ctx);
    EXPECT_EQ(lex_error, "Error on 'zz' at (1,1) in test:\r\nCannot find component from a.");
    std::vector<Token> t = lex(u"sin", ctx);
    EXPECT_EQ(ids(t), (Ids{111}));
}

// Where the definition splitter ends an expression: statement_end against
// next_token read with no token before and no component, token by token
// up to the first ';', over texts of pieces that hide a ';' or fail to
// read (strings, characters, comments, members, words too long, stray
// units); the ';' found, where the reading goes on, and the error of a
// failure.
TEST_F(LexerTest, TheEndOfAStatementIsTheFirstSemicolonToken) {
    struct Ends {
        long semicolon; // offset, -1 for none
        long after;     // offset of input.start, -1 for null
        bool failed;
        std::string error;
        bool operator==(const Ends&) const = default;
    };
    auto offset = [](const lchar* from, const lchar* p) {
        if (p == nullptr) return -1L;
        long n = 0;
        for (const lchar* c = from; c != p; c = c->next)
            ++n;
        return n;
    };
    auto by_tokens = [&](const std::u16string& text) {
        lstring input = keep(text.c_str());
        lchar* start = input.start;
        out[0] = 0;
        for (;;) {
            lstring range;
            TokenRecord* r = next_token(out, input, range, nullptr, nullptr);
            if (r == nullptr) {
                bool failed = !(range.start == range.end && at_end(input.start, input.end));
                return Ends{-1, offset(start, input.start), failed,
                            failed ? error_at_out() : std::string()};
            }
            if (r->id == EndOfStatement)
                return Ends{offset(start, range.start), offset(start, input.start), false, {}};
        }
    };
    auto by_statement_end = [&](const std::u16string& text) {
        lstring input = keep(text.c_str());
        lchar* start = input.start;
        out[0] = 0;
        bool failed = false;
        lchar* semicolon = statement_end(out, input, &failed);
        Ends e{offset(start, semicolon), offset(start, input.start), failed, {}};
        if (failed) e.error = error_at_out();
        return e;
    };
    const std::u16string pieces[] = {
        u"a",
        u"x1",
        u"1",
        u"0x1F",
        u"0b",
        u".5",
        u"1.",
        u"1_000",
        u"x.y",
        u".",
        u". ",
        u"'",
        u"\"",
        u"\"a;b\"",
        u"'\\''",
        u"'\\;'",
        u"\"\\\";\"",
        u"#c;\n",
        u"#{ ; }#",
        u"#{",
        u"}#",
        u";",
        u";;",
        u"=",
        u"==",
        u"===",
        u"+",
        u"*",
        u".*",
        u"(",
        u")",
        u"@",
        u"$",
        u"`",
        u"\\zfet",
        u"\\",
        u"\u2022",
        u" ",
        u"\n",
        u"\t",
        u"mod",
        u"_",
        u"\u00e9",
        u"^T",
        u"^",
        u"!",
        u"{",
        u"}",
        std::u16string(256, u'w'),
        std::u16string(255, u'w'),
    };
    std::mt19937 random(7);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        for (int n = int(random() % 9); n-- > 0;)
            text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(utf8(text.c_str()));
        Ends expected = by_tokens(text);
        EXPECT_EQ(by_statement_end(text), expected)
            << expected.semicolon << " " << expected.after << " " << expected.error;
        if (::testing::Test::HasFailure()) return;
    }
}

} // namespace
} // namespace zfet::testing
