// The product *: a matrix product when both operands are tuples (a cross
// product for two three-member vectors), the per-value product otherwise.
// Works on the stack: a table of element references is laid out above the
// operands, the elements are accumulated above the table, and the result is
// copied down over the left operand.
#include <cstdint>
#include <cstring>

#include "operations/operations.h"
#include "operations/plain.h"
#include "operations/stack_operands.h"
#include "tables/tables.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

Word* not_matrix(Word* out, Word message_id) {
    const char16_t* args[] = {message_text(message_id), id_name(Oper_mul2)};
    return error_make(out, message_id, args, 2);
}

Word* invalid_product(Word* out, const Shape& left, const Shape& right) {
    char16_t digits[4][12];
    const std::int64_t dims[4] = {left.rows, left.columns, right.rows, right.columns};
    const char16_t* args[5] = {message_text(MatrixMult_IsInvalid)};
    for (int d = 0; d < 4; ++d) {
        *integer_to_text(digits[d], std::uint32_t(dims[d])) = 0;
        args[d + 1] = digits[d];
    }
    return error_make(out, MatrixMult_IsInvalid, args, 5);
}

// The element references of a matrix, row by row: the members of each row
// when there are several columns, the row itself when there is one.
void store_elements(Word* table, Word* matrix, const Shape& shape) {
    Word* row_slot = matrix + 2;
    for (std::int64_t r = 0; r < shape.rows; ++r) {
        Word* row = value_resolve(row_slot);
        if (shape.columns == 1) {
            store_address(table, row);
            table += 2;
        } else {
            Word* slot = row + 2;
            for (std::int64_t c = 0; c < shape.columns; ++c) {
                store_address(table, value_resolve(slot));
                table += 2;
                slot = value_next(slot);
            }
        }
        row_slot = value_next(row_slot);
    }
}

Word* element(Word* table, std::int64_t index) {
    return load_address<Word>(table + 2 * index);
}

bool all_integers(Word* table, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        if (*element(table, i) != HDR_INTEGER) return false;
    return true;
}

// Each reference of a table of integers replaced by the integer itself (two
// words each, like the reference), for the product of integers below.
void integers_in_place(Word* table, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t v = integer_of(element(table, i));
        std::memcpy(table + 2 * i, &v, sizeof v);
    }
}

std::int64_t integer_at(const Word* table, std::int64_t index) {
    std::int64_t v;
    std::memcpy(&v, table + 2 * index, sizeof v);
    return v;
}

bool plain_elements(Word* table, std::int64_t count) {
    Number n;
    for (std::int64_t i = 0; i < count; ++i)
        if (!plain_number(element(table, i), n)) return false;
    return true;
}

// a2 b3 - a3 b2, a3 b1 - a1 b3, a1 b2 - a2 b1, in that order.
Word* cross_product(Word* out, Word* top, Word* a, Word* b) {
    Word* av[3];
    Word* bv[3];
    for (Word i = 0; i < 3; ++i) {
        av[i] = tuple_member(a, i);
        bv[i] = tuple_member(b, i);
    }
    static const int terms[3][4] = {{1, 2, 2, 1}, {2, 0, 0, 2}, {0, 1, 1, 0}};
    Word* end = top;
    for (const auto& t : terms) {
        Word* component = end;
        end = apply_to(component, av[t[0]], bv[t[1]], op_mul2);
        if (is_error_header(*component)) return value_copy(out, component);
        Word* second = end;
        end = apply_to(second, av[t[2]], bv[t[3]], op_mul2);
        if (is_error_header(*second)) return value_copy(out, second);
        end = op_sub(end);
        if (is_error_header(*component)) return value_copy(out, component);
    }
    end = tuple_pack(end, 3);
    return value_move_down(out, end);
}

