// Compiled code run by the interpreter: the grouping the parser chose, the
// jumps of the condition and of try, calls with arguments, and the
// replacement with LHS all give the values the text means.
#include "compiler_testing.h"

#include "components/entry.h"
#include "components/prepare.h"
#include "values/convert.h"

namespace zfet::testing {
namespace {

class RunTest : public CompilerTest {
  protected:
    void SetUp() override {
        CompilerTest::SetUp();
        // ten = 10 and twice(u) = u * 2, both new in this update.
        ten = pending(u"ten", u"10");
        twice = pending(u"twice", u"u * 2");
        twice->para2.value = words_resize(nullptr, PARAMETER_WORDS); // the record owns it
        string_from_wide(twice->para2.value, u"u");
        twice->para2.count = 2;
    }
    component* pending(const char16_t* name, const char16_t* expression) {
        component* c = component_create(a, text(name));
        EXPECT_NE(c, nullptr);
        c->text2 = text(expression);
        return c;
    }
    // The result of a new component with this expression, as text.
    std::string run(const char16_t* expression) {
        component* c = pending(u"t", expression);
        std::string result =
            prepare_component(out, c) != nullptr ? evaluate(c) : "compile: " + error_at_out();
        component_delete(c);
        return result;
    }
    // One evaluation of c, as after a change of the definitions.
    std::string evaluate(component* c) {
        change_counter(true);
        evaluate_component(out, a, c, nullptr);
        std::vector<char16_t> buffer(1 << 12);
        ValToStr(value_resolve(out), buffer.data(), 0);
        return to_utf8(buffer.data());
    }
    component* ten = nullptr;
    component* twice = nullptr;
};

TEST_F(RunTest, ValuesFollowTheGrouping) {
    struct Case {
        const char16_t* expression;
        std::string value;
    };
    const Case cases[] = {
        {u"2^3^2", "512"},
        {u"-2^2", "-4"},
        {u"2+3*4", "14"},
        {u"2*3+4", "10"},
        {u"10-4-3", "3"},
        {u"2ten/4", "5"},
        {u"100/2ten", "5"},
        {u"(1, 2, (3, 4))", "(1, 2, (3, 4))"},
        {u"{1, 2}[1]", "2"},
        {u"1 == 1 ? 2 : 3", "2"},
        {u"1 == 2 ? 2 : 3", "3"},
        {u"1 == 2 ? 2 : 1 == 1 ? 4 : 5", "4"},
        {u"try((1, 2) + (1, 2, 3), 7)", "7"},
        {u"try(1, 7)", "1"},
        {u"twice(ten) + twice(1)", "22"},
        {u"ten := LHS + 1", "11"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(run(k.expression), k.value) << utf8(k.expression);
}

TEST_F(RunTest, ATryWrittenInsideAnAlternativeIsPassedWhole) {
    // The inner try lies in an alternative that does not run, so it is legal;
    // the skip after a success and the scan after an error pass over it to
    // the outer try's own 153 and 154.
    struct Case {
        const char16_t* expression;
        std::string value;
    };
    const Case cases[] = {
        {u"try(1, try(2, 3) + 10)", "1"},
        {u"try(1 mod 0, 5, try(2, 3) + 10)", "5"},
        {u"5 + try(1, 2 * try(3, 4))", "6"},
        {u"try(1 mod 0 + try(2, 3), 5)", "5"},
        {u"try(1 mod 0 + (1 ? try(2, 3) : try(4, 5)), 6)", "6"},
        {u"try(1, 2, try(3, 4)) + try(8, 9)", "9"},
        // After the last alternative of a try, a later try catches nothing.
        {u"try(\"a\" - 1, \"b\" - 1) + try(5, 7)",
         "Error on '-' at (1,18) in test:\r\nOperand value type is not supported."},
    };
    for (const Case& k : cases)
        EXPECT_EQ(run(k.expression), k.value) << utf8(k.expression);
}

TEST_F(RunTest, AReplacementKeepsItsStateInTheCode) {
    component* counter = pending(u"counter", u"0 := LHS + 1");
    ASSERT_EQ(prepare_component(out, counter), counter) << error_at_out();
    EXPECT_EQ(evaluate(counter), "1");
    EXPECT_EQ(evaluate(counter), "2");
    EXPECT_EQ(evaluate(counter), "3");
    // The value area now holds the stored 3 where the code of 0 was.
    Word* area = counter->oper2 + 3;
    EXPECT_EQ(area[0], HDR_INTEGER);
    EXPECT_EQ(value_get_integer(area), 3);
}

} // namespace
} // namespace zfet::testing
