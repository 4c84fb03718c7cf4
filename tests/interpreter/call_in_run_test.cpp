// call() in the running interpreter against call() by nested runs: the same
// results, errors and questions, wherever the end of the stack falls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/component_testing.h"
#include "components/entry.h"
#include "interpreter/interpret.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

class CallInRun : public ComponentTest {
  protected:
    void TearDown() override {
        set_call_in_run(true);
        set_common_loop(true);
        ComponentTest::TearDown();
    }
    // The words of the result of the text evaluated on a stack of n words,
    // and the questions asked on the way.
    struct outcome {
        std::vector<Word> words;
        std::vector<std::u16string> questions;
        bool operator==(const outcome& o) const {
            return words == o.words && questions == o.questions;
        }
    };
    outcome result(const char16_t* text, std::size_t n, bool in_run, bool loop = true) {
        engine::start(n);
        host = question_host{};
        host.answer = answer;
        set_engine_host(&host);
        root = root_container();
        out = stack_array();
        set_call_in_run(in_run);
        set_common_loop(loop);
        Word* end = evaluate_text(out, text, u"test", nullptr);
        set_call_in_run(true);
        set_common_loop(true);
        return {std::vector<Word>(out, end), host.texts};
    }
    static std::string text_of(const outcome& o) {
        std::vector<char16_t> buffer(1 << 16);
        ValToStr(const_cast<Word*>(o.words.data()), buffer.data(), 0);
        return to_utf8(buffer.data());
    }
    bool answer = true;
};

