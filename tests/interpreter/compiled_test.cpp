// Compiled expressions run by the interpreter: the error texts name the
// tokens the compiler recorded, and calls, try, print, := and the recursion
// question behave as the text means.
#include "compiler/compile.h"
#include "interpreter_testing.h"

namespace zfet::testing {
namespace {

// Takes expression texts through the compiler and then the interpreter, and compares the printed
// result or error text with what is expected. The compiler leaves its code in the shared buffer
// out, compile moves it into the component's oper1, and run executes it from there. The component
// c has two roles: it holds the expression under test and is the container for most of the members
// that expression calls. Tests therefore define those members first and then call value_of, which
// replaces c's own code and leaves its members in place.
class Compiled : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        c = container(u"c");
    }
    // Compiles the expression as k's committed code.
    void compile(component* k, const char16_t* expression) {
        // The text is turned into positioned characters first, since error messages such as "at
        // (1,8) in test" are read from the tokens recorded in the code.
        lstring t = source(expression);
        compile_expression(out, t.start, nullptr, k);
        // A failed ASSERT returns from compile alone: the caller goes on, and k keeps its earlier
        // code.
        ASSERT_FALSE(is_error_header(out[0])) << utf8(error_text(out));
        Word size = value_size(out);
        // Must come before oper1 is freed and replaced, or the interpreter could go on running the
        // decoded form of the old code.
        release_decoded(k); // the decoded form of the code it replaces
        words_resize(k->oper1, 0);
        // One word more than value_size, because the trailer word that closes the block is not
        // counted in the size and must be copied too.
        k->oper1 = words_resize(nullptr, size + 1);
        std::copy(out, out + size + 1, k->oper1);
    }
    // Parameters are set before compiling, so that the names in the expression can be resolved
    // against k.
    component* define(component* parent, const char16_t* name, const char16_t* expression,
                      const std::vector<const char16_t*>& names = {}) {
        component* k = member(parent, name);
        if (!names.empty()) parameters(k, names);
        compile(k, expression);
        return k;
    }
    // c's result for the expression, as text, after a change of the counter.
    std::string value_of(const char16_t* expression) {
        // Overwrites the expression of the previous call, so one test can evaluate many cases on
        // the same c.
        compile(c, expression);
        // Without a new counter value a second run may reuse stored results, as the last run of
        // the replacement test shows.
        change_counter(true);
        run(c, c);
        return result_text();
    }
    component* c = nullptr;
};

TEST_F(Compiled, ConditionsConstantsPrintAndTry) {
    // Fails whenever it is evaluated, and its error names the 'mod' inside g at (1,3), not the
    // place in c that calls g.
    define(c, u"g", u"5 mod 0");
    struct Case {
        const char16_t* expression;
        const char* expected;
    };
    // When all alternatives of a try fail, the error of the last one stands: in try(5 mod 0, 1 mod
    // 0) column 16 is the second 'mod'. Errors before or after a try that succeeded are still
    // reported.
    const Case cases[] = {
        {u"1 ? 2 : 3", "2"},
        {u"0 ? 2 : 3", "3"},
        {u"\"\" ? 2 : 3", "2"},
        {u"(1, 0) ? 2 : 3",
         "Error on '?' at (1,8) in test:\r\nCondition must evalute to a single value."},
        {u"(e, pi, i, true, false)", "(2.718282, 3.141593, i, true, false)"},
        {u"7 + print((1, 2))", "[On \"print\" at (1,5) in test]\r\n(1, 2)"},
        {u"try(5 mod 0, 2)", "2"},
        {u"try(g, 2)", "2"},
        {u"try(5 mod 0, 1 mod 0)", "Error on 'mod' at (1,16) in test:\r\nDivision by zero."},
        {u"try(1, 2) + 5 mod 0", "Error on 'mod' at (1,15) in test:\r\nDivision by zero."},
        {u"5 mod 0 + try(1, 2)", "Error on 'mod' at (1,3) in test:\r\nDivision by zero."},
        {u"try(try(1))",
         "Error on 'try' at (1,5) in test:\r\nA try() inside another is not allowed."},
        {u"g + 1", "Error on 'mod' at (1,3) in test:\r\nDivision by zero."},
    };
    for (const Case& k : cases)
        EXPECT_EQ(value_of(k.expression), k.expected) << utf8(k.expression);
}

TEST_F(Compiled, ParametersAndTheirStructure) {
    // The tuple (2, 3) fills the single parameter b, whereas three flat arguments do not fit two
    // names.
    define(c, u"second", u"b", {u"a", u"b"});
    EXPECT_EQ(value_of(u"second(1, (2, 3))"), "(2, 3)");
    EXPECT_EQ(value_of(u"second(1, 2, 3)"),
              "Error on 'second' at (1,1) in test:\r\n"
              "Argument structure is different from parameter structure.\r\n"
              "Argument structure is (v, v, v) instead of (v, v).");
}

