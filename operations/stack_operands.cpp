// The shared operand steps of the structural, matrix and sequence operations.
#include "operations/stack_operands.h"

#include <cstring>

#include "values/stack.h"

namespace zfet {

// Builds the stack-full error in a local buffer and compares size first, then every word, so an
// error counts by its content, wherever it lies.
bool is_stack_full_error(const Word* v) {
    if (v == nullptr) return false;
    Word reference[64];
    stack_full_error(reference);
    Word size = value_size(reference);
    if (value_size(v) != size) return false;
    for (Word i = 0; i < size; ++i)
        if (v[i] != reference[i]) return false;
    return true;
}

Word* write_reference(Word* at, const Word* target) {
    if (target == nullptr || !in_stack(target)) return write_absolute_pointer(at, target);
    return write_pointer(at, target);
}

Word* apply_to(Word* at, const Word* a, Operation op) {
    Word* after = write_reference(at, a);
    if (is_error_header(*at)) return after;
    return op(after);
}

Word* apply_to(Word* at, const Word* a, const Word* b, Operation op) {
    Word* second = write_reference(at, a);
    // A failed write leaves its error at `at`, already the result's place, so op must not run on
    // it.
    if (is_error_header(*at)) return second;
    Word* after = write_reference(second, b);
    // Here the error lies above the first reference and has to be copied down, since callers look
    // for the result at `at`.
    if (is_error_header(*second)) return value_copy(at, second);
    return op(after);
}

namespace {

std::int64_t member_count(Word* v) {
    return v != nullptr && is_tuple_header(*v) ? std::int64_t(tuple_count(v)) : 1;
}

} // namespace

Shape value_shape(Word* v) {
    if (v == nullptr) return {1, 1};
    if (is_tuple_header(*v)) {
        Word n = tuple_count(v);
        if (n == 0) return {0, 0};
        Word* slot = v + 2;
        std::int64_t columns = member_count(value_resolve(slot));
        for (Word i = 1; i < n; ++i) {
            slot = value_next(slot);
            // One differing row settles it: ((1, 2), 3) has member counts 2 and 1 and gives {2,
            // 0}, which op_transpose rejects as no matrix.
            if (member_count(value_resolve(slot)) != columns) return {n, 0};
        }
        return {n, columns};
    }
    if (kind_of(*v) == KIND_ARRAY && !is_string(v)) return {low_field(*v), 1};
    return {1, 1};
}

Word* tuple_member(Word* tuple, Word index) {
    if (index >= tuple_count(tuple)) return nullptr;
    // Members vary in length, so reaching one means walking from the first, two words past the
    // tuple's header.
    Word* slot = tuple + 2;
    for (Word i = 0; i < index; ++i)
        slot = value_next(slot);
    return value_resolve(slot);
}

Word* copy_member(Word* dst, Word* slot) {
    const Word* src = value_resolve(slot);
    Word size = value_size(src);
    if (size == 0) {
        // A member that designates nothing keeps its own words.
        src = slot;
        // The distance to the next slot stands in for the size, so the slot's words are copied
        // unresolved.
        size = Word(value_next(slot) - slot);
    }
    if (!stack_fits(dst, size)) return nullptr;
    std::memmove(dst, src, std::size_t(size) * sizeof(Word));
    return dst + size;
}

Word* pack_values(Word* top, Word n) {
    if (n != 1) return tuple_pack(top, n);
    Word* v = value_back(top);
    Word size = value_size(v);
    if (!stack_fits(v, std::size_t(size) + 3)) return stack_full_error(v);
    // The value moves up before the header is written, because v[0] and v[1] still hold its first
    // words. An integer of 3 words then fills v[2] to v[4], its trailer goes to v[5], and the new
    // top is v + 6.
    std::memmove(v + 2, v, std::size_t(size) * sizeof(Word));
    v[0] = tuple_header(1);
    v[1] = size;
    v[size + 2] = trailer_word(size + 2);
    return v + size + 3;
}

} // namespace zfet
