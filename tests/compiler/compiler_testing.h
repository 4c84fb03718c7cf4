// Helpers of the lexer and compiler tests: a started engine with a small
// container tree to resolve names in, a host with two outsiders, and readers
// for token sequences and code words.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../values/value_testing.h"
#include "compiler/compile.h"
#include "compiler/lexer.h"
#include "components/component_testing.h"
#include "support/lchar.h"
#include "support/memory.h"
#include "tables/tokens.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/value.h"

namespace zfet::testing {

constexpr Word TIME_ID = 7;
constexpr Word TABLE_ID = 0x10000008; // takes an argument

// Knows the outsiders time and table.
class outsider_host : public question_host {
  public:
    Word outsider_id(const lchar* start, const lchar* end) override {
        if (lchar_compare_narrow(start, end, "time") == 0) return TIME_ID;
        if (lchar_compare_narrow(start, end, "table") == 0) return TABLE_ID;
        return 0;
    }
};

struct Token {
    Word id;
    std::u16string text;
    Word kind;
    void* target;
    std::int32_t index;
    Word outsider;
};

// root
//   a (container): x, f(u) taking a parameter, ctx (the usual context)
//   GLOBAL.ZFET (container): g Public, hidden Private
class CompilerTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        set_engine_host(&outsiders);
        a = make(root, u"a", ACCESS_PUBLIC, true);
        x = make(a, u"x", ACCESS_PROTECTED);
        f = make(a, u"f", ACCESS_PROTECTED);
        set_parameters(f, {u"u"});
        ctx = make(a, u"ctx", ACCESS_PROTECTED);
        global = make(root, u"GLOBAL.ZFET", ACCESS_PUBLIC, true);
        make(global, u"g", ACCESS_PUBLIC);
        make(global, u"hidden", ACCESS_PRIVATE);
    }
    void TearDown() override {
        for (lchar* s : kept)
            lchar_free(s, nullptr);
        ComponentTest::TearDown();
    }

    // A text that lives until the end of the test.
    lstring keep(const char16_t* s) {
        lstring t = text(s);
        kept.push_back(t.start);
        return t;
    }

    // Committed parameter names: one string, or the flat tuple of several.
    static void set_parameters(component* c, std::initializer_list<const char16_t*> names) {
        // The record owns the value's block.
        c->para1.value = words_resize(c->para1.value, PARAMETER_WORDS);
        Word* v = c->para1.value;
        Word* p = names.size() == 1 ? v : v + 2;
        for (const char16_t* name : names)
            p = string_from_wide(p, name) - 1; // members carry no trailer
        if (names.size() != 1) {
            v[0] = tuple_header(Word(names.size()));
            v[1] = Word(p - (v + 2));
        }
        c->para1.count = Word(names.size()) + 1;
    }

    // Every token up to the end or the first failure (then lex_error is set).
    std::vector<Token> lex(const char16_t* s, component* context) {
        lstring input = keep(s);
        TokenRecord previous = *find_operator(1);
        std::vector<Token> tokens;
        lex_error.clear();
        for (;;) {
            lstring range;
            TokenRecord* r = next_token(out, input, range, &previous, context);
            if (r == nullptr) {
                bool finished =
                    range.start == range.end && (input.start == nullptr || input.start->ch == 0);
                if (!finished) lex_error = error_at_out();
                break;
            }
            tokens.push_back({r->id, lchar_to_wide(range.start, range.end), r->kind, r->target,
                              r->paramIndex, r->outsiderId});
            previous = *r;
            previous.parent = nullptr;
        }
        return tokens;
    }
    static std::vector<Word> ids(const std::vector<Token>& tokens) {
        std::vector<Word> v;
        for (const Token& t : tokens)
            v.push_back(t.id);
        return v;
    }

    // Compiles into out; the words of the block's instructions, from the
    // first to the end instruction, or empty on failure (then the error is
    // at out).
    std::vector<Word> compile(const char16_t* s, component* context) {
        lstring t = keep(s);
        last_text = t.start;
        Word* end = compile_expression(out, t.start, nullptr, context);
        if (is_error_header(out[0])) {
            EXPECT_EQ(end, out + value_size(out) + 1);
            return {};
        }
        EXPECT_EQ(out[0], 0xB0000001u);
        EXPECT_EQ(end, out + out[1] + 3);
        EXPECT_EQ(end[-1], trailer_word(out[1] + 2));
        return std::vector<Word>(out + 2, out + 2 + out[1]);
    }

    // The lchar at index k of the last compiled text.
    lchar* char_at(int k) const {
        lchar* c = last_text;
        while (k-- > 0)
            c = c->next;
        return c;
    }

    outsider_host outsiders;
    component *a = nullptr, *x = nullptr, *f = nullptr, *ctx = nullptr, *global = nullptr;
    std::vector<lchar*> kept;
    lchar* last_text = nullptr;
    std::string lex_error;
};

// Instruction words with the (high, low) halves of addresses.
inline void push_address(std::vector<Word>& v, const void* p) {
    v.push_back(address_high(p));
    v.push_back(address_low(p));
}

// [0x10B40003][integer] as the compiler writes a small integer constant.
inline void push_integer_constant(std::vector<Word>& v, std::int64_t n) {
    v.push_back(0x10B40003);
    v.push_back(0x70000002);
    v.push_back(Word(std::uint64_t(n) >> 32));
    v.push_back(Word(n));
}

} // namespace zfet::testing
