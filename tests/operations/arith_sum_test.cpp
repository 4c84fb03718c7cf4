// sum over nested tuples, and toflt.
#include "tests/operations/arith_values.h"

namespace zfet::test {
namespace {

class Aggregate : public StackTest {};

TEST_F(Aggregate, SumFlattensWithPlus) {
    for (auto [arg, want] : std::vector<std::pair<V, V>>{
             {I(5), I(5)},
             {T({}), T({})},
             {T({T({}), I(1)}), T({})},
             {T({I(1), T({}), I(2)}), I(3)},
             {T({I(1), F(2.5)}), F(3.5)},
             {T({T({I(1), I(2)}), T({I(3), T({I(4), I(5)})})}), I(15)},
             {T({W('a'), I(1)}), W('b')},
             {T({B(true), B(true)}), I(2)},
             {T({I(1), C(0, 1)}), C(1, 1)},
             {T({S(u"n="), I(1), I(2)}), S(u"n=12")},
             // An error sum stays, but a later error member takes its place.
             {T({I(1), E(90), I(2)}), E(90)},
             {T({E(90), I(1), E(91), I(2)}), E(91)},
             {T({I(1), RATIO(), I(2)}), E(91)},
         }) {
        SCOPED_TRACE(describe(arg));
        EXPECT_TRUE(run(fn_sum, {arg}, want));
    }
    Word* top = push(base(), E(90));
    EXPECT_EQ(fn_sum(top), top);
}

TEST_F(Aggregate, SumOfStoredMembers) {
    // Members reached through pointers are read where they are; the result
    // is a plain value.
    Word* top = push(base(), T({I(1), I(2)}));
    Word* arg = top;
    top = write_absolute_pointer(top, base());
    top = push(top, I(10));
    top = tuple_pack(top, 2);
    Word* end = fn_sum(top);
    EXPECT_EQ(value_back(end), arg);
    EXPECT_TRUE(matches(arg, I(13)));
}

TEST_F(Aggregate, Toflt) {
    for (auto [arg, want] : std::vector<std::pair<V, V>>{
             {I(3), F(3)},
             {C(3, 4), F(3)},
             {W('a'), F(97)},
             {B(true), F(1)},
             {F(2.5), F(2.5)},
             {S(u"3"), E(91)},
             {T({I(1), C(2, 1)}), T({F(1), F(2)})},
         }) {
        SCOPED_TRACE(describe(arg));
        EXPECT_TRUE(run(fn_toflt, {arg}, want));
    }
}

} // namespace
} // namespace zfet::test
