// The engine entry points in the orders the application uses them, eval,
// member access and call through paths, and inputs deep enough to test the
// guards of the host stack.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "definition_testing.h"
#include "support/host_stack.h"
#include "support/textfile.h"

namespace zfet::testing {
namespace {

using EntryTest = DefinitionTest;

// The text is built as a container named "input", evaluated and removed, also when it does not
// compile; the counts of 0 in the tree and in the container list show that nothing stays. An
// unfinished expression is reported one past its end: "1 +" has three characters, so column 4.
TEST_F(EntryTest, EvaluateTextLeavesNoContainer) {
    EXPECT_EQ(evaluate(u"1+1"), "2");
    EXPECT_EQ(root->inners.count, 0);
    EXPECT_EQ(container_list().count, 0);
    EXPECT_EQ(evaluate(u"  \r\n\t"), "Empty input.");
    EXPECT_EQ(evaluate(u"1 +"), "Error at (1,4) in input:\r\nInvalid end of expression.");
    EXPECT_EQ(root->inners.count, 0);
    // An existing container of the same name is updated, evaluated, removed.
    ASSERT_NE(parse(u"5", nullptr, u"input"), nullptr);
    EXPECT_EQ(evaluate(u"x * 2; x = 4"), "8");
    EXPECT_EQ(top(u"input"), nullptr);
    expect_clean();
}

// After the removal k is kept as a stale handle and passed to one entry point after another. They
// must notice that the container is gone and leave the same message at out.
TEST_F(EntryTest, HandlesOfRemovedContainersAreRefused) {
    component* k = parse(u"1");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_TRUE(is_container(out, k));
    EXPECT_TRUE(remove_container(out, k));
    const std::string gone = "ZFET Error: container cannot be found.";
    EXPECT_FALSE(is_container(out, k));
    EXPECT_EQ(error_at_out(), gone);
    EXPECT_EQ(value(k), gone);
    EXPECT_EQ(definition(k), "(not a string)");
    EXPECT_EQ(error_at_out(), gone);
    EXPECT_FALSE(apply_replacements(out, k));
    EXPECT_EQ(error_at_out(), gone);
    EXPECT_FALSE(remove_container(out, k));
    // A stale handle is not taken as "no container given": the parse fails instead of building a
    // new one.
    EXPECT_EQ(parse(u"2", k), nullptr);
    EXPECT_EQ(error_at_out(), gone);
    // Clears the error of the calls above, so that the 0 read below shows that the null check
    // itself wrote none.
    out[0] = 0;
    EXPECT_FALSE(is_container(out, nullptr));
    EXPECT_EQ(out[0], 0u); // a null handle is no error
}

TEST_F(EntryTest, EachEvaluationIncrementsTheCounter) {
    // n keeps its value between evaluations: it starts at 0, and "LHS + 1" makes it 1, then 2.
    component* k = parse(u"n; n = 0 := LHS + 1");
    ASSERT_NE(k, nullptr) << error_at_out();
    // Reading with false must not move the counter itself, or the differences below would exceed
    // the number of evaluations.
    std::uint32_t before = change_counter(false);
    EXPECT_EQ(value(k), "1");
    EXPECT_EQ(change_counter(false), before + 1);
    EXPECT_EQ(value(k), "2");
    EXPECT_EQ(change_counter(false), before + 2);
}

// Though the handle a is given, the name statement decides: "B" differs from the name of a, so a
// second container is built and a keeps its definition and result.
TEST_F(EntryTest, AnotherNameStatementBuildsAnotherContainer) {
    component* a = parse(u"1; name = \"A\"");
    ASSERT_NE(a, nullptr) << error_at_out();
    component* b = parse(u"2; name = \"B\"", a);
    ASSERT_NE(b, nullptr) << error_at_out();
    EXPECT_NE(a, b);
    EXPECT_EQ(value(a), "1");
    EXPECT_EQ(value(b), "2");
    EXPECT_EQ(definition(a), "1; name = \"A\"");
    EXPECT_EQ(container_list().count, 2);
}

TEST_F(EntryTest, ApprovalIsAskedAndARefusalEndsTheBuild) {
    struct refusing_host : question_host {
        std::vector<std::u16string> names;
        std::vector<bool> creating, typed;
        bool refuse = false;
        bool approve_container(Word* at, component*, const char16_t* name, bool has_type,
                               bool create) override {
            names.emplace_back(name);
            creating.push_back(create);
            typed.push_back(has_type);
            // The refusing host supplies the message: what it writes at the given place is what
            // the caller finds at out.
            if (refuse) error_make_text(at, u"Refused.");
            return !refuse;
        }
    } approver;
    set_engine_host(&approver);
    component* k = parse(u"1");
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(parse(u"2; type = \"test\"", k), nullptr); // nothing to override
    approver.refuse = true;
    EXPECT_EQ(parse(u"3", k), nullptr);
    EXPECT_EQ(error_at_out(), "Refused.");
    EXPECT_EQ(value(k), "1");
    EXPECT_EQ(approver.names, (std::vector<std::u16string>{u"test", u"test", u"test"}));
    // The first parse creates the container and the other two update it; the second is the one
    // with a type statement. Approval is asked for all three, even for the one that fails because
    // of its type.
    EXPECT_EQ(approver.creating, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(approver.typed, (std::vector<bool>{false, true, false}));
    // The approver lives on the stack of this test, so the engine must stop pointing to it before
    // the test returns.
    set_engine_host(&host);
}

TEST_F(EntryTest, EvalBuildsAThrowAwayContainer) {
    EXPECT_EQ(evaluate(u"eval(\"1+2\")"), "3");
    // The backslashes are unescaped twice, by C++ and by the string inside the evaluated text, so
    // four of them leave the one that starts a parameter list. The pair (6, 7) then binds x and y.
    EXPECT_EQ(evaluate(u"eval((\"\\\\(x, y) = x * y\", (6, 7)))"), "42");
    EXPECT_EQ(evaluate(u"eval(\"1 +\")"),
              "Error on 'eval' at (1,1) in input:\r\nError at (1,4) in eval():\r\n"
              "Invalid end of expression.");
    EXPECT_EQ(evaluate(u"eval(5)"), "Error on 'eval' at (1,1) in input:\r\nValid usage is "
                                    "eval(\"zfet\") or\r\neval(\"\\(parameter)= zfet\", "
                                    "argument).");
    EXPECT_EQ(root->inners.count, 0);
}

// The members are public because a path from the root demands it. In the use of call the whole
// list (1, 2, 3) goes to x, and adding 1 works on each element.
TEST_F(EntryTest, MembersAndCallsThroughPaths) {
    ASSERT_NE(parse(u"0; name = \"c\"; public d = 4; public f(x) = x + 1"), nullptr)
        << error_at_out();
    EXPECT_EQ(evaluate(u"\"|c\".d"), "4");
    EXPECT_EQ(evaluate(u"\"|c\".f(2)"), "3");
    EXPECT_EQ(evaluate(u"\"|c\".d(1)"),
              "Error on '.d' at (1,5) in input:\r\nExpected a variable not a function.");
    EXPECT_EQ(evaluate(u"call(\"|c|f\", (1, 2, 3))"), "(2, 3, 4)");
    EXPECT_EQ(evaluate(u"call(\"c|f\", 1)"),
              "Error on 'call' at (1,1) in input:\r\nGiven path to function must start with a "
              "'|'.");
}

TEST_F(EntryTest, AMissingTopLevelContainerIsReadFromItsFile) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time in separate directories.
    fs::path dir = fs::temp_directory_path() / ("zfet_entry_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "mfile") << "0; public d = 7; public e = d + 1"; }
    std::string base = dir.string() + "/";
    set_base_directory(u16(base).c_str());

    EXPECT_EQ(evaluate(u"\"|mfile\".e"), "8");
    component* m = top(u"mfile");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(definition(m), "0; public d = 7; public e = d + 1");
    EXPECT_EQ(evaluate(u"\"|mfile\".d"), "7"); // read once, then found

    // A file that is missing, or below one that does not compile, gives an error and leaves no
    // container behind.
    std::string missing = evaluate(u"\"|nofile\".d");
    EXPECT_NE(missing.find("Error: cannot open the file"), std::string::npos) << missing;
    EXPECT_EQ(top(u"nofile"), nullptr);

    { std::ofstream(dir / "bad") << "0; x = (1"; }
    std::string bad = evaluate(u"\"|bad\".x");
    // A container read from a file has its path with the bar as source name, so the message says
    // "|bad".
    EXPECT_NE(bad.find("in |bad:"), std::string::npos) << bad;
    EXPECT_EQ(top(u"bad"), nullptr);

    set_base_directory(u"");
    fs::remove_all(dir);
    expect_clean();
}

// c1 = 1; c2 = c1 + 1; ...; the container's result is the last one.
std::u16string chain(int n) {
    // chain(3) is "c3; c1 = 1; c2 = c1 + 1; c3 = c2 + 1" and evaluates to 3, so the result equals
    // n.
    std::u16string t = u"c" + u16(std::to_string(n)) + u"; c1 = 1";
    for (int k = 2; k <= n; ++k)
        t += u"; c" + u16(std::to_string(k)) + u" = c" + u16(std::to_string(k - 1)) + u" + 1";
    return t;
}

TEST_F(EntryTest, AChainOfTenThousandComponents) {
    set_engine_host(nullptr); // the minimal host lets the recursion go on
    const std::u16string text = chain(10000);
    component* k = nullptr;
    std::string first, second, after_failure, after_change;
    // The lambda returns early when a step goes wrong, and the checks follow after it: strings
    // that were left empty make them fail.
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        k = parse(text.c_str());
        if (k == nullptr) return;
        first = value(k);
        // A failed update rolls the whole chain back.
        std::u16string broken = text + u"; oops = (";
        if (parse(broken.c_str(), k) != nullptr) return;
        after_failure = value(k);
        // Changing the first recompiles all that depends on it.
        std::u16string changed = text;
        // The search hits the definition, as the leading "c10000" does not match. c1 goes from 1
        // to 5, and the 9999 additions after it give 10004.
        changed.replace(changed.find(u"c1 = 1"), 6, u"c1 = 5");
        if (parse(changed.c_str(), k) != k) return;
        after_change = value(k);
        second = std::to_string(k->inners.count);
    });
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(first, "10000");
    EXPECT_EQ(after_failure, "10000");
    EXPECT_EQ(after_change, "10004");
    EXPECT_EQ(second, "10000");
    expect_clean();
    set_engine_host(&host);
}

TEST_F(EntryTest, TooDeepInputsEndWithAnError) {
    // c1 = c2 + 1, ..., c10000 = 1: compiling c1 compiles the whole chain
    // inside it, too deep for a small host stack.
    std::u16string text = u"c1";
    for (int k = 1; k < 10000; ++k)
        text += u"; c" + u16(std::to_string(k)) + u" = c" + u16(std::to_string(k + 1)) + u" + 1";
    text += u"; c10000 = 1";
    // A start value other than null, so that the null expected below can only come from parse.
    component* k = reinterpret_cast<component*>(1);
    run_with_stack(std::size_t(4) << 20, [&] { k = parse(text.c_str()); });
    EXPECT_EQ(k, nullptr);
    EXPECT_NE(error_at_out().find("Components refer to each other too deeply to be compiled."),
              std::string::npos)
        << error_at_out();
    EXPECT_EQ(root->inners.count, 0);
    // With the engine's stack the same text compiles and evaluates.
    std::string v;
    set_engine_host(nullptr);
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        k = parse(text.c_str());
        if (k != nullptr) v = value(k);
    });
    set_engine_host(&host);
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(v, "10000");
    // Removed here because the test ends by checking that the root has no inner containers.
    EXPECT_TRUE(remove_container(out, k));

    // Brackets nested deeper than the compiler takes.
    std::u16string nested = std::u16string(200, u'(') + u"1" + std::u16string(200, u')');
    // The comma operator runs evaluate first, so out[0] is read as the header of its result.
    EXPECT_TRUE(is_error_header((evaluate(nested.c_str()), out[0])));

    // Runaway recursion: cancelled at the question, or the stack runs full.
    host.answer = false;
    // The same endless recursion runs twice: a question answered with false cancels it, and one
    // answered with true lets it go on until the evaluation stack is full.
    std::string cancelled;
    run_with_stack(ENGINE_STACK_BYTES, [&] { cancelled = evaluate(u"f(1); f(n) = f(n + 1)"); });
    EXPECT_NE(cancelled.find("Found too many recursive calls."), std::string::npos) << cancelled;
    host.answer = true;
    std::string full;
    run_with_stack(ENGINE_STACK_BYTES, [&] { full = evaluate(u"f(1); f(n) = f(n + 1)"); });
    EXPECT_NE(full.find("Evaluation stack is full."), std::string::npos) << full;
    EXPECT_EQ(root->inners.count, 0);
}

