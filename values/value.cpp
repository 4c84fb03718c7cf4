// The value word format: the general size, resolve, type-class and copy rules,
// pointers, packing and the per-member maps.
#include "values/value.h"

#include <cstring>

#include "support/host_stack.h"
#include "tables/ids.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

// Measures, follows, copies and builds the tagged words that values are made of. Size and resolve
// carry the rest: copying and packing take their lengths from the size, and the maps hand each
// operation a pointer to its operand, which resolving leads back to the member. A value left on
// the stack is closed by a trailer word with its size, except a short pointer and the null word,
// while the members inside a tuple stand end to end without trailers. Apart from write_complex,
// the writers check their room first and leave the stack-full error instead of the value.
Word detail::value_size_general(const Word* v) {
    if (v == nullptr) return 0;
    std::uint64_t total = 0;
    // How many times the current header counts: 1 for the value itself, then the product of the
    // element counts of the arrays around it.
    std::uint64_t m = 1;
    const Word* pos = v;
    Word h = *pos;
    for (;;) {
        switch (kind_of(h)) {
            // The null word has size 0, unlike an error with an ID and no text, which takes its
            // one header word. value_copy_general handles that 0 separately.
            case KIND_ERROR: return Word(h == 0 ? total : total + m * ((h & 0xFFFFu) + 1));
            case KIND_INSTRUCTION: return Word(total + m * ((h & 0xFFFFu) + 1));
            case KIND_WCHAR:
            case KIND_BOOL: return Word(total + m);
            case KIND_NUMBER:
            case KIND_PAIR: return Word(total + m * (low_field(h) + 1));
            // The second word of a tuple holds the packed length of its members, so they need not
            // be visited.
            case KIND_TUPLE: return Word(total + m * (std::uint64_t(pos[1]) + 2));
            case KIND_POINTER: return Word(total + 3 * m);
            case KIND_ARRAY: {
                std::uint64_t k = low_field(h);
                Word e = pos[1];
                if (kind_of(e) == KIND_BOOL) {
                    Word width = (e >> 16) & 0xFFFu;
                    // Width 0 packs 32 elements into a word, width 1 four, any other width two.
                    // With width 0, k = 33 gives (33 + 31) >> 5 = 2 data words, and 4 words with
                    // the two headers.
                    std::uint64_t data = width == 0   ? (k + 31) >> 5
                                         : width == 1 ? (k + 3) >> 2
                                                      : (k + 1) >> 1;
                    return Word(total + m * (data + 2));
                }
                if (kind_of(e) == KIND_WCHAR) return Word(total + m * (((k + 1) >> 1) + 2));
                // A general array: its elements have the size of the element
                // header read as a value; nested array headers repeat the rule.
                total += 2 * m;
                // For 3 elements whose header is a number with low field 2, total is now 2 and m
                // becomes 3; the number case then returns 2 + 3 * 3 = 11.
                m *= k;
                ++pos;
                h = e;
                continue;
            }
            default: return Word(total);
        }
    }
}

// Offsets lead forward and relative pointers backward, each counted from the word that holds it.
// The walk ends at the first word that is neither, or at a pointer with none of the three form
// bits. A distance of 0 means no target and gives null.
Word* detail::value_resolve_chain(Word* v) {
    // A well-formed chain is short; the bound only stops a loop that a
    // damaged value could make.
    for (int steps = 0; v != nullptr && steps < 1000000; ++steps) {
        Word h = *v;
        Word kind = kind_of(h);
        if (kind == KIND_OFFSET) {
            Word d = low_field(h);
            if (d == 0) return nullptr;
            v += d;
        } else if (kind == KIND_POINTER) {
            if (h & 0x08000000u) {
                Word n = h & PTR_SHORT_MAX;
                if (n == 0) return nullptr;
                v -= n;
            } else if (h & 0x04000000u) {
                // The distance is signed, high word first. A negative one leads forward, to a
                // target above the pointer.
                auto n = static_cast<std::int64_t>((std::uint64_t(v[1]) << 32) | v[2]);
                if (n == 0) return nullptr;
                v -= n;
            } else if (h & 0x02000000u) {
                v = load_address<Word>(v + 1);
            } else {
                return v;
            }
        } else {
            return v;
        }
    }
    return nullptr;
}

