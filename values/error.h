// Error values and message formatting. An error value is [header][L words of
// text]: the header carries the message ID in bits 16 to 27 and L in bits 0
// to 15; the text is UTF-16, zero-terminated, two units per word.
#pragma once

#include <cstddef>

#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// An error header with a message ID and no inline text.
constexpr Word error_header(Word message_id) {
    return (message_id & 0xFFFu) << 16;
}
constexpr Word error_message_id(Word header) {
    return (header >> 16) & 0xFFFu;
}

// Writes an error value with its trailer at out; args[0] is the format and
// args[1..count-1] its arguments. count 0 gives an error with the ID only.
// Returns the new stack top; null without writing when out is null. An error
// whose text would pass the end of the stack becomes the stack-full error. A
// text longer than an error can carry is cut and ends with a line "... (N
// characters left out)".
Word* error_make(Word* out, Word message_id, const char16_t* const* args, int count);
// The same with the positional formatter and the token (first, end).
Word* error_make_at(Word* out, Word message_id, const char16_t* const* args, int count,
                    const lchar* first, const lchar* end);
// Wraps the text of an error that travels out of a run: error_make_at with
// the format (a place, then %s for the inner text) and the inner text. An
// inner text that already holds more level lines ("Error on ...:") than are
// kept keeps its outermost and innermost ones and a line "... (N levels left
// out)" in place of the others, so that a deep recursion through call()
// keeps its innermost reason and each wrap costs the same. The count of an
// inner text's cut mark carries over to the new text.
Word* error_wrap_at(Word* out, const char16_t* format, const char16_t* inner, const lchar* first,
                    const lchar* end);
// The error of an allocation that failed: "Out of memory.", the one text
// every such failure gives (positioned ones add their place in front).
inline constexpr char16_t OUT_OF_MEMORY[] = u"Out of memory.";
Word* error_out_of_memory(Word* out);
// A message with the head of a positioned error in front of it, joined at
// compile time: on_token("...") reads "Error on 'TOKEN' at (LINE,COLUMN) in
// SOURCE:" and the message on the next line; on_text the same without the
// quotes around the token (for a token that is itself quoted); at_place
// "Error at (LINE,COLUMN) in SOURCE:" without the token; warning_on_token
// "Warning on 'TOKEN' ...". In the message, %s (or %5, %6, ...) stands for the
// extra arguments of error_at.
template <std::size_t N> struct PlacedMessage {
    char16_t text[N];
    // A format like any other, for the formatters and message arguments.
    constexpr operator const char16_t*() const { return text; }
};

namespace detail {
inline constexpr char16_t ON_TOKEN_HEAD[] = u"Error on '%1' at (%2,%3) in %4:\r\n";
inline constexpr char16_t ON_TEXT_HEAD[] = u"Error on %1 at (%2,%3) in %4:\r\n";
inline constexpr char16_t AT_PLACE_HEAD[] = u"Error at (%2,%3) in %4:\r\n";
inline constexpr char16_t WARNING_ON_TOKEN_HEAD[] = u"Warning on '%1' at (%2,%3) in %4:\r\n";

template <std::size_t H, std::size_t M>
consteval PlacedMessage<H + M - 1> place(const char16_t (&head)[H], const char16_t (&message)[M]) {
    PlacedMessage<H + M - 1> placed{};
    for (std::size_t i = 0; i + 1 < H; ++i)
        placed.text[i] = head[i];
    for (std::size_t i = 0; i < M; ++i)
        placed.text[H - 1 + i] = message[i];
    return placed;
}
} // namespace detail

template <std::size_t M> consteval auto on_token(const char16_t (&message)[M]) {
    return detail::place(detail::ON_TOKEN_HEAD, message);
}
template <std::size_t M> consteval auto on_text(const char16_t (&message)[M]) {
    return detail::place(detail::ON_TEXT_HEAD, message);
}
template <std::size_t M> consteval auto at_place(const char16_t (&message)[M]) {
    return detail::place(detail::AT_PLACE_HEAD, message);
}
template <std::size_t M> consteval auto warning_on_token(const char16_t (&message)[M]) {
    return detail::place(detail::WARNING_ON_TOKEN_HEAD, message);
}

// Writes the positioned error of the message at the token (first, end),
// with its extra arguments (texts, null for none), and returns the new top.
template <std::size_t N, typename... Texts>
Word* error_at(Word* out, const PlacedMessage<N>& message, const lchar* first, const lchar* end,
               Texts... extra) {
    const char16_t* args[] = {message.text, extra...};
    return error_make_at(out, 0, args, int(1 + sizeof...(extra)), first, end);
}

// Writes an error with message ID 0 and the plain text (no directives read).
Word* error_make_text(Word* out, const char16_t* text);

// The text of an error value: its inline text; else the message-table text
// of a valid message ID; else null for an ID that is not valid. The null word
// (ID 0 without text) has no text: null.
const char16_t* error_text(const Word* v);

// Writes the formatted text at out, terminated by a 0 unit, and returns the
// position of that 0. The _size forms return the bytes the text would take,
// its terminating 0 included.
char16_t* format_message(char16_t* out, const char16_t* const* args, int count);
std::size_t format_message_size(const char16_t* const* args, int count);
char16_t* format_message_at(char16_t* out, const char16_t* const* args, int count,
                            const lchar* first, const lchar* end);
std::size_t format_message_at_size(const char16_t* const* args, int count, const lchar* first,
                                   const lchar* end);

// Null when the argument whose header is given has n members (a tuple's
// count, or 1 for any other value); otherwise writes "Expected %s argument%s
// not %s." at out and returns the new stack top.
Word* check_argument_count(Word* out, Word header, Word n);

} // namespace zfet
