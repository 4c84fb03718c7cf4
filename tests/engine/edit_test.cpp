// Updates that read again only what an edit touches, against an engine that
// reads every text afresh: each sequence of edits is applied to one engine
// as a user edits and evaluates, and after every step the outcome (the
// update's error text, positions included), the definition texts and the
// results of every container must be those of a fresh engine given the same
// texts. Also each allocation of an update failing in turn, and the layout
// checked after every step.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

std::string utf8(std::u16string_view s) {
    std::u16string t(s);
    return to_utf8(t.c_str());
}

std::u16string to_u16(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// The value at v as text (an error as its message).
std::string text_at(Word* v) {
    if (is_error_header(v[0])) return "error: " + utf8(error_text(v));
    Word* top = value_to_string(value_copy(after_value(v), v), 0);
    const Word* s = value_back(top);
    return is_string(s) ? utf8({string_chars(s), string_length(s)}) : "(not a string)";
}

// One step: the text given to the container of that source name (made by
// the step when there is none yet); with write_back the container is then
// evaluated and its := values written into its text, as the calculator does.
// With an edit, the text is the edit of the container's current text (as
// the write-back left it).
struct step {
    const char16_t* container;
    std::u16string text;
    bool write_back = false;
    std::function<std::u16string(std::u16string)> edit = nullptr;
};

// What a step left: the update's error ("" when it was committed), then each
// container's source name, text and result, in the order they were made.
struct outcome {
    std::string error;
    std::vector<std::string> containers;
    bool operator==(const outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const outcome& o) {
    os << "error: " << o.error << "\n";
    for (const std::string& c : o.containers)
        os << "  " << c << "\n";
    return os;
}

class Engine {
  public:
    Engine() {
        started = engine::start(std::size_t(1) << 20);
        set_engine_host(&host);
    }
    ~Engine() {
        set_engine_host(nullptr);
        engine::stop();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    engine::handle handle_of(const char16_t* name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return handles[i];
        return {};
    }
    // The update; "" or its error.
    std::string define(const char16_t* name, const std::u16string& text) {
        Word* out = stack_array();
        engine::handle existing = handle_of(name);
        engine::handle h = engine::define(out, existing, text, name);
        if (!engine::exists(h)) return text_at(out);
        if (!engine::exists(existing)) {
            names.emplace_back(name);
            handles.push_back(h);
        }
        return "";
    }
    void write_back(const char16_t* name) {
        engine::handle h = handle_of(name);
        Word* out = stack_array();
        engine::forget_cached_results();
        Word* top = engine::evaluate(out, h, nullptr);
        engine::write_back(top, h);
    }
    std::vector<std::string> containers() {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Word* out = stack_array();
            std::optional<std::u16string> text = engine::definition(out, handles[i]);
            engine::forget_cached_results();
            engine::evaluate(out, handles[i], nullptr);
            all.push_back(utf8(names[i]) + " | " + (text ? utf8(*text) : "(unread)") + " | " +
                          text_at(out));
        }
        // By name: the fresh engine makes them in another order.
        std::sort(all.begin(), all.end());
        return all;
    }
    // The committed texts, in the order the containers were made.
    std::vector<std::pair<std::u16string, std::u16string>> texts() {
        std::vector<std::pair<std::u16string, std::u16string>> all;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::optional<std::u16string> text = engine::definition(stack_array(), handles[i]);
            all.emplace_back(names[i], text.value_or(u""));
        }
        return all;
    }

    MinimalHost host;
    bool started = false;
    std::vector<std::u16string> names;
    std::vector<engine::handle> handles;
};

using texts = std::vector<std::pair<std::u16string, std::u16string>>;

// What a fresh engine makes of the texts, each given once in order (that
// of GLOBAL.ZFET first): the
// first error, when `last_error`, else every container. The engine
// is one per process: the fresh one runs in a child, which hands back what
// it saw, so that the engine under test stays as it is.
outcome fresh(const texts& in_order, bool last_error) {
    // GLOBAL.ZFET first: its names are seen from every container, whenever
    // it came.
    texts given;
    for (const auto& t : in_order)
        if (t.first == u"GLOBAL.ZFET") given.push_back(t);
    for (const auto& t : in_order)
        if (t.first != u"GLOBAL.ZFET") given.push_back(t);
    int fds[2];
    if (pipe(fds) != 0) return {"(no pipe)", {}};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        engine::stop();
        outcome o;
        {
            Engine e;
            for (std::size_t i = 0; i < given.size(); ++i) {
                std::string error = e.define(given[i].first.c_str(), given[i].second);
                if (o.error.empty()) o.error = error;
            }
            if (!last_error) o.containers = e.containers();
        }
        std::string bytes = o.error;
        for (const std::string& c : o.containers)
            bytes += std::string(1, '\0') + c;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"(the fresh engine failed)", {}};
    outcome o;
    std::size_t at = bytes.find('\0');
    o.error = bytes.substr(0, at);
    while (at != std::string::npos) {
        std::size_t next = bytes.find('\0', at + 1);
        o.containers.push_back(
            bytes.substr(at + 1, next == std::string::npos ? next : next - at - 1));
        at = next;
    }
    return o;
}

