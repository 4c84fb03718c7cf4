// The front door as a host uses it: handles that name none once their
// container has gone (also where a new record took its address), updates
// with a check before the commit, the container list, the statements of a
// text, write-back and removal results, values kept beyond the evaluation,
// and reads that fail with their error instead of an empty text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "components/component.h"
#include "components/living.h"
#include "engine/api.h"
#include "support/memory.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

constexpr char GONE[] = "ZFET Error: container cannot be found.";

// Answers every question with `answer` and counts them.
class AskingHost : public MinimalHost {
  public:
    bool answer = true;
    int questions = 0;
    bool message_box(const char16_t*, const char16_t*, bool with_cancel) override {
        questions += with_cancel;
        return !with_cancel || answer;
    }
};

std::string utf8(std::u16string_view s) {
    std::u16string t(s);
    return to_utf8(t.c_str());
}

class Api : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine::start(std::size_t(1) << 20));
        set_engine_host(&host);
        out = stack_array();
    }
    void TearDown() override {
        set_engine_host(nullptr);
        engine::stop();
    }

    engine::handle define(std::u16string_view text, engine::handle existing = {}) {
        return engine::define(out, existing, text, u"test");
    }
    // The value at v as text (an error as its message), made from a copy
    // above it.
    std::string text_at(Word* v) const {
        if (is_error_header(v[0])) return utf8(error_text(v));
        Word* top = value_to_string(value_copy(after_value(v), v), 0);
        const Word* s = value_back(top);
        return is_string(s) ? utf8({string_chars(s), string_length(s)}) : "(not a string)";
    }
    std::string value_of(engine::handle c) {
        engine::evaluate(out, c, nullptr);
        return text_at(out);
    }
    std::string error() const { return text_at(out); }

    AskingHost host;
    Word* out = nullptr;
};

// Whether a living record under c (c included) lies at the address.
bool some_record_at(const component* c, const void* address) {
    if (c == address) return true;
    for (const component* inner : elements_of<const component>(c->inners))
        if (some_record_at(inner, address)) return true;
    return false;
}

TEST_F(Api, AHandleOfARemovedContainerNamesNoneWhereverItsAddressWent) {
    engine::handle a = define(u"1; name = \"A\"");
    ASSERT_TRUE(engine::is_container(out, a)) << error();
    const void* a_address = living_record(a.serial);
    ASSERT_EQ(engine::remove(out, a), engine::removal::removed);

    // Containers are made until a record of one takes the freed record's
    // place (the pool hands freed nodes out again, after a quarantine in the
    // sanitizer build; the container's inner record may be the one that
    // does), so that the handle is tried against a reused address. A
    // container made and removed again on each round moves the quarantine on.
    engine::handle b;
    bool reused = false;
    for (int i = 0; i < 1000 && !reused; ++i) {
        engine::handle scratch = define(u"3; name = \"T\"");
        ASSERT_EQ(engine::remove(out, scratch), engine::removal::removed) << error();
        std::u16string text = u"2; name = \"B" + std::u16string(1, char16_t(u'0' + i % 10)) +
                              std::u16string(1, char16_t(u'a' + i / 10 % 26)) +
                              std::u16string(1, char16_t(u'a' + i / 260)) + u"\"";
        b = define(text);
        ASSERT_TRUE(engine::is_container(out, b)) << error();
        reused = some_record_at(root_container(), a_address);
    }
    ASSERT_TRUE(reused);
    EXPECT_FALSE(engine::exists(a));
    out[0] = 0;
    EXPECT_FALSE(engine::is_container(out, a));
    EXPECT_EQ(out[0], 0u); // a gone record is none, which is no error
    EXPECT_EQ(value_of(a), GONE);
    EXPECT_EQ(engine::definition(out, a), std::nullopt);
    EXPECT_EQ(error(), GONE);
    EXPECT_EQ(engine::remove(out, a), engine::removal::failed);
    EXPECT_EQ(engine::write_back(out, a), engine::written::nothing);
    EXPECT_FALSE(engine::show_first(a));
    EXPECT_EQ(value_of(b), "2");
    // A define through the gone handle makes a container of its own.
    engine::handle c = define(u"3; name = \"C\"", a);
    ASSERT_TRUE(engine::is_container(out, c)) << error();
    EXPECT_NE(c, b);
    EXPECT_EQ(value_of(b), "2");
}

