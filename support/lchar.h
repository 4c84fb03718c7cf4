// Positioned text: every character of a source text as an lchar that knows
// its line, column and source name, linked to its neighbours. The lexer, the
// definition splitter and every positioned message work on these chains.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zfet {

struct lchar {
    char16_t ch;          // the UTF-16 unit; 0 ends a string
    std::int32_t line;    // from 1
    std::int32_t column;  // from 1
    std::uint16_t source; // index into the source-name table; 0 = none
    lchar* prev;
    lchar* next;
};

// Whether c lies past the characters of a range that ends at `end` (null:
// at the lchar whose ch is 0): no character, the end itself, or a terminator.
inline bool at_end(const lchar* c, const lchar* end) {
    return c == nullptr || c == end || c->ch == 0;
}

// The characters from start up to, not including, end; when end is null, up
// to the lchar whose ch is 0. A range with an end is a view into a chain that
// someone else owns; a range without an end is a chain its holder owns.
struct lstring {
    lchar* start = nullptr;
    lchar* end = nullptr;
};

// A chain of count + 1 zeroed lchars, the last one the terminator, returned as
// (start, null); when memory runs out, nothing ({null, null}).
lstring lchar_new(int count);

// Frees the whole chain from start; does nothing when end is not null (a
// sub-range is never freed).
void lchar_free(lchar* start, lchar* end);

// Frees the old chain (as lchar_free), makes a new one holding text and, when
// a source name is given, assigns positions from line 1, column 1 with it.
// When memory runs out, nothing ({null, null}).
lstring lchar_from_wide(lchar* old_start, lchar* old_end, const char16_t* text,
                        const char16_t* source_name);

// The same from the first n units of text (which need no terminator), with
// nothing to free first.
lstring lchar_from_units(const char16_t* text, std::size_t n, const char16_t* source_name);

// Links count lchars of a caller's array into one chain, copies text into them
// (at most count - 1 characters, then the terminator) and assigns positions
// from line 1, column 1 with the source name. Returns (first, last): last is
// the terminator.
lstring lchar_in_place(lchar* array, int count, const char16_t* text, const char16_t* source_name);

// Writes the narrow text into the one scratch lchar string (the next call
// overwrites it); returns (start, null).
lstring lchar_from_narrow(const char* text);

// Gives each lchar of the range, the terminator or end lchar included, the
// current line, column and source index; after a line feed the line grows by
// 1 and the column restarts at 1, after any other character the column grows.
void lchar_set_positions(lchar* start, lchar* end, int line, int column,
                         const char16_t* source_name);

// Copies ch, line, column and source of each lchar of the range into the
// destination chain (which must be long enough) and terminates it. Returns the
// number of characters; without a destination it only counts.
int lchar_copy(lchar* destination, lchar* start, lchar* end);

// Number of characters in the range.
int lchar_length(const lchar* start, const lchar* end);

// The characters as zero-terminated text in a shared buffer (valid until the
// next call of the same function). Narrow keeps the low 8 bits of each unit.
const char16_t* lchar_to_wide(const lchar* start, const lchar* end);
const char* lchar_to_narrow(const lchar* start, const lchar* end);
// The same into a caller's buffer of capacity units (terminator included);
// returns the number of characters written.
int lchar_to_wide_buffer(char16_t* out, int capacity, const lchar* start, const lchar* end);
// The same into a new block of its own (tag "wchar", freed with
// mem_resize(text, 0, "wchar")), for a text that must outlive other calls;
// null when memory runs out.
char16_t* lchar_to_wide_copy(const lchar* start, const lchar* end);

// Exact comparisons, code unit by code unit: -1, 0 or 1 (see wide_compare).
int lchar_compare_narrow(const lchar* start, const lchar* end, const char* text);
int lchar_compare_wide(const lchar* start, const lchar* end, const char16_t* text);
int lchar_compare(const lchar* a_start, const lchar* a_end, const lchar* b_start,
                  const lchar* b_end);

// True when the range holds exactly the narrow text (its low 8 bits per
// unit, as lchar_compare_narrow reads it); most ranges differ at the first.
inline bool lchar_is_narrow(const lchar* start, const lchar* end, const char* text) {
    bool empty = at_end(start, end);
    if (text[0] == 0 || empty) return text[0] == 0 && empty;
    if (char(start->ch) != text[0]) return false;
    return lchar_compare_narrow(start, end, text) == 0;
}

// True when every character before the stop character (or before the end for
// stop 0) is a tab, line feed, carriage return or space.
bool lchar_is_blank(const lchar* start, const lchar* end, char16_t stop);

// The source name of the lchar, or null.
const char16_t* source_name(const lchar* c);

// The index of a source name in the table of 1000 slots (slot 0 stays empty):
// an existing name is reused, a new one takes the next slot, and from slot 999
// on every new name overwrites slot 999. Null or empty names give 0.
std::uint16_t source_index(const char16_t* name);
// The name in a slot, or null for 0 and for slots not filled.
const char16_t* source_name_at(unsigned index);

} // namespace zfet
