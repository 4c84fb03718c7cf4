// What the application gives a window's editor: the places of error
// messages with the text that holds each, and the names in scope for
// completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/error_place.h"
#include "app/evaluate.h"
#include "app/memory_host.h"
#include "app/outsiders.h"
#include "app/scope_names.h"
#include "app/state.h"
#include "values/stack.h"

namespace zfet::app {
namespace {

// Counts the error notices per field.
class ErrorHost : public MemoryHost {
  public:
    using MemoryHost::MemoryHost;
    void error_shown(int field) override { shown.push_back(field); }
    std::vector<int> shown;
};

class Editor : public ::testing::Test {
  protected:
    Editor() : out_(std::tmpfile()), host(out_) {}
    void SetUp() override {
        ASSERT_TRUE(app_create(app, host));
        app_start(app, {});
    }
    void TearDown() override {
        app_shutdown(app);
        std::fclose(out_);
    }
    void evaluate(std::u16string_view text) {
        host.type_text(MAIN_TEXTFIELD, text);
        app_evaluate(app);
    }
    std::u16string field(int f) { return host.get_text(f); }

  private:
    std::FILE* out_;

  protected:
    ErrorHost host;
    AppState app;
};

TEST(ErrorPlaces, EachLineOfTheMessageGivesItsPlace) {
    struct Case {
        std::u16string message;
        std::vector<ErrorPlace> places; // begin and end in the message
    } table[] = {
        {u"Error on 'q' at (2,12) in entry:\r\nCannot find component from entry.",
         {{2, 12, u"q", u"entry", 13, 22}}},
        {u"Error at (1,23) in entry:\r\nInvalid end of expression.",
         {{1, 23, u"", u"entry", 6, 15}}},
        // An error inside a path: the outer place, then the inner one.
        {u"Error on '.g' at (1,7) in Calc:\r\nError on 'g' at (1,8) in my doc.zfet:\r\nNo.",
         {{1, 7, u".g", u"Calc", 14, 22}, {1, 8, u"g", u"my doc.zfet", 46, 54}}},
        // A token with a quote of its own, and one that looks like a place.
        {u"Error on ''a'' at (3,1) in x:\nr", {{3, 1, u"'a'", u"x", 15, 23}}},
        {u"Error on '' at (9,9)' at (1,2) in x:\nr", {{1, 2, u"' at (9,9)", u"x", 22, 30}}},
        // No place: a reason, a result that is no error's first line, a
        // line that does not end at its source.
        {u"ZFET Error: container cannot be found.", {}},
        {u"(1, 2)", {}},
        {u"Error at (0,1) in x:", {}},
        {u"Error at (1,1) in x: and more", {}},
        {u"Error at (1,) in x:", {}},
        {u"", {}},
    };
    for (const Case& c : table) {
        std::vector<ErrorPlace> got = error_places(c.message);
        ASSERT_EQ(got.size(), c.places.size()) << utf8_text(c.message);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const ErrorPlace& g = got[i];
            const ErrorPlace& e = c.places[i];
            EXPECT_EQ(g.line, e.line);
            EXPECT_EQ(g.column, e.column);
            EXPECT_EQ(utf8_text(g.token), utf8_text(e.token));
            EXPECT_EQ(utf8_text(g.source), utf8_text(e.source));
            EXPECT_EQ(c.message.substr(g.begin, g.end - g.begin).substr(0, 4), u"at (");
            EXPECT_EQ(g.begin, e.begin) << utf8_text(c.message);
            EXPECT_EQ(g.end, e.end) << utf8_text(c.message);
        }
    }
}

TEST_F(Editor, ErrorsAreNoticedWithTheTextThatHoldsTheirPlace) {
    evaluate(u"f(2);\nf(n) = n + q;");
    std::vector<ErrorPlace> places = error_places(field(MESG_TEXTFIELD));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].line, 2);
    EXPECT_EQ(places[0].column, 12);
    EXPECT_EQ(place_text(app, places[0].source).field, MAIN_TEXTFIELD);
    EXPECT_FALSE(host.shown.empty());
    EXPECT_TRUE(std::all_of(host.shown.begin(), host.shown.end(),
                            [](int f) { return f == MESG_TEXTFIELD; }));

    // A definition without an error, and a result that reads like one, are
    // no errors.
    host.shown.clear();
    evaluate(u"\"Error at (1,1) in entry:\"; public g(n) = n + 1/0 + sqrt(\"a\");");
    EXPECT_EQ(field(MESG_TEXTFIELD), u"Error at (1,1) in entry:");
    EXPECT_TRUE(host.shown.empty());

    // The calc line's error is in its own text, or in the container's it
    // calls.
    host.type_text(CALC_INPUT, u"1 +* 2");
    app_calc(app);
    EXPECT_EQ(host.shown, std::vector<int>({CALC_RESULT}));
    places = error_places(field(CALC_RESULT));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(place_text(app, places[0].source).field, CALC_INPUT);
    host.type_text(CALC_INPUT, u"\"|entry\".g(1)");
    app_calc(app);
    places = error_places(field(CALC_RESULT));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].token, u"sqrt");
    EXPECT_EQ(place_text(app, places[0].source).field, MAIN_TEXTFIELD);

    // Once another text replaces the editor's, the container's text holds
    // the place; an unknown source none.
    ASSERT_TRUE(ask_and_replace_main_text(app, u"1"));
    PlaceText t = place_text(app, u"entry");
    EXPECT_EQ(t.field, -1);
    EXPECT_TRUE(engine::exists(t.container));
    EXPECT_EQ(engine::definition(stack_array(), t.container).value_or(u"").substr(0, 27),
              u"\"Error at (1,1) in entry:\";");
    PlaceText none = place_text(app, u"no such source");
    EXPECT_EQ(none.field, -1);
    EXPECT_FALSE(engine::exists(none.container));
}

