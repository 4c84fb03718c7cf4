// vector and range: arithmetic sequences from a start, a pattern of steps
// and a length or an end. Member j is P(j mod k) + (j div k) T, where the P
// are the partial sums of the k steps and T their total. Everything lives
// above the argument on the stack: the references to the partial sums, the
// sums themselves and T, then the members, which are finally packed into a
// tuple and copied down over the argument.
#include <cstdint>

#include "operations/operations.h"
#include "operations/plain.h"
#include "operations/stack_operands.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"

namespace zfet {

namespace {

constexpr std::int64_t LENGTH_QUESTION_ABOVE = 100000;
const char16_t* const NOT_COMPARABLE = u"At least one argument is not comparable.";

// Asks whether a sequence may grow past the length that needs consent.
bool length_approved() {
    return engine_host().message_box(u"Warning", u"Vector length is greater than 100000. Continue?",
                                     true);
}

Word* length_refused(Word* out) {
    return error_make_text(out, u"Vector length is greater than 100000.");
}

struct Sequence {
    Word* out;      // where the argument began: the result goes there
    Word* start;    // a
    Word* third;    // the length or the end
    Word* partials; // k references to P0 ... P(k-1)
    Word k;
    Word* total; // T
    Word* free;  // the first word after T
};

// The common start: the argument count, the steps, the partial sums and the
// total step. Returns the new top when that already decides the result, else
// null with the sequence filled in.
Word* sequence_start(Word* top, Sequence& s) {
    Unary x = fetch_unary(top);
    if (is_error_value(x.value)) return top;
    if (Word* done = check_argument_count(x.start, *x.value, 3)) return done;
    s.out = x.start;
    s.start = tuple_member(x.value, 0);
    Word* steps = tuple_member(x.value, 1);
    s.third = tuple_member(x.value, 2);
    bool pattern = steps != nullptr && is_tuple_header(*steps);
    s.k = pattern ? tuple_count(steps) : 1;
    if (s.k == 0) return value_copy_or_null(s.out, s.start);

    if (!stack_fits(top, 2 * std::size_t(s.k))) return stack_full_error(s.out);
    s.partials = top;
    store_address(s.partials, s.start);
    Word* end = top + 2 * std::size_t(s.k);
    Word* previous = s.start;
    Word* step_slot = pattern ? steps + 2 : nullptr;
    for (Word i = 1; i <= s.k; ++i) {
        Word* step = steps;
        if (pattern) {
            step = value_resolve(step_slot);
            step_slot = value_next(step_slot);
        }
        Word* sum = end;
        end = apply_to(sum, previous, step, op_add);
        // The last sum gives the total step T = (P(k-1) + sk) - a.
        if (!is_error_header(*sum) && i == s.k) end = apply_to(end, s.start, op_sub);
        if (is_error_header(*sum)) return value_copy(s.out, sum);
        if (i < s.k) store_address(s.partials + 2 * i, sum);
        previous = sum;
    }
    s.total = previous;
    s.free = end;
    return nullptr;
}

// Writes member j at `at` and returns the new top; the member is the top
// value then (an error when it could not be computed).
Word* sequence_member(const Sequence& s, Word* at, std::int64_t j) {
    if (j == 0) return value_copy_or_null(at, s.start);
    Word* partial = load_address<Word>(s.partials + 2 * (j % s.k));
    Word* factor = write_reference(at, partial);
    if (is_error_header(*at)) return factor;
    Word* end = push_integer(factor, j / s.k);
    if (!is_error_header(*factor)) end = apply_to(end, s.total, op_mul2);
    if (is_error_header(*factor)) return value_copy(at, factor);
    return op_add(end);
}

// The kernel of plain sequences: the start, the partial sums and T plain
// numbers (a pattern of at most MAX_PLAIN_STEPS steps), each member computed
// by the rules of .* and + from them in host numbers. Only for sequences
// that the room of the general path surely holds.
constexpr Word MAX_PLAIN_STEPS = 16;
// Most words the general path writes for one member beyond the member's own
// (its trailer, the references and the factor it computes with, the test of
// range), and the most words of a plain member with its trailer.
constexpr std::size_t GENERAL_MEMBER_WORDS = 16;

struct PlainSequence {
    Number start;
    Number partial[MAX_PLAIN_STEPS];
    Number total;
    Word k;
};

bool plain_sequence(const Sequence& s, PlainSequence& p) {
    if (!plain_kernels_on() || s.k > MAX_PLAIN_STEPS) return false;
    if (!plain_number(s.start, p.start) || !plain_number(s.total, p.total)) return false;
    p.k = s.k;
    for (Word i = 0; i < s.k; ++i)
        if (!plain_number(load_address<Word>(s.partials + 2 * i), p.partial[i])) return false;
    return true;
}

// Member j as sequence_member computes it: the start itself, else
// P(j mod k) + (j div k) .* T.
Number plain_member(const PlainSequence& p, std::int64_t j) {
    if (j == 0) return p.start;
    std::int64_t quotient = p.k == 1 ? j : j / p.k;
    std::int64_t remainder = p.k == 1 ? 0 : j % p.k;
    Number factor{NumKind::integer, quotient, 0.0, 0.0};
    return real_sum(p.partial[remainder], real_product(factor, p.total));
}

// Writes the tuple of the n members at out with its trailer (or the cancel
// error, when a cancel comes meanwhile).
Word* write_plain_members(Word* out, const PlainSequence& p, std::int64_t n) {
    const std::int64_t count = n;
    Word* end = out + 2;
    if (p.k == 1 && p.start.kind == NumKind::integer && p.total.kind == NumKind::integer &&
        p.partial[0].kind == NumKind::integer) {
        // Integers alone: P0 + j * T modulo 2^64, as plain_member forms it.
        auto base = std::uint64_t(p.partial[0].i), step = std::uint64_t(p.total.i);
        end = write_integer(end, p.start.i);
        for (std::int64_t j = 1; j < n; ++j) {
            if (cancel_due(std::uint64_t(j))) return error_make_text(out, CANCELLED);
            end = write_integer(end, std::int64_t(base + std::uint64_t(j) * step));
        }
        n = 0;
    }
    for (std::int64_t j = 0; j < n; ++j) {
        if (cancel_due(std::uint64_t(j) + 1)) return error_make_text(out, CANCELLED);
        end = write_real(end, plain_member(p, j));
    }
    out[0] = tuple_header(Word(count));
    out[1] = Word(end - (out + 2));
    *end = trailer_word(Word(end - out));
    return end + 1;
}

} // namespace

Word* fn_vector(Word* top) {
    Sequence s;
    if (Word* done = sequence_start(top, s)) return done;
    if (value_type_class(s.third) != TC_INTEGER) return result_error(s.out, Vector_Length_Invalid);
    std::int64_t n = std::int32_t(Word(value_get_integer(s.third)));
    if (n <= 0) return result_error(s.out, Vector_Length_Invalid);
    if (n > LENGTH_QUESTION_ABOVE && !length_approved()) return length_refused(s.out);
    PlainSequence plain;
    if (stack_fits(s.free, std::size_t(n) * GENERAL_MEMBER_WORDS + GENERAL_MEMBER_WORDS) &&
        plain_sequence(s, plain))
        return write_plain_members(s.out, plain, n);
    Word* end = s.free;
    for (std::int64_t j = 0; j < n; ++j) {
        if (cancel_due(std::uint64_t(j) + 1)) return error_make_text(s.out, CANCELLED);
        end = sequence_member(s, end, j);
        Word* member = value_back(end);
        if (is_error_value(member)) return value_copy_or_null(s.out, member);
    }
    end = pack_values(end, Word(n));
    return value_move_down(s.out, end);
}

Word* fn_range(Word* top) {
    Sequence s;
    if (Word* done = sequence_start(top, s)) return done;

    // The direction decides the stop test: below the end when T < 0, else
    // above it.
    static const Word zero[3] = {HDR_INTEGER, 0, 0};
    Word* direction = s.free;
    apply_to(direction, s.total, zero, op_less);
    if (is_stack_full_error(direction)) return value_copy(s.out, direction);
    if (*direction != HDR_TRUE && *direction != HDR_FALSE)
        return error_make_text(s.out, NOT_COMPARABLE);
    Operation beyond = *direction == HDR_TRUE ? op_less : op_greater;

    // The kernel counts the members up to the end first; a range long enough
    // for the length question is left to the general path, which asks it.
    PlainSequence plain;
    Number end_value;
    if (stack_fits(s.free, std::size_t(LENGTH_QUESTION_ABOVE + 1) * GENERAL_MEMBER_WORDS) &&
        plain_number(s.third, end_value) && plain_sequence(s, plain)) {
        bool down = beyond == op_less;
        std::int64_t count = 1;
        for (std::int64_t j = 1; count <= LENGTH_QUESTION_ABOVE; ++j, ++count) {
            Number m = plain_member(plain, j);
            if (down ? real_less(m, end_value) : real_less(end_value, m)) break;
        }
        if (count <= LENGTH_QUESTION_ABOVE) return write_plain_members(s.out, plain, count);
    }

    // The start is always the first member, even beyond the end. The length
    // question comes once: after OK the range goes on to its end, or to a
    // full stack.
    Word* end = sequence_member(s, s.free, 0);
    std::int64_t count = 1;
    for (std::int64_t j = 1;; ++j) {
        if (cancel_due(std::uint64_t(j))) return error_make_text(s.out, CANCELLED);
        Word* member = end;
        end = sequence_member(s, member, j);
        Word* value = value_back(end);
        if (is_stack_full_error(value)) return value_copy(s.out, value);
        Word* test = end;
        apply_to(test, value, s.third, beyond);
        if (is_stack_full_error(test)) return value_copy(s.out, test);
        if (*test != HDR_TRUE && *test != HDR_FALSE) return error_make_text(s.out, NOT_COMPARABLE);
        if (*test == HDR_TRUE) {
            end = member;
            break;
        }
        ++count;
        if (count == LENGTH_QUESTION_ABOVE + 1 && !length_approved()) return length_refused(s.out);
    }
    end = pack_values(end, Word(count));
    return value_move_down(s.out, end);
}

} // namespace zfet
