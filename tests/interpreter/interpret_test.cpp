// The main loop: conditions, constants, try, print, the wrapping of an
// uncaught error, the := replacement and the limits of the stack and of the
// value area.
#include <cmath>
#include <functional>

#include "interpreter/interpret.h"
#include "interpreter_testing.h"

namespace zfet::testing {
namespace {

using Emit = std::function<void(code_builder&)>;

// Each test assembles code into c by hand, evaluates it with run(c, c) and reads the value left at
// out. The source texts give the tokens their positions for the messages; what runs is the
// assembled code.
class MainLoop : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        c = container(u"c");
    }
    // c's own code, with c as the owner of its end instruction.
    void code(const Emit& emit, bool owned = true) {
        code_builder b;
        emit(b);
        // The old block is resized to zero before the pointer is overwritten, so a table of cases
        // can install one code after another in the same component.
        words_resize(c->oper1, 0);
        c->oper1 = b.finish(owned ? c : nullptr);
    }
    component* c = nullptr;
};

TEST_F(MainLoop, ConditionTakesABranchOrRefusesATuple) {
    lstring src = source(u"x ? 2 : 3");
    // Token offsets count from 0 and the end is exclusive, while messages count columns from 1:
    // the '?' at offset 2 is reported as (1,3).
    token ask = token_of(src, 2, 3);
    struct Case {
        const char* name;
        Emit condition;
        const char* expected;
    };
    // The integer 0 selects the second branch, but an empty string counts as true and takes the
    // first. A tuple is refused even though its first member is 1.
    const Case cases[] = {
        {"one", [](code_builder& b) { b.integer(1); }, "2"},
        {"zero", [](code_builder& b) { b.integer(0); }, "3"},
        {"empty string", [](code_builder& b) { b.string(u""); }, "2"},
        {"tuple", [](code_builder& b) { b.integer(1), b.integer(0), b.comma(2); },
         "Error on '?' at (1,3) in test:\r\nCondition must evalute to a single value."},
    };
    for (const Case& k : cases) {
        code([&](code_builder& b) {
            k.condition(b);
            b.condition(
                ask, [&] { b.integer(2); }, [&] { b.integer(3); });
        });
        // The code ends with c as its owner, so its result may be cached. Moving the counter makes
        // each case evaluate its own code and not return the result of the case before.
        change_counter(true);
        Word* after = run(c, c);
        EXPECT_EQ(result_text(), k.expected) << k.name;
        // The top must lie right behind the value and its trailer word. A condition or a branch
        // value left on the stack would move it.
        EXPECT_EQ(after, out + value_size(out) + 1) << k.name;
    }
}

TEST_F(MainLoop, ConstantsTrueFalseAndTheComputedOnes) {
    code([](code_builder& b) {
        b.plain(Const_true), b.plain(Const_false), b.plain(Const_e), b.plain(Const_pi),
            b.plain(Const_i);
        b.comma(5);
    });
    run(c, c);
    ASSERT_TRUE(is_tuple_header(out[0])) << result_text();
    // A tuple starts with its header and a word holding the size of its members, so the first
    // member is at out + 2. Members have no trailers of their own, and value_next steps from one
    // to the next.
    Word* m = out + 2;
    EXPECT_EQ(m[0], HDR_TRUE);
    m = value_next(m);
    EXPECT_EQ(m[0], HDR_FALSE);
    m = value_next(m);
    EXPECT_DOUBLE_EQ(value_get_float(m), std::exp(1.0));
    m = value_next(m);
    EXPECT_DOUBLE_EQ(value_get_float(m), std::acos(-1.0));
    m = value_next(m);
    // The header is asserted first, because the two reads below are meaningful for a complex value
    // alone.
    ASSERT_EQ(m[0], HDR_COMPLEX);
    EXPECT_DOUBLE_EQ(complex_real(m), 0.0);
    EXPECT_DOUBLE_EQ(complex_imag(m), 1.0);
}

TEST_F(MainLoop, UncaughtErrorIsWrappedWithTheFailingToken) {
    // 5 mod 0 inside g, called from c: the message names the mod.
    lstring src = source(u"g + 1\ng = 5 mod 0");
    component* g = member(c, u"g");
    code_builder gb;
    // The mod token starts at offset 12 and the second line at offset 6, which gives column 12 - 6
    // + 1 = 7 in the expected message.
    gb.integer(5), gb.integer(0), gb.op(23, token_of(src, 12, 15));
    g->oper1 = gb.finish(g);
    code([&](code_builder& b) {
        b.call(g, token_of(src, 0, 1));
        // The 1 and the + still follow the call. The expected text names 'mod' once, so the error
        // must pass through c without being wrapped again for the call or the +.
        b.integer(1);
        b.op(42, token_of(src, 2, 3));
    });
    run(c, c);
    EXPECT_EQ(result_text(), "Error on 'mod' at (2,7) in test:\r\nDivision by zero.");
}

