// compile_expression: the code words of each node kind, the layout of :=, of
// the condition and of try, and every syntax error with its position.
#include "compiler_testing.h"

#include "support/host_stack.h"
#include "values/stack.h"

namespace zfet::testing {
namespace {

using Words = std::vector<Word>;

// Tests build the expected code words by hand and compare them with what compile returns. The low
// 16 bits of an instruction word count the operand words after it, and the 12 bits above them are
// the operation ID: 0x102A0004 is operation 42 with 4 operand words.
class CompileTest : public CompilerTest {
  protected:
    std::string compile_error(const char16_t* s, component* context) {
        // An empty vector means that compiling failed. The message is then read from out, so
        // nothing may write there between the two calls.
        Words code = compile(s, context);
        EXPECT_TRUE(code.empty()) << utf8(s);
        return error_at_out();
    }
    // The words of an instruction with its token range at characters
    // [first, end) of the last compiled text.
    void push_with_text(Words& v, Word instruction, int first, int end) {
        // The two addresses take two words each, so an instruction with just its text ends in
        // 0004. For one ending in 0005 or 0006 the caller pushes the remaining one or two words
        // itself. char_at walks the text of the latest compile, so compile must run before the
        // expected words are built.
        v.push_back(instruction);
        push_address(v, char_at(first));
        push_address(v, char_at(end));
    }
    // Without a context the end instruction has no operands; with one it carries the context's
    // address in two words.
    void push_end(Words& v, component* context) {
        if (context == nullptr) {
            v.push_back(0x10000000);
        } else {
            v.push_back(0x10000002);
            push_address(v, context);
        }
    }
    // The index of the first word equal to w from `from` on, or -1.
    static int find(const Words& code, Word w, int from = 0) {
        // Compares raw words, operands included, so w should be a pattern that no operand is
        // likely to hold.
        for (int k = from; k < int(code.size()); ++k)
            if (code[k] == w) return k;
        return -1;
    }
};

TEST_F(CompileTest, OnePlusTwo) {
    Words code = compile(u"1+2", ctx);
    Words expected;
    // Operands come before their operator: two constants of 4 words, the + with 5 and the end with
    // 3 make 16 words.
    push_integer_constant(expected, 1);
    push_integer_constant(expected, 2);
    push_with_text(expected, 0x102A0004, 1, 2); // the + and the character after it
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, ListsAndBracketsLeaveNoTrace) {
    Words code = compile(u"(1, 2, 3)", ctx);
    Words expected;
    for (int k = 1; k <= 3; ++k)
        push_integer_constant(expected, k);
    // The list instruction has one operand, its number of members, and no text range.
    expected.push_back(0x100B0001);
    expected.push_back(3);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);

    // With no text addresses in the code, the results of different texts can be compared directly.
    Words round = compile(u"(1,2)", ctx);
    EXPECT_EQ(round.size(), 4u * 2 + 2 + 3);
    EXPECT_EQ(compile(u"{1,2}", ctx), round);
    EXPECT_EQ(compile(u"[1,2]", ctx), round);
    EXPECT_EQ(compile(u"((1),((2)))", ctx), round);
}

TEST_F(CompileTest, SeparatorsMerge) {
    // a;b;c nests on the left; a,b,c is one list; a , after a ; joins it.
    Words code = compile(u"1;2;3", ctx);
    Words expected;
    push_integer_constant(expected, 1);
    push_integer_constant(expected, 2);
    // The first ; is emitted before the constant 3, which shows the left nesting: (1;2);3.
    push_with_text(expected, 0x100A0004, 1, 2);
    push_integer_constant(expected, 3);
    push_with_text(expected, 0x100A0004, 3, 4);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);

