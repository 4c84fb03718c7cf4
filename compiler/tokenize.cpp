// The tokens of a line by the lexer's rules, for showing text: where each
// begins and ends and its kind, from the constant ID table alone.
#include "compiler/tokenize.h"

#include "support/text.h"
#include "tables/ids.h"

namespace zfet {

namespace {

// The lexer's classes of characters (compiler/lexer.cpp): printable ASCII
// other than letters, digits, _ and \, and the bullet, stop a word.
bool is_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool is_stop(char16_t c) {
    if (c == 0x2022) return true;
    if (c <= 32 || c >= 127) return false;
    return !is_digit(c) && !is_letter(c) && c != u'_' && c != u'\\';
}
bool is_word_char(char16_t c) {
    return c != 0 && !is_space(c) && !is_stop(c);
}

bool same(const char16_t* text, std::int32_t length, const char16_t* word) {
    std::int32_t i = 0;
    for (; i < length; ++i)
        if (word[i] != text[i]) return false;
    return word[i] == 0;
}

// The words that are no row of the ID table but that the language reads as
// its own: the left-hand side of :=, the inner container's opening, the
// access sections of a definition text.
constexpr const char16_t* OTHER_KEYWORDS[] = {u"LHS",       u"\\zfet", u"private", u"enclosed",
                                              u"protected", u"public", u"replace"};

token_span classify_word(const char16_t* word, std::int32_t length, std::int32_t start) {
    token_span span{start, length, token_kind::name, 0};
    for (const IdRow& row : ID_ROWS) {
        if (row.symbol[0] == 0 || !same(word, length, row.symbol)) continue;
        if (row.table == KEYWORD_TABLE) {
            span.kind = token_kind::keyword;
        } else if (row.table == WORD_TABLE) {
            span.kind = (row.kind & FUNCTION) ? token_kind::function : token_kind::constant;
        } else if (row.id == Reference_this) {
            span.kind = token_kind::keyword;
        } else {
            continue;
        }
        span.id = row.id;
        return span;
    }
    for (const char16_t* k : OTHER_KEYWORDS)
        if (same(word, length, k)) span.kind = token_kind::keyword;
    return span;
}

// The longest symbol of the operator table at text[at], as the lexer takes
// it; 0 when none matches.
std::int32_t match_symbol(const char16_t* text, std::int32_t length, std::int32_t at, Word* id) {
    std::int32_t best = 0;
    for (const IdRow& row : ID_ROWS) {
        if (row.table != OPERATOR_TABLE || row.symbol[0] == 0) continue;
        std::int32_t n = 0;
        while (row.symbol[n] != 0 && at + n < length && text[at + n] == row.symbol[n])
            ++n;
        if (row.symbol[n] != 0 || n < best) continue;
        if (n > best) *id = row.id;
        best = n;
    }
    return best;
}

// Inside a block comment of the given depth from text[at]: the position after
// the comment's end, or the line's end with the depth still open.
std::int32_t block_comment(const char16_t* text, std::int32_t length, std::int32_t at,
                           std::int32_t& depth) {
    while (at < length && depth > 0) {
        bool pair = at + 1 < length;
        if (pair && text[at] == u'#' && text[at + 1] == u'{') {
            ++depth;
            at += 2;
        } else if (pair && text[at] == u'}' && text[at + 1] == u'#') {
            --depth;
            at += 2;
        } else {
            ++at;
        }
    }
    return at;
}

// Inside a quoted text from text[at]: the position after its closing quote
// (the quote then closes), or the line's end with the quote still open.
std::int32_t quoted(const char16_t* text, std::int32_t length, std::int32_t at, char16_t& quote) {
    while (at < length) {
        char16_t c = text[at];
        if (c == u'\\') {
            at += 2; // an escaped line feed at the end goes with it
            continue;
        }
        ++at;
        if (c == quote) {
            quote = 0;
            return at;
        }
    }
    return length;
}

} // namespace

namespace detail {

std::int32_t skip_line_blanks(const char16_t* text, std::int32_t length, std::int32_t at) {
    while (at < length && is_space(text[at]))
        ++at;
    return at;
}

std::int32_t next_line_token(const char16_t* text, std::int32_t length, std::int32_t at,
                             token_state& state, token_span* span) {
    std::int32_t start = at;
    auto give = [&](std::int32_t end, token_kind kind, Word id = 0) {
        if (end > length) end = length;
        *span = token_span{start, end - start, kind, id};
        return end;
    };
    if (state.comment_depth > 0)
        return give(block_comment(text, length, at, state.comment_depth), token_kind::comment);
    if (state.quote != 0) {
        token_kind kind = state.quote == u'"' ? token_kind::text : token_kind::character;
        return give(quoted(text, length, at, state.quote), kind);
    }

    char16_t c = text[at];
    bool digit_follows = at + 1 < length && is_digit(text[at + 1]);
    if (c == u'#') {
        if (at + 1 < length && text[at + 1] == u'{') {
            state.comment_depth = 1;
            return give(block_comment(text, length, at + 2, state.comment_depth),
                        token_kind::comment);
        }
        return give(length, token_kind::comment);
    }
    if (is_digit(c) || (c == u'.' && digit_follows)) {
        bool letters = c == u'0' && at + 1 < length &&
                       (text[at + 1] == u'b' || text[at + 1] == u'o' || text[at + 1] == u'x');
        std::int32_t q = at;
        while (q < length) {
            char16_t d = text[q];
            if (!(is_digit(d) || d == u'.' || d == u'_' || (letters && is_letter(d)))) break;
            ++q;
        }
        return give(q, token_kind::number);
    }
    Word id = 0;
    if (std::int32_t n = match_symbol(text, length, at, &id))
        return give(at + n, token_kind::symbol, id);
    if (c == u'.') {
        std::int32_t q = at + 1;
        while (q < length && is_word_char(text[q]))
            ++q;
        return give(q > at + 1 ? q : at + 1, q > at + 1 ? token_kind::member : token_kind::invalid);
    }
    if (c == u'"' || c == u'\'') {
        state.quote = c;
        token_kind kind = c == u'"' ? token_kind::text : token_kind::character;
        return give(quoted(text, length, at + 1, state.quote), kind);
    }
    std::int32_t q = at;
    while (q < length && is_word_char(text[q]))
        ++q;
    if (q == at) return give(at + 1, token_kind::invalid);
    *span = classify_word(text + at, q - at, at);
    return q;
}

} // namespace detail

} // namespace zfet