TEST_F(EntryTest, RecursionThroughCallMeetsTheQuestionAtTheUsualDepth) {
    // Each call() runs the interpreter anew, and the depth counts on across
    // those runs. Every run wraps the error once; the text keeps the first
    // and last levels and the reason.
    struct Case {
        const char16_t* text;
        std::string question, levels, innermost;
    };
    const Case cases[] = {
        {u"call(\"|input\")",
         "Warning on 'input' at (1,1) in input:", "\r\n... (9990 levels left out)\r\n",
         "Error on 'call' at (1,1) in input:\r\n"
         "Error on 'input' at (1,1) in input:\r\nFound too many recursive calls."},
        {u"f(1); public f(n) = call(\"|input|f\", n + 1)",
         "Warning on 'f' at (1,14) in input:", "\r\n... (9989 levels left out)\r\n",
         "Error on 'call' at (1,21) in input:\r\n"
         "Error on 'f' at (1,14) in input:\r\nFound too many recursive calls."},
    };
    host.answer = false;
    for (const Case& c : cases) {
        // The cases share the host; without this the second would also count the question of the
        // first.
        host.texts.clear();
        std::string text;
        run_with_stack(ENGINE_STACK_BYTES, [&] { text = evaluate(c.text); });
        ASSERT_EQ(host.texts.size(), 1u) << utf8(c.text);
        EXPECT_EQ(utf8(host.texts[0].c_str()).substr(0, c.question.size()), c.question);
        EXPECT_NE(text.find(c.levels), std::string::npos) << text;
        // Must hold before the next line: with a shorter text the unsigned subtraction would wrap
        // around.
        ASSERT_GE(text.size(), c.innermost.size());
        EXPECT_EQ(text.substr(text.size() - c.innermost.size()), c.innermost) << text;
        // Leaving out the middle levels is what keeps the text short: nearly ten thousand nested
        // errors stay under 1000 bytes.
        EXPECT_LT(text.size(), 1000u) << text;
    }
    host.answer = true;
    EXPECT_EQ(root->inners.count, 0);
}

} // namespace
} // namespace zfet::testing
