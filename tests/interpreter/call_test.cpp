// Component calls: the result cache, parameters and their mismatch error,
// the recursion question, replacing components, member access and member
// call, call() with its deep copy, eval's usage check and the entry.
#include <functional>

#include "interpreter/control.h"
#include "interpreter_testing.h"

namespace zfet::testing {
namespace {

// Fixture for running instruction code that the tests assemble by hand, so each one decides
// exactly which instructions a component holds. Container c is made anew for every test and
// usually stands as both the context and the component to run.
class Calls : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        c = container(u"c");
    }
    // Gives k new committed code, letting go of the old block before the pointer to it is
    // overwritten. A result that k has already cached is not touched here, so a test that replaces
    // code has to call change_counter(true) before the next run or it may see the old value.
    static void code(component* k, const std::function<void(code_builder&)>& emit) {
        code_builder b;
        emit(b);
        words_resize(k->oper1, 0);
        k->oper1 = b.finish(k);
    }
    component* c = nullptr;
};

// The host counts how often the outsider value is read, which shows whether g was really computed
// or came from its cache. The sum 80 alone could not tell the two apart.
TEST_F(Calls, AParameterlessComponentIsComputedOncePerCounterAndContext) {
    lstring src = source(u"g + g");
    component* g = member(c, u"g");
    code(g, [&](code_builder& b) { b.outsider(7, token_of(src, 0, 1)); });
    code(c, [&](code_builder& b) {
        b.call(g, token_of(src, 0, 1));
        b.call(g, token_of(src, 4, 5));
        b.op(42, token_of(src, 2, 3));
    });
    change_counter(true);
    run(c, c);
    EXPECT_EQ(result_integer(), 80);
    // Two calls of g within one run cost a single read, as the second call finds the result of the
    // first.
    EXPECT_EQ(counter_host.reads, 1);
    run(c, c); // c's own result is cached as well
    EXPECT_EQ(result_integer(), 80);
    EXPECT_EQ(counter_host.reads, 1);
    // The counter has not changed here. The other context alone makes the cached result of g
    // unusable, which brings the reads to 2.
    run(container(u"other"), g); // another context computes again
    EXPECT_EQ(counter_host.reads, 2);
    change_counter(true);
    run(c, c);
    EXPECT_EQ(result_integer(), 80);
    EXPECT_EQ(counter_host.reads, 3);
}

// Follows one cache through both of its forms: 1000 characters do not fit the inline space and
// need a separate block, while a single integer afterwards must bring the cache back to the inline
// space.
TEST_F(Calls, ALargeResultIsCachedInABlockOfItsOwn) {
    lstring src = source(u"g");
    component* g = member(c, u"g");
    std::u16string big(1000, u'b');
    code(g, [&](code_builder& b) { b.string(big.c_str()); });
    code(c, [&](code_builder& b) { b.call(g, token_of(src, 0, 1)); });
    change_counter(true);
    run(c, c);
    ASSERT_NE(g->cache, nullptr);
    EXPECT_NE(g->cache, g->cache_inline);
    // The words are saved before the next run writes over out. Comparing them as words also covers
    // headers and sizes, which a comparison of the text would miss.
    std::vector<Word> first(out, out + value_size(out));
    run(c, g); // a cache hit: the copy comes from the block
    EXPECT_EQ(std::vector<Word>(out, out + value_size(out)), first);
    EXPECT_EQ(result_text(), to_utf8(big.c_str()));
    // A small result goes back inline and the block is released.
    code(g, [](code_builder& b) { b.integer(1); });
    // Without a new counter value, c and g would answer from their caches and the new code would
    // not run.
    change_counter(true);
    run(c, c);
    EXPECT_EQ(result_integer(), 1);
    EXPECT_EQ(g->cache, g->cache_inline);
}

TEST_F(Calls, AParameterTakesTheWholeTupleMember) {
    component* f = member(c, u"f");
    parameters(f, {u"a", u"b"});
    code(f, [](code_builder& b) { b.parameter(1); });
    // (1, (2, 3))
    Word argument[] = {tuple_header(2),
                       11,
                       HDR_INTEGER,
                       0,
                       1,
                       tuple_header(2),
                       6,
                       HDR_INTEGER,
                       0,
                       2,
                       HDR_INTEGER,
                       0,
                       3};
    // The second word of each tuple counts the words of its members. The inner tuple has two
    // integers of 3 words, so 6; the outer one has an integer of 3 words and the inner tuple of 2
    // + 6, so 11. Parameter 1 counts from zero and must yield the inner tuple whole.
    run(c, f, argument);
    EXPECT_EQ(result_text(), "(2, 3)");
}

