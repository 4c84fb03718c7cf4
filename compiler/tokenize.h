// The tokens of a line for those who show text rather than compile it (the
// window's highlighting, say): the lexer's rules for where a token begins and
// ends and what kind it is, without its side effects. It reads only the
// constant ID table and its own state, never a record or the engine's
// tables, so any thread may call it while an evaluation runs; a comment or a
// quoted text that goes on past the end of the line carries over in the
// state to the next.
#pragma once

#include <cstdint>

#include "support/words.h"

namespace zfet {

enum class token_kind : std::uint8_t {
    comment,   // # to the end of the line, or #{ ... }# (nested)
    number,    // 12, 1.5, 0x1F, 1_000
    text,      // "..." (over several lines too)
    character, // '...'
    keyword,   // or and not mod, LHS, this, \zfet, the access words
    constant,  // true false e pi i
    function,  // the built-in functions
    symbol,    // operators, brackets and separators
    name,      // any other word: a component, a parameter or an outsider
    member,    // .name after an operand
    invalid,   // a character no rule takes
};

// What goes on from one line to the next: the depth of the block comment that
// is open (0: none), and the quote of the quoted text that is open (0: none).
struct token_state {
    std::int32_t comment_depth = 0;
    char16_t quote = 0;
    bool operator==(const token_state&) const = default;
};

struct token_span {
    std::int32_t start;  // in code units of the line
    std::int32_t length; // code units
    token_kind kind;
    Word id; // the ID of a symbol, keyword, constant or function; 0 otherwise
};

// Reads the tokens of text[0, length) (one line, without its line feed) from
// the state that the line before left, and returns the state it leaves. Each
// token is given to `sink(const token_span&)` in order; blanks are not.
template <typename Sink>
token_state tokenize_line(const char16_t* text, std::int32_t length, token_state state,
                          Sink&& sink);

namespace detail {
// Past the blanks from text[at].
std::int32_t skip_line_blanks(const char16_t* text, std::int32_t length, std::int32_t at);
// The token at text[at] (not a blank, unless a comment or a text goes on
// there) in *span; returns the position after it. The state changes when a
// comment or a text opens or closes.
std::int32_t next_line_token(const char16_t* text, std::int32_t length, std::int32_t at,
                             token_state& state, token_span* span);
} // namespace detail

template <typename Sink>
token_state tokenize_line(const char16_t* text, std::int32_t length, token_state state,
                          Sink&& sink) {
    std::int32_t at = 0;
    while (at < length) {
        if (state.comment_depth == 0 && state.quote == 0) {
            at = detail::skip_line_blanks(text, length, at);
            if (at >= length) break;
        }
        token_span span{};
        at = detail::next_line_token(text, length, at, state, &span);
        if (span.length > 0) sink(span);
    }
    return state;
}

} // namespace zfet
