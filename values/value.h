// The value word format: every value the engine computes, stores or passes
// on is a run of 32-bit words whose header carries its kind in bits 28 to 31
// and a low field in bits 0 to 27. This file holds the kinds, the fixed
// headers, and the primitive operations on values: size, resolve, copy,
// pointers, packing and the per-member traversals.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "support/words.h"
#include "values/stack.h"

namespace zfet {

// Value kinds (bits 28 to 31 of the header).
enum : Word {
    KIND_ERROR = 0,
    KIND_INSTRUCTION = 1,
    KIND_OFFSET = 2,
    KIND_WCHAR = 4,
    KIND_BOOL = 5,
    KIND_NUMBER = 7,
    KIND_PAIR = 9,
    KIND_ARRAY = 10,
    KIND_TUPLE = 11,
    KIND_POINTER = 13,
};

constexpr Word kind_of(Word header) {
    return header >> 28;
}
constexpr Word low_field(Word header) {
    return header & 0x0FFFFFFFu;
}

constexpr Word HDR_INTEGER = 0x70000002u; // [hdr][high][low]
constexpr Word HDR_FLOAT = 0x70000003u;   // [hdr][high][low][0]
constexpr Word HDR_COMPLEX = 0x90000006u; // [hdr][re low][re high][im low][im high][-][-]
constexpr Word HDR_RATIO = 0x90000004u;
constexpr Word HDR_FALSE = 0x50000000u;
constexpr Word HDR_TRUE = 0x50000001u;
constexpr Word HDR_WCHAR = 0x40000000u; // | code
constexpr Word HDR_ARRAY = 0xA0000000u; // | element count
constexpr Word ELEM_STRING = 0x40000000u;
constexpr Word ELEM_BYTES = 0x50010000u;
constexpr Word HDR_TUPLE = 0xB0000000u; // | member count; then T
constexpr Word TUPLE_COUNT_MASK = 0x07FFFFFFu;
constexpr Word PTR_SHORT = 0xD8000000u;    // | n: target = own position - n
constexpr Word PTR_LONG = 0xD4000000u;     // [hdr][high][low]: signed 64-bit distance back
constexpr Word PTR_ABSOLUTE = 0xD2000000u; // [hdr][high][low]: the 64-bit address
constexpr Word PTR_SHORT_MAX = 0x07FFFFFFu;
constexpr Word OFFSET_WORD = 0x20000000u; // | distance

constexpr Word trailer_word(Word size) {
    return OFFSET_WORD | size;
}
constexpr bool is_offset(Word w) {
    return kind_of(w) == KIND_OFFSET;
}
// Any header below 0x10000000 (kind 0, the null word included) is an error.
constexpr bool is_error_header(Word header) {
    return header < 0x10000000u;
}
constexpr bool is_tuple_header(Word header) {
    return kind_of(header) == KIND_TUPLE;
}
constexpr Word tuple_count(const Word* tuple) {
    return tuple[0] & TUPLE_COUNT_MASK;
}
constexpr Word tuple_header(Word count) {
    return HDR_TUPLE | (count & 0x0FFFFFFFu);
}

// Type classes: the dispatch key of every operation.
enum : Word {
    TC_ERROR = 0,
    TC_ARRAY = 10,
    TC_TUPLE = 11,
    TC_POINTER = 13,
    TC_INTEGER = 16,
    TC_FLOAT = 32,
    TC_RATIO = 48,
    TC_COMPLEX = 64,
    TC_STRING = 80,
};

namespace detail {
Word value_size_general(const Word* v);
Word* value_resolve_chain(Word* v);
Word value_type_class_general(const Word* v);
Word* value_copy_general(Word* dst, const Word* src);
} // namespace detail

// The size of the value at v in words by the size rule; 0 for null. The
// single-word and number kinds and strings (two characters a word) are
// sized here; other arrays, tuples and the rest by the general rule.
inline Word value_size(const Word* v) {
    if (v == nullptr) return 0;
    Word h = *v;
    switch (kind_of(h)) {
        case KIND_WCHAR:
        case KIND_BOOL: return 1;
        case KIND_NUMBER:
        case KIND_PAIR: return low_field(h) + 1;
        case KIND_POINTER: return 3;
        case KIND_ARRAY:
            if (kind_of(v[1]) == KIND_WCHAR) return ((low_field(h) + 1) >> 1) + 2;
            return detail::value_size_general(v);
        default: return detail::value_size_general(v);
    }
}
// The value that v designates, following offsets and pointers to the end of
// the chain; null when an absolute pointer with address 0 ends it (or a chain
// loops). A value that is neither an offset nor a pointer is itself.
inline Word* value_resolve(Word* v) {
    if (v == nullptr) return nullptr;
    Word kind = kind_of(*v);
    if (kind != KIND_OFFSET && kind != KIND_POINTER) return v;
    return detail::value_resolve_chain(v);
}
inline const Word* value_resolve(const Word* v) {
    return value_resolve(const_cast<Word*>(v)); // resolving writes nothing
}
// The position just after a member slot's value (a leading forward offset is
// skipped first).
inline Word* value_next(Word* slot) {
    if (is_offset(*slot)) {
        Word* value = slot + low_field(*slot);
        return value + value_size(value);
    }
    return slot + value_size(slot);
}
inline const Word* value_next(const Word* slot) {
    return value_next(const_cast<Word*>(slot)); // reads only
}
// The type class of the header at v (0 for null).
inline Word value_type_class(const Word* v) {
    if (v == nullptr) return TC_ERROR;
    Word h = *v;
    if (h == HDR_INTEGER || kind_of(h) == KIND_WCHAR || kind_of(h) == KIND_BOOL) return TC_INTEGER;
    if (h == HDR_FLOAT) return TC_FLOAT;
    return detail::value_type_class_general(v);
}
// The type name shown with the type-name flag: "error", "integer", ...
const char16_t* value_type_name(const Word* v);

// Readings of numbers. value_get_integer takes an integer-class value (wchar:
// its low field; bool: bits 0 to 15; integer: the 64-bit number).
inline std::int64_t value_get_integer(const Word* v) {
    Word h = *v;
    switch (kind_of(h)) {
        case KIND_WCHAR: return low_field(h);
        case KIND_BOOL: return h & 0xFFFFu;
        default: return static_cast<std::int64_t>(load_pair(v + 1));
    }
}
double value_get_float(const Word* v);
double complex_real(const Word* v);
double complex_imag(const Word* v);

// The text of a string value (kind 10 with a kind 4 element header), and its
// number of characters (without the terminating 0).
inline char16_t* string_chars(Word* v) {
    return reinterpret_cast<char16_t*>(v + 2);
}
inline const char16_t* string_chars(const Word* v) {
    return reinterpret_cast<const char16_t*>(v + 2);
}
inline Word string_length(const Word* v) {
    return low_field(v[0]) == 0 ? 0 : low_field(v[0]) - 1;
}
inline bool is_string(const Word* v) {
    return kind_of(v[0]) == KIND_ARRAY && kind_of(v[1]) == KIND_WCHAR;
}
// The words of a string (is_string), without its trailer.
inline Word string_size(const Word* v) {
    return ((low_field(v[0]) + 1) >> 1) + 2;
}

// The back-walk: the start of the top value, found from the stack top alone.
inline Word* value_back(Word* top) {
    Word w = top[-1];
    return is_offset(w) ? top - (low_field(w) + 1) : top - 1;
}
inline const Word* value_back(const Word* top) {
    Word w = top[-1];
    return is_offset(w) ? top - (low_field(w) + 1) : top - 1;
}

// The position after the value at v and its trailer.
inline Word* after_value(Word* v) {
    return v + value_size(v) + 1;
}

// Copies n words from src to dst, which do not overlap; a few words, the
// size of most values, are moved in registers without a call.
inline void copy_words(Word* dst, const Word* src, Word n) {
    if (n > 16) {
        std::memcpy(dst, src, std::size_t(n) * sizeof(Word));
        return;
    }
    if (n >= 4) {
        // Four words at a time, the last four ending at n (they may cover
        // words copied already).
        for (Word i = 0; i + 4 < n; i += 4)
            std::memcpy(dst + i, src + i, 4 * sizeof(Word));
        std::memcpy(dst + n - 4, src + n - 4, 4 * sizeof(Word));
        return;
    }
    Word i = 0;
    for (; i + 2 <= n; i += 2) {
        std::uint64_t pair;
        std::memcpy(&pair, src + i, sizeof pair);
        std::memcpy(dst + i, &pair, sizeof pair);
    }
    if (i < n) dst[i] = src[i];
}

// The integer at src with its trailer written at dst, where the caller has
// made sure of the room; both words are read before any is written, so an
// overlap is safe. Returns dst + 4.
inline Word* copy_integer(Word* dst, const Word* src) {
    Word high = src[1], low = src[2];
    dst[0] = HDR_INTEGER;
    dst[1] = high;
    dst[2] = low;
    dst[3] = trailer_word(3);
    return dst + 4;
}
// Copies value_size(src) words to dst (overlap allowed) and writes the
// trailer; returns dst + size + 1. A value of size 0 (the null word) is copied
// as the null word alone. A copy that would pass the end of the stack becomes
// the stack-full error. An integer, the common case, is moved in registers.
inline Word* value_copy(Word* dst, const Word* src) {
    if (src != nullptr && src[0] == HDR_INTEGER && stack_fits(dst, 4))
        return copy_integer(dst, src);
    return detail::value_copy_general(dst, src);
}
// As value_copy where dst lies at or below src, so that the copy ends within
// the words the source already takes. A value of a few words is moved in
// registers, word by word from its start, which the overlap allows.
inline Word* value_copy_down(Word* dst, const Word* src) {
    if (src[0] == HDR_INTEGER) return copy_integer(dst, src);
    Word size = value_size(src);
    if (size == 0 || size > 16 || dst > src || !stack_fits(dst, std::size_t(size) + 1))
        return detail::value_copy_general(dst, src);
    for (Word i = 0; i < size; ++i)
        dst[i] = src[i];
    dst[size] = trailer_word(size);
    return dst + size + 1;
}
// As value_copy; without a source writes the null word and returns dst + 1.
inline Word* value_copy_or_null(Word* dst, const Word* src) {
    if (src != nullptr) return value_copy(dst, src);
    if (!stack_fits(dst, 1)) return stack_full_error(dst);
    dst[0] = 0;
    return dst + 1;
}
// Takes the top value (back-walk), resolves it, and copies the resolved value
// with its trailer to dst (the null word when nothing is designated); returns
// the new top.
inline Word* value_move_down(Word* dst, Word* top) {
    return value_copy_or_null(dst, value_resolve(value_back(top)));
}

// Writes at p a relative pointer to target: the short form (one word, no
// trailer) when 0 <= p - target <= 0x7FFFFFF, else the long form followed by
// its trailer. Returns the position after it.
Word* write_pointer(Word* p, const Word* target);
// Writes at p an absolute pointer to target (null for none) with its trailer.
Word* write_absolute_pointer(Word* p, const Word* target);
// The same where the caller has checked the room of its four words.
inline Word* put_absolute_pointer(Word* p, const Word* target) {
    p[0] = PTR_ABSOLUTE;
    store_address(p + 1, target);
    p[3] = trailer_word(3);
    return p + 4;
}

// Packs the top n values into one tuple in place; returns the new top.
Word* tuple_pack(Word* top, Word n);
// Number of single values in v, counted through nested tuples and pointers;
// -1 when the nesting is too deep for the host stack.
std::int64_t tuple_count_values(Word* v);

// Every interpreter operation: takes the stack top, returns the new top.
using Operation = Word* (*)(Word* top);

// Applies a one-operand operation to each member of the tuple at `tuple`,
// building the result tuple at dst (just above the operand). Returns dst, or
// the position of the first member result that is an error. The caller copies
// the result down over the operand with value_copy.
Word* tuple_map(Word* dst, Word* tuple, Operation op);
// Two-operand form: a non-tuple operand stands for every member. The error
// Operands_DoNot_Match at dst when both are tuples of different counts. When
// neither operand is a tuple, returns dst untouched: callers use it only when
// one is a tuple.
Word* tuple_map_pair(Word* dst, Word* left, Word* right, Operation op);

// Writes the value words alone (no trailer) and returns the position after.
inline Word* write_integer(Word* at, std::int64_t value) {
    at[0] = HDR_INTEGER;
    store_pair(at + 1, static_cast<std::uint64_t>(value));
    return at + 3;
}
inline Word* write_float(Word* at, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    at[0] = HDR_FLOAT;
    at[1] = Word(bits >> 32);
    at[2] = Word(bits);
    at[3] = 0;
    return at + 4;
}
Word* write_complex(Word* at, double re, double im);

// Pushing single values with their trailers; each returns the new top (or
// the position after the stack-full error).
inline Word* push_integer(Word* top, std::int64_t value) {
    if (!stack_fits(top, 4)) return stack_full_error(top);
    Word* end = write_integer(top, value);
    *end = trailer_word(3);
    return end + 1;
}
inline Word* push_float(Word* top, double value) {
    if (!stack_fits(top, 5)) return stack_full_error(top);
    Word* end = write_float(top, value);
    *end = trailer_word(4);
    return end + 1;
}
inline Word* push_bool(Word* top, bool value) {
    if (!stack_fits(top, 2)) return stack_full_error(top);
    top[0] = value ? HDR_TRUE : HDR_FALSE;
    top[1] = trailer_word(1);
    return top + 2;
}
// As push_integer, push_float and push_bool where the caller has made sure
// of the room.
inline Word* put_integer(Word* top, std::int64_t value) {
    Word* end = write_integer(top, value);
    *end = trailer_word(3);
    return end + 1;
}
inline Word* put_float(Word* top, double value) {
    Word* end = write_float(top, value);
    *end = trailer_word(4);
    return end + 1;
}
inline Word* put_bool(Word* top, bool value) {
    top[0] = value ? HDR_TRUE : HDR_FALSE;
    top[1] = trailer_word(1);
    return top + 2;
}
Word* push_complex(Word* top, double re, double im);
Word* push_wchar(Word* top, Word code);
Word* push_empty_tuple(Word* top);

} // namespace zfet
