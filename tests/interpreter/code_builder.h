// A small assembler for the interpreter tests: builds code blocks word by
// word, with token ranges that point into a positioned source text, so that
// the interpreter can be exercised before the compiler writes its code.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "components/component.h"
#include "interpreter/machine.h"
#include "support/lchar.h"
#include "support/memory.h"
#include "values/code.h"
#include "values/value.h"

namespace zfet::testing {

// The characters [from, to) of a positioned text, counted from 0.
struct token {
    lchar* first = nullptr;
    lchar* end = nullptr;
};

inline lchar* char_at(lstring text, int index) {
    lchar* c = text.start;
    for (int i = 0; i < index && c != nullptr; ++i)
        c = c->next;
    return c;
}
inline token token_of(lstring text, int from, int to) {
    return {char_at(text, from), char_at(text, to)};
}

class code_builder {
  public:
    std::size_t here() const { return w.size(); }

    void word(Word x) { w.push_back(x); }
    void address(const void* p) {
        w.push_back(address_high(p));
        w.push_back(address_low(p));
    }
    void text(token t) {
        address(t.first);
        address(t.end);
    }

    // A constant: the value words of v (its size by the size rule).
    void constant(const Word* v) {
        Word size = value_size(v);
        word(instruction_word(Token_constant, size));
        w.insert(w.end(), v, v + size);
    }
    void integer(std::int64_t x) {
        Word v[3] = {HDR_INTEGER, Word(std::uint64_t(x) >> 32), Word(x)};
        constant(v);
    }
    void string(const char16_t* s) {
        std::vector<Word> v = string_value(s);
        constant(v.data());
    }
    static std::vector<Word> string_value(const char16_t* s) {
        std::size_t n = std::char_traits<char16_t>::length(s);
        std::vector<Word> v(2 + (n + 2) / 2, 0);
        v[0] = HDR_ARRAY | Word(n + 1);
        v[1] = ELEM_STRING;
        std::memcpy(v.data() + 2, s, n * sizeof(char16_t));
        return v;
    }

    // An operator or function with its token.
    void op(Word id, token t) {
        word(instruction_word(id, OPERATOR_OPERANDS));
        text(t);
    }
    void comma(Word n) {
        word(instruction_word(CommaSeparator, COMMA_OPERANDS));
        word(n);
    }
    void plain(Word id) { word(instruction_word(id, 0)); }
    void call(const component* c, token t) {
        word(instruction_word(Token_call, CALL_OPERANDS));
        text(t);
        address(c);
    }
    void member(bool with_argument, const component* owner, token t) {
        word(instruction_word(with_argument ? Code_member_call : Token_member, MEMBER_OPERANDS));
        text(t);
        address(owner);
    }
    void outsider(Word id, token t) {
        word(instruction_word(Token_outsider, OUTSIDER_OPERANDS));
        text(t);
        word(id);
    }
    void parameter(Word k) {
        word(instruction_word(Token_name, PARAMETER_OPERANDS));
        word(k);
    }

    // cond ? a : b, after the condition's code.
    template <typename A, typename B> void condition(token t, A then_part, B else_part) {
        std::size_t q = here();
        word(instruction_word(ConditionAsk, CONDITION_OPERANDS));
        text(t);
        word(0);
        then_part();
        std::size_t skip = here();
        word(0);
        w[q + CONDITION_JUMP] = Word(here() - q);
        else_part();
        w[skip] = instruction_word(Code_skip, Word(here() - skip - 1));
    }

    // try(alternative, ...): each alternative is a callable that emits code.
    template <typename... Alternatives> void try_(token t, Alternatives... alternatives) {
        op(Func_try, t);
        std::size_t left = sizeof...(alternatives);
        ((alternatives(), plain(--left > 0 ? Code_try_next : Code_try_last)), ...);
    }

    // a := b with the value area laid out as the compiler does; inside b,
    // lhs() reads the stored value.
    template <typename A, typename B>
    void replacement(token t, const component* owner, A left, B right) {
        std::size_t q = here();
        word(instruction_word(Code_skip, 0));
        std::size_t area = here();
        std::size_t saved = area_start;
        area_start = area;
        left();
        std::size_t e = here();
        std::size_t x =
            area + (e + 1 - area + VALUE_AREA_STEP - 1) / VALUE_AREA_STEP * VALUE_AREA_STEP;
        word(instruction_word(Code_skip, Word(x - e - 1)));
        w.resize(x, 0);
        word(instruction_word(Replacement, REPLACEMENT_OPERANDS));
        text(t);
        address(owner);
        word(0); // change stamp
        word(0);
        word(Word(x - area));
        word(0); // patched below
        right();
        std::size_t f = here();
        word(instruction_word(Code_replacement_end, REPLACEMENT_END_OPERANDS));
        word(Word(f - x));
        w[x + REPLACEMENT_AFTER] = Word(f + 1 + REPLACEMENT_END_OPERANDS - x);
        area_start = saved;
        (void)q;
    }
    void lhs() {
        std::size_t at = here();
        word(instruction_word(Token_LHS, LHS_OPERANDS));
        word(Word(at - area_start));
    }

    // The end instruction, with its owner or without, then the block in a
    // memory block of its own: [0xB0000001][T][code][trailer].
    Word* finish(const component* owner) {
        if (owner != nullptr) {
            word(instruction_word(Code_end, END_OWNER_OPERANDS));
            address(owner);
        } else {
            word(instruction_word(Code_end, 0));
        }
        std::size_t t = w.size();
        Word* block = words_resize(nullptr, t + 3);
        block[0] = tuple_header(1);
        block[1] = Word(t);
        std::memcpy(block + 2, w.data(), t * sizeof(Word));
        block[t + 2] = trailer_word(Word(t + 2));
        w.clear();
        return block;
    }

    std::vector<Word> w;

  private:
    std::size_t area_start = 0;
};

} // namespace zfet::testing
