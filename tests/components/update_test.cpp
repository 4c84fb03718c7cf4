// The update transaction: what a commit keeps and removes, what a failed
// update leaves alone, the access rules of inheritance and replacement, and
// the write-back of := values into the definition text.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "components/replacement.h"
#include "support/memory.h"

#include "definition_testing.h"

namespace zfet::testing {
namespace {

using UpdateTest = DefinitionTest;

TEST_F(UpdateTest, ACommitRemovesWhatTheTextNoLongerDefines) {
    component* k = parse(u"x + 1; x = 1; y = 10");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(value(k), "2");
    component* y = inner(k, u"y");

    // A syntax error elsewhere: nothing changes, x keeps its value.
    EXPECT_EQ(parse(u"y; y = (", k), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error at (1,9) in test:\r\nExpect 1 closed bracket at end of expression.");
    ASSERT_NE(inner(k, u"x"), nullptr);
    EXPECT_EQ(inner(k, u"y"), y);
    EXPECT_EQ(definition(k), "x + 1; x = 1; y = 10");
    EXPECT_EQ(value(k), "2");
    expect_clean();

    ASSERT_EQ(parse(u"y; y = 3", k), k) << error_at_out();
    EXPECT_EQ(inner(k, u"x"), nullptr);
    EXPECT_EQ(inner(k, u"y"), y); // the same record, redefined
    EXPECT_EQ(value(k), "3");
    expect_clean();
}

TEST_F(UpdateTest, ANameDefinedTwiceFailsAtTheSecond) {
    EXPECT_EQ(parse(u"1; a = 1; a = 2"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'a' at (1,11) in test:\r\nComponent is already defined.");
    EXPECT_EQ(parse(u"1; \\zfet{1; name=\"a\"} a = 2"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'a' at (1,23) in test:\r\nComponent is already defined.");
    EXPECT_EQ(top(u"test"), nullptr);
    EXPECT_EQ(root->inners.count, 0);
    expect_clean();
}

TEST_F(UpdateTest, MutualRecursionCompilesAndUpdatesTerminate) {
    component* k = parse(u"a(3); a(n) = n > 0 ? b(n - 1) : 0; b(n) = a(n)");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(value(k), "0");
    component* b = inner(k, u"b");
    EXPECT_TRUE(record_set_contains(&inner(k, u"a")->depOnMe, b));
    EXPECT_TRUE(record_set_contains(&b->depOnMe, inner(k, u"a")));
    ASSERT_EQ(parse(u"a(3); a(n) = n > 0 ? b(n - 1) : 7; b(n) = a(n)", k), k) << error_at_out();
    EXPECT_EQ(value(k), "7");
    expect_clean();
}

TEST_F(UpdateTest, ChangingAComponentRecompilesWhatUsesIt) {
    component* g = parse(u"0; name = \"GLOBAL.ZFET\"; public g = 5");
    ASSERT_NE(g, nullptr) << error_at_out();
    component* k = parse(u"g + 1", nullptr, u"k");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(value(k), "6");
    ASSERT_EQ(parse(u"0; name = \"GLOBAL.ZFET\"; public g = 50", g), g) << error_at_out();
    EXPECT_EQ(value(k), "51");
    // Removing g fails the update: k still needs it.
    EXPECT_EQ(parse(u"0; name = \"GLOBAL.ZFET\"; public h = 1", g), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'g' at (1,1) in k:\r\nCannot find component from k.");
    EXPECT_EQ(value(k), "51");
    expect_clean();
}

TEST_F(UpdateTest, AccessThroughASiblingType) {
    ASSERT_NE(parse(u"0; name=\"B\"; private x = 1; enclosed y = 2; protected z = 3"), nullptr)
        << error_at_out();
    EXPECT_EQ(parse(u"x; name=\"C\"; type=\"B\""), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'x' at (1,1) in test:\r\nComponent has Private access "
                              "inside B.\r\nExpected at least Enclosed access.");
    component* c = parse(u"y + z; name=\"C\"; type=\"B\"");
    ASSERT_NE(c, nullptr) << error_at_out();
    EXPECT_EQ(value(c), "5");
    EXPECT_EQ(c->type1, top(u"B"));
    EXPECT_TRUE(record_set_contains(&top(u"B")->inherits, c));

    // An absolute path needs Public access all the way.
    ASSERT_EQ(parse(u"\"|B\".z; name=\"C\"", c), c) << error_at_out();
    EXPECT_EQ(value(c), "Error on '.z' at (1,5) in test:\r\nError on 'z' at (1,6) in test:"
                        "\r\nComponent has Protected access inside B.\r\nExpected at least "
                        "Public access.");
    EXPECT_EQ(c->type1, nullptr);
    EXPECT_FALSE(record_set_contains(&top(u"B")->inherits, c));

    EXPECT_EQ(parse(u"u; type=\"D\"", nullptr, u"u"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'D' at (1,10) in u:\r\nCannot find component from |."
                              "\r\nSo cannot access the sibling container.");
    ASSERT_NE(parse(u"\\(p) = p; name=\"P\""), nullptr) << error_at_out();
    EXPECT_EQ(parse(u"u; type=\"P\"", nullptr, u"u"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'P' at (1,10) in u:\r\nCannot inherit a sibling that takes parameters.");
    expect_clean();
}

TEST_F(UpdateTest, ReplaceAndTheInheritedAccess) {
    EXPECT_EQ(parse(u"r; replace r = 1"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'r' at (1,12) in test:\r\nCannot find component from test.");

    ASSERT_NE(parse(u"x; name=\"B\"; public x = 1"), nullptr) << error_at_out();
    component* c = parse(u"x; name=\"C\"; type=\"B\"; public x = 2");
    ASSERT_NE(c, nullptr) << error_at_out();
    EXPECT_EQ(value(c), "2");
    EXPECT_EQ(parse(u"x; name=\"C\"; type=\"B\"; private x = 2", c), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'x' at (1,32) in test:\r\nCannot downgrade access from Public to Private.");
    EXPECT_EQ(value(c), "2");

    // A replacing component counts on the one it replaces while it is in force.
    component* x = inner(top(u"B"), u"x");
    ASSERT_EQ(parse(u"x; name=\"C\"; type=\"B\"; replace x = 3", c), c) << error_at_out();
    EXPECT_EQ(x->replace, 1);
    EXPECT_EQ(value(c), "3");
    ASSERT_EQ(parse(u"x; name=\"C\"; type=\"B\"", c), c) << error_at_out();
    EXPECT_EQ(x->replace, 0);
    EXPECT_EQ(value(c), "1");
    expect_clean();
}

TEST_F(UpdateTest, ATypeRemovedByTheSameUpdateFailsIt) {
    component* k = parse(u"0; \\zfet{1; name=\"B\"; public v = 4} \\zfet{2; name=\"C\"}");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(parse(u"C; \\zfet{v; name=\"C\"; type=\"B\"}", k), nullptr);
    // As when the text is read afresh: it no longer defines the sibling.
    EXPECT_EQ(error_at_out(), "Error on 'B' at (1,29) in test:\r\nCannot find component from "
                              "test.\r\nSo cannot access the sibling container.");
    EXPECT_NE(inner(k, u"B"), nullptr);
    EXPECT_EQ(inner(k, u"C")->type1, nullptr);
    // Kept, the sibling serves as the type.
    ASSERT_EQ(parse(u"C; \\zfet{1; name=\"B\"; public v = 4} \\zfet{v; name=\"C\"; type=\"B\"}", k),
              k)
        << error_at_out();
    EXPECT_EQ(value(k), "4");
    // Removing the type later removes what its inheritor was compiled against.
    EXPECT_EQ(parse(u"C; \\zfet{2; name=\"C\"}", k), k) << error_at_out();
    EXPECT_EQ(value(k), "2");
    expect_clean();
}

TEST_F(UpdateTest, AContainerNamedByAPlainStatementLosesWhatItHeld) {
    component* k =
        parse(u"b; \\zfet{v; name=\"b\"; public v = 8} \\zfet{v; name=\"c\"; type=\"b\"}");
    ASSERT_NE(k, nullptr) << error_at_out();
    component* b = inner(k, u"b");
    EXPECT_EQ(value(k), "8");
    // c is compiled against b's v: taking b's text away cannot keep c calling it.
    EXPECT_EQ(parse(u"b; b = 1; \\zfet{v; name=\"c\"; type=\"b\"}", k), nullptr);
    ASSERT_EQ(parse(u"b; b = 1; \\zfet{9; name=\"c\"}", k), k) << error_at_out();
    EXPECT_EQ(inner(k, u"b"), b);
    EXPECT_FALSE(in_container_list(b));
    EXPECT_EQ(b->inners.count, 0);
    EXPECT_EQ(value(k), "1");
    expect_clean();
}

TEST_F(UpdateTest, AnInnerContainerUpdatedOnItsOwnShowsInTheEnclosingText) {
    component* k = parse(u"b; \\zfet{1; name=\"b\"} x = 2");
    ASSERT_NE(k, nullptr) << error_at_out();
    component* b = inner(k, u"b");
    ASSERT_EQ(parse(u"20 + y; name=\"b\"; y = 3", b), b) << error_at_out();
    EXPECT_EQ(definition(k), "b; \\zfet{20 + y; name=\"b\"; y = 3} x = 2");
    EXPECT_EQ(definition(b), "20 + y; name=\"b\"; y = 3");
    EXPECT_EQ(value(k), "23");
    // Needs its name, like every inner container.
    EXPECT_EQ(parse(u"7", b), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error at (1,1) in test:\r\nNon-top-level container must have a name.");
    // The enclosing text, parsed again, still builds it.
    ASSERT_EQ(parse(u"b; \\zfet{20 + y; name=\"b\"; y = 4} x = 2", k), k) << error_at_out();
    EXPECT_EQ(value(k), "24");
    expect_clean();
}

TEST_F(UpdateTest, AComponentAtTheEndOfAnInnerTextUpdatedOnItsOwnCompilesAgainFromItsText) {
    component* g = parse(u"0; name = \"GLOBAL.ZFET\"; public g = 5");
    component* k = parse(u"b; \\zfet{1; name=\"b\"} x = 2");
    ASSERT_NE(k, nullptr) << error_at_out();
    component* b = inner(k, u"b");
    // y's text ends where the inner text ends, at the closing brace once
    // the new text stands in the enclosing one.
    ASSERT_EQ(parse(u"y; name=\"b\"; y = g + 1", b), b) << error_at_out();
    EXPECT_EQ(value(k), "6");
    expect_clean();
    // A new g compiles y again, from its own text.
    ASSERT_EQ(parse(u"0; name = \"GLOBAL.ZFET\"; public g = 7", g), g) << error_at_out();
    EXPECT_EQ(value(k), "8");
    EXPECT_EQ(definition(k), "b; \\zfet{y; name=\"b\"; y = g + 1} x = 2");
    // The token of the last instruction ends at the brace too.
    ASSERT_EQ(parse(u"y; name=\"b\"; y = 5 .d", b), b) << error_at_out();
    EXPECT_EQ(value(k), "Error on '.d' at (1,20) in test:\r\nLeft to operation must evaluate to a "
                        "string.");
    expect_clean();
}

TEST_F(UpdateTest, RemovingAContainerRecompilesWhatUsedIt) {
    component* g = parse(u"0; name = \"GLOBAL.ZFET\"; public g = 5");
    component* k = parse(u"g + 1", nullptr, u"k");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(value(k), "6");
    EXPECT_TRUE(remove_container(out, g));
    EXPECT_EQ(top(u"GLOBAL.ZFET"), nullptr);
    EXPECT_EQ(value(k), "Error on 'k' at (1,1) in k:\r\nError on 'g' at (1,1) in k:\r\nCannot find "
                        "component from k.");
    expect_clean();
}

// := values written back into the text.
TEST_F(UpdateTest, ReplacementsAreWrittenBackInPlace) {
    component* k = parse(u"c + 0; c =  8   := LHS + 1; s = \"\" := LHS + \"a\\\"\"; t = s");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(replacement_count(k), 0);
    EXPECT_EQ(value(k), "9");
    EXPECT_EQ(replacement_count(k), 1);
    EXPECT_TRUE(apply_replacements(out, k));
    EXPECT_EQ(definition(k), "c + 0; c =  9   := LHS + 1; s = \"\" := LHS + \"a\\\"\"; t = s");
    EXPECT_FALSE(apply_replacements(out, k)); // nothing new
    // Without parsing again: the stored value goes on, a longer text fits.
    EXPECT_EQ(value(k), "10");
    EXPECT_TRUE(apply_replacements(out, k));
    EXPECT_EQ(definition(k), "c + 0; c =  10   := LHS + 1; s = \"\" := LHS + \"a\\\"\"; t = s");
    EXPECT_EQ(value(k), "11");
    EXPECT_TRUE(apply_replacements(out, k));
    EXPECT_EQ(definition(k), "c + 0; c =  11   := LHS + 1; s = \"\" := LHS + \"a\\\"\"; t = s");

    // A string is written as a literal with its quotes and escapes.
    ASSERT_EQ(parse(u"t; s = \"\" := LHS + \"a\\\"\"; t = s", k), k) << error_at_out();
    EXPECT_EQ(value(k), "a\"");
    EXPECT_TRUE(apply_replacements(out, k));
    const std::string once = "t; s = \"a\\\"\" := LHS + \"a\\\"\"; t = s";
    EXPECT_EQ(definition(k), once);
    // The next evaluation starts from the new text.
    ASSERT_EQ(parse(u16(once).c_str(), k), k) << error_at_out();
    EXPECT_EQ(value(k), "a\"a\"");
    EXPECT_TRUE(apply_replacements(out, k));
    EXPECT_EQ(definition(k), "t; s = \"a\\\"a\\\"\" := LHS + \"a\\\"\"; t = s");
    // A shorter value unlinks the characters it no longer needs.
    ASSERT_EQ(parse(u"s; s = \"abcdef\" := \"x\"", k), k) << error_at_out();
    EXPECT_EQ(value(k), "x");
    EXPECT_TRUE(apply_replacements(out, k));
    EXPECT_EQ(definition(k), "s; s = \"x\" := \"x\"");
    expect_clean();
}

TEST_F(UpdateTest, AnUpdateDuringAnEvaluationCannotTouchAnExistingContainer) {
    component* k = parse(u"eval(\"1; name = \\\"test\\\"\")");
    ASSERT_NE(k, nullptr) << error_at_out();
    std::string v = value(k);
    EXPECT_NE(v.find("An existing container cannot be updated while an evaluation runs."),
              std::string::npos)
        << v;
    EXPECT_EQ(definition(k), "eval(\"1; name = \\\"test\\\"\")");
    expect_clean();
}

// The records of an update are compiled in the order of their creation, so
// the first error that an update reports cannot depend on where the
// allocator puts them: here the pool of their size hands out its nodes in a
// shuffled order before each update.
TEST_F(UpdateTest, TheFirstErrorDoesNotDependOnWhereRecordsLie) {
    const char16_t* text = u"1; a = 1; b = no_such_b; c = 2; d = no_such_d; e = no_such_e";
    EXPECT_EQ(parse(text, nullptr, u"first"), nullptr);
    const std::string expected = error_at_out();
    EXPECT_NE(expected.find("no_such_b"), std::string::npos) << expected;

    constexpr std::size_t record_bytes = sizeof(avl_node) + sizeof(component);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::vector<void*> nodes(64);
        for (void*& n : nodes)
            n = node_take(record_bytes, "test");
        std::shuffle(nodes.begin(), nodes.end(), std::mt19937(seed));
        for (void* n : nodes)
            node_give(n, record_bytes, "test");
        EXPECT_EQ(parse(text, nullptr, u"first"), nullptr);
        EXPECT_EQ(error_at_out(), expected) << "seed " << seed;
        expect_clean();
    }
}

} // namespace
} // namespace zfet::testing
