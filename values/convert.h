// Converting values to text (ValToStr and the number formatters) and texts to
// string values (the string builders).
#pragma once

#include <cstdint>

#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Flag word bits of ValToStr; the low byte is the number base (2, 8, 16, else 10).
constexpr Word VTS_STRUCTURE = 0x100;  // every non-tuple value shows as "v"
constexpr Word VTS_TYPE_NAMES = 0x200; // every non-tuple value shows as its type name
constexpr Word VTS_QUOTE = 0x400;      // characters and strings quoted, with escapes
constexpr Word VTS_MULTI_LINE = 0x800; // a tuple with a non-empty tuple member breaks lines

// Writes the text of the value at v at out, terminated by a 0 unit, and
// returns the position of that 0; a tuple nested too deeply for the host
// stack ends the text where it stopped. The bounded form writes nothing at or
// past `limit` and returns null when the text does not fit or nests too
// deeply.
char16_t* ValToStr(const Word* v, char16_t* out, Word flags);
char16_t* ValToStr_bounded(const Word* v, char16_t* out, const char16_t* limit, Word flags);

// Replaces the top value of the stack by a string value holding its text
// (errors stay); returns the new top. A text that would pass the end of the
// stack becomes the stack-full error.
Word* value_to_string(Word* top, Word flags);

// Number formatting; each writes its text at out, closes it with a 0 unit
// and returns the position of that 0.
char16_t* integer_to_text(char16_t* out, std::uint32_t value);
char16_t* number_to_text(char16_t* out, std::int64_t value, int base);
char16_t* float_to_text(char16_t* out, int base, double value);
char16_t* char_escape(char16_t* out, std::uint16_t code);

// String builders. The characters are written from p + 2 words on; the
// header words are added when the length is known. Each returns the position
// after the trailer (or after the stack-full error).
Word* string_finish(Word* p, char16_t* end);
Word* bytes_finish(Word* p, char* end);
Word* string_from_wide(Word* p, const char16_t* text);
Word* string_from_utf8(Word* p, const char* text);
Word* string_from_lchars(Word* p, const lchar* first, const lchar* end);

} // namespace zfet