TEST_F(Api, AHandleKeepsItsContainerThroughUpdatesAndNamesTheSameRecord) {
    engine::handle k = define(u"x * 2; name = \"K\"; x = 1");
    ASSERT_TRUE(engine::exists(k)) << error();
    EXPECT_EQ(define(u"x * 2; name = \"K\"; x = 5", k), k);
    EXPECT_EQ(value_of(k), "10");
    EXPECT_EQ(engine::find_by_path(out, u"|K"), k);
    EXPECT_EQ(engine::path(out, k), u"|K");
    EXPECT_EQ(engine::name(out, k), u"K");
    EXPECT_EQ(engine::definition(out, k), u"x * 2; name = \"K\"; x = 5");
    // A failed update leaves it as it was.
    EXPECT_EQ(define(u"x * 2; name = \"K\"; x = (", k), engine::handle{});
    EXPECT_EQ(value_of(k), "10");
    EXPECT_EQ(engine::find_by_path(out, u"|nothing"), engine::handle{});
    EXPECT_EQ(error(),
              "Error on 'nothing' at (1,2) in path name:\r\nCannot find component from |.");

    engine::handle root = engine::root();
    EXPECT_TRUE(engine::is_root(root));
    EXPECT_FALSE(engine::is_root(k));
    EXPECT_EQ(engine::find_by_path(out, u"|"), root);
    EXPECT_EQ(engine::path(out, root), u"");
    EXPECT_EQ(engine::name(out, root), u"");
    EXPECT_FALSE(engine::has_definition(root));
    EXPECT_TRUE(engine::has_definition(k));
    // A member is a record with a handle too, but no container.
    engine::handle x = engine::find_by_path(out, u"|K|x");
    ASSERT_TRUE(engine::exists(x)) << error();
    EXPECT_FALSE(engine::has_definition(x));
    EXPECT_FALSE(engine::is_container(out, x));
    EXPECT_EQ(error(), GONE);
}

TEST_F(Api, SpansGiveTheirPositionsToMessages) {
    // The second statement as if typed on line 4, column 3 of "typed".
    const std::u16string text = u"a;\nb = 1;\na = (;";
    engine::text_span spans[] = {{text.find(u"a = ("), text.size(), 4, 3, u"typed"}};
    EXPECT_EQ(engine::define(out, {}, text, u"whole", spans), engine::handle{});
    EXPECT_EQ(error(), "Error at (4,8) in typed:\r\nExpect 1 closed bracket at end of expression.");
    EXPECT_EQ(engine::define(out, {}, text, u"whole"), engine::handle{});
    EXPECT_EQ(error(), "Error at (3,6) in whole:\r\nExpect 1 closed bracket at end of expression.");
}

TEST_F(Api, TheCheckBeforeTheCommitSeesTheMembersAndMayRefuse) {
    std::string seen;
    auto check = [&](Word* at, engine::handle c) {
        Word* top = engine::evaluate_member(at, c, u"w");
        seen = text_at(at);
        if (is_error_header(at[0])) return false;
        std::int32_t w = 0;
        if (!engine::read_integers(top, 1, 1, &w, "w")) return false;
        if (w >= 0) return true;
        error_make_text(at, u"w must not be negative.");
        return false;
    };
    engine::handle refused = engine::define_checked(out, u"w; name = \"L\"; w = -1", u"L", check);
    EXPECT_EQ(refused, engine::handle{});
    EXPECT_EQ(seen, "-1");
    EXPECT_EQ(error(), "w must not be negative.");
    EXPECT_EQ(engine::first_container(), engine::handle{}); // rolled back

    engine::handle missing = engine::define_checked(out, u"0; name = \"L\"", u"L", check);
    EXPECT_EQ(missing, engine::handle{});
    EXPECT_NE(error().find("Cannot find component"), std::string::npos) << error();

    engine::handle kept = engine::define_checked(out, u"w; name = \"L\"; w = 7", u"L", check);
    ASSERT_TRUE(engine::is_container(out, kept)) << error();
    EXPECT_EQ(seen, "7");
    EXPECT_EQ(value_of(kept), "7");
    EXPECT_TRUE(engine::records_consistent());
}

