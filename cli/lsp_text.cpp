// Places, edits, words and message heads of the language server.
#include "cli/lsp_text.h"

#include <algorithm>

#include "cli/input_text.h"
#include "support/text.h"

namespace zfet::lsp {

namespace {

// The length of the line break at i (0 when none).
std::size_t break_at(std::u16string_view text, std::size_t i) {
    // The caller must keep i inside the text, since text[i] is read without a check. A carriage
    // return and line feed count as one break of length 2, so that callers who add the result
    // never stop between them.
    if (text[i] == u'\n') return 1;
    if (text[i] == u'\r') return i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return 0;
}

bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// substr cuts to what is there, so a text shorter than the prefix just compares unequal.
bool starts_with(std::u16string_view s, std::u16string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Reads "(L,C) in SOURCE" followed by `close` at the end of the line; false
// when the line does not end so.
bool read_place(std::u16string_view s, char16_t close, MessagePlace* place) {
    if (s.empty() || s[0] != u'(' || s.back() != close) return false;
    std::size_t i = 1;
    int numbers[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        std::size_t from = i;
        // At most nine digits are taken, so a number stays within 999999999 and cannot overflow
        // int; a tenth digit then fails the separator test below.
        while (i < s.size() && is_digit(s[i]) && i - from < 9)
            numbers[k] = numbers[k] * 10 + (s[i++] - u'0');
        if (i == from || i >= s.size() || s[i] != (k == 0 ? u',' : u')')) return false;
        ++i;
    }
    constexpr std::u16string_view IN = u" in ";
    if (s.substr(i, IN.size()) != IN) return false;
    // The place is written only once the whole form has matched, so read_token_place can try
    // several candidates on the same object.
    place->line = numbers[0];
    place->column = numbers[1];
    // Takes what lies between " in " and the closing character: in "(3,14) in a.zf:" i is 6 and
    // the size 15, so 15 - 1 - 6 - 4 = 4 units from offset 10, "a.zf".
    place->source = std::u16string(s.substr(i + IN.size(), s.size() - 1 - i - IN.size()));
    return true;
}

// "TOKEN at (L,C) in SOURCE" + close: the last " at (" that reads as a place.
bool read_token_place(std::u16string_view s, char16_t close, MessagePlace* place) {
    constexpr std::u16string_view AT = u" at (";
    // Searches from the right because the token may itself contain " at (". At 0 the search stops,
    // as at - 1 would wrap around.
    for (std::size_t at = s.rfind(AT); at != s.npos; at = at == 0 ? s.npos : s.rfind(AT, at - 1)) {
        // The - 1 keeps the opening parenthesis, which read_place expects first.
        if (!read_place(s.substr(at + AT.size() - 1), close, place)) continue;
        place->token = std::u16string(s.substr(0, at));
        const std::u16string& t = place->token;
        // The size test keeps a token that is a single quote mark from counting as both its
        // opening and closing quote.
        bool quoted = t.size() >= 2 && ((t.front() == u'\'' && t.back() == u'\'') ||
                                        (t.front() == u'"' && t.back() == u'"'));
        place->bare_token = quoted ? t.substr(1, t.size() - 2) : t;
        return true;
    }
    return false;
}

// One head line; false when the line is none.
bool read_head(std::u16string_view line, Message::Kind* kind, MessagePlace* place) {
    if (starts_with(line, u"Error on ")) {
        *kind = Message::ERROR;
        return read_token_place(line.substr(9), u':', place);
    }
    if (starts_with(line, u"Warning on ")) {
        *kind = Message::WARNING;
        return read_token_place(line.substr(11), u':', place);
    }
    if (starts_with(line, u"Error at ")) {
        *kind = Message::ERROR;
        // This head names no token, so the place follows at once and both token fields stay empty.
        return read_place(line.substr(9), u':', place);
    }
    if (starts_with(line, u"[On ")) {
        *kind = Message::PRINT;
        return read_token_place(line.substr(4), u']', place);
    }
    return false;
}

} // namespace

std::size_t offset_at(std::u16string_view text, Position p) {
    std::size_t i = 0;
    for (int line = 0; line < p.line; ++line) {
        while (i < text.size() && break_at(text, i) == 0)
            ++i;
        if (i == text.size()) return i;
        i += break_at(text, i);
    }
    for (int c = 0; c < p.character && i < text.size() && break_at(text, i) == 0; ++c)
        ++i;
    return i;
}

Position position_at(std::u16string_view text, std::size_t offset) {
    Position p;
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset;) {
        std::size_t b = break_at(text, i);
        if (b == 0) {
            ++p.character;
            ++i;
        } else if (i + b > offset) {
            // Between a carriage return and its line feed: the line's end.
            break;
        } else {
            ++p.line;
            p.character = 0;
            i += b;
        }
    }
    return p;
}

std::size_t engine_offset(std::u16string_view text, int line, int column) {
    // Scans the whole text for one lookup; for several places in one text, keep an EngineLines
    // instead.
    return EngineLines(text).offset(line, column);
}

EngineLines::EngineLines(std::u16string_view text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts_.push_back(i + 1);
    // The last entry acts as if a line feed followed the text, so the last line's end is found
    // like the others: "ab\ncd" gives 0, 3, 6.
    starts_.push_back(text.size() + 1);
}

std::size_t EngineLines::offset(int line, int column) const {
    // The table has one entry more than there are lines, so this also refuses the closing entry as
    // a line.
    if (line < 1 || column < 1 || std::size_t(line) >= starts_.size())
        return std::u16string_view::npos;
    std::size_t start = starts_[std::size_t(line) - 1];
    // The line's end: before its line feed, or the text's end.
    std::size_t end = starts_[std::size_t(line)] - 1;
    if (std::size_t(column - 1) > end - start) return std::u16string_view::npos;
    return start + std::size_t(column - 1);
}

void apply_change(std::u16string& text, Range range, std::u16string_view with) {
    std::size_t from = offset_at(text, range.start);
    // Both ends are resolved before the text changes; an end before the start becomes an insertion
    // at the start.
    std::size_t to = std::max(from, offset_at(text, range.end));
    text.replace(from, to - from, with);
}

Span word_at(std::u16string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t begin = offset, end = offset;
    while (begin > 0 && cli::is_word_character(text[begin - 1]))
        --begin;
    while (end < text.size() && cli::is_word_character(text[end]))
        ++end;
    return {begin, end};
}

Span string_at(std::u16string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = offset;
    while (line > 0 && text[line - 1] != u'\n' && text[line - 1] != u'\r')
        --line;
    // The quotes of the line from its start, an escaped quote passed over; a
    // # outside a string starts a comment.
    for (std::size_t i = line; i < text.size() && break_at(text, i) == 0; ++i) {
        if (text[i] == u'#') return {};
        if (text[i] == u'\'') {
            // A character constant: 'x' or '\x'.
            std::size_t close =
                text.find(u'\'', i + 1 + (i + 1 < text.size() && text[i + 1] == u'\\'));
            if (close == text.npos) return {};
            // The loop's own step then passes the closing quote, so the double quote in '"' opens
            // no string and the # in '#' starts no comment.
            i = close;
            continue;
        }
        if (text[i] != u'"') continue;
        std::size_t j = i + 1;
        while (j < text.size() && text[j] != u'"' && break_at(text, j) == 0)
            j += text[j] == u'\\' ? 2 : 1;
        if (j >= text.size() || text[j] != u'"') return {};
        // In x = "ab" the quotes are at 4 and 7, so offsets 5 to 7 give {5, 7}; offset 4, before
        // the opening quote, gives none.
        if (offset > i && offset <= j) return {i + 1, j};
        // Later strings begin beyond the offset, so none of them can hold it.
        if (i >= offset) return {};
        i = j;
    }
    return {};
}

Message read_message(std::u16string_view text) {
    Message m;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t eol = text.find(u"\r\n", i);
        std::u16string_view line = text.substr(i, eol == text.npos ? text.npos : eol - i);
        MessagePlace place;
        Message::Kind kind;
        if (read_head(line, &kind, &place)) {
            // The first head, the outermost, decides the kind of the whole message.
            if (m.places.empty()) m.kind = kind;
            m.places.push_back(std::move(place));
        } else if (!(starts_with(line, u"... (") && line.back() == u')' && !m.places.empty())) {
            // i still points at this line, so the reason begins with it.
            break;
        }
        if (eol == text.npos) {
            i = text.size();
            break;
        }
        i = eol + 2;
    }
    for (std::u16string_view rest = text.substr(std::min(i, text.size())); !rest.empty();) {
        std::size_t eol = rest.find(u"\r\n");
        m.reason += rest.substr(0, eol);
        if (eol == rest.npos) break;
        // A break at the very end is kept too: "Bad\r\n" becomes "Bad\n".
        m.reason += u'\n';
        rest = rest.substr(eol + 2);
    }
    return m;
}

std::string utf8_of(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    char bytes[4];
    // next_code_point moves p on, by two units for a surrogate pair, which is why the loop has no
    // step of its own; four bytes hold the longest UTF-8 form.
    for (const char16_t *p = text.data(), *end = p + text.size(); p != end;)
        out.append(bytes, utf8_code_point(bytes, next_code_point(p, end)));
    return out;
}

} // namespace zfet::lsp