// Numbers and pairs are told apart by their low field alone, an array by its element header. What
// has no class of its own is answered with its kind, so callers may get either.
Word detail::value_type_class_general(const Word* v) {
    if (v == nullptr) return TC_ERROR;
    Word h = *v;
    Word kind = kind_of(h);
    switch (kind) {
        case KIND_WCHAR:
        case KIND_BOOL: return TC_INTEGER;
        case KIND_NUMBER: {
            Word low = low_field(h);
            if (low == 2) return TC_INTEGER;
            if (low == 3) return TC_FLOAT;
            return kind;
        }
        case KIND_PAIR: {
            Word low = low_field(h);
            if (low == 4) return TC_RATIO;
            if (low == 6) return TC_COMPLEX;
            return kind;
        }
        case KIND_ARRAY: return kind_of(v[1]) == KIND_WCHAR ? TC_STRING : TC_ARRAY;
        default: return kind;
    }
}

const char16_t* value_type_name(const Word* v) {
    // Null is named like an error. Offsets and pointers are named as they stand; they are not
    // resolved here.
    Word kind = v == nullptr ? KIND_ERROR : kind_of(*v);
    switch (kind) {
        case KIND_ERROR: return u"error";
        case KIND_OFFSET: return u"offset";
        case KIND_WCHAR: return u"wchar";
        case KIND_BOOL: return u"bool";
        case KIND_POINTER: return u"pointer";
        default: break;
    }
    switch (value_type_class(v)) {
        case TC_INTEGER: return u"integer";
        case TC_FLOAT: return u"float";
        case TC_RATIO: return u"ratio";
        case TC_COMPLEX: return u"complex";
        case TC_STRING: return u"string";
        default: return u"???";
    }
}

