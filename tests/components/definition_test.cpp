// Cutting definition texts into statements, the checks of `name` and `type`
// values, and parameter lists turned into their stored values.
#include <string>
#include <vector>

#include "components/definition.h"
#include "definition_testing.h"

namespace zfet::testing {
namespace {

// A null start means the statement has no such part, and it reads as an empty text instead of
// being converted. That is why a lone expression shows as "0:=1+1", with nothing between the colon
// and the equals sign.
std::string range_text(const lstring& s) {
    return s.start == nullptr ? "" : to_utf8(lchar_to_wide(s.start, s.end));
}

// A statement as "access:name(parameters)=value", a block as
// "access:{value}".
std::string shown(const statement& s) {
    std::string a = std::to_string(s.access) + ":";
    // Blocks are decided first because their name and parameters do not show. Their value is the
    // text between the braces, so the braces are put back here.
    if (s.block) return a + "{" + range_text(s.value) + "}";
    // The parameter range carries its own brackets and the value keeps the blanks after '=', so
    // "public f(a) = a*2" gives "3:f(a)= a*2".
    return a + range_text(s.name) + range_text(s.parameters) + "=" + range_text(s.value);
}

class SplitTest : public DefinitionTest {
  protected:
    // The statements of the text, or the error text.
    std::vector<std::string> split(const char16_t* t) {
        owned_text source(t);
        linked_list statements;
        // The statements are copied into strings, so the result stays valid after the list is
        // cleared and the source text is released on return.
        std::vector<std::string> result;
        if (split_statements(out, source.s, &statements)) {
            for (void* it = list_first(&statements); it != nullptr; it = list_next(it))
                result.push_back(shown(*static_cast<statement*>(it)));
        } else {
            // One entry stands for the whole failure, so statements cut before the error do not
            // show: "1; 2 = 3" gives the error alone, without "0:=1".
            result.push_back("error: " + error_at_out());
        }
        // Runs on both paths, since a split that fails late may already have put statements in the
        // list.
        list_clear(&statements);
        return result;
    }
};

// The leading digit is the access: 0 for the first expression and for private, 1 for enclosed, 2
// for protected, which is also the default, 3 for public and 4 for replace.
TEST_F(SplitTest, StatementsAccessAndParameters) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {u"1+1", {"0:=1+1"}},
        {u"\\(x, y) = x + y; public f(a) = a*2; g = 3",
         {"0:(x, y)= x + y", "3:f(a)= a*2", "2:g= 3"}},
        // Parameters only when \( is the very start of the text.
        {u"  \\(x) = x", {"0:=  \\(x) = x"}},
        {u"1; private a = 1; enclosed b = 2; protected c = 3; replace d = 4",
         {"0:=1", "0:a= 1", "1:b= 2", "2:c= 3", "4:d= 4"}},
        // A trailing lone name or keyword is dropped.
        {u"1; x = 2; public", {"0:=1", "2:x= 2"}},
        {u"1; x = 2; y", {"0:=1", "2:x= 2"}},
        {u"1; x = 2;\n  # a comment\n", {"0:=1", "2:x= 2"}},
        // ';' inside a string or a comment does not end an expression.
        {u"1; s = \"a;b\" # c;d\n; t = 2", {"0:=1", "2:s= \"a;b\" # c;d\n", "2:t= 2"}},
        // Braces count outside comments, those in strings too.
        {u"1; \\zfet{ a = {1} #{ } }# } x = 2", {"0:=1", "2:{ a = {1} #{ } }# }", "2:x= 2"}},
        {u"1; public \\zfet{2}", {"0:=1", "3:{2}"}},
        {u"1; f((a, b), c) = b", {"0:=1", "2:f((a, b), c)= b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text), c.statements) << utf8(c.text);
}

// Columns count from 1, so in "1; 2 = 3" the wrong '2' stands at (1,4). An unclosed bracket or
// brace is reported where it opens, not where the text ends: in "1; f(a = 2" that is column 5.
TEST_F(SplitTest, Errors) {
    struct Case {
        const char16_t* text;
        const char* error;
    };
    const Case cases[] = {
        {u"", "Empty input."},
        {u" \t\r\n ", "Empty input."},
        {u"1; 2 = 3", "Error on '2' at (1,4) in test:\r\nExpected a component name instead."},
        {u"1; \"s\" = 3",
         "Error on '\"s\"' at (1,4) in test:\r\nExpected a component name instead."},
        {u"1; \\zfet {name=\"b\"; 2}",
         "Error at (1,9) in test:\r\nExpected '{' directly after \\zfet."},
        {u"1; \\zfet{name=\"b\"; {2}", "Error at (1,9) in test:\r\nExpected a closing '}'."},
        {u"1; \\foo = 2", "Error on '\\foo' at (1,4) in test:\r\nExpected \\zfet{ only."},
        {u"1; f(a = 2", "Error at (1,5) in test:\r\nExpected a closing ')'."},
        {u"1; f 2", "Error on '2' at (1,6) in test:\r\nExpected assignment '=' instead."},
        {u"1; f == 2", "Error on '==' at (1,6) in test:\r\nExpected assignment '=' instead."},
        {u"\\(x) x", "Error on 'x' at (1,6) in test:\r\nExpected assignment '=' instead."},
        {u"1; $ = 2", "Error on '$' at (1,4) in test:\r\nExpected a valid word instead."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split(c.text), std::vector<std::string>{std::string("error: ") + c.error})
            << utf8(c.text);
}

TEST_F(SplitTest, ALexerErrorInsideAnExpressionIsTheCompilersToReport) {
    // With '$' in the value the splitter no longer cuts at the ';' after it, and the rest of the
    // text stays in the value of x. The split succeeds, and the parse below then reports the '$'
    // at column 10.
    EXPECT_EQ(split(u"1; x = 1 $ 2; y = 3"),
              (std::vector<std::string>{"0:=1", "2:x= 1 $ 2; y = 3"}));
    EXPECT_EQ(parse(u"1; x = 1 $ 2; y = 3"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on '$' at (1,10) in test:\r\nExpected a valid word instead.");
}

TEST_F(DefinitionTest, NameAndTypeMustBeDirectStrings) {
    struct Case {
        const char16_t* text;
        const char* error;
    };
    // One more than the longest name accepted; 255 is tried below. The cases keep a pointer into
    // too_long, so that string must outlive them.
    const std::string long_name(256, 'n');
    const std::u16string too_long = u"1; name = \"" + u16(long_name) + u"\"";
    const Case cases[] = {
        {u"1; name = \"a|b\"", "Error on '\"a|b\"' at (1,11) in test:\r\nMust not contain '|' "
                               "and not be \"\", \".\" nor \"..\"."},
        {u"1; name = \"..\"", "Error on '\"..\"' at (1,11) in test:\r\nMust not contain '|' "
                              "and not be \"\", \".\" nor \"..\"."},
        {u"1; name = abc",
         "Error on 'abc' at (1,11) in test:\r\nGiven name must be a direct string."},
        {u"1; name = \"a\" + \"b\"",
         "Error on '\"a\"' at (1,11) in test:\r\nGiven name must be a direct string."},
        {u"1; type = b", "Error on 'b' at (1,11) in test:\r\nGiven name must be a direct string."},
        {too_long.c_str(), "Error at (1,11) in test:\r\nString of length 256 is too long."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text), nullptr) << utf8(c.text);
        EXPECT_EQ(error_at_out(), c.error) << utf8(c.text);
        // The source name would have named the container, so finding nothing under "test" shows
        // that the failed build left none behind.
        EXPECT_EQ(top(u"test"), nullptr);
    }
    // 255 characters pass, and the raw characters name the container.
    const std::u16string longest = u"1; name = \"" + u16(std::string(255, 'n')) + u"\"";
    component* k = parse(longest.c_str());
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(name_of(k), std::string(255, 'n'));
    // The text holds a backslash and a 't' as two characters, and the lookup finds the container
    // under these two, not under a tab.
    ASSERT_NE(parse(u"1; name = \"a\\tb\""), nullptr) << error_at_out();
    EXPECT_NE(top(u"a\\tb"), nullptr);
}

TEST_F(DefinitionTest, ContainerNamesGivenByTheCaller) {
    // Without a name statement the source name becomes the name of the container, and it is held
    // to the same rule.
    EXPECT_EQ(parse(u"1", nullptr, u"a|b"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'a|b' at (1,1) in a|b:\r\nMust not contain '|' and not be "
                              "\"\", \".\" nor \"..\".");
    // One leading bar is allowed: it says "from the root".
    component* k = parse(u"1", nullptr, u"|c");
    ASSERT_NE(k, nullptr) << error_at_out();
    EXPECT_EQ(name_of(k), "c");
    EXPECT_EQ(k->parent, root);
}

TEST_F(DefinitionTest, ParameterLists) {
    component* k = parse(u"f((1, 2), 3); f((a, b), c) = b; g(x) = x; h = 1");
    ASSERT_NE(k, nullptr) << error_at_out();
    // Here the count is one more than the names in the list: 4 for a, b and c, 2 for x. Without a
    // list it is 0.
    EXPECT_EQ(inner(k, u"f")->para1.count, 4u);
    EXPECT_EQ(inner(k, u"g")->para1.count, 2u);
    EXPECT_EQ(inner(k, u"h")->para1.count, 0u);
    EXPECT_EQ(value(k), "2");

    EXPECT_EQ(parse(u"1; f(a, 1) = a"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on '1' at (1,9) in test:\r\nMust be a bracket, comma or name.");

    // Two names of 200 characters take more than 198 words.
    const std::u16string a(200, u'a'), b(200, u'b');
    const std::u16string long_list = u"1; f(" + a + u", " + b + u") = 1";
    EXPECT_EQ(parse(long_list.c_str()), nullptr);
    EXPECT_EQ(error_at_out(), "Error at (1,5) in test:\r\nFunction parameter is too long.");
    const std::u16string fits = u"1; f(" + a + u") = 1";
    EXPECT_NE(parse(fits.c_str()), nullptr) << error_at_out();
}

TEST_F(DefinitionTest, InnerContainers) {
    component* k = parse(u"1; \\zfet{0; name=\"b\"; public x = 5} public \\zfet{1; name = \"c\"}");
    ASSERT_NE(k, nullptr) << error_at_out();
    component* b = inner(k, u"b");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(in_container_list(b));
    // A block without a keyword is Protected like a plain statement, while the top-level container
    // is Public without asking.
    EXPECT_EQ(b->access1, ACCESS_PROTECTED);
    EXPECT_EQ(inner(k, u"c")->access1, ACCESS_PUBLIC);
    EXPECT_EQ(k->access1, ACCESS_PUBLIC);
    EXPECT_EQ(definition(b), "0; name=\"b\"; public x = 5");

    EXPECT_EQ(parse(u"0; \\zfet{1}", nullptr, u"u"), nullptr);
    EXPECT_EQ(error_at_out(), "Error at (1,10) in u:\r\nNon-top-level container must have a name.");
    EXPECT_EQ(parse(u"0; \\zfet{ \n }", nullptr, u"u"), nullptr);
    EXPECT_EQ(error_at_out(), "Empty input.");
    expect_clean();
}

TEST_F(DefinitionTest, InnerContainersNestAtMostFifteenDeep) {
    auto nested = [](int levels) {
        std::u16string blocks;
        // Built from the inside out: nested(2) makes the block n2 first and then wraps n1 around
        // it, so n1 ends up outermost.
        for (int i = levels; i >= 1; --i)
            blocks = u"\\zfet{0; name=\"n" + u16(std::to_string(i)) + u"\"; " + blocks + u"}";
        return u"0; " + blocks;
    };
    // The top-level container is level 1.
    EXPECT_NE(parse(nested(14).c_str()), nullptr) << error_at_out();
    // Fifteen blocks and the top level make 16 levels, one too many.
    EXPECT_EQ(parse(nested(15).c_str()), nullptr);
    // The position is cut off before the compare: the 3 skips the first colon and the line break
    // "\r\n" after it.
    EXPECT_EQ(error_at_out().substr(error_at_out().find(':') + 3),
              "Inner container is too deep down the lineage.");
    expect_clean();
}

} // namespace
} // namespace zfet::testing