struct sequence {
    const char* what;
    std::vector<step> steps;
};

void PrintTo(const sequence& s, std::ostream* os) {
    *os << s.what;
}

// Applies the steps to one engine and compares each with a fresh one.
void check_sequence(const sequence& seq) {
    SCOPED_TRACE(seq.what);
    Engine e;
    ASSERT_TRUE(e.started);
    for (std::size_t i = 0; i < seq.steps.size(); ++i) {
        step s = seq.steps[i];
        if (s.edit != nullptr) {
            engine::handle h = e.handle_of(s.container);
            std::optional<std::u16string> current =
                engine::exists(h) ? engine::definition(stack_array(), h) : u"0;\n";
            ASSERT_TRUE(current.has_value());
            s.text = s.edit(*current);
        }
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + utf8(s.text));
        // The update's error against the first error of a fresh engine given
        // the texts, the container's own replaced by the step's (an update
        // fails as well where a container compiled against it no longer
        // compiles).
        texts with_step = e.texts();
        bool found = false;
        for (auto& [name, text] : with_step) {
            if (name != s.container) continue;
            text = s.text;
            found = true;
        }
        if (!found) with_step.emplace_back(s.container, s.text);
        outcome now;
        now.error = e.define(s.container, s.text);
        ASSERT_TRUE(engine::records_consistent());
        EXPECT_EQ(now.error, fresh(with_step, true).error);
        if (now.error.empty() && s.write_back) {
            e.write_back(s.container);
            ASSERT_TRUE(engine::records_consistent());
        }
        now.containers = e.containers();
        ASSERT_TRUE(engine::records_consistent());
        outcome expected = fresh(e.texts(), false);
        expected.error = now.error;
        EXPECT_EQ(now, expected);
        if (::testing::Test::HasFailure()) return;
    }
}

// A document of n definitions c0 ... with a result that uses some of them.
std::u16string document(int n, const std::u16string& above = u"",
                        const std::u16string& extra = u"") {
    std::u16string t = u"(c0, c" + to_u16(n / 2) + u", e);\n" + above;
    for (int i = 0; i < n; ++i)
        t += u"c" + to_u16(i) + u" = " + to_u16(i) + u" * 2 + 1;\n";
    // A kept statement whose evaluation fails: its error names its place.
    t += u"e = (1, 2) + (1, 2, 3);\n" + extra;
    return t;
}

