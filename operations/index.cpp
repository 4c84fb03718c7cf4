// Indexing x[i], x[i, j] and x[i, s, j] of tuples, strings and single values.
// Indexes wrap around instead of failing: they are reduced modulo the count
// plus one, the extra position being the end (the terminating 0 of a string,
// the empty tuple of a tuple).
#include <cstdint>

#include "operations/operations.h"
#include "operations/stack_operands.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

const char16_t* const INDEX_ARGUMENT = u"Indexing argument must be at most 3 integers.";
const char16_t* const STEP_INVALID = u"The second argument used for incrementing is invalid.";
const char16_t* const STEP_NEGATIVE = u"Negative incrementation not yet available.";

struct Index {
    bool valid;
    bool range;
    std::int64_t first;
    std::int64_t step;
    std::int64_t last;
};

std::int64_t low_signed(const Word* v) {
    return std::int32_t(Word(value_get_integer(v)));
}

Index parse_index(Word* index) {
    if (value_type_class(index) == TC_INTEGER) return {true, false, low_signed(index), 1, 0};
    if (!is_tuple_header(*index)) return {false, false, 0, 0, 0};
    Word n = tuple_count(index);
    if (n < 1 || n > 3) return {false, false, 0, 0, 0};
    Word* members[3];
    Word* slot = index + 2;
    for (Word i = 0; i < n; ++i) {
        members[i] = value_resolve(slot);
        if (value_type_class(members[i]) != TC_INTEGER) return {false, false, 0, 0, 0};
        slot = value_next(slot);
    }
    if (n == 1) return {true, false, low_signed(members[0]), 1, 0};
    if (n == 2) return {true, true, low_signed(members[0]), 1, low_signed(members[1])};
    return {true, true, low_signed(members[0]), value_get_integer(members[1]),
            low_signed(members[2])};
}

std::int64_t wrap(std::int64_t i, std::int64_t f) {
    std::int64_t r = i % f;
    return r < 0 ? r + f : r;
}

// The number of positions first, first + step, ... that stay on first's side
// of last. Both ends lie in [0, f), so no position overflows.
std::uint64_t position_count(std::int64_t first, std::int64_t step, std::int64_t last) {
    if (step > 0) return first > last ? 0 : std::uint64_t(last - first) / std::uint64_t(step) + 1;
    std::uint64_t magnitude = std::uint64_t(-(step + 1)) + 1;
    return first < last ? 0 : std::uint64_t(first - last) / magnitude + 1;
}

Word* index_string(Word* out, Word* top, Word* s, const Index& ix) {
    Word k = string_length(s);
    std::int64_t f = std::int64_t(k) + 1;
    const char16_t* units = string_chars(s); // units[k] is the terminating 0
    std::int64_t i = wrap(ix.first, f);
    if (!ix.range) return push_wchar(out, units[i]);
    if (ix.step == 0) return error_make_text(out, STEP_INVALID);
    std::int64_t j = wrap(ix.last, f);
    std::uint64_t count = position_count(i, ix.step, j);
    // Header, the units with their terminating 0, and the trailer.
    if (!stack_fits(top, 3 + (count + 2) / 2)) return stack_full_error(out);
    char16_t* text = string_chars(top);
    // Within the count, i + n s stays between i and j: nothing overflows.
    for (std::uint64_t n = 0; n < count; ++n)
        text[n] = units[i + std::int64_t(n) * ix.step];
    text[count] = 0;
    if (count % 2 == 0) text[count + 1] = 0; // the padding half of the last word
    string_finish(top, text + count);
    return value_copy(out, top);
}

// A tuple or, with count 1, a single value standing as its own only member.
Word* index_members(Word* out, Word* top, Word* x, const Index& ix) {
    bool tuple = is_tuple_header(*x);
    Word n = tuple ? tuple_count(x) : 1;
    std::int64_t f = std::int64_t(n) + 1;
    std::int64_t i = wrap(ix.first, f);
    if (!ix.range) {
        if (i == n) return push_empty_tuple(out);
        return value_copy(out, tuple ? tuple_member(x, Word(i)) : x);
    }
    if (ix.step == 0) return error_make_text(out, STEP_INVALID);
    if (ix.step < 0) return error_make_text(out, STEP_NEGATIVE);
    std::int64_t j = wrap(ix.last, f);
    std::uint64_t count = position_count(i, ix.step, j);

    if (!stack_fits(top, 2)) return stack_full_error(out);
    Word* end = top + 2;
    Word members = 0;
    Word* slot = tuple ? x + 2 : x;
    std::int64_t at = 0; // the member index of slot
    for (std::uint64_t c = 0; c < count; ++c) {
        std::int64_t p = i + std::int64_t(c) * ix.step;
        if (p == n) break; // the end position is skipped and is always the last
        for (; at < p; ++at)
            slot = value_next(slot);
        end = copy_member(end, slot);
        if (end == nullptr) return stack_full_error(out);
        ++members;
    }
    top[0] = tuple_header(members);
    top[1] = Word(end - (top + 2));
    return value_copy(out, top);
}

} // namespace

Word* op_index(Word* top) {
    Binary o = fetch_binary(top);
    if (Word* done = binary_error_rule(top, o)) return done;
    Index ix = parse_index(o.right);
    if (!ix.valid) return error_make_text(o.start, INDEX_ARGUMENT);
    if (is_string(o.left)) return index_string(o.start, top, o.left, ix);
    return index_members(o.start, top, o.left, ix);
}

} // namespace zfet