    code = compile(u"1;2,3,4", ctx);
    expected.clear();
    for (int k = 1; k <= 4; ++k)
        push_integer_constant(expected, k);
    push_with_text(expected, 0x100A0004, 1, 2); // one ; node keeps its own text
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, PrecedenceShowsInTheOrderOfInstructions) {
    // The operation IDs in code order, constants and calls left out.
    auto operations = [&](const char16_t* s) {
        Words code = compile(s, ctx);
        Words ids;
        // Steps from instruction to instruction, so that an operand word is never taken for an
        // operation. A failed compile gives an empty list, which matches none of the expectations
        // below.
        for (std::size_t k = 0; k < code.size();) {
            Word w = code[k];
            Word id = (w >> 16) & 0xFFF;
            // 180 pushes a constant, 185 calls a component and 0 ends the code.
            if (id != 180 && id != 185 && id != 0) ids.push_back(id);
            k += 1 + (w & 0xFFFF);
        }
        return ids;
    };
    // The operation that runs first comes first: 50 for the * and then 42 for the +, wherever the
    // * stands in the text.
    EXPECT_EQ(operations(u"1+2*3"), (Words{50, 42}));
    EXPECT_EQ(operations(u"1*2+3"), (Words{50, 42}));
    EXPECT_EQ(operations(u"1-2-3"), (Words{43, 43}));
    EXPECT_EQ(operations(u"-x^2"), (Words{55, 41}));       // -(x^2)
    EXPECT_EQ(operations(u"-x == 1"), (Words{41, 31}));    // (-x) == 1
    EXPECT_EQ(operations(u"not x == 1"), (Words{31, 22})); // not (x == 1)
    EXPECT_EQ(operations(u"2x/x"), (Words{49, 52}));       // (2x)/x
    EXPECT_EQ(operations(u"x/2x"), (Words{49, 52}));       // x/(2x)
    EXPECT_EQ(operations(u"sin(x)^2"), (Words{111, 55}));
    EXPECT_EQ(operations(u"x[1]^T"), (Words{72, 71}));
    EXPECT_EQ(operations(u"x mod 2 ^ 3"), (Words{23, 55})); // mod binds tighter than ^
}

TEST_F(CompileTest, RightToLeftGrouping) {
    // 2^3^2 is 2^(3^2): both constants of the inner power come before either ^.
    Words code = compile(u"2^3^2", ctx);
    Words expected;
    push_integer_constant(expected, 2);
    push_integer_constant(expected, 3);
    push_integer_constant(expected, 2);
    // The IDs alone would be 55 twice for either grouping, so the text ranges decide: the ^ at
    // index 3 comes before the one at index 1.
    push_with_text(expected, 0x10370004, 3, 4);
    push_with_text(expected, 0x10370004, 1, 2);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, OperandsOfEachKind) {
    component* p = make(a, u"p", ACCESS_PROTECTED);
    // The parameters must be set before compiling, since v is resolved to its index in this list.
    // Counting starts at 0, so v is 1.
    set_parameters(p, {u"u", u"v"});
    Words code = compile(u"v + x + time + table(1) + f(2) + sin(3) + pi", p);
    Words expected{0x10B80001, 1};
    push_with_text(expected, 0x10B90006, 4, 5); // x
    push_address(expected, x);
    push_with_text(expected, 0x102A0004, 2, 3);
    push_with_text(expected, 0x10B60005, 8, 12); // time
    expected.push_back(TIME_ID);
    push_with_text(expected, 0x102A0004, 6, 7);
    // An argument is pushed before the outsider, component or function that takes it; the same
    // order holds for f(2) and sin(3) below.
    push_integer_constant(expected, 1);
    push_with_text(expected, 0x10B60005, 15, 20); // table(1)
    expected.push_back(TABLE_ID);
    push_with_text(expected, 0x102A0004, 13, 14);
    push_integer_constant(expected, 2);
    push_with_text(expected, 0x10B90006, 26, 27); // f(2)
    push_address(expected, f);
    push_with_text(expected, 0x102A0004, 24, 25);
    push_integer_constant(expected, 3);
    push_with_text(expected, 0x106F0004, 33, 36); // sin(3)
    push_with_text(expected, 0x102A0004, 31, 32);
    expected.push_back(0x10530000); // pi
    push_with_text(expected, 0x102A0004, 40, 41);
    push_end(expected, p);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, ReferencesAreTheirPaths) {
    Words code = compile(u"f", ctx);
    ASSERT_GE(code.size(), 2u);
    // f takes a parameter but is given none, so it becomes a constant string (180) instead of a
    // call (185). The low half of the instruction must equal the size of that string value, or the
    // words after it would be misread.
    EXPECT_EQ(code[0] >> 16, 0x10B4u);
    EXPECT_TRUE(is_string(&code[1]));
    EXPECT_EQ(string_value_text(&code[1]), u"|a|f");
    EXPECT_EQ(code[0] & 0xFFFF, value_size(&code[1]));

    code = compile(u"this", ctx);
    ASSERT_GE(code.size(), 2u);
    // this names the container of the context, here a, and not ctx itself.
    EXPECT_EQ(string_value_text(&code[1]), u"|a");
}