TEST_F(MainLoop, WrappingLeavesOutTheQuotesOfALiteralToken) {
    lstring src = source(u"\"ab\".x");
    code_builder b;
    // The token covers offsets 0 to 3, both double quotes included. They already delimit the name,
    // so the message shows "ab" without the apostrophes put around other tokens.
    b.op(43, token_of(src, 0, 4));
    Word error[] = {error_header(91)};
    // Nothing is run here: the wrapping reads the token straight from the words of the unfinished
    // code. The result must be non-null before the text at out is read.
    Word* end = wrap_error_at(out, error, b.w.data());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(utf8(error_text(out)),
              "Error on \"ab\" at (1,1) in test:\r\nOperand value type is not supported.");
}

TEST_F(MainLoop, PrintStopsTheRunWithItsPlaceAndTheValue) {
    // 7 + print((1, 2)): the print ends everything before the + runs.
    lstring src = source(u"7 + print((1, 2))");
    code([&](code_builder& b) {
        // The 7 is already on the stack when print runs. The result must still begin at out, so
        // the printed value has to replace what lies below it and not just its own argument.
        b.integer(7);
        b.integer(1), b.integer(2), b.comma(2);
        b.op(Func_print, token_of(src, 4, 9));
        b.op(42, token_of(src, 2, 3));
    });
    run(c, c);
    EXPECT_EQ(result_text(), "[On \"print\" at (1,5) in test]\r\n(1, 2)");
}

TEST_F(MainLoop, TryRunsTheNextAlternativeOnlyForAnErrorInside) {
    lstring src = source(u"try(5 mod 0, 2) + 5 mod 0");
    token t = token_of(src, 0, 3);
    token mod = token_of(src, 6, 9);
    token plus = token_of(src, 16, 17);
    // The mod token is shared by the cases, so a failure emitted after the try is also reported at
    // column 7, the place of the first mod in the source.
    auto failing = [&](code_builder& b) { b.integer(5), b.integer(0), b.op(23, mod); };
    struct Case {
        const char* name;
        Emit emit;
        const char* expected;
    };
    const Case cases[] = {
        {"second alternative",
         [&](code_builder& b) {
             // The error of the first alternative is dropped together with its message, and the 2
             // stands where the try began.
             b.try_(
                 t, [&] { failing(b); }, [&] { b.integer(2); });
         },
         "2"},
        {"first alternative kept",
         [&](code_builder& b) {
             b.try_(
                 t, [&] { b.integer(1); }, [&] { failing(b); });
         },
         "1"},
        {"last alternative fails",
         [&](code_builder& b) {
             // The second failure carries the plus token to tell it from the first. Column 17 in
             // the message shows that the error of the last alternative is the one that remains.
             b.try_(
                 t, [&] { failing(b); }, [&] { b.integer(5), b.integer(0), b.op(23, plus); });
         },
         "Error on '+' at (1,17) in test:\r\nDivision by zero."},
        {"error after the try",
         [&](code_builder& b) {
             b.try_(
                 t, [&] { b.integer(1); }, [&] { b.integer(2); });
             // The try has already finished with 1, so its unused alternative must not catch this
             // error.
             failing(b);
             b.op(42, plus);
         },
         "Error on 'mod' at (1,7) in test:\r\nDivision by zero."},
        {"error before the try",
         [&](code_builder& b) {
             // This error arises before the try is entered, so the alternatives that would succeed
             // must not replace it.
             failing(b);
             b.try_(
                 t, [&] { b.integer(1); }, [&] { b.integer(2); });
             b.op(42, plus);
         },
         "Error on 'mod' at (1,7) in test:\r\nDivision by zero."},
        {"nested try",
         [&](code_builder& b) {
             // The refusal is the result although the outer try still has the alternative 2, so it
             // is not caught like an ordinary error.
             b.try_(
                 t, [&] { b.try_(t, [&] { b.integer(1); }); }, [&] { b.integer(2); });
         },
         "Error on 'try' at (1,1) in test:\r\nA try() inside another is not allowed."},
    };
    for (const Case& k : cases) {
        code([&](code_builder& b) { k.emit(b); });
        change_counter(true);
        run(c, c);
        EXPECT_EQ(result_text(), k.expected) << k.name;
    }
}

TEST_F(MainLoop, TryCatchesAnErrorLeavingACalledComponent) {
    lstring src = source(u"try(g, 7)\ng = 5 mod 0");
    component* g = member(c, u"g");
    code_builder gb;
    gb.integer(5), gb.integer(0), gb.op(23, token_of(src, 16, 19));
    g->oper1 = gb.finish(g);
    code([&](code_builder& b) {
        // The failing mod is in g's code, not in the alternative itself. The error has to leave
        // g's evaluation and return to the try in c, which then goes on with 7.
        b.try_(
            token_of(src, 0, 3), [&] { b.call(g, token_of(src, 4, 5)); }, [&] { b.integer(7); });
    });
    run(c, c);
    EXPECT_EQ(result_text(), "7");
}