TEST_F(CallInRun, GivesWhatNestedRunsGive) {
    const struct {
        const char16_t* text;
        const char* result; // the result's text, or the start of the error's
    } programs[] = {
        {u"call(\"|test|f\", 3) + 1; public f(x) = x * 2;", "7"},
        {u"call(\"|test|f\", (1, 2, 3)); public f(x) = x * 10;", "(10, 20, 30)"},
        {u"call(\"|test|g\", 2, 5, (1, 2)); public g(a, b) = a + b;", "(6, 7)"},
        {u"call(\"|test|g\", 3, (1, 2), (10, 20, 30)); public g(a, b) = a + b;", "(11, 22, 32)"},
        {u"call(\"|test|f\", 0, (1, 2)); public f(t) = (t, t[1]);", "((1, 2), 2)"},
        {u"call(\"|test|k\") + call(\"|test|k\") + k; public k = 7;", "21"},
        {u"call(\"|test|f\", 2); public f(x) = call(\"|test|g\", x) * 2; public g(y) = y + 1;",
         "6"},
        {u"call(\"|test|h\", 31, 1, 2, 3, 4, 5); public h(a, b, c, d, e) = a + b + c + d + e;",
         "15"},
        {u"eval(\"call(\\\"|test|f\\\", 2)\"); public f(x) = x + 1;", "3"},
        {u"c(f); c(g) = call(g, 4); public f(x) = x - 1;", "3"},
        // call() of a path passed down as a parameter, with one argument:
        // the loop's own call, in a recursion that calls it at each leaf;
        // results of every kind, a parameterless target, and the errors
        // of a target, caught or not.
        {u"c(f, 1, 20); c(g, a, b) = a == b ? call(g, a mod 3) : c(g, a, (a + b) // 2) + "
         u"c(g, (a + b) // 2 + 1, b); public f(x) = x * x;",
         "35"},
        {u"c(f, 1, 4); c(g, a, b) = a == b ? try(call(g, a - 2), 10) : c(g, a, (a + b) // 2) + "
         u"c(g, (a + b) // 2 + 1, b); public f(x) = 1 mod x;",
         "11"},
        {u"c(f, 1, 4); c(g, a, b) = a == b ? call(g, a - 2) : c(g, a, (a + b) // 2) + "
         u"c(g, (a + b) // 2 + 1, b); public f(x) = 1 mod x;",
         "Error on 'call'"},
        // Targets of one shape of small arithmetic, which the loop's call()
        // computes without a frame: a float, a rule with no result, wrapping.
        {u"c(f, 5) + c(f, 2); c(g, x) = call(g, x) + call(g, x); public f(x) = x / 4;", "3.5"},
        {u"c(f, 1, 4); c(g, a, b) = a == b ? try(call(g, a), 10) : c(g, a, (a + b) // 2) + "
         u"c(g, (a + b) // 2 + 1, b); public f(x) = x mod 0;",
         "40"},
        {u"c(f, 2) + c(f, 3); c(g, x) = call(g, x); public f(x) = x mod 0;", "Error on 'call'"},
        {u"c(f, 3037000500) - 1; c(g, x) = call(g, x); public f(x) = x * x;",
         "-9223372036709301617"},
        // The same over a tuple, each evaluation of an integer without a
        // frame: members of other kinds between them, a rule with no result
        // among them, more than one argument, many members.
        {u"call(\"|test|f\", (4, 2.5, \"a\", 6, (7, 8), 9)); public f(x) = x + x;",
         "(8, 5, aa, 12, (14, 16), 18)"},
        {u"try(call(\"|test|f\", (4, 5, 6)), 3) + call(\"|test|f\", 1.5); public f(x) = x mod 0;",
         "Error on 'call'"},
        {u"try(call(\"|test|f\", (4, 5, 6)), 3); public f(x) = x mod 0;", "3"},
        {u"call(\"|test|f\", 1, (1, 2), 5); public f(x) = x * 2;", "((2, 10), (4, 10))"},
        {u"sum(call(\"|test|f\", vector(1, 1, 300))); public f(x) = x * x;", "9045050"},
        {u"c(f, \"ab\") + c(f, 2.5); c(g, x) = call(g, x) + call(g, x); public f(x) = x + x;",
         "abababab10"},
        {u"c(f, 2) + c(f, 3); c(g, x) = call(g, x); public f(x) = (x, x);", "(5, 5)"},
        // One call() of paths of the same length that differ in one unit
        // (at the end, in the middle of a long one), taking turns once
        // their targets have run.
        {u"(c(f1, 1), c(f1, 2), c(f2, 3), c(f2, 4), c(f1, 5), c(f2, 6), c(f1, 7));"
         u"c(h, x) = call(h, x); public f1(x) = x + 1; public f2(x) = x * 10;",
         "(2, 3, 30, 40, 6, 60, 8)"},
        {u"(c(p_ab_first_of_the_twins, 5), c(p_ab_first_of_the_twins, 6), "
         u"c(p_ab_other_of_the_twins, 5), c(p_ab_other_of_the_twins, 6), "
         u"c(p_ab_first_of_the_twins, 7), c(p_ab_other_of_the_twins, 7));"
         u"c(h, x) = call(h, x); public p_ab_first_of_the_twins(x) = x + 1;"
         u"public p_ab_other_of_the_twins(x) = x + x;",
         "(6, 7, 10, 12, 8, 14)"},
        {u"c(p, 1) + c(p, 2) + c(p, 3); c(g, x) = call(g, x); public k = 7; p = \"|test|k\";",
         "21"},
        {u"c(f, 1) + c(f, 2); c(g, x) = call(g, x); public f(x, y) = x;", "Error on 'call'"},
        {u"c(f, 1) + c(f, 2); c(g, x) = call(g, x); public f(x) = print(x) + 1;",
         "Error on 'call'"},
        {u"call(\"|test|f\", 1) + call(\"|test|f\", 1); public f(x) = n; n = 0 := LHS + 1;", "0"},
        // Errors: inside the target, wrapped at the place where it arose;
        // caught by a try around call() or inside the target.
        {u"call(\"|test|f\", 0); public f(x) = 1 mod x;", "Error on 'call'"},
        {u"try(call(\"|test|f\", 0), 5); public f(x) = 1 mod x;", "5"},
        {u"call(\"|test|f\", 0); public f(x) = try(1 mod x, 9);", "9"},
        {u"call(\"|test|f\", (1, 0, 2)); public f(x) = 1 mod x;", "Error on 'call'"},
        {u"call(\"|test|f\", (1, 2)); public f(x, y) = x;", "Error on 'call'"},
        {u"call(\"|test|f\", 1); f(x) = x;", "Error on 'call'"},
        {u"call(\"|test|nothing\", 1);", "Error on 'call'"},
        {u"call(\"|test|f\", 1.5, 1); public f(x) = x;", "Error on 'call'"},
        {u"try(call(\"|test|f\", (1, 2)), 4) + 1; public f(x) = x == 2 ? x mod 0 : x;", "5"},
        // print inside the target ends its evaluation, as a nested run.
        {u"call(\"|test|f\", 2) + 1; public f(x) = print(x) + 1;", "Error on 'call'"},
        {u"try(call(\"|test|f\", 2), 3); public f(x) = g(x) + 1; g(x) = print(x);", "3"},
    };
    for (const auto& program : programs) {
        outcome in_run = result(program.text, STACK_MIN_WORDS * 10, true);
        EXPECT_EQ(in_run, result(program.text, STACK_MIN_WORDS * 10, false))
            << utf8(program.text) << ": " << text_of(in_run);
        EXPECT_EQ(in_run, result(program.text, STACK_MIN_WORDS * 10, true, false))
            << utf8(program.text);
        EXPECT_EQ(text_of(in_run).rfind(program.result, 0), 0u)
            << utf8(program.text) << ": " << text_of(in_run);
    }
}

