// Error values and message formatting. An error value is [header][L words of
// text]: the header carries the message ID in bits 16 to 27 and L in bits 0
// to 15; the text is UTF-16, zero-terminated, two units per word.
#pragma once

#include <cstddef>

#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// An error header with a message ID and no inline text.
constexpr Word error_header(Word message_id) { return (message_id & 0xFFFu) << 16; }
constexpr Word error_message_id(Word header) { return (header >> 16) & 0xFFFu; }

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