Word* matrix_product(Word* out, Word* top, Word* left, const Shape& ls, Word* right,
                     const Shape& rs) {
    std::int64_t m = ls.rows, n = ls.columns, q = rs.columns;
    // Both tables hold two words per element; every element occupies at
    // least one word of its operand, so the products stay small.
    std::uint64_t left_words = 2 * std::uint64_t(m) * std::uint64_t(n);
    std::uint64_t right_words = 2 * std::uint64_t(n) * std::uint64_t(q);
    if (!stack_fits(top, left_words + right_words)) return stack_full_error(out);
    Word* lt = top;
    Word* rt = top + left_words;
    store_elements(lt, left, ls);
    store_elements(rt, right, rs);

    Word* result = rt + right_words;
    Word* end = result;
    // With plain elements each sum is formed in host numbers by the same
    // rules, from the integer 0 on, and pushed as the general path pushes it.
    bool plain = plain_kernels_on() && plain_elements(lt, m * n) && plain_elements(rt, n * q) &&
                 stack_fits(result, std::size_t(m) * std::size_t(q) * 5 + std::size_t(m) * 3 + 64);
    // Integers alone: the same sums (0 + each product, modulo 2^64) formed
    // on the integers themselves.
    bool integers = plain && all_integers(lt, m * n) && all_integers(rt, n * q);
    if (integers) {
        integers_in_place(lt, m * n);
        integers_in_place(rt, n * q);
    }
    // Each element is a sum of n products: the cancel check counts products.
    std::uint64_t done = 0, next_check = CANCEL_CHECK_EVERY;
    for (std::int64_t i = 0; i < m; ++i) {
        for (std::int64_t j = 0; j < q; ++j) {
            if (done >= next_check) {
                if (cancel_pending()) return error_make_text(out, CANCELLED);
                next_check = done + CANCEL_CHECK_EVERY;
            }
            done += std::uint64_t(n);
            if (integers) {
                std::uint64_t sum = 0;
                for (std::int64_t k = 0; k < n; ++k)
                    sum += std::uint64_t(integer_at(lt, i * n + k)) *
                           std::uint64_t(integer_at(rt, k * q + j));
                end = push_integer(end, std::int64_t(sum));
                continue;
            }
            if (plain) {
                Number sum{NumKind::integer, 0, 0.0, 0.0}, a{}, b{};
                for (std::int64_t k = 0; k < n; ++k) {
                    plain_number(element(lt, i * n + k), a);
                    plain_number(element(rt, k * q + j), b);
                    sum = real_sum(sum, real_product(a, b));
                }
                end = push_real(end, sum);
                continue;
            }
            Word* sum = end;
            end = push_integer(sum, 0);
            for (std::int64_t k = 0; k < n && !is_error_header(*sum); ++k) {
                Word* product = end;
                end = apply_to(product, element(lt, i * n + k), element(rt, k * q + j), op_mul2);
                if (is_error_header(*product)) return value_copy(out, product);
                end = op_add(end);
            }
            if (is_error_header(*sum)) return value_copy(out, sum);
        }
        if (q > 1) {
            end = tuple_pack(end, Word(q));
            Word* row = value_back(end);
            if (is_error_header(*row)) return value_copy(out, row);
        }
    }
    if (!(m == 1 && q == 1)) end = pack_values(end, Word(m));
    return value_move_down(out, end);
}

} // namespace

Word* op_mul1(Word* top) {
    if (Word* done = plain_binary(Oper_mul1, top)) return done;
    Binary o = fetch_binary(top);
    if (Word* done = binary_error_rule(top, o)) return done;
    if (!is_tuple_header(*o.left) || !is_tuple_header(*o.right)) return op_mul2(top);
    Shape ls = value_shape(o.left);
    Shape rs = value_shape(o.right);
    if (ls.columns == 0) return not_matrix(o.start, Left_IsNot_Matrix);
    if (rs.columns == 0) return not_matrix(o.start, Right_IsNot_Matrix);
    if (ls.rows == 3 && ls.columns == 1 && rs.rows == 3 && rs.columns == 1)
        return cross_product(o.start, top, o.left, o.right);
    if (ls.columns == rs.rows) return matrix_product(o.start, top, o.left, ls, o.right, rs);
    return invalid_product(o.start, ls, rs);
}

} // namespace zfet