TEST_F(Calls, AnArgumentOfAnotherStructureIsError53) {
    lstring src = source(u"f(1, 2, 3) + h");
    component* f = member(c, u"f");
    parameters(f, {u"a", u"b"});
    code(f, [](code_builder& b) { b.parameter(0); });
    code(c, [&](code_builder& b) {
        // The three values are joined into one tuple, so f, which has two parameters, receives (v,
        // v, v).
        b.integer(1), b.integer(2), b.integer(3), b.comma(3);
        b.call(f, token_of(src, 0, 1));
    });
    run(c, c);
    EXPECT_EQ(result_text(), "Error on 'f' at (1,1) in test:\r\n"
                             "Argument structure is different from parameter structure.\r\n"
                             "Argument structure is (v, v, v) instead of (v, v).");

    component* h = member(c, u"h");
    parameters(h, {u"x"});
    code(h, [](code_builder& b) { b.parameter(0); });
    // Here h is run directly with no argument at all, which the error must show as the empty
    // structure ().
    run(c, h);
    EXPECT_EQ(result_text(), "Error on 'h' at (1,1) in test:\r\n"
                             "Argument structure is different from parameter structure.\r\n"
                             "Argument structure is () instead of (v).");
}

// f consists of a call to itself, so no call of it ever finishes and no cached result can end the
// recursion. What stops it is either the answer to the host's question or the end of the stack.
class Recursion : public Calls {
  protected:
    void SetUp() override {
        Calls::SetUp();
        // The stack has to be large enough for the question to come before it is full, yet finite,
        // so that a recursion allowed to continue still ends in an error.
        stack_of(200000);
        lstring src = source(u"f");
        f = member(c, u"f");
        code(f, [&](code_builder& b) { b.call(f, token_of(src, 0, 1)); });
    }
    component* f = nullptr;
};

TEST_F(Recursion, CancelAtDepth10000StopsTheRecursion) {
    counter_host.answer = false;
    run(c, f);
    EXPECT_EQ(result_text(), "Error on 'f' at (1,1) in test:\r\nFound too many recursive calls.");
    ASSERT_EQ(counter_host.captions.size(), 1u);
    EXPECT_EQ(utf8(counter_host.captions[0].c_str()), "Warning");
    EXPECT_EQ(utf8(counter_host.texts[0].c_str()),
              "Warning on 'f' at (1,1) in test:\r\nFound too many recursive calls. Continue?");
}

TEST_F(Recursion, ContinuingRunsIntoTheEndOfTheStackAsAnError) {
    counter_host.answer = true;
    Word* after = run(c, f);
    EXPECT_EQ(result_text(), "Error on 'f' at (1,1) in test:\r\nEvaluation stack is full.");
    // The question is asked once: after the answer to continue, the deeper calls do not ask again.
    EXPECT_EQ(counter_host.captions.size(), 1u);
    // Even after a full stack, the error is an ordinary value at out, and the returned pointer
    // stands just past it and its one trailer word.
    EXPECT_EQ(after, out + value_size(out) + 1);
}

TEST_F(Calls, AReplacingComponentIsCalledInItsContainersContext) {
    lstring src = source(u"x");
    component* t = container(u"t");
    component* x = member(t, u"x");
    component* y = member(t, u"y");
    code(x, [](code_builder& b) { b.integer(1); });
    code(y, [&](code_builder& b) { b.call(x, token_of(src, 0, 1)); });
    component* s = container(u"s");
    set_type(s, t);
    component* replacing = member(s, u"x", ACCESS_REPLACE);
    code(replacing, [](code_builder& b) { b.integer(2); });
    // The count of replacing components is set by hand, because this tree is built directly and no
    // update runs that would raise it.
    x->replace = 1;
    change_counter(true);
    run(s, y);
    EXPECT_EQ(result_integer(), 2);
    // The counter is unchanged since y gave 2 in the context of s. Getting 1 shows that the call
    // of x is resolved anew for context t and that the cached 2 is not reused.
    run(t, y);
    EXPECT_EQ(result_integer(), 1);
}