TEST_F(CompileTest, MemberAccess) {
    Words code = compile(u"x.m", ctx);
    Words expected;
    push_with_text(expected, 0x10B90006, 0, 1);
    push_address(expected, x);
    // The fixture has no component m, yet this compiles: the member is kept as the text .m,
    // characters 1 to 3, together with the context, and is not resolved here.
    push_with_text(expected, 0x10BA0006, 1, 3);
    push_address(expected, ctx);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);

    // The function form: the argument first, then the owner, then 187.
    code = compile(u"x.m(1)", ctx);
    expected.clear();
    push_integer_constant(expected, 1);
    push_with_text(expected, 0x10B90006, 0, 1);
    push_address(expected, x);
    push_with_text(expected, 0x10BB0006, 1, 3);
    push_address(expected, ctx);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, ParameterListsWithoutAContext) {
    Words code = compile(u"(x, (y, z))", nullptr);
    Words expected;
    // y and z do not exist in the tree. With a null context names are not looked up but become
    // constant strings; each has one letter, so name[0] is its whole text.
    for (const char16_t* name : {u"x", u"y", u"z"}) {
        expected.push_back(0x10B40003);
        expected.push_back(0xA0000002);
        expected.push_back(0x40000000);
        expected.push_back(Word(name[0]));
    }
    Words inner{0x100B0001, 2};
    // Both lists have two members: the first instruction closes (y, z), the second joins x with
    // that result.
    expected.insert(expected.end(), inner.begin(), inner.end());
    expected.insert(expected.end(), inner.begin(), inner.end());
    push_end(expected, nullptr);
    EXPECT_EQ(code, expected);

    EXPECT_EQ(compile_error(u"(x, 1)", nullptr),
              "Error on '1' at (1,5) in test:\r\nMust be a bracket, comma or name.");
    EXPECT_EQ(compile_error(u"(x + y)", nullptr),
              "Error on '+' at (1,4) in test:\r\nMust be a bracket, comma or name.");
}

TEST_F(CompileTest, Condition) {
    Words code = compile(u"1 ? 2 : 3", ctx);
    Words expected;
    push_integer_constant(expected, 1);
    push_with_text(expected, 0x100E0005, 2, 3);
    // Counted from the 0x100E word itself. That word is at index 4, so 4 + 11 = 15, the first word
    // of the constant 3.
    expected.push_back(11); // to the first word of the else part
    push_integer_constant(expected, 2);
    // The jump's low half is the number of words to skip: from index 14 over the 4 words of the
    // constant to the end instruction at 19.
    expected.push_back(0x10130004); // over the else part
    push_integer_constant(expected, 3);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, TryAlternatives) {
    Words code = compile(u"try(1, 2, 3)", ctx);
    Words expected;
    push_with_text(expected, 0x10980004, 0, 3);
    push_integer_constant(expected, 1);
    // Stands between two alternatives, while 0x109A closes the last one. Neither has operands, so
    // no distances are stored, and try(1) below has no 0x1099 at all.
    expected.push_back(0x10990000);
    push_integer_constant(expected, 2);
    expected.push_back(0x10990000);
    push_integer_constant(expected, 3);
    expected.push_back(0x109A0000);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);

    code = compile(u"try(1)", ctx);
    expected.clear();
    push_with_text(expected, 0x10980004, 0, 3);
    push_integer_constant(expected, 1);
    expected.push_back(0x109A0000);
    push_end(expected, ctx);
    EXPECT_EQ(code, expected);
}