const std::u16string doc = document(8);
const sequence sequences[] = {
    {"lines inserted above move the places of kept statements",
     {{u"doc", doc},
      {u"doc", u"\n\n" + doc},
      {u"doc", u"# a comment\n" + doc},
      {u"doc", document(8, u"# above\n\n")},
      {u"doc", doc}}},
    {"one definition changed, then another, then back",
     {{u"doc", doc},
      {u"doc", document(8, u"", u"c9 = c1 + c2;\n")},
      {u"doc", u"(c9, c1);\nc1 = 10;\nc2 = 20;\nc9 = c1 + c2;\n"},
      {u"doc", u"(c9, c1);\nc1 = 11;\nc2 = 20;\nc9 = c1 + c2;\n"},
      {u"doc", u"(c9, c1);\nc1 = 11;\nc2 = 20;\nc9 = c1 * c2;\n"}}},
    {"a renamed definition leaves its users naming what is gone",
     {{u"doc", u"y;\nw = 1;\ny = w * 2;\nq = y;\n"},
      {u"doc", u"y;\nv = 1;\ny = w * 2;\nq = y;\n"},
      {u"doc", u"y;\n\nv = 1;\ny = w * 2;\nq = y;\n"},
      {u"doc", u"y;\n\nv = 1;\ny = v * 2;\nq = y;\n"},
      {u"doc", u"q;\n\nv = 1;\ny = v * 2;\nq = y + v;\n"}}},
    {"a new name hides a built-in, and its removal uncovers it",
     {{u"doc", u"(r, s);\nr = sin(0);\ns = 2;\n"},
      {u"doc", u"(r, s);\nr = sin(0);\ns = 2;\nsin(x) = 42;\n"},
      {u"doc", u"(r, s);\nsin = 7;\nr = sin(0);\ns = 2;\n"},
      {u"doc", u"(r, s);\nr = sin(0);\ns = 2;\n"},
      {u"doc", u"(r, s);\nr = sin;\ns = 2;\n"}}},
    {"a definition removed: its users fail where they stand",
     {{u"doc", u"b;\na = 1;\nb = a + 1;\n"},
      {u"doc", u"b;\nb = a + 1;\n"},
      {u"doc", u"b;\na = 3;\nb = a + 1;\n"},
      {u"doc", u"b;\nb = 5;\n"}}},
    {"GLOBAL.ZFET: a new name there reaches every container, a name of "
     "its own hides it",
     {{u"GLOBAL.ZFET", u"0;\npublic g = 1;\n"},
      {u"doc", u"(g, r, h);\nr = sin(0);\nh = 3;\n"},
      {u"GLOBAL.ZFET", u"0;\npublic g = 1;\npublic sin(x) = 9;\n"},
      {u"GLOBAL.ZFET", u"0;\npublic g = 2;\npublic sin(x) = 9;\n"},
      {u"doc", u"(g, r, h);\nr = sin(0);\nh = 3;\ng = 100;\n"},
      {u"GLOBAL.ZFET", u"0;\npublic g = 2;\n"},
      {u"GLOBAL.ZFET", u"0;\nprivate g = 2;\npublic h = 5;\n"},
      {u"doc", u"(g, r, h);\nr = sin(0);\nh = 3;\n"},
      {u"GLOBAL.ZFET", u"0;\npublic g = 2;\npublic h = 5;\n"}}},
    {"a sibling type: what the base defines anew reaches its heir",
     {{u"base", u"0;\npublic k = 1;\n"},
      {u"doc", u"(k, c);\nc = cos(0);\ntype = \"base\";\n"},
      {u"base", u"0;\npublic k = 1;\npublic cos(x) = 5;\n"},
      {u"base", u"0;\npublic k = 2;\npublic cos(x) = 5;\n"},
      {u"base", u"0;\nprivate k = 2;\n"},
      {u"base", u"0;\npublic k = 3;\n"},
      {u"doc", u"(k, c);\nc = cos(0);\ntype = \"base\";\nk = 4;\n"}}},
    {"inner containers with types, edited inside and around",
     {{u"doc", u"(Animal, Dog, Bird);\n"
               u"\\zfet{\n  legs; name = \"Animal\"; legs = 4;\n}\n"
               u"\\zfet{\n  legs + 1; name = \"Dog\"; type = \"Animal\";\n}\n"
               u"\\zfet{\n  legs; name = \"Bird\"; type = \"Animal\"; legs = 2;\n}\n"},
      {u"doc", u"(Animal, Dog, Bird);\n"
               u"\\zfet{\n  legs; name = \"Animal\"; legs = 6;\n}\n"
               u"\\zfet{\n  legs + 1; name = \"Dog\"; type = \"Animal\";\n}\n"
               u"\\zfet{\n  legs; name = \"Bird\"; type = \"Animal\"; legs = 2;\n}\n"},
      {u"doc", u"\n(Animal, Dog, Bird);\n"
               u"\\zfet{\n  legs; name = \"Animal\"; legs = 6;\n}\n"
               u"\\zfet{\n  legs + 1; name = \"Dog\"; type = \"Animal\";\n}\n"
               u"\\zfet{\n  legs; name = \"Bird\"; type = \"Animal\"; legs = 2 + q;\n}\n"},
      {u"doc", u"\n(Animal, Dog, Bird);\n"
               u"\\zfet{\n  legs; name = \"Animal\"; legs = 6;\n}\n"
               u"\\zfet{\n  legs + 1; name = \"Dog\"; type = \"Animal\";\n}\n"
               u"\\zfet{\n  legs; name = \"Bird\"; type = \"Dog\"; legs = 3;\n}\n"},
      {u"doc", u"(Animal, Dog);\n"
               u"\\zfet{\n  legs; name = \"Animal\"; legs = 6;\n}\n"
               u"\\zfet{\n  legs + 1; name = \"Dog\"; type = \"Animal\";\n}\n"}}},
    {":= values written back, then edits elsewhere in the text written",
     {{u"doc", u"(n, s, t);\nn = 0 := LHS + 1;\ns = 0.5 := LHS * 3;\nt = 1;\n", true},
      {u"doc", u"", true, [](std::u16string t) { return t + u"u = 1;\n"; }},
      {u"doc", u"", false, [](std::u16string t) { return u"\n" + t; }},
      {u"doc", u"", true, [](std::u16string t) { return t + u"v = 2;\n"; }},
      {u"doc", u"", false, [](std::u16string t) { return t; }},
      {u"doc", u"(n, t);\nn = 2 := LHS + 1;\nt = 3;\n"}}},
    {"an edit with an error, then fixed",
     {{u"doc", doc},
      {u"doc", document(8, u"", u"bad = (1 + ;\n")},
      {u"doc", document(8, u"", u"bad = undefined_name + 1;\n")},
      {u"doc", document(8, u"\n", u"bad = 1;\n")},
      {u"doc", document(8, u"#{ an open comment\n")},
      {u"doc", document(8, u"#{ a closed comment }#\n")}}},
    {"two errors at once: the first in the text counts, whatever was made first",
     {{u"doc", u"c;\na = 1;\nb = 2;\nc = 3;\n"},
      {u"doc", u"c;\nc = 3;\nb = 2;\na = 1;\n"},
      {u"doc", u"c;\nc = 3;\nb = x1;\na = x2;\n"},
      {u"doc", u"c;\nc = 3;\nb = 2;\na = x2 + 1;\nd = c(;\n"},
      {u"doc", u"c;\nc = 3;\nd = z;\nb = 2;\na = x2;\n"},
      {u"doc", u"c;\nc = y1;\nb = 2;\na = 1;\n"}}},
    {"a name defined twice, before and after a kept statement",
     {{u"doc", u"(a, b, c);\na = 1;\nb = 2;\nc = 3;\n"},
      {u"doc", u"(a, b, c);\na = 1;\nc = 9;\nb = 2;\nc = 3;\n"},
      {u"doc", u"(a, b, c);\na = 1;\nb = 2;\nc = 3;\na = 5;\n"},
      {u"doc", u"(a, b, c);\na = 1;\nb = 2;\nc = 3;\nb(x) = 5;\n"},
      {u"doc", u"(a, b, c);\na = 1;\nb = 2;\nc = 4;\n"}}},
    {"the container's own statement, its parameters and access keywords",
     {{u"doc", u"\\(x) = x + a;\na = 1;\n"},
      {u"doc", u"\\(x, y) = x + a;\na = 1;\n"},
      {u"doc", u"a * 2;\na = 1;\nprivate p = 3;\n"},
      {u"doc", u"a * 2;\na = 1;\npublic p = 3;\nq"},
      {u"doc", u"a * 2;\na = 1;\npublic p = 3;\nq = p"},
      {u"doc", u"a * 2;\na = 1;\npublic p = 3;\nq = p;"}}},
};