// Container m offers one target of each sort: v is the plain value 5, fn(a) gives a + 1, and g(a,
// b) gives its arguments swapped as (b, a), so that a mix-up in their order shows in the result.
class Members : public Calls {
  protected:
    void SetUp() override {
        Calls::SetUp();
        m = container(u"m");
        code(member(m, u"v"), [](code_builder& b) { b.integer(5); });
        component* fn = member(m, u"fn");
        parameters(fn, {u"a"});
        code(fn, [&](code_builder& b) {
            b.parameter(0);
            b.integer(1);
            b.op(42, token_of(src, 0, 1));
        });
        component* g = member(m, u"g");
        parameters(g, {u"a", u"b"});
        code(g, [](code_builder& b) { b.parameter(1), b.parameter(0), b.comma(2); });
    }
    // Runs c's code made of the emitted argument code, then s.<name>.
    void member_run(const std::function<void(code_builder&)>& argument, const char16_t* s, token t,
                    bool call) {
        // The order of emission matters: the argument goes first, the path string lies above it,
        // and the member instruction comes last. With an emitter that does nothing, only the path
        // is there.
        code(c, [&](code_builder& b) {
            argument(b);
            b.string(s);
            b.member(call, c, t);
        });
        change_counter(true);
        run(c, c);
    }
    // These initializers run in the order of declaration, so src must stay ahead of the tokens cut
    // from it. A token runs from its first character up to, but not including, its end, and takes
    // in the dot: dot_fn starts at offset 5, which errors report as column 6.
    lstring src = source(u"s.v s.fn s.nothere");
    token dot_v = token_of(src, 1, 3);
    token dot_fn = token_of(src, 5, 8);
    token dot_nothere = token_of(src, 10, 18);
    component* m = nullptr;
};

TEST_F(Members, AccessAndCallThroughAPathString) {
    auto none = [](code_builder&) {};
    member_run(none, u"|m", dot_v, false);
    EXPECT_EQ(result_integer(), 5);
    member_run([](code_builder& b) { b.integer(3); }, u"|m", dot_fn, true);
    EXPECT_EQ(result_integer(), 4);
}

TEST_F(Members, ErrorsOfMemberAccess) {
    auto none = [](code_builder&) {};
    member_run(none, u"|m", dot_v, true);
    EXPECT_EQ(result_text(),
              "Error on '.v' at (1,2) in test:\r\nExpected a variable not a function.");
    member_run(none, u"|m", dot_fn, false);
    EXPECT_EQ(result_text(),
              "Error on '.fn' at (1,6) in test:\r\nExpected a function not a variable.");
    member_run(none, u"|zz", dot_v, false);
    // A missing top-level container is read from the file of its name.
    EXPECT_EQ(result_text(), "Error on '.v' at (1,2) in test:\r\nError: cannot open the file "
                             "\"zz\".");
    member_run(none, u"|m", dot_nothere, false);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves its remaining lines open.
    EXPECT_EQ(
        result_text().rfind(
            "Error on '.nothere' at (1,11) in test:\r\nError on 'nothere' at (1,12) in test:", 0),
        0u)
        << result_text();

    // member_run puts a string on the stack in every case, so the code with an integer on the left
    // is put together here.
    code(c, [&](code_builder& b) {
        b.integer(5);
        b.member(false, c, dot_v);
    });
    change_counter(true);
    run(c, c);
    EXPECT_EQ(result_text(),
              "Error on '.v' at (1,2) in test:\r\nLeft to operation must evaluate to a string.");
}

