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
        // A float parameter, which the loop copies as the general step does.
        {u"k(0.5); k(x) = x < 0 ? x : k(x + 1) * 2;", false},
        // Two components calling each other; a callee that begins otherwise.
        {u"m(1); m(n) = p(n) + 1; p(n) = 2 * m(n + 1);", false},
        // Calls of a call's result, and a condition on a computed value.
        {u"q(1); q(n) = (n > 0 and n < 1000000000) ? q(q(n) * 0 + n + 1) : 0;", false},
        // The result is the depth where the stack ran out; the test's
        // branches write less than the test's general steps would check.
        {u"r(1); r(n) = n < 0 ? n : try(r(n + 1), n);", true},
        {u"s(1); s(n) = try(s(n + 1) + 1, n - 1 < 0 ? 0 : n);", true},
        // Calls of two and three members, which the loop passes unpacked
        // with their frame where the general steps put it after packing.
        {u"t(1, 2); t(a, b) = a < 0 ? b : t(a + 1, b // 2) + 1;", false},
        {u"u(1, 2, 3); u(a, b, c) = a < 0 ? c : u(a + 1, c, b mod 5) - a;", false},
        {u"v(1, 2); v(a, b) = a < 0 ? b : try(v(a + 1, b + 1), a);", true},
        {u"w(1, 2, 3.5); w(a, b, c) = try(w(a + 1, c, b) + 1, a);", true},
        // Calls of three members to a callee that begins by comparing its
        // first and third parameters: integers, and an integer with a float
        // every other call.
        {u"x(1, 2, 0); x(a, b, c) = a < c ? b : x(a + 1, c, b) + a;", false},
        {u"x(1, -2.5, 0); x(a, b, c) = a < c ? b : x(a + 1, c, b) + a;", false},
        // Four and five members, which the loop packs in place.
        {u"q(1, 2, 3, 4); q(a, b, c, d) = a < 0 ? d : q(a + 1, c, d, b) + 1;", false},
        {u"p(1, 2, 3, 4, 5.5); p(a, b, c, d, e) = try(p(a + 1, e, b, c, d) + 1, a);", true},
        // x op y of two parameters, and its branch.
        {u"e(1, 2); e(a, b) = a > b ? a : e(a + 1, b + a) - b;", false},
        // Member calls and accesses on a path string, the value kept in the
        // member's cache at each return.
        {u"m(1); public m(n) = try(\"|test\".m(n + 1), n);", true},
        {u"k(1); public k(n) = n < 0 ? 0 : \"|test\".v + k(n + 1); public v = 2;", false},
        // Accesses of a constant, written without a call, where the end of
        // the stack falls around them.
        {u"k(1); public k(n) = n < 0 ? 0 : k(n + 1) - \"|test\".v * 2; public v = 7;", false},
        {u"k(1); public k(n) = n < 0 ? 0 : try(k(n + 1) + \"|test\".v, n); public v = 5;", true},
        {u"k(1); public k(n) = try((\"|test\".v, n, n, n, n, k(n + 1)), n); public v = 5;", true},
        // Calls of a callee of one shape of small arithmetic, whose result
        // the loop writes without a frame.
        {u"f(1); f(n) = n < 0 ? 0 : f(g(n)) + 1; g(x) = x + 1;", false},
        {u"f(1); f(n) = try(f(g(n)) + g(n), n); g(x) = x * x mod 7 + x;", true},
        {u"f(1); f(n) = try((g(n), n, n, n, f(n + 1)), n); g(x) = x * 3;", true},
        // call() of a target of one shape of small arithmetic, whose
        // result the loop writes without the evaluation's frame.
        {u"f(1); f(n) = n < 0 ? 0 : f(call(p, n)) + 1; public p(x) = x + 1;", false},
        {u"f(1); f(n) = try(f(call(p, n)) + call(q, n), n); public p(x) = x + 1;"
         u"public q(x) = x * x;",
         true},
        {u"y(1, \"ab\"); y(n, s) = n < 0 ? s : y(n + 1, s + \"c\");", false},
        {u"z(1, (1, 2)); z(n, t) = try(z(n + 1, t), n);", true},
        // A bracket that no call takes, packed by the loop, and strings
        // joined and returned.
        {u"j(1); j(n) = n < 0 ? \"\" : tostr(10, n mod 10) + j(n + 1);", false},
        {u"p(1); p(n) = n < 0 ? (0, 0) : (n, 2.5, \"ab\", (n, n)) + p(n + 1)[1];", false},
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
        u"s(1, 300); s(a, b) = a == b ? a mod 7 : s(a, (a + b) // 2) + s((a + b) // 2 + 1, b);",
        // Integers returned and taken by the steps after the call: an
        // operation with a constant, an argument, a member call's argument,
        // a return after the skip of a condition's branch.
        u"(a(18), a(19)); a(n) = n < 2 ? \"|test\".c(n) : b(a(n - 1)) * 3 - a(n - 2) // 2 + "
        u"\"|test\".c(a(n - 2)); b(x) = x mod 1000 + x; public c(x) = x < 0 ? 0 : x mod 77 - 1;",
        // Callees of one shape of small arithmetic: each operation, results
        // that are no integers, a rule that gives none, a shape of the
        // parameter twice, integers that wrap.
        u"(p(3), p(3), p(4294967296), q(5), q(5), r(-2), r(-2), t(9), t(9), u(2), u(2),"
        u" u(40), w(-5), w(-5), e(6), e(6), v(4), v(4), try(z(4), 1), try(z(4), 2));"
        u"p(x) = x * x; q(x) = x + 1; r(x) = x - 9223372036854775807; t(x) = x / 2;"
        u"u(x) = x < 30; w(x) = x // 2; e(x) = x == x; v(x) = x - x; z(x) = x mod 0;",
        // The same shapes as targets of call(), and arguments that are no
        // integers.
        u"(k(p, 3), k(p, 4294967296), k(q, 5), k(r, -2), k(t, 9), k(u, 2), k(u, 40), k(w, -5),"
        u" k(e, 6), k(v, 4), try(k(z, 4), 1), k(p, 2.5), k(q, \"a\"), j(p, 7), j(w, -9));"
        u"k(g, x) = (call(g, x), call(g, x)); j(g, x) = call(g, x) * 2 + call(g, x) // 3 - 1;"
        u"public p(x) = x * x; public q(x) = x + 1; public r(x) = x - 9223372036854775807;"
        u"public t(x) = x / 2; public u(x) = x < 30; public w(x) = x // 2; public e(x) = x == x;"
        u"public v(x) = x - x; public z(x) = x mod 0;",
        // Accesses of constants, and a constant cached by its access and then
        // called by its name.
        u"s(1, 300); s(a, b) = a == b ? \"|test\".f(a mod 5) : s(a, (a + b) // 2) + s((a + b) "
        u"// 2 + 1, b); public f(r) = g(r) * 3 + \"|test\".u; g(x) = x * x; public u = 1;",
        u"(s(1, 40), u); s(a, b) = a == b ? \"|test\".u - u : s(a, (a + b) // 2) + s((a + b) // "
        u"2 + 1, b); public u = -9223372036854775807;",
        u"k(0, 1, 2); k(a, b, c) = a > 20 ? (a, b, c) : k(a + 1, c, b + a // 3);",
        u"p(1, (2, 3)) + p(4, (5, 6)); p(a, t) = a + t[1] + t[2];",
        u"r(0, 1, 2, 3, 4); r(a, b, c, d, e) = a > 30 ? (a, b, c, d, e) : r(a + 1, e, d + a, c, "
        u"b);",
        u"w(0, \"x\", (1, 2), 2.5); w(a, s, t, x) = a > 9 ? (s, t, x) : w(a + 1, s + a, t, x * 2);",
        u"strlen(j(1, 300)) + strlen(j(1, 30) + 2); j(a, b) = a == b ? tostr(10, a mod 10) : "
        u"j(a, (a + b) // 2) + j((a + b) // 2 + 1, b);",
        u"f(1.5, 2.25, 12); f(x, y, n) = n == 0 ? (x, y) : f(x * y, y - x, n - 1) + (x, y);",
        // An integer returned goes on into the steps that take it as
        // their operand: y op c, x op y with y returned or pushed after
        // it, a call's argument.
        u"k(14); k(n) = n < 1 ? n : k(n - 1) - 3 + k(n - 2) // 2 - n + k(k(n - 3) mod 5) * 2;",
        // Every comparison of two parameters tested by a condition, below,
        // at and above, at the ends of the integers; sums and differences
        // of two parameters that wrap.
        u"((t(m, M), t(M, m), t(m, m), t(M, M), t(-1, 0), t(0, -1), t(5, 5)), d(m, M), d(M, m));"
        u"m = -9223372036854775807 - 1; M = 9223372036854775807;"
        u"t(a, b) = (a < b ? 1 : 0, a > b ? 1 : 0, a <= b ? 1 : 0, a >= b ? 1 : 0,"
        u" a == b ? 1 : 0, a = b ? 1 : 0, a != b ? 1 : 0);"
        u"d(a, b) = (a + b, a - b, b - a, a + a);",
    };
    for (const char16_t* program : programs) {
        std::vector<Word> loop = result(program, STACK_MIN_WORDS * 10, true);
        EXPECT_EQ(loop, result(program, STACK_MIN_WORDS * 10, false)) << utf8(program);
        EXPECT_FALSE(loop.empty() || is_error_header(loop[0])) << text_of(loop);
    }
}