std::vector<std::u16string> names_of(const std::vector<ScopeName>& names, NameKind kind) {
    std::vector<std::u16string> out;
    for (const ScopeName& n : names)
        if (n.kind == kind) out.push_back(n.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The caret's container decides: its own components and its type's, not the
// enclosing container's; the global container's public ones everywhere.
TEST_F(Editor, NamesInScopeFollowTheCaretsContainer) {
    host.type_text(MAIN_TEXTFIELD,
                   u"zeta; public zeta = 1; public alpha_g = 2; private hidden = 3;");
    app_evaluate(app, u"GLOBAL.ZFET");
    ASSERT_EQ(field(MESG_TEXTFIELD), u"1");
    ASSERT_TRUE(ask_and_replace_main_text(app, u""));
    evaluate(u"b;\n"
             u"\\zfet{ 0; name = \"a\"; legs = 4; }\n"
             u"\\zfet{ legs * 2; name = \"b\"; type = \"a\";\n"
             u"  wings(n) = n; }\n"
             u"top = 1; f(x) = x;");
    ASSERT_EQ(field(MESG_TEXTFIELD), u"8");
    NameSnapshot s = take_name_snapshot(app);
    ASSERT_EQ(s.main.size(), 3u);

    std::vector<ScopeName> outer = names_at(s, MAIN_TEXTFIELD, 5, 3);
    EXPECT_EQ(names_of(outer, NameKind::variable), std::vector<std::u16string>({u"top"}));
    EXPECT_EQ(names_of(outer, NameKind::function), std::vector<std::u16string>({u"f"}));
    EXPECT_EQ(names_of(outer, NameKind::container), std::vector<std::u16string>({u"a", u"b"}));
    EXPECT_EQ(names_of(outer, NameKind::global),
              std::vector<std::u16string>({u"alpha_g", u"zeta"}));

    // Inside b (line 4): its own, its type a's (the name and type
    // statements are components too); not the outer ones.
    std::vector<ScopeName> in_b = names_at(s, MAIN_TEXTFIELD, 4, 5);
    EXPECT_EQ(names_of(in_b, NameKind::variable),
              std::vector<std::u16string>({u"legs", u"name", u"type"}));
    EXPECT_EQ(names_of(in_b, NameKind::function), std::vector<std::u16string>({u"wings"}));
    EXPECT_TRUE(names_of(in_b, NameKind::container).empty());
    EXPECT_EQ(names_of(in_b, NameKind::global).size(), 2u);

    // The calc line's container has none of its own.
    std::vector<ScopeName> calc = names_at(s, CALC_INPUT, 1, 1);
    EXPECT_EQ(calc.size(), 2u);
}

TEST(Outsiders, EveryNameListedIsAnOutsider) {
    std::vector<std::u16string> names = outsider_names();
    EXPECT_EQ(names.size(), 14u + 12u + 10u + 26u + 26u);
    for (const std::u16string& n : names)
        EXPECT_NE(outsider_id(n), 0u) << utf8_text(n);
    EXPECT_EQ(outsider_id(u"time"), Word(OUTSIDER_TIME));
    EXPECT_EQ(outsider_id(u"Key_F12"), 300u);
    EXPECT_EQ(outsider_id(u"Key_F13"), 0u);
    EXPECT_EQ(outsider_id(u"timex"), 0u);
}

} // namespace
} // namespace zfet::app