TEST_F(Api, TypesAndNames) {
    engine::handle base = define(u"0; name = \"Base\"; public v = 1");
    engine::handle mid = define(u"0; name = \"Mid\"; type = \"Base\"");
    engine::handle leaf = define(u"0; name = \"Leaf\"; type = \"Mid\"");
    engine::handle other = define(u"0; name = \"Other\"");
    ASSERT_TRUE(engine::exists(leaf) && engine::exists(other)) << error();
    EXPECT_TRUE(engine::is_of_type(leaf, base));
    EXPECT_TRUE(engine::is_of_type(base, base));
    EXPECT_FALSE(engine::is_of_type(base, leaf));
    EXPECT_FALSE(engine::is_of_type(other, base));
    EXPECT_TRUE(engine::has_name(mid, u"Mid"));
    EXPECT_FALSE(engine::has_name(mid, u"Mi"));
    EXPECT_FALSE(engine::has_name(engine::handle{}, u""));
}

TEST_F(Api, TheListFirstAndItsRotation) {
    engine::handle a = define(u"1; name = \"A\"");
    engine::handle b = define(u"2; name = \"B\"");
    engine::handle c = define(u"3; name = \"C\"");
    auto order = [&] {
        std::string names;
        engine::handle first = engine::first_container();
        for (engine::handle h = first;;) {
            names += utf8(*engine::name(out, h));
            h = engine::rotate_containers(true);
            if (h == first) break;
        }
        return names;
    };
    EXPECT_EQ(order(), "CBA"); // newest first
    EXPECT_TRUE(engine::show_first(a));
    EXPECT_EQ(order(), "ACB");
    EXPECT_EQ(engine::rotate_containers(false), b); // the last to the front
    EXPECT_EQ(engine::rotate_containers(true), a);  // the first to the end
    EXPECT_FALSE(engine::show_first(engine::root()));
    EXPECT_EQ(c, engine::find_by_path(out, u"|C"));
    EXPECT_TRUE(engine::records_consistent());
}

