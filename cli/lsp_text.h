// The texts of the language server: places as the protocol counts them and
// as the engine's messages give them, edits of a document, the word under a
// place, and the head lines of the engine's positioned messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zfet::lsp {

// A place as the protocol counts it: the line from 0 (a line ends at a line
// feed, a carriage return and line feed, or a carriage return) and the
// character from 0 in UTF-16 units within the line.
struct Position {
    int line = 0;
    int character = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
    Position start;
    Position end;
    friend bool operator==(const Range&, const Range&) = default;
};

// The offset of a position in the text; a character past its line's end
// stands for the line's end, a line past the last for the text's end.
std::size_t offset_at(std::u16string_view text, Position p);
// The position of an offset (the text's end for one past it).
Position position_at(std::u16string_view text, std::size_t offset);

// The offset of the engine's line and column (both from 1; only a line feed
// ends a line, and every other UTF-16 unit is a column); npos when the text
// has no such place. The column just past a line's last unit is its end.
std::size_t engine_offset(std::u16string_view text, int line, int column);

// The same for many places of one text: its lines found once.
class EngineLines {
  public:
    explicit EngineLines(std::u16string_view text);
    std::size_t offset(int line, int column) const;

  private:
    std::vector<std::size_t> starts_; // of each line, then the text's end + 1
};

// Replaces the range of the text with the new text: an incremental change.
void apply_change(std::u16string& text, Range range, std::u16string_view with);

// The word of the language that holds the offset or ends at it, as
// [begin, end); begin == end when there is none.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};
Span word_at(std::u16string_view text, std::size_t offset);

// The content of the string constant on the offset's line that holds the
// offset (between its double quotes), escapes as written; empty when the
// offset is in none.
Span string_at(std::u16string_view text, std::size_t offset);

// The head of a positioned message: "Error on 'TOKEN' at (L,C) in SOURCE:",
// "Error on "TEXT" at ...", "Error at (L,C) in SOURCE:", "Warning on ...",
// or the head of a value shown by print, "[On "print" at (L,C) in SOURCE]".
struct MessagePlace {
    // The token as the message shows it; empty for "Error at".
    std::u16string token;
    // The same without the quotes that the head put around it (for a token
    // that begins with a quote, the head puts none: both are the same).
    std::u16string bare_token;
    int line = 0;
    int column = 0;
    std::u16string source;
};

struct Message {
    enum Kind { ERROR, WARNING, PRINT } kind = ERROR;
    std::vector<MessagePlace> places; // outermost first; empty for a message without a place
    std::u16string reason;            // what follows the heads, lines joined by line feeds
};

// Reads the heads at the front of an engine message (each line ended by a
// carriage return and line feed) and the rest. A line "... (N levels left
// out)" among the heads is passed over.
Message read_message(std::u16string_view text);

// UTF-8 from UTF-16; a lone surrogate becomes U+FFFD.
std::string utf8_of(std::u16string_view text);

} // namespace zfet::lsp