TEST_F(CompileTest, ReplacementLayout) {
    // A left side of one call and one of 301 constants: the 13 starts a whole
    // multiple of 1000 words after the left-hand code, and the gap is skipped.
    std::u16string long_left = u"(x";
    // The 300 constants alone take 1200 words, more than one step of 1000, which forces the area
    // up to 2000.
    for (int k = 0; k < 300; ++k)
        long_left += u",1";
    long_left += u")";
    struct Case {
        std::u16string left;
        Word area;
    };
    const Case cases[] = {{u"x", 1000}, {long_left, 2000}};
    for (const Case& k : cases) {
        std::u16string s = k.left + u" := LHS + 1";
        Words code = compile(s.c_str(), ctx);
        ASSERT_FALSE(code.empty()) << error_at_out();
        EXPECT_EQ(code[0], 0x10130000u);
        int x13 = find(code, 0x100D000A);
        ASSERT_GT(x13, 0);
        // The left code starts at index 1, after the leading jump, so a 1000-word area puts the 13
        // at index 1001.
        EXPECT_EQ(Word(x13 - 1), k.area);
        // The 19 after the left code jumps to the 13.
        int e = x13 - 1;
        // Searches backwards for a jump whose distance lands exactly on the 13. With 7 words of
        // left code it is at index 8 and skips 992 words. If none matches, e stops at 1 and the
        // next check fails.
        while (e > 1 && code[e] != 0x10130000u + Word(x13 - e - 1))
            --e;
        EXPECT_GT(e, 1);
        // The gap is shorter than one step, so the area is the smallest multiple of 1000 that
        // fits.
        EXPECT_LT(x13 - e, 1000);
        // Its text is the left side, up to the :=.
        EXPECT_EQ(load_address<lchar>(&code[x13 + 1]), char_at(0));
        EXPECT_EQ(load_address<lchar>(&code[x13 + 3]), char_at(int(k.left.size()) + 1));
        EXPECT_EQ(load_address<component>(&code[x13 + 5]), ctx);
        EXPECT_EQ(code[x13 + 7], 0u);
        EXPECT_EQ(code[x13 + 9], k.area);
        // Right side: LHS, the constant, +, then 18 back to the 13.
        int lhs = x13 + 11;
        EXPECT_EQ(code[lhs], 0x10B70001u);
        // A distance back to the left code: lhs - (lhs - 1) is index 1, where that code starts.
        EXPECT_EQ(code[lhs + 1], Word(lhs - 1));
        // LHS takes 2 words, the constant 4 and the + with its text 5. With the 13 at 1001, lhs is
        // 1012 and f is 1023.
        int f = lhs + 2 + 4 + 5;
        EXPECT_EQ(code[f], 0x10120001u);
        EXPECT_EQ(code[f + 1], Word(f - x13));
        // The distance from the 13 to the word after the 18, where execution goes on once the
        // replacement is done: 1001 + 24 = 1025, the end instruction.
        EXPECT_EQ(code[x13 + 10], Word(f + 2 - x13));
        EXPECT_EQ(code[f + 2], 0x10000002u);
    }
}

TEST_F(CompileTest, NestedReplacementLeftSides) {
    // Each left side stops at its := and the inner one starts after the outer
    // symbol, so that writing values back never touches a :=.
    Words code = compile(u"x := x := 1", ctx);
    int outer = find(code, 0x100D000A);
    ASSERT_GT(outer, 0);
    int inner = find(code, 0x100D000A, outer + 1);
    ASSERT_GT(inner, outer);
    EXPECT_EQ(load_address<lchar>(&code[outer + 1]), char_at(0));
    EXPECT_EQ(load_address<lchar>(&code[outer + 3]), char_at(2));
    // Index 4 is the space right after the outer :=, so the inner left side includes that space.
    EXPECT_EQ(load_address<lchar>(&code[inner + 1]), char_at(4));
    EXPECT_EQ(load_address<lchar>(&code[inner + 3]), char_at(7));
}

