// Wide and narrow text: copies, comparisons, UTF-8, shared buffers, the
// number text slots of messages and the parts of a path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zfet {

// The whitespace of the language: tab, line feed, carriage return and space
// (codes 11 and 12 are not whitespace).
constexpr bool is_space(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
constexpr bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Length in units of a zero-terminated wide text (0 for null).
std::size_t wide_length(const char16_t* text);
// The index of the first unit u among the n units of text, or n; sixteen
// units are tested at once.
std::size_t wide_find(const char16_t* text, std::size_t n, char16_t u);

// Copies and terminates; returns the end of the copy (its terminating 0).
// Without a destination returns null: use wide_copy_bytes to measure.
char16_t* wide_copy(char16_t* destination, const char16_t* text);
// Twice the length of the text: the bytes a copy takes, without terminator.
std::size_t wide_copy_bytes(const char16_t* text);
// Copies n characters and terminates; returns the end.
char16_t* wide_copy_n(char16_t* destination, const char16_t* source, std::size_t n);
// Reverses a zero-terminated wide text in place.
void wide_reverse(char16_t* text);

// Exact comparison. Walk both texts together: if the first ends while the
// second still has characters, -1; at the first difference -1 when the unit of
// the first is smaller, else 1; when the second has ended, 1 if the first has
// more characters, else 0. A null first text counts as shorter, a null second
// text as empty.
int wide_compare(const char16_t* a, const char16_t* b);
int wide_compare_narrow(const char16_t* a, const char* b);

// Resize to n characters plus the terminator (tags "wchar" and " char"); n = 0
// frees and gives null; if growing fails the old buffer stays.
char16_t* wide_resize(char16_t* buffer, std::size_t n);
char* narrow_resize(char* buffer, std::size_t n);

// UTF-8 encoding of a zero-terminated wide text, and decoding of a
// zero-terminated UTF-8 text, by the exact rules of the engine (surrogates are
// encoded one by one; decoding never validates continuation bytes and never
// reads past the terminating zero: a multi-byte sequence that the zero cuts
// off yields nothing and ends the text). Both write a terminator and return
// the number of units written without it; with a null destination they only
// measure.
std::size_t utf8_encode(char* destination, const char16_t* text);
std::size_t utf8_decode(char16_t* destination, const char* text);

// Standard UTF-8, as the console and other programs read it: the code point
// at p (a surrogate pair is one, a lone surrogate U+FFFD), after which p
// stands past it; and the bytes of one code point written to out (room for
// four), returning how many.
char32_t next_code_point(const char16_t*& p, const char16_t* end);
std::size_t utf8_code_point(char* out, char32_t code);

// The conversions into shared buffers, valid until the next call.
const char* to_utf8(const char16_t* text);
const char16_t* from_utf8(const char* text);

// Decimal text of a signed 32-bit integer in number text slot `slot` (0 to
// 20; a larger slot number uses slot 20); returns the slot's text.
const char16_t* number_text(unsigned slot, std::int32_t value);

// Path parts; the separators are \, / and |. Results are in shared buffers
// (one per function) or null where stated.
const char16_t* path_file_name(const char16_t* path);
const char16_t* path_directory(const char16_t* path);
// Null for an empty path and when no dot or separator lies within the last 11
// characters; the empty text when the path ends with a dot or a separator.
const char16_t* path_extension(const char16_t* path);

// Frees the shared buffers of the functions above (part of
// release_text_storage at engine shutdown).
void release_text_buffers();

} // namespace zfet