TEST_F(Api, StatementsOfADefinitionText) {
    struct Case {
        const char16_t* text;
        std::vector<std::string> expected; // name, 'b' for a block, then the end
    };
    const Case cases[] = {
        {u"x; a = 1; f(y) = y", {"@1", "a@8", "f@18"}},
        {u";a = 1;\n# note\nb = 2;", {"@0", "a@6", "b@20"}},
        {u"0; \\zfet{ 1; name = \"In\"; } c = 3;", {"@1", "In b@27", "c@33"}},
        {u"0; \\zfet{ 1 } d = 4", {"@1", " b@13", "d@19"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        auto s = engine::statements(out, c.text, u"test");
        ASSERT_TRUE(s.has_value()) << error();
        std::vector<std::string> got;
        for (const engine::text_statement& t : *s)
            got.push_back(utf8(t.name) + (t.block ? " b" : "") + "@" + std::to_string(t.end));
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(engine::statements(out, u"  ", u"test"), std::nullopt);
    EXPECT_EQ(error(), "Empty input.");
}

// Each member as "name/flags@line,column first..last": c for a container,
// p for parameters, t when it has a type, inner members in brackets.
std::string members_text(engine::handle c) {
    std::string text;
    for (const engine::member& m : engine::members(c)) {
        auto at = [](const engine::text_place& p) {
            return std::to_string(p.line) + "," + std::to_string(p.column);
        };
        text += utf8(m.name) + "/" + (m.container ? "c" : "") + (m.parameters ? "p" : "") +
                (engine::exists(m.type) ? "t" : "") + "@" + at(m.at) + " " + at(m.first) + ".." +
                at(m.last) + (m.at.source == u"doc" ? "" : " in " + utf8(m.at.source)) + ";";
        if (m.container) text += " [" + members_text(m.record) + "]";
    }
    return text;
}

TEST_F(Api, MembersWithTheirPlacesInTheText) {
    // The columns count UTF-16 units: the emoji takes two.
    engine::handle c = engine::define(out, {},
                                      u"(x, f(2));\nx = \"\U0001F600\" + 1;\n  f(n) = n * 2;\n"
                                      u"\\zfet{ 5; name = \"other\"; w = 1; }\n"
                                      u"\\zfet{ q; q = w;\n name = \"in\"; type = \"other\"; }",
                                      u"doc");
    ASSERT_TRUE(engine::exists(c)) << error();
    EXPECT_EQ(members_text(c), "x/@2,1 2,4..2,12;"
                               "f/p@3,3 3,9..3,14;"
                               "other/c@4,19 4,7..4,33; [name/@4,11 4,17..4,24;w/@4,27 4,30..4,31;]"
                               "in/ct@6,10 5,7..6,30; [q/@5,11 5,14..5,15;name/@6,2 6,8..6,12;"
                               "type/@6,15 6,21..6,28;]");
    engine::handle in = engine::members(c)[3].record;
    EXPECT_TRUE(engine::has_name(engine::members(in)[0].record, u"q"));
    EXPECT_TRUE(engine::has_name(engine::members(c)[3].type, u"other"));

    // An update takes out what the text no longer defines.
    ASSERT_TRUE(engine::exists(engine::define(out, c, u"x; x = 1; g = 2;", u"doc"))) << error();
    EXPECT_EQ(members_text(c), "x/@1,4 1,7..1,8;g/@1,11 1,14..1,15;");
    EXPECT_TRUE(engine::members(engine::members(c)[0].record).empty());
    EXPECT_TRUE(engine::members({}).empty());
}

TEST_F(Api, WriteBackAndRemovalSayWhatTheyDid) {
    engine::handle k = define(u"n; name = \"W\"; n = 0 := LHS + 1");
    EXPECT_EQ(engine::write_back(out, k), engine::written::nothing);
    EXPECT_EQ(value_of(k), "1");
    EXPECT_EQ(engine::write_back(out, k), engine::written::some);
    EXPECT_EQ(engine::definition(out, k), u"n; name = \"W\"; n = 1 := LHS + 1");

    engine::handle heir = define(u"0; name = \"Heir\"; type = \"W\"");
    ASSERT_TRUE(engine::exists(heir)) << error();
    host.answer = false;
    EXPECT_EQ(engine::remove(out, k), engine::removal::cancelled);
    EXPECT_EQ(host.questions, 1);
    EXPECT_TRUE(engine::exists(k) && engine::exists(heir));
    host.answer = true;
    EXPECT_EQ(engine::remove(out, k), engine::removal::removed);
    EXPECT_FALSE(engine::exists(k));
    EXPECT_FALSE(engine::exists(heir));
    EXPECT_EQ(engine::remove(out, engine::handle{}), engine::removal::failed);
    EXPECT_EQ(error(), GONE);
}

TEST_F(Api, AKeptValueOutlivesItsContainer) {
    engine::handle k = define(u"(s, (1, 2.5)); name = \"V\"; s = \"text\"");
    Word* end = engine::evaluate(out, k, nullptr);
    std::optional<std::vector<Word>> kept = engine::keep_value(out, end);
    ASSERT_TRUE(kept.has_value()) << error();
    ASSERT_EQ(engine::remove(out, k), engine::removal::removed);
    engine::push_kept(out, *kept);
    EXPECT_EQ(text_at(out), "(text, (1, 2.5))");
    // Where it does not fit, the stack-full error stands instead.
    Word* near_end = stack_array() + stack_words() - 64;
    engine::push_kept(near_end, std::vector<Word>(1000, 0));
    EXPECT_TRUE(is_error_header(near_end[0]));
}

TEST_F(Api, ReadsThatFailSayWhyAndNeverGiveAnEmptyText) {
    engine::handle k = define(u"1; name = \"R\"");
    ASSERT_TRUE(engine::exists(k)) << error();
    using read = std::optional<std::u16string> (*)(Word*, engine::handle);
    for (read r : {read(engine::definition), read(engine::name)}) {
        mem_fail_at(1);
        std::optional<std::u16string> text = r(out, k);
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        ASSERT_TRUE(reached);
        EXPECT_EQ(text, std::nullopt);
        EXPECT_EQ(error(), "Out of memory.");
        EXPECT_TRUE(r(out, k).has_value());
    }
    // Each allocation of a lookup failing in turn (the plain build takes
    // small nodes from its pools, which fail only for a new chunk).
    for (long long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        mem_fail_at(n);
        engine::handle found = engine::find_by_path(out, u"|R");
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        if (!reached) {
            EXPECT_EQ(found, k);
            break;
        }
        // A source name that cannot be entered costs the messages their
        // source, not the lookup.
        if (found != k) {
            EXPECT_EQ(found, engine::handle{});
            EXPECT_EQ(error(), "Out of memory.");
        }
    }
}

// Each allocation of a definition through the front door failing in turn,
// the nodes of the pools included: a new container, the update of one (read
// again where it changed), one with spans, one with a check before the
// commit. Each fails with "Out of memory." and leaves what was there, or is
// made as with memory. A check that throws std::bad_alloc fails its update
// the same way.
TEST_F(Api, DefinitionsThatRunOutOfMemoryFailAsAWhole) {
    const std::u16string before = u"a + b;\na = 1;\nb = 2;\n";
    const std::u16string after = u"a + b + c;\na = 1;\nb = 2;\nc = 3;\n";
    // The second statement as if typed on line 5 of another text.
    const engine::text_span spans[] = {
        {after.find(u"a = 1"), after.find(u"b = 2"), 5, 1, u"typed"}};
    auto yes = [](Word*, engine::handle) { return true; };
    struct way {
        const char* what;
        bool update; // of the container defined before
        std::function<engine::handle(engine::handle)> define;
    };
    const way ways[] = {
        {"new", false, [&](engine::handle) { return engine::define(out, {}, after, u"doc"); }},
        {"update", true, [&](engine::handle h) { return engine::define(out, h, after, u"doc"); }},
        {"spans", true,
         [&](engine::handle h) { return engine::define(out, h, after, u"doc", spans); }},
        {"checked", false,
         [&](engine::handle) { return engine::define_checked(out, after, u"doc", yes); }},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.what);
        bool reached = true;
        for (long long n = 1; reached; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            engine::handle old =
                w.update ? engine::define(out, {}, before, u"doc") : engine::handle{};
            ASSERT_EQ(engine::exists(old), w.update) << error();
            mem_fail_at(n, false, true);
            engine::handle made = w.define(old);
            reached = !mem_failure_pending();
            mem_fail_at(0);
            ASSERT_TRUE(engine::records_consistent());
            engine::handle doc = engine::first_container();
            if (engine::exists(made)) {
                EXPECT_EQ(made, doc);
                EXPECT_EQ(engine::definition(out, made), after);
                EXPECT_EQ(value_of(made), "6");
            } else {
                EXPECT_NE(error().find("Out of memory."), std::string::npos) << error();
                EXPECT_EQ(doc, old);
                if (w.update) {
                    EXPECT_EQ(engine::definition(out, old), before);
                    EXPECT_EQ(value_of(old), "3");
                }
            }
            if (engine::exists(doc)) {
                ASSERT_EQ(engine::remove(out, doc), engine::removal::removed);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
    auto throws = [](Word*, engine::handle) -> bool { throw std::bad_alloc(); };
    EXPECT_EQ(engine::define_checked(out, after, u"doc", throws), engine::handle{});
    EXPECT_EQ(error(), "Out of memory.");
    EXPECT_EQ(engine::first_container(), engine::handle{});
    EXPECT_TRUE(engine::records_consistent());
}

TEST_F(Api, CompletionNamesAndCancel) {
    ASSERT_TRUE(engine::exists(define(u"0; name = \"GLOBAL.ZFET\"; public pub = 1; hidden = 2")))
        << error();
    std::vector<std::u16string> names = engine::completion_names();
    auto has = [&](std::u16string_view n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    EXPECT_TRUE(has(u"pub"));
    EXPECT_FALSE(has(u"hidden"));
    EXPECT_TRUE(has(u"sqrt"));
    EXPECT_FALSE(has(u"+"));
    EXPECT_EQ(engine::imaginary_unit(), u"i");

    engine::request_cancel(true);
    EXPECT_TRUE(engine::cancel_requested());
    engine::evaluate_text(out, u"sum(vector(1, 1, 1000))", u"", nullptr);
    EXPECT_NE(error().find("\nEvaluation cancelled."), std::string::npos) << error();
    engine::request_cancel(false);
    EXPECT_FALSE(engine::cancel_requested());
    engine::evaluate_text(out, u"sum(vector(1, 1, 1000))", u"", nullptr);
    EXPECT_EQ(text_at(out), "500500");
}

} // namespace
} // namespace zfet::testing
