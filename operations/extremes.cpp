// max and min: the largest or smallest single value of a value, compared by
// the ordering operators, walking nested tuples depth-first.
#include "operations/operations.h"
#include "operations/plain.h"
#include "operations/stack_operands.h"
#include "support/host_stack.h"
#include "values/error.h"
#include "values/stack.h"

namespace zfet {

namespace {

struct Search {
    Operation better; // better(best, x) is true when x replaces the best
    Word* scratch;    // free words above the top for the comparisons
    Word* best;
    bool too_deep;
    std::uint64_t members = 0; // visited, for the cancel check
    bool cancelled = false;
};

void visit(Search& s, Word* v) {
    if (v == nullptr) return;
    if (is_tuple_header(*v)) {
        if (host_stack_exhausted()) {
            s.too_deep = true;
            return;
        }
        Word n = tuple_count(v);
        Word* slot = v + 2;
        for (Word i = 0; i < n && !s.too_deep && !s.cancelled; ++i) {
            visit(s, value_resolve(slot));
            slot = value_next(slot);
        }
        return;
    }
    if (cancel_due(++s.members)) {
        s.cancelled = true;
        return;
    }
    if (s.best == nullptr) {
        s.best = v;
        return;
    }
    // Anything but true, an error included, keeps the best: ties keep the
    // earlier value.
    apply_to(s.scratch, s.best, v, s.better);
    if (*s.scratch == HDR_TRUE) s.best = v;
}

// The kernel: a flat tuple of plain members compared by the rule of < (for
// max) or > (for min). Null when a member is not plain, and when a cancel
// comes.
const Word* extreme_plain(const Word* tuple, Word* top, bool largest) {
    Word n = tuple_count(tuple);
    if (n == 0 || !stack_fits(top, 8)) return nullptr;
    const Word* slot = tuple + 2;
    const Word* best = value_resolve(slot);
    Number b, m;
    if (!plain_number(best, b)) return nullptr;
    for (Word i = 1; i < n; ++i) {
        slot = value_next(slot);
        const Word* v = value_resolve(slot);
        if (cancel_due(i) || !plain_number(v, m)) return nullptr;
        if (largest ? real_less(b, m) : real_less(m, b)) {
            best = v;
            b = m;
        }
    }
    return best;
}

Word* extreme(Word* top, Operation better) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    if (plain_kernels_on() && is_tuple_header(*x.value) && !host_stack_exhausted())
        if (const Word* best = extreme_plain(x.value, top, better == op_less))
            return value_copy(x.start, best);
    Search s{better, top, nullptr, false};
    visit(s, x.value);
    if (s.cancelled) return error_make_text(x.start, CANCELLED);
    if (s.too_deep) return error_make_text(x.start, u"Tuples are nested too deeply.");
    if (s.best == nullptr) {
        x.start[0] = 0; // the null word: no single value to choose
        return x.start + 1;
    }
    return value_copy(x.start, s.best);
}

} // namespace

Word* fn_max(Word* top) {
    return extreme(top, op_less);
}
Word* fn_min(Word* top) {
    return extreme(top, op_greater);
}

} // namespace zfet