TEST_F(CallInRun, CountsTheDepthAndAsksAtTheDepthOfNestedRuns) {
    const struct {
        const char16_t* text;
        std::size_t questions; // asked when each is answered yes
    } programs[] = {
        // A target that calls call() again.
        {u"r(1); public r(n) = n > 10100 ? n : call(\"|test|r\", n + 1);", 1},
        // A target of small arithmetic, whose call() at each depth of a
        // recursion reaches the question's depth before the recursion's
        // own call, which asks again.
        {u"r(1); public r(n) = n > 10100 ? n : r(call(\"|test|i\", n)); public i(x) = x + 1;", 2},
        // The same over a tuple, whose two evaluations each ask.
        {u"r(1); public r(n) = n > 10100 ? n : r(call(\"|test|i\", (n, n))[1]);"
         u"public i(x) = x + 1;",
         3},
    };
    for (const auto& [program, questions] : programs)
        for (bool yes : {true, false}) {
            answer = yes;
            outcome in_run = result(program, STACK_MIN_WORDS * 400, true);
            // Nested runs recurse in the host, whose stack may end first.
            outcome nested = result(program, STACK_MIN_WORDS * 400, false);
            if (text_of(nested).find("nested too deeply") == std::string::npos) {
                EXPECT_EQ(in_run, nested) << text_of(in_run);
            }
            EXPECT_EQ(in_run, result(program, STACK_MIN_WORDS * 400, true, false)) << utf8(program);
            EXPECT_EQ(in_run.questions.size(), yes ? questions : 1u) << text_of(in_run);
            if (yes) {
                EXPECT_EQ(text_of(in_run), "10101");
            }
            if (!yes) {
                EXPECT_NE(text_of(in_run).find("Found too many recursive calls."),
                          std::string::npos);
            }
        }
}

TEST_F(CallInRun, RunsToTheEndOfTheStackAsNestedRuns) {
    const char16_t* programs[] = {
        u"s(1); public s(n) = try(call(\"|test|s\", n + 1), n);",
        u"m(1, 2); public m(a, b) = a < 0 ? 0 : call(\"|test|m\", 0, b, a + 1) + 1;",
        u"u(1); public u(n) = n < 0 ? 0 : call(\"|test|u\", n + 1) + 1;",
        // The loop's own call() of a path that a call gives.
        u"v(1); public v(n) = try(call(p, n + 1), n); p = \"|test|v\";",
        u"w(1); public w(n) = n < 0 ? 0 : call(p, n + 1) + 1; p = \"|test|w\";",
        // A target of small arithmetic, which the loop computes without a
        // frame.
        u"x(1); public x(n) = n < 0 ? 0 : x(call(p, n)) + 1; public p(y) = y + 1;",
        u"z(1); public z(n) = try(z(call(p, n)), n); public p(y) = y + 1;",
        u"y(1); public y(n) = n < 0 ? 0 : y(call(p, (n, n, n))[2]) + 1; public p(y) = y + 1;",
        u"v(1); public v(n) = try(v(call(p, (1, n, 2))[1]), n); public p(y) = y + 1;",
        // An iterated argument: the loop's own end of each evaluation.
        u"t(1); public t(n) = n < 0 ? 0 : call(\"|test|t\", (n + 1, -5))[1] + 1;",
    };
    for (const char16_t* program : programs) {
        // Sizes a word apart, so that the end falls at every word of the
        // frames; a try that catches the stack's end gives the depth.
        bool full = false, differs = false;
        outcome first;
        for (std::size_t n = STACK_MIN_WORDS; n < STACK_MIN_WORDS + 48; ++n) {
            outcome in_run = result(program, n, true);
            ASSERT_EQ(in_run, result(program, n, false))
                << utf8(program) << " on " << n << " words: " << text_of(in_run);
            full = full || text_of(in_run).find("Evaluation stack is full.") != std::string::npos;
            if (n == STACK_MIN_WORDS) first = in_run;
            differs = differs || !(in_run == first);
        }
        EXPECT_TRUE(full || differs) << utf8(program);
    }
}

} // namespace
} // namespace zfet::testing
