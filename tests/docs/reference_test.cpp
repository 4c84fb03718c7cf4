// The reference's reader, and the check of its entries against the ID table
// and the outsiders that stops the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "docs/tools/reference_reader.h"
#include "docs/tools/vocabulary.h"

namespace zfet::reference {
namespace {

// Reader tests feed short texts to read_group and expand_names, while the check and vocabulary
// tests load the tree's own docs/reference through the_reference. Problems gather in a vector that
// read_group appends to, and check returns its own, so a test either compares the whole list by
// its texts or looks for one problem in it. Tests that need a faulty reference load the real one
// and damage the copy in memory before they call check. Their expected lists are exact, so they
// hold only while the real reference has no other problem.
const std::string SOURCE_DIR = ZFET_SOURCE_DIR;

// The reference's own source, as the build reads it.
std::vector<Group> the_reference(std::vector<Problem>& problems) {
    std::string dir = SOURCE_DIR + "/docs/reference";
    std::vector<std::string> files;
    // A folder that cannot be opened gives an empty list and no problem, so a caller has to test
    // for groups itself.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The size test keeps n.size() - 4 from wrapping below zero, and leaves out a file
            // named just ".txt".
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting fixes the order of the groups, and with it that of the
    // problems the tests compare.
    std::sort(files.begin(), files.end());
    std::vector<Group> groups;
    for (const std::string& f : files) {
        std::ifstream in(dir + "/" + f, std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        groups.push_back(read_group(text, f, problems));
    }
    return groups;
}

// Finds a name anywhere in an entry's list, not just in first place. The pointer goes into the
// group's own vector, so adding or erasing entries there can leave it dangling.
Entry* entry_named(std::vector<Group>& groups, const std::string& name) {
    for (Group& g : groups)
        for (Entry& e : g.entries)
            if (std::find(e.names.begin(), e.names.end(), name) != e.names.end()) return &e;
    return nullptr;
}

// Drops file and line but keeps the order, so a test on the real reference does not break when its
// lines move.
std::vector<std::string> texts(const std::vector<Problem>& problems) {
    std::vector<std::string> t;
    for (const Problem& p : problems)
        t.push_back(p.text);
    return t;
}

TEST(ReferenceReader, ReadsAGroupWithItsEntries) {
    const char* text = "# a remark\n"
                       "group: Roots\n"
                       "about: One paragraph\n"
                       "  that goes on.\n"
                       "insert: precedence\n"
                       "\n"
                       "entry: Func_sqrt Func_cbrt\n"
                       "syntax: sqrt(x)\n"
                       "syntax: cbrt(x)\n"
                       "summary: Roots,\n"
                       "  two of them.\n"
                       "kinds:\n"
                       "  integer, float: a float\n"
                       "    or a complex number.\n"
                       "  complex: the principal root.\n"
                       "errors:\n"
                       "  a string: Operand value type is not supported.\n"
                       "details: More.\n"
                       "example: ((1, 2), (3, 4))\n"
                       "  ((1, 2),\n"
                       "   (3, 4))\n"
                       "  <blank>\n"
                       "shown: time\n"
                       "  0\n"
                       "\n"
                       "outsider: Key_A..Key_C\n"
                       "  Key_F9..Key_F11\n"
                       "syntax: Key_A\n"
                       "summary: Keys.\n"
                       "shown: Key_A\n"
                       "  true\n";
    std::vector<Problem> problems;
    Group g = read_group(text, "roots.txt", problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : describe(problems[0]));
    EXPECT_EQ(g.title, "Roots");
    // A continued line is joined to the one before with a single space, whatever its indent.
    EXPECT_EQ(g.about, std::vector<std::string>{"One paragraph that goes on."});
    ASSERT_EQ(g.inserts.size(), 1u);
    EXPECT_EQ(g.inserts[0].what, "precedence");
    EXPECT_EQ(g.inserts[0].before, 0u);
    ASSERT_EQ(g.entries.size(), 2u);

    const Entry& e = g.entries[0];
    EXPECT_EQ(e.kind, EntryKind::Row);
    EXPECT_EQ(e.line, 7);
    EXPECT_EQ(e.names, (std::vector<std::string>{"Func_sqrt", "Func_cbrt"}));
    EXPECT_EQ(e.syntax, (std::vector<std::string>{"sqrt(x)", "cbrt(x)"}));
    EXPECT_EQ(e.summary, "Roots, two of them.");
    ASSERT_EQ(e.kinds.size(), 2u);
    // The label runs to the colon, so its comma does not split it into two items.
    EXPECT_EQ(e.kinds[0].label, "integer, float");
    EXPECT_EQ(e.kinds[0].text, "a float or a complex number.");
    EXPECT_EQ(e.kinds[1].label, "complex");
    ASSERT_EQ(e.errors.size(), 1u);
    EXPECT_EQ(e.errors[0].label, "a string");
    EXPECT_EQ(e.errors[0].text, "Operand value type is not supported.");
    EXPECT_EQ(e.details, std::vector<std::string>{"More."});
    ASSERT_EQ(e.examples.size(), 2u);
    EXPECT_EQ(e.examples[0].input, "((1, 2), (3, 4))");
    // Output lines lose just the two spaces of the field's indent: "   (3, 4))" keeps one of its
    // three. A line <blank> stands for an empty one, which the source could not show otherwise.
    EXPECT_EQ(e.examples[0].output, (std::vector<std::string>{"((1, 2),", " (3, 4))", ""}));
    EXPECT_FALSE(e.examples[0].shown);
    EXPECT_TRUE(e.examples[1].shown);
    EXPECT_EQ(e.examples[1].line, 23);

    const Entry& keys = g.entries[1];
    EXPECT_EQ(keys.kind, EntryKind::Outsider);
    // Names go on over the indented line, and both ranges are expanded: letters from A to C,
    // numbers from 9 to 11.
    EXPECT_EQ(keys.names, (std::vector<std::string>{"Key_A", "Key_B", "Key_C", "Key_F9", "Key_F10",
                                                    "Key_F11"}));
}

struct Fault {
    const char* text;
    int line;
    const char* says;
};

TEST(ReferenceReader, ReportsWhatItCannotRead) {
    const std::string head = "group: G\n";
    const std::string good = "syntax: f(x)\nsummary: S.\nexample: f(1)\n  1\n";
    // What an entry lacks is reported at the entry's own line, 2 here, but an example without
    // output at the example's line, 5.
    const Fault faults[] = {
        {"entry: Func_sin\nsyntax: sin(x)\nsummary: S.\n", 2, "an entry without an example"},
        {"entry: Func_sin\nsummary: S.\nexample: 1\n  1\n", 2, "an entry without \"syntax:\""},
        {"entry: Func_sin\nsyntax: sin(x)\nexample: 1\n  1\n", 2, "an entry without \"summary:\""},
        {"entry: Func_sin\nsyntax: sin(x)\nsummary: S.\nexample: 1\n", 5,
         "an example without its output"},
        {"entry: Func_sin\nsee: cos\n", 3, "an unknown field \"see:\""},
        {"entry: Func_sin\nkinds:\n  no colon here\n", 4, "a list item needs \"LABEL: TEXT\""},
        {"entry: Func_sin\nkinds: inline\n", 3, "the items of \"kinds:\" go below it"},
        {"\n  stray\n", 3, "an indented line that continues no field"},
        {"Not a field\n", 2, "a line that is no \"field: value\""},
        {"about: late\nentry: Func_sin\nabout: x\n", 4,
         "\"about:\" belongs before the first entry"},
        {"syntax: x\n", 2, "\"syntax:\" outside an entry"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.text);
        std::vector<Problem> problems;
        read_group(head + f.text, "g.txt", problems);
        bool found = false;
        // One match is enough, because a short text can have further faults: the entry with "see:"
        // also has no syntax, summary or example.
        for (const Problem& p : problems)
            found = found || (p.text == f.says && p.line == f.line && p.file == "g.txt");
        EXPECT_TRUE(found) << "got: " << (problems.empty() ? "nothing" : describe(problems[0]));
    }
    std::vector<Problem> none;
    read_group(head + "entry: Func_sin\n" + good, "g.txt", none);
    EXPECT_TRUE(none.empty());
    std::vector<Problem> untitled;
    read_group("entry: Func_sin\n" + good, "g.txt", untitled);
    // Here the list is exact: the early entry is reported first, and the missing title after it.
    EXPECT_EQ(texts(untitled), (std::vector<std::string>{"an entry before the \"group:\" line",
                                                         "no \"group:\" line"}));
}

TEST(ReferenceReader, ExpandsRangesOfNames) {
    EXPECT_EQ(expand_names("a Key_0..Key_2 Key_F8..Key_F10 b"),
              (std::vector<std::string>{"a", "Key_0", "Key_1", "Key_2", "Key_F8", "Key_F9",
                                        "Key_F10", "b"}));
    // Not a range: the word stays as it is.
    EXPECT_EQ(expand_names("x..yz"), std::vector<std::string>{"x..yz"});
}

TEST(ReferenceCheck, TheReferenceHasAnEntryForEveryBuiltIn) {
    std::vector<Problem> problems;
    std::vector<Group> groups = the_reference(problems);
    ASSERT_FALSE(groups.empty());
    for (const Problem& p : check(groups))
        problems.push_back(p);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << describe(problems.front());
}

TEST(ReferenceCheck, FindsABuiltInWithoutItsEntry) {
    std::vector<Problem> read;
    std::vector<Group> groups = the_reference(read);
    for (Group& g : groups)
        g.entries.erase(std::remove_if(g.entries.begin(), g.entries.end(),
                                       [](const Entry& e) { return e.names[0] == "Func_gcd"; }),
                        g.entries.end());
    // Looked up after the erase above, which moves entries and would leave an earlier pointer on
    // the wrong one.
    Entry* keys = entry_named(groups, "Key_F5");
    ASSERT_NE(keys, nullptr);
    // Only the name goes and its entry stays, so the check has to look at single names, not at
    // entries.
    keys->names.erase(std::find(keys->names.begin(), keys->names.end(), "Key_F5"));
    EXPECT_EQ(texts(check(groups)),
              (std::vector<std::string>{"Func_gcd \"gcd\" has no entry in the reference",
                                        "the outsider Key_F5 has no entry"}));
}

TEST(ReferenceCheck, FindsEntriesForWhatTheEngineLacks) {
    std::vector<Problem> read;
    std::vector<Group> groups = the_reference(read);
    Entry* sin = entry_named(groups, "Func_sin");
    ASSERT_NE(sin, nullptr);
    // The entry still names Func_sin, but its only form now shows another function.
    sin->syntax = {"cos(x)"};
    Entry extra;
    extra.names = {"Func_nosuch"};
    extra.syntax = {"nosuch(x)"};
    Entry word;
    word.kind = EntryKind::Word;
    word.names = {"mod"};
    // One entry with two faults: a name that is no outsider, and one that already has its entry.
    Entry outsider;
    outsider.kind = EntryKind::Outsider;
    outsider.names = {"Key_Q2", "time"};
    Entry twice;
    twice.names = {"Func_cos"};
    twice.syntax = {"cos(x)"};
    // This may reallocate the last group's entries, so sin must not be used from here on.
    for (Entry* e : {&extra, &word, &outsider, &twice})
        groups.back().entries.push_back(*e);
    // The damaged entry comes first, as it stands before the added ones; these follow in the order
    // they were pushed.
    EXPECT_EQ(texts(check(groups)),
              (std::vector<std::string>{
                  "no form of the entry for Func_sin shows sin",
                  "the entry names Func_nosuch, which the ID table does not hold",
                  "the word mod is the symbol of Oper_mod: give it an \"entry: Oper_mod\"",
                  "Key_Q2 is no outsider of the application", "a second entry for time",
                  "a second entry for Func_cos"}));
}

TEST(ReferenceVocabulary, LongerOperatorsComeBeforeTheirPrefixes) {
    std::vector<Problem> read;
    Vocabulary v = vocabulary(the_reference(read));
    // Without operators the loops below would compare nothing and pass.
    ASSERT_FALSE(v.operators.empty());
    // Each operator is compared with those before it: "<" ahead of "<=" would fail, since the
    // first character of "<=" equals "<". The same operator listed twice fails too.
    for (std::size_t a = 0; a < v.operators.size(); ++a)
        for (std::size_t b = 0; b < a; ++b)
            EXPECT_NE(v.operators[a].compare(0, v.operators[b].size(), v.operators[b]), 0)
                << v.operators[b] << " stands before " << v.operators[a]
                << ", which begins with it";
}

} // namespace
} // namespace zfet::reference
