// The shared operand handling of the operations: the error rule, error
// results, the per-value rule and the numeric reading.
#include "operations/operand.h"

#include "operations/plain.h"
#include "support/host_stack.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

Word plain_pair_general(Word* top, PlainPair& p) {
    Word* right_start = value_back(top);
    Word* left_start = value_back(right_start);
    const Word* left = value_resolve(left_start);
    const Word* right = value_resolve(right_start);
    if (left == nullptr || right == nullptr || *left != *right) return 0;
    if (*left != HDR_INTEGER && *left != HDR_FLOAT) return 0;
    p = {left_start, left, right};
    return *left;
}

Word* binary_error_rule(Word* top, const Binary& b) {
    if (is_error_value(b.right)) return top;
    if (is_error_value(b.left)) return value_copy_or_null(b.start, b.left);
    return nullptr;
}

Word* result_error(Word* out, Word message_id) {
    if (!stack_fits(out, 2)) return stack_full_error(out);
    out[0] = error_header(message_id);
    out[1] = trailer_word(1);
    return out + 2;
}

namespace {

// Each nesting level of a per-value operation is one level of host
// recursion; a tuple nested deeper than the host stack allows is an error.
Word* nesting_error(Word* out) {
    return error_make_text(out, u"Tuples are nested too deeply.");
}

bool kernels = true;

// Room for the kernel's result (at most 4 words a member) and the transient
// words of the general path's last member: when it fits, the general path
// would not have run out of stack either.
bool kernel_room(Word* top, Word members) {
    return stack_fits(top, 2 + 4 * std::size_t(members) + 32);
}

// The result tuple built at top by a kernel, copied down as the general
// path copies its own.
Word* finish_kernel(Word* top, Word* end, Word members, Word* out) {
    top[0] = tuple_header(members);
    top[1] = Word(end - (top + 2));
    return value_copy(out, top);
}

Word* map_plain_members(Word* top, const Unary& u, MemberKernel kernel) {
    Word n = tuple_count(u.value);
    if (!kernel_room(top, n)) return nullptr;
    Word* end = top + 2;
    const Word* slot = u.value + 2;
    for (Word i = 0; i < n; ++i, slot = value_next(slot)) {
        if (cancel_due(i + 1)) return error_make_text(u.start, CANCELLED);
        end = kernel(end, value_resolve(slot));
        if (end == nullptr) return nullptr;
    }
    return finish_kernel(top, end, n, u.start);
}

// The tuple of plain numbers that is the operand itself, mapped in place
// to floats: false, with nothing written, when it is held elsewhere (through
// a pointer), a member is not an integer or a float of its own slot, or more
// than a few are integers. Each result is a float, one word more than an
// integer: the results are written from the last member back, each where
// the general path puts it, at or after the member it replaces, so that no
// member is overwritten before it is read. The tuple grows by a word for
// each integer, into the room above the top that the caller has checked.
bool map_reals_in_place(const Unary& u, FloatKernel floats) {
    constexpr Word MOST_INTEGERS = 64;
    if (u.value != u.start || !in_stack(u.value)) return false;
    Word n = tuple_count(u.value);
    if (u.value[0] != tuple_header(n)) return false;
    Word* first = u.value + 2;
    Word integers[MOST_INTEGERS];
    Word k = 0;
    Word* p = first;
    for (Word i = 0; i < n; ++i) {
        if (*p == HDR_FLOAT) {
            p += 4;
        } else if (*p == HDR_INTEGER && k < MOST_INTEGERS) {
            integers[k++] = i;
            p += 3;
        } else {
            return false;
        }
    }
    if (Word(p - first) != u.value[1]) return false;
    Word before = k; // the integers before member i
    for (Word i = n; i-- > 0;) {
        while (before > 0 && integers[before - 1] >= i)
            --before;
        Word* member = first + 4 * std::size_t(i) - before;
        bool integer = before < k && integers[before] == i;
        double x = integer ? static_cast<double>(integer_of(member)) : float_of(member);
        write_float(first + 4 * std::size_t(i), floats(x));
    }
    u.value[1] = 4 * n;
    return true;
}

// One operand may be a single plain value, which stands for every member.
Word* map_plain_pairs(Word* top, const Binary& b, Word id) {
    bool left_tuple = is_tuple_header(*b.left);
    bool right_tuple = is_tuple_header(*b.right);
    Number a{}, c{}, number{};
    int truth = -1;
    if (!left_tuple && !plain_number(b.left, a)) return nullptr;
    if (!right_tuple && !plain_number(b.right, c)) return nullptr;
    Word n = left_tuple ? tuple_count(b.left) : tuple_count(b.right);
    if (left_tuple && right_tuple && tuple_count(b.right) != n) return nullptr;
    if (!kernel_room(top, n)) return nullptr;
    Word* end = top + 2;
    const Word* ls = left_tuple ? b.left + 2 : nullptr;
    const Word* rs = right_tuple ? b.right + 2 : nullptr;
    for (Word i = 0; i < n; ++i) {
        if (cancel_due(i + 1)) return error_make_text(b.start, CANCELLED);
        if (left_tuple) {
            if (!plain_number(value_resolve(ls), a)) return nullptr;
            ls = value_next(ls);
        }
        if (right_tuple) {
            if (!plain_number(value_resolve(rs), c)) return nullptr;
            rs = value_next(rs);
        }
        if (!plain_member_rule(id, a, c, number, truth)) return nullptr;
        if (truth >= 0) {
            *end++ = truth != 0 ? HDR_TRUE : HDR_FALSE;
        } else {
            end = write_real(end, number);
        }
    }
    return finish_kernel(top, end, n, b.start);
}

} // namespace

