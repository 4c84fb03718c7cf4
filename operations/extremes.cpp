// max and min: the largest or smallest single value of a value, compared by
// the ordering operators, walking nested tuples depth-first.
#include "operations/operations.h"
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
        for (Word i = 0; i < n && !s.too_deep; ++i) {
            visit(s, value_resolve(slot));
            slot = value_next(slot);
        }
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

Word* extreme(Word* top, Operation better) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    Search s{better, top, nullptr, false};
    visit(s, x.value);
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