// A parameter met by an integer constant and an operation, a comparison
// tested by a condition, and calls and returns of one-name components give
// what the general rules give: at the integer limits, at a divisor of 0, for
// results that are no integers, and for arguments of every other kind.
TEST_F(Compiled, ParameterArithmeticFollowsTheGeneralRules) {
    struct Case {
        const char16_t* body;
        const char16_t* argument;
        const char* expected;
    };
    // Integer results wrap modulo 2^64: 2^62 * 3 is 2^63 + 2^62, which reads as -2^62. The
    // smallest integer is written as -9223372036854775807 - 1 because its magnitude does not fit a
    // positive integer. Its mod -1 needs care, as the plain C++ remainder overflows there.
    const Case cases[] = {
        {u"x + 2", u"9223372036854775807", "-9223372036854775807"},
        {u"x - 2", u"-9223372036854775807 - 1", "9223372036854775806"},
        {u"x * 3", u"4611686018427387904", "-4611686018427387904"},
        {u"x / 2", u"7", "3.5"},
        {u"x mod 3", u"-7", "-1"},
        {u"x mod -1", u"-9223372036854775807 - 1", "0"},
        {u"x mod 0", u"5", "Error on 'mod' at (1,3) in test:\r\nDivision by zero."},
        {u"x < 2", u"1", "true"},
        {u"x <= 2", u"2", "true"},
        {u"x >= 3", u"2", "false"},
        {u"x > 1", u"2", "true"},
        {u"x == 2", u"2", "true"},
        {u"x != 2", u"2", "false"},
        {u"x <= 2 ? 10 : 20", u"3", "20"},
        {u"x <= 2 ? 10 : 20", u"2", "10"},
        {u"x != 0 ? 1 : 2", u"0", "2"},
        {u"x + 1", u"'a'", "b"},
        {u"x + 1", u"1.5", "2.5"},
        {u"x + 1", u"(1, 2)", "(2, 3)"},
        {u"x + 1", u"\"s\"", "s1"},
        {u"x < 1 ? 1 : 2", u"\"s\"",
         "Error on '<' at (1,3) in test:\r\nOperand value type is not supported."},
        {u"x, x + 1", u"1", "(1, 2)"},
    };
    // Each case calls a component of its own: f, then fa, fb, ...
    std::u16string name = u"f";
    for (const Case& k : cases) {
        define(c, name.c_str(), k.body, {u"x"});
        std::u16string call = name + u"(" + k.argument + u")";
        EXPECT_EQ(value_of(call.c_str()), k.expected)
            << utf8(k.body) << " with " << utf8(k.argument);
        // k refers into cases, so the difference is its index, and the case at index 0 names the
        // next component fa. One letter is enough for 27 cases.
        name = u"f" + std::u16string(1, char16_t(u'a' + (&k - cases)));
    }
}

TEST_F(Compiled, MembersAndCallThroughPaths) {
    component* m = container(u"m");
    define(m, u"v", u"5");
    define(m, u"fn", u"a + 1", {u"a"});
    EXPECT_EQ(value_of(u"\"|m\".v + \"|m\".fn(3)"), "9");
    // The whole tuple is bound to the one parameter a, and the addition then works element by
    // element.
    EXPECT_EQ(value_of(u"call(\"|m|fn\", (1, 2, 3))"), "(2, 3, 4)");
}

TEST_F(Compiled, ReplacementCountsInItsOwnContainerOnly) {
    // LHS reads the value stored in c's code, which starts at 0 and is replaced by each counted
    // run.
    compile(c, u"0 := LHS + 1");
    component* other = container(u"other");
    auto next = [&](component* context) {
        change_counter(true);
        run(context, c);
        return result_integer();
    };
    EXPECT_EQ(next(c), 1);
    EXPECT_EQ(next(c), 2);
    // Run in the context of other, c yields its stored 2 and neither computes 3 nor stores
    // anything; the next run in c then gives 3.
    EXPECT_EQ(next(other), 2);
    EXPECT_EQ(next(c), 3);
    // The counter has not changed since the last run, so the replacement is not carried out again.
    run(c, c);
    EXPECT_EQ(result_integer(), 3);
    // Repeated replacements enter the set once.
    EXPECT_EQ(pointer_set_count(&c->replacement), 1);
}

class CompiledRecursion : public Compiled {
  protected:
    void SetUp() override {
        Compiled::SetUp();
        // Room for 12000 nested calls, so that the tests meet the recursion question and not a
        // full stack.
        stack_of(1000000);
        // The member exists before its code is compiled, since that code calls depth itself.
        depth = member(c, u"depth");
        parameters(depth, {u"n"});
        compile(depth, u"n == 0 ? 0 : depth(n - 1) + 1");
    }
    component* depth = nullptr;
};

TEST_F(CompiledRecursion, DeepRecursionAsksOnceAndGoesOnAfterOK) {
    EXPECT_EQ(value_of(u"depth(12000)"), "12000");
    // One question for the whole run: after the answer the recursion goes on to its end without
    // asking again.
    EXPECT_EQ(counter_host.captions.size(), 1u);
}

TEST_F(CompiledRecursion, CancelEndsItWithAnError) {
    counter_host.answer = false;
    // Column 14 is the inner call in depth's own text, not the call in c, which stands at column
    // 1.
    EXPECT_EQ(value_of(u"depth(12000)"),
              "Error on 'depth' at (1,14) in test:\r\nFound too many recursive calls.");
    // ASSERT, because texts[0] is read next and must exist.
    ASSERT_EQ(counter_host.texts.size(), 1u);
    EXPECT_EQ(utf8(counter_host.texts[0].c_str()),
              "Warning on 'depth' at (1,14) in test:\r\nFound too many recursive calls. Continue?");
}

} // namespace
} // namespace zfet::testing