bool plain_kernels_on() {
    return kernels;
}
void set_plain_kernels(bool on) {
    kernels = on;
}

Word* map_unary(Word* top, const Unary& u, Operation self, MemberKernel kernel,
                FloatKernel floats) {
    if (host_stack_exhausted()) return nesting_error(u.start);
    // In place only where the general path would have found room for its
    // result above the top.
    if (floats != nullptr && kernels && kernel_room(top, tuple_count(u.value)) &&
        map_reals_in_place(u, floats)) {
        Word size = value_size(u.start);
        u.start[size] = trailer_word(size);
        return u.start + size + 1;
    }
    if (kernel != nullptr && kernels)
        if (Word* done = map_plain_members(top, u, kernel)) return done;
    Word* result = tuple_map(top, u.value, self);
    return value_copy(u.start, result);
}

Word* map_binary(Word* top, const Binary& b, Operation self, Word plain_id) {
    if (host_stack_exhausted()) return nesting_error(b.start);
    if (plain_id != 0 && kernels)
        if (Word* done = map_plain_pairs(top, b, plain_id)) return done;
    Word* result = tuple_map_pair(top, b.left, b.right, self);
    return value_copy(b.start, result);
}

Word* unary_operation(Word* top, Operation self, UnaryRule rule, MemberKernel kernel,
                      FloatKernel floats) {
    Unary u = fetch_unary(top);
    if (is_error_value(u.value)) return top;
    if (is_tuple_header(*u.value)) return map_unary(top, u, self, kernel, floats);
    return rule(u.start, top, u.value);
}

Word* binary_operation(Word* top, Operation self, BinaryRule rule, Word plain_id) {
    Binary b = fetch_binary(top);
    if (Word* done = binary_error_rule(top, b)) return done;
    if (is_tuple_header(*b.left) || is_tuple_header(*b.right))
        return map_binary(top, b, self, plain_id);
    return rule(b.start, top, b.left, b.right);
}

Number read_number(const Word* v) {
    switch (value_type_class(v)) {
        case TC_INTEGER: return {NumKind::integer, value_get_integer(v), 0.0, 0.0};
        case TC_FLOAT: return {NumKind::real, 0, value_get_float(v), 0.0};
        case TC_COMPLEX: return {NumKind::complex, 0, complex_real(v), complex_imag(v)};
        default: return {NumKind::other, 0, 0.0, 0.0};
    }
}

Complex complex_power(const Complex& z, const Complex& w) {
    return std::exp(w * std::log(z));
}

} // namespace zfet
