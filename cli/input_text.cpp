// The scanner of session input: constants, comments and brackets, as the
// lexer reads them.
#include "cli/input_text.h"

namespace zfet::cli {

namespace {

// Walks the text and calls visit(index, inside) for each character, inside
// being true within a constant or a comment. Returns the state at the end.
template <typename Visit> InputScan walk(std::u16string_view text, Visit visit) {
    InputScan s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // At the last character next is 0, so no two-character mark can match beyond the end.
        char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        // Comments nest, so each "#{" needs its own "}#": in "#{ a #{ b }# c }#" the count goes 1,
        // 2, 1, 0. Characters of comments are skipped without a call to visit.
        if (s.block_comments > 0) {
            if (c == u'#' && next == u'{') {
                ++s.block_comments;
                ++i;
            } else if (c == u'}' && next == u'#') {
                --s.block_comments;
                ++i;
            }
            continue;
        }
        if (s.line_comment) {
            if (c == u'\n') s.line_comment = false;
            continue;
        }
        if (s.quote != 0) {
            visit(i, true);
            if (c == u'\\') {
                // The character after a backslash is taken together with it, so the middle quote
                // in "a\"b" does not close the constant.
                if (i + 1 < text.size()) visit(++i, true);
            } else if (c == s.quote) {
                s.quote = 0;
            }
            continue;
        }
        if (c == u'#') {
            if (next == u'{') {
                s.block_comments = 1;
                ++i;
            } else {
                s.line_comment = true;
            }
            continue;
        }
        if (c == u'"' || c == u'\'') {
            s.quote = c;
            s.last = i;
            visit(i, true);
            continue;
        }
        // The three kinds of bracket share one count, so "f({1" leaves 2 open.
        if (c == u'(' || c == u'[' || c == u'{') ++s.open;
        if (c == u')' || c == u']' || c == u'}') --s.open;
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') s.last = i;
        visit(i, false);
    }
    return s;
}

} // namespace

bool is_word_character(char16_t c) {
    if (c == u'_' || c == u'\\') return true;
    if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\x2022') return false;
    // The dot falls in this range and is no word character, so "a.b" is two words. Characters
    // beyond ASCII, other than the bullet, reach the last return and count as part of a word.
    if (c > 32 && c < 127)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return true;
}

InputScan scan_input(std::u16string_view text) {
    return walk(text, [](std::size_t, bool) {});
}

std::u16string replace_word(std::u16string_view text, std::u16string_view word,
                            std::u16string_view by) {
    // The text up to `copied` is already in `out`. Each match appends the gap before it and then
    // `by`, and the rest follows after the walk. Replacing "a" by "bb" in "a+ab.a" gives
    // "bb+ab.a": the first word matches, "ab" is another word, and the last "a" follows a dot.
    std::u16string out;
    std::size_t copied = 0;
    std::size_t skip_to = 0; // inside a word already looked at
    walk(text, [&](std::size_t i, bool inside) {
        if (inside || i < skip_to || !is_word_character(text[i])) return;
        // A word must start here. The later letters of a word after a dot are turned away too,
        // since a word character stands before them.
        if (i > 0 && (is_word_character(text[i - 1]) || text[i - 1] == u'.')) return;
        std::size_t end = i;
        while (end < text.size() && is_word_character(text[end]))
            ++end;
        skip_to = end;
        if (text.substr(i, end - i) != word) return;
        out.append(text.substr(copied, i - copied));
        out.append(by);
        copied = end;
    });
    out.append(text.substr(copied));
    return out;
}

} // namespace zfet::cli
