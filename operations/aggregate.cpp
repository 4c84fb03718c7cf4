// Aggregates and conversions over whole values: sum adds every non-tuple
// value at any depth with +, and toflt turns numbers into floats.
#include "operations/operand.h"
#include "operations/operations.h"
#include "operations/plain.h"
#include "support/host_stack.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

// The running sum lives just above the argument: base is where it begins,
// top just after it (null while nothing has been added).
struct Accumulator {
    Word* base;
    Word* top;
    std::uint64_t members = 0; // visited, for the cancel check
    bool cancelled = false;
};

void accumulate(Accumulator& acc, Word* v) {
    // The right operand's error wins in +, and an error on the left stays:
    // an error member replaces the sum, and an error sum ignores numbers.
    if (acc.top == nullptr || is_error_value(v)) {
        acc.top = value_copy_or_null(acc.base, v);
        return;
    }
    if (is_error_header(*acc.base)) return;
    Word* after = op_add(write_pointer(acc.top, v));
    // A pointer that did not fit left its error on top: bring it down.
    if (value_back(after) != acc.base) after = value_move_down(acc.base, after);
    acc.top = after;
}

// Depth first; false when the nesting is too deep for the host stack.
bool visit(Accumulator& acc, Word* v) {
    if (!is_tuple_value(v)) {
        if (cancel_due(++acc.members)) {
            acc.cancelled = true;
            return false;
        }
        accumulate(acc, v);
        return true;
    }
    Word n = tuple_count(v);
    if (n == 0) {
        if (acc.top == nullptr) acc.top = value_copy(acc.base, v);
        return true;
    }
    if (host_stack_exhausted()) return false;
    Word* slot = v + 2;
    for (Word k = 0; k < n; ++k) {
        if (!visit(acc, value_resolve(slot))) return false;
        slot = value_next(slot);
    }
    return true;
}

Word* toflt_rule(Word* out, Word*, const Word* v) {
    Number n = read_number(v);
    switch (n.kind) {
        case NumKind::integer: return push_float(out, real_of(n));
        case NumKind::real:
        case NumKind::complex: return push_float(out, n.re);
        default: return result_error(out, Operand_Not_Supported);
    }
}

// The kernel: a tuple of plain members, added from the first on by the rule
// of +. False when a member is not plain (or the general path would not have
// had room for its first steps), and when a cancel comes.
bool sum_plain(const Word* tuple, Word* top, Number& sum) {
    Word n = tuple_count(tuple);
    if (n == 0 || !stack_fits(top, 16)) return false;
    const Word* slot = tuple + 2;
    if (!plain_number(value_resolve(slot), sum)) return false;
    Number m;
    for (Word i = 1; i < n;) {
        slot = value_next(slot);
        // A run of integers held in their slots added to an integer sum at
        // once (modulo 2^64, as real_sum adds them).
        if (sum.kind == NumKind::integer && *slot == HDR_INTEGER) {
            auto total = static_cast<std::uint64_t>(sum.i);
            for (; i < n && *slot == HDR_INTEGER; ++i, slot += 3) {
                if (cancel_due(i)) return false;
                total += static_cast<std::uint64_t>(integer_of(slot));
            }
            sum.i = static_cast<std::int64_t>(total);
            if (i == n) break;
            slot -= 3; // the last integer added: the next member follows it
            continue;
        }
        if (cancel_due(i) || !plain_number(value_resolve(slot), m)) return false;
        sum = real_sum(sum, m);
        ++i;
    }
    return true;
}

} // namespace

Word* fn_sum(Word* top) {
    Unary u = fetch_unary(top);
    if (is_error_value(u.value)) return top;
    Number sum;
    if (plain_kernels_on() && is_tuple_header(*u.value) && !host_stack_exhausted() &&
        sum_plain(u.value, top, sum))
        return push_real(u.start, sum);
    Accumulator acc{top, nullptr};
    if (!visit(acc, u.value))
        return error_make_text(u.start,
                               acc.cancelled ? CANCELLED : u"Tuples are nested too deeply.");
    return value_copy_or_null(u.start, acc.base);
}

Word* fn_toflt(Word* top) {
    return unary_operation(top, fn_toflt, toflt_rule);
}

} // namespace zfet