TEST_F(CompileTest, ErrorsWithTheirPositions) {
    struct Case {
        const char16_t* text;
        std::string error;
    };
    // Columns count from 1, so an error at the end of the text is one past its last character: the
    // 11 characters of the comment-only text give column 12. Such errors name no token.
    const Case cases[] = {
        {u"", "Error at (1,1) in test:\r\nInvalid end of expression."},
        {u"  # nothing", "Error at (1,12) in test:\r\nInvalid end of expression."},
        {u"1+", "Error at (1,3) in test:\r\nInvalid end of expression."},
        {u"(", "Error at (1,2) in test:\r\nExpect 1 closed bracket at end of expression."},
        {u"1)", "Error on ')' at (1,2) in test:\r\nDoes not have a matching '('."},
        {u"1]", "Error on ']' at (1,2) in test:\r\nDoes not have a matching '['."},
        {u"(1]", "Error on ']' at (1,3) in test:\r\nExpected ')' instead."},
        {u"{1)", "Error on ')' at (1,3) in test:\r\nExpected '}' instead."},
        {u"((1)", "Error at (1,5) in test:\r\nExpect 1 closed bracket at end of expression."},
        {u"(((1)", "Error at (1,6) in test:\r\nExpect 2 closed brackets at end of expression."},
        {u"()", "Error at (1,2) in test:\r\nInvalid syntax due to ')'."},
        {u"1 2", "Error at (1,3) in test:\r\nInvalid syntax due to '2'."},
        {u"x 2", "Error at (1,3) in test:\r\nInvalid syntax due to '2'."},
        {u"1 + * 2", "Error at (1,5) in test:\r\nInvalid syntax due to '*'."},
        {u"sin 1", "Error at (1,5) in test:\r\nInvalid syntax due to '1'."},
        {u"1 ? 2", "Error on '?' at (1,3) in test:\r\nExpected ':' after it."},
        {u"1 : 2", "Error on ':' at (1,3) in test:\r\nExpected '?' before it."},
        {u"0x1g + 1", "Error on 0x1g at (1,1) in test:\r\nNumber contains an invalid digit."},
        {u"1 + \"a", "Error at (1,5) in test:\r\nExpected a closing '\"'."},
        {u"1 + zz", "Error on 'zz' at (1,5) in test:\r\nCannot find component from a."},
    };
    for (const Case& k : cases)
        EXPECT_EQ(compile_error(k.text, ctx), k.error) << utf8(k.text);
}

TEST_F(CompileTest, NoTextWritesNothing) {
    // A marker value that shows whether out was written; the returned pointer must be out itself,
    // with not even a trailer added.
    out[0] = 12345;
    EXPECT_EQ(compile_expression(out, nullptr, nullptr, ctx), out);
    EXPECT_EQ(out[0], 12345u);
}

TEST_F(CompileTest, BracketsNestedTooDeeply) {
    auto nested = [](int depth) {
        return std::u16string(std::size_t(depth), u'(') + u"1" +
               std::u16string(std::size_t(depth), u')');
    };
    // 98 is the deepest nesting accepted. At 99 the error points to the bracket that exceeds the
    // limit, in column 99.
    Words code = compile(nested(98).c_str(), ctx);
    EXPECT_FALSE(code.empty()) << error_at_out();
    EXPECT_EQ(compile_error(nested(99).c_str(), ctx),
              "Error on '(' at (1,99) in test:\r\nBrackets are nested more than 98 deep.");
}

std::u16string long_sum(int terms) {
    std::u16string s = u"1";
    for (int k = 1; k < terms; ++k)
        s += u"+1";
    return s;
}

TEST_F(CompileTest, ADeepTreeCompilesOnTheEngineStackAndFailsCleanlyBeyondIt) {
    // 100000 additions nest 100000 deep on the left.
    const std::u16string sum = long_sum(100000);
    lstring t = keep(sum.c_str());
    // Captures out by reference, so that later calls write to the new array once out is reassigned
    // below.
    auto compile_on = [&](std::size_t stack_bytes) {
        Word* end = nullptr;
        run_with_stack(stack_bytes, [&] { end = compile_expression(out, t.start, nullptr, ctx); });
        return end;
    };

    // Its code does not fit the fixture's evaluation stack.
    Word* end = compile_on(ENGINE_STACK_BYTES);
    EXPECT_EQ(error_at_out(), "Evaluation stack is full.");
    // Even when the stack is full, a complete error value and its trailer are written.
    EXPECT_EQ(end, out + value_size(out) + 1);

    ASSERT_TRUE(stack_allocate(1000000));
    // Allocating may move the array, so the old out must not be used after it.
    out = stack_array();
    end = compile_on(ENGINE_STACK_BYTES);
    ASSERT_EQ(out[0], 0xB0000001u) << error_at_out();
    // 100000 constants of 4 words, 99999 additions of 5 and the end of 3: 899998 words.
    EXPECT_EQ(out[1], 100000u * 4 + 99999u * 5 + 3);
    EXPECT_EQ(end, out + out[1] + 3);

    // On a small host stack the walk stops at some + with an error value.
    compile_on(std::size_t(4) << 20);
    std::string error = error_at_out();
    // Which + is reached depends on the size of the stack frames, so the start and the tail of the
    // message are checked but not the column.
    EXPECT_EQ(error.rfind("Error on '+' at (1,", 0), 0u) << error;
    const std::string tail = "Expression is nested too deeply to compile.";
    // Without this check a shorter message would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(error.size(), tail.size());
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
}

} // namespace
} // namespace zfet::testing
