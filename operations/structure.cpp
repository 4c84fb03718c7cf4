// Operations on the shape of values: concatenation, size, span, transpose,
// the unary plus and the entries that are not yet available.
#include <cstring>

#include "operations/operations.h"
#include "operations/stack_operands.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

// Appends the members of v (or v itself when it is not a tuple) at dst;
// returns the end, or null when the stack has no room.
Word* append_members(Word* dst, Word* v) {
    if (!is_tuple_header(*v)) return copy_member(dst, v);
    Word n = tuple_count(v);
    Word* slot = v + 2;
    for (Word i = 0; i < n && dst != nullptr; ++i) {
        dst = copy_member(dst, slot);
        slot = value_next(slot);
    }
    return dst;
}

Word members_or_one(const Word* v) {
    return is_tuple_header(*v) ? tuple_count(v) : 1;
}

} // namespace

Word* op_concat(Word* top) {
    Binary o = fetch_binary(top);
    if (Word* done = binary_error_rule(top, o)) return done;
    // Built above the top, since both operands are read while it grows.
    if (!stack_fits(top, 2)) return stack_full_error(o.start);
    Word* end = append_members(top + 2, o.left);
    if (end != nullptr) end = append_members(end, o.right);
    if (end == nullptr) return stack_full_error(o.start);
    top[0] = tuple_header(members_or_one(o.left) + members_or_one(o.right));
    top[1] = Word(end - (top + 2));
    return value_copy(o.start, top);
}

Word* op_pos(Word* top) {
    return top;
}

Word* fn_size(Word* top) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    Shape shape = value_shape(x.value);
    if (!stack_fits(x.start, 9)) return stack_full_error(x.start);
    x.start[0] = tuple_header(2);
    x.start[1] = 6;
    write_integer(x.start + 2, shape.rows);
    write_integer(x.start + 5, shape.columns);
    x.start[8] = trailer_word(8);
    return x.start + 9;
}

Word* fn_span(Word* top) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    std::int64_t count = tuple_count_values(x.value);
    if (count < 0) return error_make_text(x.start, u"Tuples are nested too deeply.");
    return push_integer(x.start, count);
}

Word* op_transpose(Word* top) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    if (!is_tuple_header(*x.value)) return value_copy(x.start, x.value);
    Shape shape = value_shape(x.value);
    if (shape.columns == 0) return result_error(x.start, Operand_IsNot_Matrix);
    auto m = std::uint64_t(shape.rows);
    auto k = std::uint64_t(shape.columns);

    // The element table: the address of element (r, c) at words 2 (r k + c).
    // Every element takes at least one word of the operand, so m k is small.
    Word* table = top;
    if (!stack_fits(table, 2 * m * k + 2)) return stack_full_error(x.start);
    Word* row_slot = x.value + 2;
    for (std::uint64_t r = 0; r < m; ++r) {
        Word* row = value_resolve(row_slot);
        if (k == 1) {
            store_address(table + 2 * r, row);
        } else {
            Word* slot = row + 2;
            for (std::uint64_t c = 0; c < k; ++c) {
                store_address(table + 2 * (r * k + c), slot);
                slot = value_next(slot);
            }
        }
        row_slot = value_next(row_slot);
    }

    // Row c of the result holds the elements (1, c) to (m, c): a tuple when
    // there are two or more, the element itself when there is one.
    Word* result = table + 2 * m * k;
    Word* end = result + 2;
    for (std::uint64_t c = 0; c < k; ++c) {
        Word* row_start = end;
        if (m >= 2) {
            if (!stack_fits(row_start, 2)) return stack_full_error(x.start);
            end += 2;
        }
        for (std::uint64_t r = 0; r < m && end != nullptr; ++r)
            end = copy_member(end, load_address<Word>(table + 2 * (r * k + c)));
        if (end == nullptr) return stack_full_error(x.start);
        if (m >= 2) {
            row_start[0] = tuple_header(Word(m));
            row_start[1] = Word(end - (row_start + 2));
        }
    }
    result[0] = tuple_header(Word(k));
    result[1] = Word(end - (result + 2));
    return value_copy(x.start, result);
}

Word* op_not_available(Word* top) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    return error_make_text(x.start, u"Operation not yet available!");
}

} // namespace zfet