TEST_F(Members, CallMapsOverIteratedArgumentsAndCopiesTheResult) {
    lstring call_src = source(u"call");
    token t = token_of(call_src, 0, 4);
    struct Case {
        const char* name;
        std::function<void(code_builder&)> argument;
        const char* expected;
    };
    const Case cases[] = {
        {"path only", [](code_builder& b) { b.string(u"|m|v"); }, "5"},
        {"one argument iterated",
         [](code_builder& b) {
             // The inner comma makes (1, 2, 3) and the outer one pairs it with the path. fn then
             // runs once for each member: 1 + 1, 2 + 1 and 3 + 1 give (2, 3, 4).
             b.string(u"|m|fn"), b.integer(1), b.integer(2), b.integer(3), b.comma(3), b.comma(2);
         },
         "(2, 3, 4)"},
        {"mask",
         [](code_builder& b) {
             // The mask 2 selects the second argument for iteration, while 10 stays the same in
             // every call. As g swaps its arguments, g(10, 1) gives (1, 10) and g(10, 2) gives (2,
             // 10).
             b.string(u"|m|g"), b.integer(2), b.integer(10), b.integer(1), b.integer(2), b.comma(2);
             b.comma(4);
         },
         "((1, 10), (2, 10))"},
        {"no path", [](code_builder& b) { b.integer(5); },
         "Error on 'call' at (1,1) in test:\r\n1st argument must be the path to function to call."},
        {"no bar", [](code_builder& b) { b.string(u"m|v"); },
         "Error on 'call' at (1,1) in test:\r\nGiven path to function must start with a '|'."},
        {"bad mask",
         [](code_builder& b) {
             // With four members the second one is taken as the mask, so a string in that place is
             // refused.
             b.string(u"|m|g"), b.string(u"x"), b.integer(1), b.integer(2), b.comma(4);
         },
         "Error on 'call' at (1,1) in test:\r\nSecond argument must be an integer mask."},
    };
    for (const Case& k : cases) {
        code(c, [&](code_builder& b) {
            k.argument(b);
            b.op(Func_call, t);
        });
        change_counter(true);
        run(c, c);
        EXPECT_EQ(result_text(), k.expected) << k.name;
    }
}

TEST_F(Calls, DeepCopyResolvesEveryPointer) {
    Word* inner = out + 100;
    Word* end = push_integer(inner, 9);
    // The tuple is built by hand right behind the integer it points to, without a trailer word of
    // its own; the one expected in the copy is written by deep_copy.
    Word* v = end;
    // (pointer to 9, 8) with the pointer in a 3-word member slot
    v[0] = tuple_header(2);
    v[1] = 6;
    // The pointer takes the place of a 3-word integer, so the size 6 in the tuple holds before and
    // after the pointer is resolved.
    write_absolute_pointer(v + 2, inner);
    write_integer(v + 5, 8);
    // The source is 8 words long, so a distance of 20 keeps the copy from overlapping it.
    Word* copy = v + 20;
    Word* after = deep_copy(copy, v);
    const Word expected[] = {tuple_header(2), 6, HDR_INTEGER, 0, 9, HDR_INTEGER, 0, 8,
                             trailer_word(8)};
    // The copy has 2 words of tuple head, two integers of 3 words and the trailer, 9 in all.
    ASSERT_EQ(after, copy + 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(copy[i], expected[i]) << i;
}

TEST_F(Calls, EvalChecksItsArgument) {
    lstring src = source(u"eval");
    for (bool good : {false, true}) {
        code(c, [&](code_builder& b) {
            if (good) {
                b.string(u"1+2");
            } else {
                b.integer(1);
            }
            b.op(Func_eval, token_of(src, 0, 4));
        });
        // Both rounds use the same component c, so the error cached in the first must not answer
        // for the second.
        change_counter(true);
        run(c, c);
        EXPECT_EQ(result_text(),
                  good ? "3"
                       : "Error on 'eval' at (1,1) in test:\r\nValid usage is eval(\"zfet\") or\r\n"
                         "eval(\"\\(parameter)= zfet\", argument).");
    }
}

TEST_F(Calls, EntryRefusesARemovedComponentAndSkipsAMissingOne) {
    component* k = member(c, u"k");
    k->state = NOFOUND;
    run(c, k);
    EXPECT_EQ(result_text(), "Error: component->state==NOFOUND.");
    // The expected end is worked out from the error value still lying at out, before the next call
    // could change it.
    Word* after_value = out + value_size(out) + 1;
    Word first = out[0];
    // A null component leaves the value at out as it is and returns the position behind it, as if
    // that value had just been computed.
    EXPECT_EQ(evaluate_component(out, c, nullptr, nullptr), after_value);
    EXPECT_EQ(out[0], first);
    k->state = ISPARSE;
}

} // namespace
} // namespace zfet::testing