// The integer quotient and the remainder on the loop's paths (two
// parameters, a parameter and a constant, a constant and a parameter, the
// integer on top and a constant, powers of two among them) at
// the ends of the integers, by 0 and -1, by powers of two, near an integer
// quotient, and with floats, as the general steps give them.
TEST_F(CommonLoop, QuotientsAndRemaindersAsTheGeneralSteps) {
    const char16_t* program =
        u"(q(m, -1), q(m, 1), q(M, -1), q(0, 0), q(1, 0), q(-1, 0), q(-7, 2), q(7, -2),"
        u" q(9, 10), q(999999999, 1000000000), q(M, 3), q(m, 3), q(2.5, 0.5), q(-7.5, 2),"
        u" q(1, 0.0), q(3, 1.5), q(9007199254740993, 2), q(1999999, 2000000),"
        u" q(-1999999, 2000000), q(99999, 100000), q(199999, 200000), q(1125899906842623, 7),"
        u" q(1125899906842624, 7), q(1099511627775, 1099511627776), q(-1125899906842623, 9),"
        u" q(1099511627775, 1099511627775), q(3, 1099511627776), q(-9, 4),"
        u" q(-1125899906842623, 8), q(1125899906842623, 1024), q(-1, 549755813888),"
        u" q(-1125899906842624, 3), q(-3, 5), q(65535, 7), q(-65537, 7));"
        u"m = -9223372036854775807 - 1; M = 9223372036854775807;"
        u"q(a, b) = (a // b, a // 3, a // -1, 7 // b, b // a, try(a mod b, 0), try(a mod 3, 0),"
        u" (a + 0) // 2, (a - 0) // 1024, (a + 0) // 65536, (a - 0) // 131072, (a + 0) // 1,"
        u" (a - 0) // -2);";
    std::vector<Word> loop = result(program, STACK_MIN_WORDS * 10, true);
    EXPECT_EQ(loop, result(program, STACK_MIN_WORDS * 10, false));
    EXPECT_FALSE(loop.empty() || is_error_header(loop[0])) << text_of(loop);
    // x // y is the floor of the quotient x / y, which neither path takes
    // as a shape of its own.
    std::u16string floors = program;
    for (const char16_t* q : {u"a // b", u"a // 3", u"a // -1", u"7 // b", u"b // a",
                              u"(a + 0) // 2", u"(a - 0) // 1024", u"(a + 0) // 65536",
                              u"(a - 0) // 131072", u"(a + 0) // 1", u"(a - 0) // -2"}) {
        std::u16string from = q;
        std::u16string to = u"floor(" + from.substr(0, from.find(u'/')) + u"/" +
                            from.substr(from.find(u'/') + 2) + u")";
        floors.replace(floors.find(from), from.size(), to);
    }
    EXPECT_EQ(loop, result(floors.c_str(), STACK_MIN_WORDS * 10, true)) << utf8(floors.c_str());
}

