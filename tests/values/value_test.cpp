// The value word format: sizes, type classes, resolution, copies, packing and
// the per-member traversals.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "value_testing.h"
#include "values/code.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {
namespace {

using testing::StackTest;

// The words need only reach as far as value_size reads, so a size may exceed the list: the array
// of 2 integers gives 2 words and expects 8.
struct SizeCase {
    const char* name;
    std::vector<Word> words;
    // Counted in words without the trailer, which is why an integer is 3 here although pushing one
    // moves the top by 4.
    Word size;
};

// String counts include the closing 0 unit, two units to a word: "ab" has count 3, hence 2 data
// words plus 2 header words, 4 in all. Arrays multiply out from the inside: an inner array of 3
// integers is 2 + 3 * 3 = 11, so two of them make 2 + 2 * 11 = 24. Tuples and errors carry their
// length instead: the tuple's second word 4 gives 2 + 4 = 6.
TEST(ValueSize, EveryKind) {
    const SizeCase cases[] = {
        {"empty string", {0xA0000001, ELEM_STRING, 0}, 3},
        {"two-char string", {0xA0000003, ELEM_STRING, 0x00620061, 0}, 4},
        {"three-char string", {0xA0000004, ELEM_STRING, 0, 0}, 4},
        {"integer", {HDR_INTEGER, 0, 5}, 3},
        {"float", {HDR_FLOAT, 0, 0, 0}, 4},
        {"complex", {HDR_COMPLEX, 0, 0, 0, 0, 0, 0}, 7},
        {"ratio", {HDR_RATIO, 0, 0, 0, 0}, 5},
        {"bool", {HDR_TRUE}, 1},
        {"wchar", {HDR_WCHAR | 'a'}, 1},
        {"short pointer", {PTR_SHORT | 4}, 3},
        {"long pointer", {PTR_LONG, 0, 4}, 3},
        {"absolute pointer", {PTR_ABSOLUTE, 0, 0}, 3},
        {"null word", {0}, 0},
        {"error with two text words", {0x005B0002, 0, 0}, 3},
        {"error with ID only", {0x005B0000}, 1},
        {"instruction with two operands", {instruction_word(12, 2), 0, 0}, 3},
        {"byte string of 4 bytes", {0xA0000005, ELEM_BYTES, 0, 0}, 4},
        {"bit array of 33", {0xA0000021, 0x50000000, 0, 0}, 4},
        {"16-bit array of 3", {0xA0000003, 0x50020000, 0, 0}, 4},
        {"general array of 2 integers", {0xA0000002, HDR_INTEGER}, 2 + 2 * 3},
        {"array of 2 arrays of 3 integers", {0xA0000002, 0xA0000003, HDR_INTEGER}, 24},
        {"tuple", {0xB0000002, 4, HDR_TRUE, HDR_INTEGER, 0, 1}, 6},
        {"empty tuple", {HDR_TUPLE, 0}, 2},
        {"offset word", {OFFSET_WORD | 3}, 0},
        {"kind 3", {0x30000000}, 0},
        {"kind 14", {0xE0000000}, 0},
        {"kind 15", {0xFFFFFFFF}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_size(c.words.data()), c.size) << c.name;
    // A null pointer has size 0, the same as the null word.
    EXPECT_EQ(value_size(nullptr), 0u);
}

TEST(ValueTypes, ClassNameAndIntegerReading) {
    struct Case {
        Word header;
        Word second; // element header of arrays
        // Kinds without a type class of their own, such as the offset word, report their kind
        // number here.
        Word type_class;
        const char16_t* name;
    };
    const Case cases[] = {
        {HDR_INTEGER, 0, TC_INTEGER, u"integer"},
        {HDR_WCHAR | 65, 0, TC_INTEGER, u"wchar"},
        {HDR_FALSE, 0, TC_INTEGER, u"bool"},
        {HDR_FLOAT, 0, TC_FLOAT, u"float"},
        {HDR_RATIO, 0, TC_RATIO, u"ratio"},
        {HDR_COMPLEX, 0, TC_COMPLEX, u"complex"},
        {0xA0000001, ELEM_STRING, TC_STRING, u"string"},
        {0xA0000001, ELEM_BYTES, TC_ARRAY, u"???"},
        {HDR_TUPLE, 0, TC_TUPLE, u"???"},
        {PTR_SHORT | 1, 0, TC_POINTER, u"pointer"},
        {0x005B0000, 0, TC_ERROR, u"error"},
        {OFFSET_WORD | 1, 0, KIND_OFFSET, u"offset"},
        {0x70000005, 0, KIND_NUMBER, u"???"},
        {0x90000002, 0, KIND_PAIR, u"???"},
    };
    for (const auto& c : cases) {
        // An array's class depends on its element header, so the second word must be readable: the
        // same 0xA0000001 is a string or a plain array.
        Word v[2] = {c.header, c.second};
        EXPECT_EQ(value_type_class(v), c.type_class) << std::hex << c.header;
        EXPECT_EQ(std::u16string(value_type_name(v)), c.name) << std::hex << c.header;
    }
    // Null is classed as an error, so a test for TC_INTEGER also rejects operands that resolve to
    // nothing; add below relies on this.
    EXPECT_EQ(value_type_class(nullptr), TC_ERROR);

    // This code point does not fit in 16 bits, so the wchar reading must keep more of the word
    // than the bool reading does.
    Word wchar = HDR_WCHAR | 0x1F600;
    Word odd_bool = 0x50070041;
    // The high word comes first: 0xFFFFFFFF, 0xFFFFFFFE is the 64-bit value -2.
    Word integer[3] = {HDR_INTEGER, 0xFFFFFFFF, 0xFFFFFFFE};
    EXPECT_EQ(value_get_integer(&wchar), 0x1F600);
    EXPECT_EQ(value_get_integer(&odd_bool), 0x41); // bits 0 to 15 only
    EXPECT_EQ(value_get_integer(integer), -2);
}

// Floats store the high word first and complex parts the low word first, so the same 1.0 has
// 0x3FF00000 at f[1] but at c[2]. Code that reads these words directly must not share one order
// for both.
TEST(ValueWrite, NumbersKeepTheirWordOrder) {
    Word f[4];
    write_float(f, 1.0); // 0x3FF0000000000000
    EXPECT_EQ(f[0], HDR_FLOAT);
    EXPECT_EQ(f[1], 0x3FF00000u);
    EXPECT_EQ(f[2], 0u);
    EXPECT_EQ(f[3], 0u);
    EXPECT_EQ(value_get_float(f), 1.0);

    Word c[7];
    write_complex(c, 1.0, -2.0); // each double low word first
    EXPECT_EQ(c[1], 0u);
    EXPECT_EQ(c[2], 0x3FF00000u);
    EXPECT_EQ(c[3], 0u);
    EXPECT_EQ(c[4], 0xC0000000u);
    EXPECT_EQ(complex_real(c), 1.0);
    EXPECT_EQ(complex_imag(c), -2.0);
}

class PointerTest : public StackTest {};

// The chain runs from base + 20 to base + 5, on to base + 10 and then out of the stack to stored,
// so one resolve call has to follow three pointers of different forms.
TEST_F(PointerTest, ChainResolvesToItsEnd) {
    Word stored[3];
    write_integer(stored, 42);
    // A long pointer to a forward target, an absolute pointer after it, and a
    // short pointer back to the long one.
    Word* lp = base + 5;
    Word* ap = base + 10;
    Word* sp = base + 20;
    ASSERT_EQ(write_absolute_pointer(ap, stored), ap + 4);
    // Distances are pointer position minus target position: 5 - 10 = -5. A forward target is
    // therefore negative and takes the long form, with a trailer, while sp gets 20 - 5 = 15 in a
    // single word without one.
    ASSERT_EQ(write_pointer(lp, ap), lp + 4);
    ASSERT_EQ(write_pointer(sp, lp), sp + 1);

    EXPECT_EQ(lp[0], PTR_LONG);
    EXPECT_EQ(lp[1], 0xFFFFFFFFu) << "high word of a forward distance";
    EXPECT_EQ(lp[2], Word(-5));
    EXPECT_EQ(lp[3], trailer_word(3));
    EXPECT_EQ(sp[0], PTR_SHORT | 15);
    EXPECT_EQ(ap[3], trailer_word(3));

    EXPECT_EQ(value_resolve(sp), stored);
    // A value that is no pointer resolves to itself, so callers can resolve an operand without
    // testing it first.
    EXPECT_EQ(value_resolve(stored), stored);

    Word* none = base + 30;
    write_absolute_pointer(none, nullptr);
    EXPECT_EQ(value_resolve(none), nullptr);

    // An offset word moves forward, then the chain goes on.
    Word* off = base + 40;
    off[0] = OFFSET_WORD | 2;
    write_absolute_pointer(off + 2, stored);
    EXPECT_EQ(value_resolve(off), stored);
}

// Backward distances of 0 and 100 both fit in the header word. The pointer to itself is checked
// for its encoding and not resolved.
TEST_F(PointerTest, ShortFormLimit) {
    Word* p = base + 100;
    EXPECT_EQ(write_pointer(p, p), p + 1);
    EXPECT_EQ(p[0], PTR_SHORT);
    EXPECT_EQ(write_pointer(p, base), p + 1);
    EXPECT_EQ(p[0], PTR_SHORT | 100);
}

TEST_F(StackTest, ValueNextSkipsForwardOffset) {
    // (offset to an integer, true) as a tuple.
    Word t[] = {0xB0000002, 7, OFFSET_WORD | 2, 0xDEAD, HDR_INTEGER, 0, 9, HDR_TRUE};
    Word* first = t + 2;
    // An offset word has size 0, so stepping by size would stand still. The step goes past the
    // value it designates instead: the integer at t + 4 has 3 words, which leads to t + 7 and
    // skips the 0xDEAD filler.
    Word* second = value_next(first);
    EXPECT_EQ(second, t + 7);
    EXPECT_EQ(value_resolve(first), t + 4);
    EXPECT_EQ(value_next(second), t + 8);
    EXPECT_EQ(value_size(t), 9u);
}

TEST_F(StackTest, CopyWritesTrailerAndAllowsOverlap) {
    Word* top = push_integer(base + 2, 77);
    ASSERT_EQ(top, base + 6);
    // Copy down over an overlapping range.
    EXPECT_EQ(value_copy(base, base + 2), base + 4);
    EXPECT_EQ(value_get_integer(base), 77);
    // This word held the integer's high half in the source, so the trailer must be written after
    // the value has been moved.
    EXPECT_EQ(base[3], trailer_word(3));

    // The null word takes one word and gets no trailer, hence base + 11.
    Word null_word = 0;
    EXPECT_EQ(value_copy(base + 10, &null_word), base + 11);
    EXPECT_EQ(base[10], 0u);
    // A nonzero word beforehand shows that the null source really writes a 0.
    base[20] = 0xFFFFFFFF;
    EXPECT_EQ(value_copy_or_null(base + 20, nullptr), base + 21);
    EXPECT_EQ(base[20], 0u);
}

// The value that the pointer designates is brought down, not the pointer, so the result at base no
// longer depends on stored.
TEST_F(StackTest, MoveDownResolvesPointers) {
    Word stored[3];
    write_integer(stored, -3);
    Word* top = write_absolute_pointer(base + 10, stored);
    EXPECT_EQ(value_move_down(base, top), base + 4);
    EXPECT_EQ(base[0], HDR_INTEGER);
    EXPECT_EQ(value_get_integer(base), -3);
    EXPECT_EQ(base[3], trailer_word(3));

    // A pointer to nothing comes down as the one-word null word.
    top = write_absolute_pointer(base + 10, nullptr);
    EXPECT_EQ(value_move_down(base, top), base + 1);
    EXPECT_EQ(base[0], 0u);
}

// Adds tuple helpers to the fresh stack; they take and return stack tops, so calls can be chained
// like the push functions.
class TupleTest : public StackTest {
  protected:
    // Pushes the integers and packs them into one tuple; returns the top.
    Word* push_tuple(Word* top, std::initializer_list<std::int64_t> members) {
        for (auto m : members)
            top = push_integer(top, m);
        return tuple_pack(top, Word(members.size()));
    }
    // The integer members of the tuple at t.
    static std::vector<std::int64_t> members(Word* t) {
        std::vector<std::int64_t> out;
        Word* slot = t + 2;
        // Members have no trailers, so they can be walked only forwards and by count. Resolving
        // each slot also admits members that are pointers or offsets.
        for (Word i = 0; i < tuple_count(t); ++i, slot = value_next(slot))
            out.push_back(value_get_integer(value_resolve(slot)));
        return out;
    }
};

// Packing squeezes out the trailers between the pushed values: 3 + 4 + 1 = 8 member words, stored
// in word 1. With the two header words the tuple has 10, the number in its single trailer, by
// which value_back finds base again.
TEST_F(TupleTest, PackLaysOutMembersWithoutTrailers) {
    Word* top = push_integer(base, 1);
    top = push_float(top, 2.5);
    top = push_bool(top, true);
    top = tuple_pack(top, 3);
    const Word expected[] = {0xB0000003, 8,        HDR_INTEGER,     0, 1, HDR_FLOAT, 0x40040000, 0,
                             0,          HDR_TRUE, trailer_word(10)};
    ASSERT_EQ(top, base + 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(base[i], expected[i]) << "word " << i;
    EXPECT_EQ(value_back(top), base);
}

TEST_F(TupleTest, PackZeroAndOne) {
    Word* top = push_integer(base, 1);
    // Packing one value leaves it as it is, so no tuple of one member arises here.
    EXPECT_EQ(tuple_pack(top, 1), top);
    EXPECT_EQ(base[0], HDR_INTEGER);

    // Packing zero values consumes nothing and pushes an empty tuple above the existing value: two
    // words and a trailer.
    Word* after = tuple_pack(top, 0);
    EXPECT_EQ(after, top + 3);
    EXPECT_EQ(top[0], HDR_TUPLE);
    EXPECT_EQ(top[1], 0u);
    EXPECT_EQ(top[2], trailer_word(2));

    // At the very start of the stack nothing lies below the top.
    EXPECT_EQ(tuple_pack(base, 0), base + 3);
    EXPECT_EQ(base[0], HDR_TUPLE);
}

// An error on top wins over packing: the top comes back unchanged and the operand below stays, so
// the caller finds the error where it expects the result.
TEST_F(TupleTest, PackLeavesAnErrorOnTop) {
    Word* top = push_integer(base, 1);
    top = error_make(top, 90, nullptr, 0);
    EXPECT_EQ(tuple_pack(top, 2), top);
    EXPECT_EQ(base[0], HDR_INTEGER);
    EXPECT_EQ(base[4], error_header(90));
}

TEST_F(TupleTest, PackNestsTuples) {
    Word* top = push_tuple(base, {1, 2});
    top = push_integer(top, 3);
    top = tuple_pack(top, 2);
    EXPECT_EQ(base[0], 0xB0000002u);
    // The inner tuple counts with its own two header words, 2 + 6, and the integer adds 3. The
    // outer one thus has 11 member words and ends at 2 + 11 + 1 = 14.
    EXPECT_EQ(base[1], 2 + 6 + 3u);
    EXPECT_EQ(members(base + 2), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(value_get_integer(value_next(base + 2)), 3);
    EXPECT_EQ(top, base + 14);
}

// Two pushed integers with trailers fill the 8 words exactly up to the limit. Packed they need 2 +
// 6 + 1 = 9, one more, although two trailers are dropped. The error then replaces the operands at
// start.
TEST_F(TupleTest, PackThatDoesNotFitIsStackFull) {
    Word* start = stack_limit() - 8;
    Word* top = push_integer(start, 1);
    top = push_integer(top, 2);
    ASSERT_EQ(top, stack_limit());
    Word* after = tuple_pack(top, 2); // needs 9 words from start
    EXPECT_EQ(std::u16string(error_text(start)), u"Evaluation stack is full.");
    EXPECT_EQ(value_back(after), start);
    // The error itself may extend past stack_limit(), but must stay inside the array.
    EXPECT_LE(after, stack_array() + stack_words());
}

// The words between stack_limit() and the end of the array are the reserve for this error, so it
// can be reported even when no ordinary value fits any more.
TEST_F(StackTest, StackFullErrorNeverPassesTheEnd) {
    Word* end = stack_array() + stack_words();
    Word* top = stack_full_error(stack_limit());
    for (int i = 0; i < 10; ++i) {
        top = stack_full_error(top); // failures after failures stay in the reserve
        ASSERT_LE(top, end);
        EXPECT_EQ(std::u16string(error_text(value_back(top))), u"Evaluation stack is full.");
    }
    // A value may end exactly at the limit: one word fits at limit - 1, none at the limit.
    EXPECT_FALSE(stack_fits(stack_limit(), 1));
    EXPECT_TRUE(stack_fits(stack_limit() - 1, 1));
    EXPECT_EQ(stack_words(), STACK_MIN_WORDS);
}

// Counts leaves, not members: (1, 2) gives 2, the integer 1, the pointer to (5, 6) 2 and the empty
// tuple 0, together 5.
TEST_F(TupleTest, CountValuesThroughNestingAndPointers) {
    Word* inner = base;
    Word* top = push_tuple(inner, {5, 6});
    Word* t = top;
    top = push_tuple(top, {1, 2});
    top = push_integer(top, 3);
    top = write_absolute_pointer(top, inner);
    top = push_empty_tuple(top);
    top = tuple_pack(top, 4); // ((1, 2), 3, ->(5, 6), ())
    EXPECT_EQ(tuple_count_values(t), 5);
    EXPECT_EQ(tuple_count_values(t + 2), 2);
    // The first member is 8 words long, so this position is the integer 3, which counts as one
    // value.
    EXPECT_EQ(tuple_count_values(t + 2 + 8), 1);

    write_absolute_pointer(top, t);
    EXPECT_EQ(tuple_count_values(top), 5);
    Word empty[2] = {HDR_TUPLE, 0};
    EXPECT_EQ(tuple_count_values(empty), 0);
}

// Built by hand, since tuple_pack does not wrap a single value. The count must come back as -1
// instead of overflowing the host stack by recursion.
TEST(TupleDepth, CountValuesTooDeepIsRefused) {
    // A million tuples each holding the next: deeper than the host stack.
    const std::size_t depth = 1000000;
    std::vector<Word> v(2 * depth + 3);
    for (std::size_t k = 0; k < depth; ++k) {
        v[2 * k] = 0xB0000001;
        // The member words are what remains after this header: for the innermost tuple that is 3,
        // the integer's size.
        v[2 * k + 1] = Word(v.size() - 2 * k - 2);
    }
    write_integer(v.data() + 2 * depth, 1);
    EXPECT_EQ(tuple_count_values(v.data()), -1);
    // Twenty words before the integer leave ten levels of nesting, which are counted normally.
    EXPECT_EQ(tuple_count_values(v.data() + 2 * depth - 20), 1);
}

// Test operations with the interpreter's signature. They count their calls
// and record their operands.
int calls = 0;
std::vector<std::pair<std::int64_t, std::int64_t>> seen;

// Replaces the operand on top by its negation, starting at the same position. The integer is read
// before push_integer overwrites that position.
Word* negate(Word* top) {
    ++calls;
    Word* start = value_back(top);
    Word* v = value_resolve(start);
    // Nothing to negate: the operand stays in place, possibly still as a pointer to the error, and
    // the caller has to recognise it.
    if (v == nullptr || is_error_header(*v)) return top;
    if (value_type_class(v) != TC_INTEGER) return error_make(start, 91, nullptr, 0);
    return push_integer(start, -value_get_integer(v));
}

// The right operand is on top and the left one below it; the result or error goes to the left
// one's position, consuming both.
Word* add(Word* top) {
    ++calls;
    Word* rs = value_back(top);
    Word* ls = value_back(rs);
    Word* r = value_resolve(rs);
    Word* l = value_resolve(ls);
    if (value_type_class(l) != TC_INTEGER || value_type_class(r) != TC_INTEGER)
        return error_make(ls, 91, nullptr, 0);
    // Both numbers are read before anything is written, because the result overwrites the left
    // operand.
    std::int64_t a = value_get_integer(l), b = value_get_integer(r);
    // Recorded as (left, right) before the error check, so a pair that fails is recorded too.
    seen.emplace_back(a, b);
    // A left operand of 99 is the trigger for tests that need a failure in mid-mapping.
    if (a == 99) return error_make(ls, 90, nullptr, 0);
    return push_integer(ls, a + b);
}

class MapTest : public TupleTest {
  protected:
    // The counters are globals shared by the tests, so without this reset the expected counts
    // would depend on which tests ran before.
    void SetUp() override {
        TupleTest::SetUp();
        calls = 0;
        seen.clear();
    }
};

// tuple_map returns the start of the result, not a new top. The result is built above the operand
// at top, and the caller copies it down, as done here onto base.
TEST_F(MapTest, MapAppliesToEachMember) {
    Word* top = push_tuple(base, {1, -2, 3});
    Word* r = tuple_map(top, base, negate);
    ASSERT_EQ(r, top);
    Word* end = value_copy(base, r);
    EXPECT_EQ(members(base), (std::vector<std::int64_t>{-1, 2, -3}));
    EXPECT_EQ(end, base + value_size(base) + 1);
    EXPECT_EQ(calls, 3);

    Word* empty_top = push_empty_tuple(base);
    r = tuple_map(empty_top, base, negate);
    EXPECT_EQ(r[0], HDR_TUPLE);
    EXPECT_EQ(r[1], 0u);
}

TEST_F(MapTest, FirstErrorStopsTheMapping) {
    Word* top = push_integer(base, 1);
    top = push_float(top, 2.5);
    top = push_integer(top, 3);
    top = tuple_pack(top, 3);
    Word* r = tuple_map(top, base, negate);
    EXPECT_EQ(r[0], error_header(91));
    // The float fails as the second member, and the 3 after it is not visited.
    EXPECT_EQ(calls, 2);
}

TEST_F(MapTest, ErrorMemberIsTheResult) {
    // The operation leaves an error operand in place; the mapping still
    // stops on it and hands back the error, not the pointer to it.
    Word* top = push_integer(base, 1);
    top = error_make(top, 90, nullptr, 0);
    // With this integer on top, the error is no longer the topmost value and tuple_pack accepts it
    // as an ordinary member.
    top = push_integer(top, 3);
    top = tuple_pack(top, 3);
    Word* r = tuple_map(top, base, negate);
    EXPECT_EQ(r[0], error_header(90));
    EXPECT_EQ(calls, 2);
    value_copy(base, r);
    EXPECT_EQ(base[0], error_header(90));
}

TEST_F(MapTest, PairOfTuplesMemberByMember) {
    Word* tens = base;
    Word* ones = push_tuple(tens, {10, 20, 30});
    Word* top = push_tuple(ones, {1, 2, 3});
    // The left operand is named by argument, not by stack order: ones lies above tens and still
    // comes first in the recorded pairs.
    Word* r = tuple_map_pair(top, ones, tens, add);
    ASSERT_EQ(r, top);
    EXPECT_EQ(members(r), (std::vector<std::int64_t>{11, 22, 33}));
    EXPECT_EQ(seen, (decltype(seen){{1, 10}, {2, 20}, {3, 30}}));
}

TEST_F(MapTest, PairWithSingleValueStandsForEveryMember) {
    Word* ten = base;
    Word* ones = push_integer(ten, 10);
    Word* top = push_tuple(ones, {1, 2, 3});
    Word* r = tuple_map_pair(top, ones, ten, add);
    EXPECT_EQ(members(r), (std::vector<std::int64_t>{11, 12, 13}));
    EXPECT_EQ(seen, (decltype(seen){{1, 10}, {2, 10}, {3, 10}}));

    seen.clear();
    // Swapping the arguments swaps the order within the pairs, which matters for operations that
    // do not commute.
    r = tuple_map_pair(top, ten, ones, add);
    EXPECT_EQ(seen, (decltype(seen){{10, 1}, {10, 2}, {10, 3}}));
    EXPECT_EQ(tuple_count(r), 3u);

    // Two single values are left to the calling operation.
    Word* single = push_integer(top, 4);
    EXPECT_EQ(tuple_map_pair(single, ten, top, add), single);
    // Both mappings above made three calls each; the pair of single values added none.
    EXPECT_EQ(calls, 6);
}

TEST_F(MapTest, PairCountMismatchIsError51) {
    Word* two = base;
    Word* three = push_tuple(two, {1, 2});
    Word* top = push_tuple(three, {1, 2, 3});
    Word* r = tuple_map_pair(top, three, two, add);
    EXPECT_EQ(r, top);
    // Error 51 is 0x33 in the ID bits, with no text words, so its trailer follows directly.
    EXPECT_EQ(r[0], 0x00330000u);
    EXPECT_EQ(r[1], trailer_word(1));
    // The counts are compared before the first call, so a mismatch has no partial effects.
    EXPECT_EQ(calls, 0);
}

TEST_F(MapTest, PairFirstErrorStops) {
    Word* one = base;
    Word* left = push_integer(one, 1);
    Word* top = push_tuple(left, {5, 99, 7});
    // The tuple must be the left argument, since add fails on 99 only there: 5 + 1 succeeds, 99
    // fails, and 7 is not reached.
    Word* r = tuple_map_pair(top, left, one, add);
    EXPECT_EQ(r[0], error_header(90));
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace zfet
