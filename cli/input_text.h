// Reading a session's input as text before the engine sees it: whether its
// brackets, braces, quotes and block comments are closed, where its last
// significant character stands, and the words outside strings and comments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zfet::cli {

struct InputScan {
    int open = 0;              // brackets and braces still open (negative: too many closed)
    char16_t quote = 0;        // the quote of a constant still open, or 0
    int block_comments = 0;    // #{ }# comments still open
    bool line_comment = false; // the text ends inside a # comment
    // The last character outside whitespace and comments; npos when none.
    std::size_t last = std::u16string_view::npos;
};

InputScan scan_input(std::u16string_view text);

// True when nothing is left open: the input may be given to the engine.
inline bool input_complete(const InputScan& s) {
    return s.open <= 0 && s.quote == 0 && s.block_comments == 0;
}

// The text with the standalone words `word` outside string and character
// constants and comments (and not after a '.') replaced by `by`.
std::u16string replace_word(std::u16string_view text, std::u16string_view word,
                            std::u16string_view by);

// A character that continues a word: everything but whitespace, the ASCII
// punctuation other than '_' and '\', and the bullet.
bool is_word_character(char16_t c);

} // namespace zfet::cli