double value_get_float(const Word* v) {
    // High word first, whatever the byte order of the machine: 1.0 is 0x3FF00000 in v[1] and 0 in
    // v[2]. The parts of a complex are in native memory order instead, so the two readers are not
    // interchangeable.
    std::uint64_t bits = (std::uint64_t(v[1]) << 32) | v[2];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double complex_real(const Word* v) {
    double d;
    std::memcpy(&d, v + 1, sizeof d);
    return d;
}

double complex_imag(const Word* v) {
    double d;
    std::memcpy(&d, v + 3, sizeof d);
    return d;
}

// The trailer is written anew, since a source inside a tuple has none of its own. The ranges may
// overlap, as when a result is copied down over its operands, hence memmove.
Word* detail::value_copy_general(Word* dst, const Word* src) {
    Word size = value_size(src);
    if (size == 0) {
        if (!stack_fits(dst, 1)) return stack_full_error(dst);
        dst[0] = 0;
        return dst + 1;
    }
    if (!stack_fits(dst, std::size_t(size) + 1)) return stack_full_error(dst);
    std::memmove(dst, src, std::size_t(size) * sizeof(Word));
    dst[size] = trailer_word(size);
    return dst + size + 1;
}

// The distance counts from p, so the words are right only at the place they were written for. A
// target at most PTR_SHORT_MAX words below takes one word without a trailer; one farther away or
// above p takes three and a trailer. For a target 2 words above, n is -2, stored as 0xFFFFFFFF and
// 0xFFFFFFFE.
Word* write_pointer(Word* p, const Word* target) {
    std::int64_t n = p - target;
    if (n >= 0 && n <= std::int64_t(PTR_SHORT_MAX)) {
        if (!stack_fits(p, 1)) return stack_full_error(p);
        p[0] = PTR_SHORT | Word(n);
        return p + 1;
    }
    if (!stack_fits(p, 4)) return stack_full_error(p);
    auto bits = static_cast<std::uint64_t>(n);
    p[0] = PTR_LONG;
    p[1] = Word(bits >> 32);
    p[2] = Word(bits);
    p[3] = trailer_word(3);
    return p + 4;
}

// Holds the address itself, so unlike a distance it still leads to the target after its words are
// moved.
Word* write_absolute_pointer(Word* p, const Word* target) {
    if (!stack_fits(p, 4)) return stack_full_error(p);
    return put_absolute_pointer(p, target);
}

Word* tuple_pack(Word* top, Word n) {
    // At the start of the stack there is no value below the top to look at.
    if (n == 0 && top == stack_array()) return push_empty_tuple(top);
    Word* topv = value_resolve(value_back(top));
    // A single value stays unwrapped, and an error on top is passed on as the result, even for n =
    // 0, instead of being buried in a tuple.
    if (n == 1 || topv == nullptr || is_error_header(*topv)) return top;
    if (n == 0) return push_empty_tuple(top);
    Word* start = top;
    for (Word i = 0; i < n; ++i)
        start = value_back(start);
    // Join the values without their trailers, then make room for the header.
    Word* read = start;
    Word* write = start;
    // Two values of 3 words with their trailers take 8 words. Joined they take 6, so packed is 6,
    // the members end up at start + 2 to start + 7, the trailer at start + 8, and the new top is
    // start + 9.
    for (Word i = 0; i < n; ++i) {
        Word size = value_size(read);
        std::memmove(write, read, std::size_t(size) * sizeof(Word));
        write += size;
        read += size + 1;
    }
    Word packed = Word(write - start);
    // For two values the tuple is one word longer than the operands were, so room has to be
    // checked even though they already lay on the stack.
    if (!stack_fits(start, std::size_t(packed) + 3)) return stack_full_error(start);
    std::memmove(start + 2, start, std::size_t(packed) * sizeof(Word));
    start[0] = tuple_header(n);
    start[1] = packed;
    start[packed + 2] = trailer_word(packed + 2);
    return start + packed + 3;
}

namespace {

// Counts the leaves of nested tuples: ((1,2),3) gives 3, an empty tuple 0, and null or any other
// value 1. A result of -1 means that the host stack ran out, and it passes up through every level.
std::int64_t count_values(Word* v) {
    if (v == nullptr || !is_tuple_header(*v)) return 1;
    if (host_stack_exhausted()) return -1;
    std::int64_t total = 0;
    Word n = tuple_count(v);
    Word* slot = v + 2;
    for (Word i = 0; i < n; ++i) {
        Word* member = value_resolve(slot);
        std::int64_t c = count_values(member);
        if (c < 0) return -1;
        total += c;
        // Steps from the slot, not from the resolved member, which may lie elsewhere when the slot
        // holds a pointer.
        slot = value_next(slot);
    }
    return total;
}

} // namespace

std::int64_t tuple_count_values(Word* v) {
    return count_values(value_resolve(v));
}

namespace {

// The error that a member's result slot holds, or null. An operation that
// meets an error operand leaves its operand in place, so the slot may still
// hold the pointer to that member (or a forward offset before the result):
// the error is found by resolving the slot, not by its first word.
Word* member_error(Word* slot) {
    Word* r = value_resolve(slot);
    return r != nullptr && is_error_header(*r) ? r : nullptr;
}

} // namespace

// Returns where the result starts, not a new top: dst, or the place of the error that stopped the
// loop. The tuple must stay in place meanwhile, because the operations reach its members through
// pointers.
Word* tuple_map(Word* dst, Word* tuple, Operation op) {
    Word n = tuple_count(tuple);
    Word* slot = dst + 2;
    Word* member = tuple + 2;
    if (!stack_fits(dst, 2)) {
        stack_full_error(dst); // the caller copies the result from dst
        return dst;
    }
    for (Word i = 0; i < n; ++i) {
        // With i + 1 the first check comes at i = 4095; plain i would already check at the first
        // member.
        if (cancel_due(i + 1)) {
            error_make_text(slot, CANCELLED);
            return slot;
        }
        Word* after = write_pointer(slot, member);
        if (is_error_header(*slot)) return slot;
        op(after);
        if (Word* e = member_error(slot)) return e;
        slot = value_next(slot);
        member = value_next(member);
    }
    dst[0] = tuple_header(n);
    // Known only now, since the results may differ in size from the members.
    dst[1] = Word(slot - (dst + 2));
    return dst;
}

// A side that is not a tuple is paired with every member of the other: (1,2,3) with 10 runs the
// operation three times. When neither side is a tuple, dst is returned with nothing written.
Word* tuple_map_pair(Word* dst, Word* left, Word* right, Operation op) {
    bool left_tuple = is_tuple_header(*left);
    bool right_tuple = is_tuple_header(*right);
    Word n;
    if (left_tuple) {
        if (right_tuple && tuple_count(left) != tuple_count(right)) {
            if (!stack_fits(dst, 2)) {
                stack_full_error(dst); // the caller copies the result from dst
                return dst;
            }
            dst[0] = error_header(Operands_DoNot_Match); // no inline text
            dst[1] = trailer_word(1);
            return dst;
        }
        n = tuple_count(left);
    } else {
        if (!right_tuple) return dst;
        n = tuple_count(right);
    }
    if (!stack_fits(dst, 2)) {
        stack_full_error(dst); // the caller copies the result from dst
        return dst;
    }
    Word* slot = dst + 2;
    Word* lm = left + 2;
    Word* rm = right + 2;
    for (Word i = 0; i < n; ++i) {
        if (cancel_due(i + 1)) {
            error_make_text(slot, CANCELLED);
            return slot;
        }
        Word* after = write_pointer(slot, left_tuple ? lm : left);
        if (is_error_header(*slot)) return slot;
        Word* second = after;
        after = write_pointer(second, right_tuple ? rm : right);
        if (is_error_header(*second)) {
            // The error lies above the left pointer, so it is copied down to the slot that is
            // returned.
            value_copy(slot, second);
            return slot;
        }
        // A right error operand stays on top above the left pointer, so the
        // result is the value on top, not the slot's first value.
        if (Word* e = member_error(value_back(op(after)))) return e;
        slot = value_next(slot);
        if (left_tuple) lm = value_next(lm);
        if (right_tuple) rm = value_next(rm);
    }
    dst[0] = tuple_header(n);
    dst[1] = Word(slot - (dst + 2));
    return dst;
}

// Writes 7 words without a room check or a trailer; the caller provides both, as push_complex does
// with its 8 words.
Word* write_complex(Word* at, double re, double im) {
    at[0] = HDR_COMPLEX;
    std::memcpy(at + 1, &re, sizeof re);
    std::memcpy(at + 3, &im, sizeof im);
    at[5] = 0;
    at[6] = 0;
    return at + 7;
}

Word* push_complex(Word* top, double re, double im) {
    if (!stack_fits(top, 8)) return stack_full_error(top);
    Word* end = write_complex(top, re, im);
    *end = trailer_word(7);
    return end + 1;
}

Word* push_wchar(Word* top, Word code) {
    if (!stack_fits(top, 2)) return stack_full_error(top);
    // The mask keeps a large code out of the kind bits above the low field.
    top[0] = HDR_WCHAR | (code & 0x0FFFFFFFu);
    top[1] = trailer_word(1);
    return top + 2;
}

Word* push_empty_tuple(Word* top) {
    if (!stack_fits(top, 3)) return stack_full_error(top);
    top[0] = HDR_TUPLE;
    top[1] = 0;
    top[2] = trailer_word(2);
    return top + 3;
}

} // namespace zfet