class EditSequence : public ::testing::TestWithParam<sequence> {};

TEST_P(EditSequence, GivesWhatAFreshEngineGives) {
    check_sequence(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Edits, EditSequence, ::testing::ValuesIn(sequences));

// Edits at random places of texts made of pieces that hide, uncover, call,
// break and mend one another, in two containers, some with their := values
// written back.
TEST(Edits, RandomEditsGiveWhatAFreshEngineGives) {
    static const std::u16string pieces[] = {
        u"a = 1;\n",
        u"b = a + 1;\n",
        u"c(x) = x * b;\n",
        u"private p = 2;\n",
        u"public q = p + g;\n",
        u"sin(x) = 3;\n",
        u"r = sin(0) + c(2);\n",
        u"n = 0 := LHS + 1;\n",
        u"\\zfet{ v; name = \"I\"; v = 4; }\n",
        u"\\zfet{ v + 1; name = \"J\"; type = \"I\"; }\n",
        u"# a comment\n",
        u"#{ open\n",
        u"}#\n",
        u"e = (1, 2) + (1, 2, 3);\n",
        u";",
        u"(",
        u"x",
        u"\n",
        u"b = 5;\n",
        u"a = b;\n",
        u"public g = 7;\n",
    };
    std::mt19937 random(21);
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    auto piece = [&]() { return pieces[pick(std::size(pieces))]; };
    auto edit = [&](std::u16string t) {
        std::size_t at = t.empty() ? 0 : pick(t.size() + 1);
        switch (pick(5)) {
            case 0: { // a piece at the start of a line
                std::size_t line = t.rfind(u'\n', at == 0 ? 0 : at - 1);
                at = line == std::u16string::npos ? 0 : line + 1;
                return t.insert(at, piece());
            }
            case 1: { // a line taken out
                std::size_t end = t.find(u'\n', at);
                return end == std::u16string::npos ? t : t.erase(at, end - at + 1);
            }
            case 2: // a piece anywhere
                return t.insert(at, piece());
            case 3: { // a digit changed
                std::size_t digit = t.find_first_of(u"0123456789", at);
                if (digit != std::u16string::npos) t[digit] = char16_t(u'0' + pick(10));
                return t;
            }
            default: // the text as it is
                return t;
        }
    };
    for (int round = 0; round < 40; ++round) {
        sequence seq{"random edits", {}};
        std::u16string global = u"0;\n" + piece() + piece();
        std::u16string doc = u"(a, b, r, n, q);\n" + piece() + piece() + piece() + piece();
        if (pick(2) == 0) seq.steps.push_back({u"GLOBAL.ZFET", global});
        seq.steps.push_back({u"doc", doc, pick(2) == 0});
        for (int i = 0; i < 8; ++i) {
            const char16_t* container = pick(4) == 0 ? u"GLOBAL.ZFET" : u"doc";
            seq.steps.push_back({container, u"", pick(3) == 0, edit});
        }
        check_sequence(seq);
        if (::testing::Test::HasFailure()) return;
    }
}

// The document of 20 definitions with those from `from` on renamed d...
std::u16string renamed(int from) {
    std::u16string t = document(20) + u"n = 0 := LHS + 1;\n";
    for (int i = from; i < 20; ++i) {
        std::u16string line = u"\nc" + to_u16(i) + u" = ";
        t.replace(t.find(line), line.size(), u"\nd" + to_u16(i) + u" = ");
    }
    return t;
}

// Every allocation of an edit's update failing in turn, alone and with every
// one after it: the update fails as a whole with "Out of memory." and leaves
// what was there, or gives what it gives when memory is there; the same
// edit made afterwards gives what a fresh engine gives. The edits reach the
// blocks of an update that reads again only what changed: the names it
// defines anew or removes (more than a few), the records it sets aside,
// and the text order in which a failed compilation is made again.
TEST(Edits, AnUpdateThatRunsOutOfMemoryLeavesWhatWasThere) {
    const std::u16string before = document(20) + u"n = 0 := LHS + 1;\n";
    const std::u16string edits[] = {
        document(20, u"\n") + u"n = 0 := LHS + 1;\n",
        document(20, u"", u"c30 = c3 + 1;\n") + u"n = 0 := LHS + 1;\n",
        document(20) + u"sin(x) = 2;\nn = 0 := LHS + 1;\n",
        renamed(11),
        // Fails when memory is there: c3 is gone.
        document(20, u"", u"c30 = c3x + 1;\n") + u"n = 0 := LHS + 1;\n",
    };
    for (const std::u16string& edited : edits) {
        SCOPED_TRACE(utf8(edited));
        std::string with_memory;
        {
            Engine e;
            ASSERT_EQ(e.define(u"doc", before), "");
            e.write_back(u"doc");
            with_memory = e.define(u"doc", edited);
        }
        for (bool every_later : {false, true}) {
            SCOPED_TRACE(every_later ? "and every one after it" : "alone");
            bool reached = true;
            for (long long n = 1; reached; ++n) {
                SCOPED_TRACE("allocation " + std::to_string(n));
                Engine e;
                ASSERT_EQ(e.define(u"doc", before), "");
                e.write_back(u"doc");
                std::vector<std::string> kept = e.containers();
                mem_fail_at(n, every_later, true);
                std::string error = e.define(u"doc", edited);
                reached = !mem_failure_pending();
                mem_fail_at(0);
                ASSERT_TRUE(engine::records_consistent());
                if (error != with_memory) {
                    EXPECT_NE(error.find("Out of memory."), std::string::npos) << error;
                    EXPECT_EQ(e.containers(), kept);
                    // The edit made again once memory is there.
                    EXPECT_EQ(e.define(u"doc", edited), with_memory);
                } else if (!error.empty()) {
                    EXPECT_EQ(e.containers(), kept);
                }
                EXPECT_EQ(e.containers(), fresh(e.texts(), false).containers);
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

} // namespace
} // namespace zfet::testing
