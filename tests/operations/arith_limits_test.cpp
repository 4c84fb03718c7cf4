// The limits of the per-value rule and of concatenation: no room above the
// stack top and tuples nested deeper than the host stack allows both give
// error values, never a write past the end or a crash.
#include <string>

#include "tests/operations/arith_values.h"
#include "values/error.h"

namespace zfet::test {
namespace {

std::u16string text_of_error(const Word* v) {
    const char16_t* t = error_text(v);
    return t == nullptr ? u"" : std::u16string(t);
}

class Limits : public StackTest {
  protected:
    // Pushes the operands so that their top lies `room` words below the
    // last position an ordinary write may reach.
    Word* push_near_end(std::initializer_list<V> operands, std::size_t room, Word*& start) {
        std::size_t words = 0;
        for (const V& v : operands)
            words += push(base(), v) - base();
        start = stack_limit() - room - words;
        Word* top = start;
        for (const V& v : operands)
            top = push(top, v);
        return top;
    }
};

TEST_F(Limits, NoRoomAboveTheOperands) {
    Word* start = nullptr;
    for (Operation op : {op_add, op_mul2, op_less, op_equal, op_same}) {
        Word* top = push_near_end({T({I(1), I(2), I(3)}), I(1)}, 2, start);
        Word* end = op(top);
        ASSERT_EQ(value_back(end), start);
        EXPECT_TRUE(is_error_header(*start));
        EXPECT_EQ(text_of_error(start), u"Evaluation stack is full.");
    }
    Word* top = push_near_end({S(u"abc"), I(12345)}, 2, start);
    Word* end = op_add(top);
    ASSERT_EQ(value_back(end), start);
    EXPECT_EQ(text_of_error(start), u"Evaluation stack is full.");

    top = push_near_end({T({I(1), I(2)})}, 1, start);
    end = fn_sum(top);
    ASSERT_EQ(value_back(end), start);
    EXPECT_EQ(text_of_error(start), u"Evaluation stack is full.");
}

// (((...(1)...))) with one member per level; returns the stack top.
Word* push_deep_tuple(Word* at, Word depth) {
    Word* p = at;
    for (Word k = depth; k >= 1; --k) {
        *p++ = tuple_header(1);
        *p++ = 3 + 2 * (k - 1);
    }
    p = write_integer(p, 1);
    *p = trailer_word(Word(p - at));
    return p + 1;
}

TEST_F(Limits, DeepNestingIsAnError) {
    constexpr Word depth = 300000;
    for (Operation op : {op_neg, fn_floor, fn_sum, op_add}) {
        Word* top = push_deep_tuple(base(), depth);
        if (op == op_add) top = push_integer(top, 1);
        Word* end = op(top);
        ASSERT_EQ(value_back(end), base());
        EXPECT_EQ(text_of_error(base()), u"Tuples are nested too deeply.");
    }
}

} // namespace
} // namespace zfet::test