// Calls of a bracket's members that the loop does not take, or takes only
// in part, and their errors: the words of the general steps.
TEST_F(CommonLoop, CallsOfSeveralMembersAsTheGeneralSteps) {
    const struct {
        const char16_t* text;
        const char* error; // the error's start, or null for a result
    } programs[] = {
        {u"f(1, 2, 3); f(a, b) = a;", "Argument structure is different"},
        {u"f(1, 2); f(a, b, c) = a;", "Argument structure is different"},
        {u"f(1, (2, 3)); f(a, (b, c)) = a + b + c;", nullptr},
        {u"f(1, (2, 3)); f(a, b) = b;", nullptr},
        {u"f(1, 2); f(a) = a;", nullptr},
        {u"f(1, 2, 3, 4); f(a, b, c, d) = a - b + c * d;", nullptr},
        {u"f(1, 2, 3, 4, 5, 6, 7, 8, 9); f(a, b, c, d, e, g, h, k, m) = a + m;", nullptr},
        {u"f(1, 2, 3, 4, 5); f(a, b, c, d, (e, g)) = a;", "Argument structure is different"},
        {u"f(\"a\", 2.5, (1, 2)); f(a, b, c) = (c, b, a);", nullptr},
        {u"f(1, 1 mod 0); f(a, b) = a;", "Division by zero."},
        {u"g(3); g(n) = n == 0 ? 0 : f(n, g(n - 1)); f(a, b) = a + b;", nullptr},
    };
    for (const auto& program : programs) {
        std::vector<Word> loop = result(program.text, STACK_MIN_WORDS * 10, true);
        EXPECT_EQ(loop, result(program.text, STACK_MIN_WORDS * 10, false)) << utf8(program.text);
        if (program.error != nullptr) {
            EXPECT_NE(text_of(loop).find(program.error), std::string::npos)
                << utf8(program.text) << ": " << text_of(loop);
        } else {
            EXPECT_FALSE(loop.empty() || is_error_header(loop[0]))
                << utf8(program.text) << ": " << text_of(loop);
        }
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
