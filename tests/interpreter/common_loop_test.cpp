// The interpreter's common loop, which checks the stack's room once where a
// run of its steps begins, against the general steps, which check it at every
// write: the same programs give the same words with the loop on and off,
// wherever the end of the stack falls among the steps of a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdint>
#include <functional>

#include "components/component_testing.h"
#include "components/entry.h"
#include "interpreter/interpret.h"
#include "interpreter_testing.h"
#include "support/text.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

class CommonLoop : public ComponentTest {
  protected:
    void TearDown() override {
        set_common_loop(true);
        ComponentTest::TearDown();
    }
    // The words of the result of the text evaluated on a stack of n words.
    std::vector<Word> result(const char16_t* text, std::size_t n, bool loop) {
        engine::start(n);
        set_engine_host(&host);
        root = root_container();
        out = stack_array();
        set_common_loop(loop);
        Word* end = evaluate_text(out, text, u"test", nullptr);
        set_common_loop(true);
        return std::vector<Word>(out, end);
    }
    static std::string text_of(const std::vector<Word>& words) {
        if (words.empty() || !is_error_header(words[0])) return "(no error)";
        return utf8(error_text(words.data()));
    }
};

TEST_F(CommonLoop, RecursionsToTheEndOfTheStackAsTheGeneralSteps) {
    const struct {
        const char16_t* text;
        bool caught; // a try in each frame catches the error of the call that ran out of room
    } programs[] = {
        // A test of the parameter, a call of x + 1, a sum returned.
        {u"f(1); f(n) = n < 0 ? 0 : f(n + 1) + 1;", false},
        // A difference returned, a parameter returned.
        {u"g(1); g(n) = n == 0 ? n : g(n + 1) - n;", false},
        // Tuples around the call, a constant pushed, a product of the shape x op c.
        {u"h(1); h(n) = n < 0 ? (n, n) : (n + 1, h(n + 2), 3 * n);", false},
        // A float parameter, which the loop leaves to the general steps.
        {u"k(0.5); k(x) = x < 0 ? x : k(x + 1) * 2;", false},
        // Two components calling each other; a callee that begins otherwise.
        {u"m(1); m(n) = p(n) + 1; p(n) = 2 * m(n + 1);", false},
        // Calls of a call's result, and a condition on a computed value.
        {u"q(1); q(n) = (n > 0 and n < 1000000000) ? q(q(n) * 0 + n + 1) : 0;", false},
        // The result is the depth where the stack ran out; the test's
        // branches write less than the test's general steps would check.
        {u"r(1); r(n) = n < 0 ? n : try(r(n + 1), n);", true},
        {u"s(1); s(n) = try(s(n + 1) + 1, n - 1 < 0 ? 0 : n);", true},
    };
    for (const auto& program : programs) {
        bool full = false;
        std::vector<Word> first;
        bool differs = false;
        // Sizes a word apart, so that the end falls at every word of a frame.
        for (std::size_t n = STACK_MIN_WORDS; n < STACK_MIN_WORDS + 48; ++n) {
            std::vector<Word> loop = result(program.text, n, true);
            std::vector<Word> general = result(program.text, n, false);
            ASSERT_EQ(loop, general) << utf8(program.text) << " on " << n
                                     << " words: " << text_of(loop) << " / " << text_of(general);
            full = full || text_of(loop).find("Evaluation stack is full.") != std::string::npos;
            if (first.empty()) first = loop;
            differs = differs || loop != first;
        }
        if (program.caught) {
            EXPECT_TRUE(differs) << utf8(program.text);
        } else {
            EXPECT_TRUE(full) << utf8(program.text);
        }
    }
}

TEST_F(CommonLoop, RecursionsThatEndAsTheGeneralSteps) {
    const char16_t* programs[] = {
        u"fib(15); fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);",
        u"f(300); f(n) = n <= 0 ? (0, 0) : (f(n - 1)[1] + n, n);",
        u"g(40) + g(2.5); g(x) = x < 1 ? x : g(x - 1) + g(x / 4);",
        u"h(12, 3); h(a, b) = a == 0 ? b : h(a - 1, b + a);",
    };
    for (const char16_t* program : programs) {
        std::vector<Word> loop = result(program, STACK_MIN_WORDS * 10, true);
        EXPECT_EQ(loop, result(program, STACK_MIN_WORDS * 10, false)) << utf8(program);
        EXPECT_FALSE(loop.empty() || is_error_header(loop[0])) << text_of(loop);
    }
}

// x op c ? 1 : 0 with x a parameter and c an integer constant, which the
// loop decides at once by the range of the integers for which it holds:
// every comparison, constants at the ends of the integers and next to 0,
// arguments around each, as the general steps give them.
class ParameterTests : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        c = container(u"c");
    }
    void TearDown() override {
        set_common_loop(true);
        InterpreterTest::TearDown();
    }
    std::string result_of(component* f, std::int64_t x, bool loop) {
        Word argument[4];
        write_integer(argument, x);
        argument[3] = trailer_word(3);
        set_common_loop(loop);
        // The second call decodes f's code: the loop then takes its test.
        run(c, f, argument);
        run(c, f, argument);
        set_common_loop(true);
        return result_text();
    }
    component* c = nullptr;
};

TEST_F(ParameterTests, EveryComparisonWithAConstantAsTheGeneralSteps) {
    lstring src = source(u"x < 1 ? 1 : 0");
    const Word comparisons[] = {LessThan, GreaterThan, LessOrEqual, GreaterOrEqual,
                                EqualTo,  NotEqual,    Assignment};
    const std::int64_t constants[] = {INT64_MIN, INT64_MIN + 1, -1, 0, 1, INT64_MAX - 1, INT64_MAX};
    int made = 0;
    for (Word id : comparisons) {
        for (std::int64_t k : constants) {
            std::u16string name = u"f" + std::u16string(1, char16_t(u'A' + made / 26)) +
                                  std::u16string(1, char16_t(u'a' + made % 26));
            ++made;
            component* f = member(c, name.c_str());
            parameters(f, {u"x"});
            code_builder b;
            b.parameter(0);
            b.integer(k);
            b.op(id, token_of(src, 2, 3));
            b.condition(
                token_of(src, 6, 7), [&] { b.integer(1); }, [&] { b.integer(0); });
            f->oper1 = b.finish(f);
            auto near = [](std::int64_t v, int d) {
                return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) + std::uint64_t(d));
            };
            for (std::int64_t x : {INT64_MIN, INT64_MIN + 1, near(k, -1), k, near(k, 1),
                                   std::int64_t(0), INT64_MAX}) {
                std::string loop = result_of(f, x, true);
                EXPECT_EQ(loop, result_of(f, x, false))
                    << "comparison " << id << " of " << x << " with " << k;
                EXPECT_TRUE(loop == "1" || loop == "0") << loop;
            }
        }
    }
}

} // namespace
} // namespace zfet::testing