// 0 := LHS + 1, without a result cache so that every run reaches the :=.
class Replacement : public MainLoop {
  protected:
    void SetUp() override {
        MainLoop::SetUp();
        // The token for the left side takes offsets 0 and 1, the digit and the space behind it.
        src = source(u"0 := LHS + 1");
        code(
            [&](code_builder& b) {
                b.replacement(
                    token_of(src, 0, 2), c, [&] { b.integer(0); },
                    [&] {
                        b.lhs();
                        b.integer(1);
                        b.op(42, token_of(src, 9, 10));
                    });
            },
            false);
    }
    std::int64_t next_run(component* context) {
        change_counter(true);
        return again(context);
    }
    // Without a change of the counter a further run must read the stored value and leave it alone.
    // The context may differ from c, which is the component being run in either case.
    std::int64_t again(component* context) {
        run(context, c);
        return result_integer();
    }
    lstring src;
};

TEST_F(Replacement, CountsOncePerChangeOfTheCounter) {
    // The left side gives the first LHS, so the first run stores 0 + 1 = 1. Later changes start
    // from the stored value, giving 2 and then 3; the repeated run between them adds nothing.
    EXPECT_EQ(next_run(c), 1);
    EXPECT_EQ(next_run(c), 2);
    EXPECT_EQ(again(c), 2);
    EXPECT_EQ(next_run(c), 3);
    // Three replacements of the same := leave a single entry in the set.
    EXPECT_EQ(pointer_set_count(&c->replacement), 1);
}

TEST_F(Replacement, AnotherContextReadsTheStoredValueWithoutCounting) {
    component* other = container(u"other");
    EXPECT_EQ(next_run(c), 1);
    EXPECT_EQ(next_run(other), 1);
    EXPECT_EQ(next_run(other), 1);
    // The counter moved twice for the other context. A 2 here, not a 4, shows that those runs did
    // not evaluate the right side.
    EXPECT_EQ(next_run(c), 2);
}

TEST_F(MainLoop, AnUnchangedReplacementIsNotRegistered) {
    lstring src = source(u"5 := LHS");
    code(
        [&](code_builder& b) {
            // The right side yields the stored 5 again. With no new value there is nothing to
            // register, so the set stays empty.
            b.replacement(
                token_of(src, 0, 2), c, [&] { b.integer(5); }, [&] { b.lhs(); });
        },
        false);
    change_counter(true);
    run(c, c);
    EXPECT_EQ(result_integer(), 5);
    EXPECT_EQ(pointer_set_count(&c->replacement), 0);
}

TEST_F(MainLoop, AValueLargerThanTheAreaIsRefused) {
    // The area holds 1000 words; the right side is a string of 1500 words.
    std::u16string big(2998, u'x');
    lstring src = source(u"0 := s");
    code(
        [&](code_builder& b) {
            b.replacement(
                token_of(src, 0, 2), c, [&] { b.integer(0); }, [&] { b.string(big.c_str()); });
        },
        false);
    change_counter(true);
    run(c, c);
    ASSERT_TRUE(result_is_error());
    EXPECT_EQ(utf8(error_text(out)),
              "Error on '0 ' at (1,1) in test:\r\nThe value is too large to be kept by ':='.");
    // The stored value is still the first one, and the code after the area is intact.
    change_counter(true);
    run(c, c);
    EXPECT_TRUE(result_is_error());
}

TEST_F(MainLoop, AValueTooLargeForTheStackIsAnErrorValue) {
    // The 40000 units and the terminator need 20001 words of data, which must exceed the room of
    // the fixture's stack.
    std::u16string big(2 * 20000, u'x');
    code([&](code_builder& b) { b.string(big.c_str()); });
    Word* after = run(c, c);
    ASSERT_TRUE(result_is_error());
    // A string instruction is emitted without a token, so the message falls back to the
    // component's name and the position (1,1).
    EXPECT_EQ(utf8(error_text(out)), "Error on 'c' at (1,1) in test:\r\nEvaluation stack is full.");
    EXPECT_LT(after, stack_array() + stack_words());
}

TEST_F(MainLoop, CompileErrorAndAbsentCodeAreTheResult) {
    // A local array takes the place of the evaluation stack, since neither call has any code to
    // run.
    Word frame[16] = {};
    Word compile_error[] = {error_header(22)};
    // An error header in place of code is copied as the result: one word for the error and one for
    // its trailer.
    EXPECT_EQ(interpret(frame, compile_error), frame + 2);
    EXPECT_EQ(frame[0], error_header(22));
    EXPECT_EQ(interpret(frame, nullptr), frame + 1);
    // The first call left an error header in this word, so the zero shows that null code writes
    // its own single word and does not just advance the top.
    EXPECT_EQ(frame[0], 0u);
}

} // namespace
} // namespace zfet::testing
