// The targets of path strings, kept between calls: a member call and call()
// give what a lookup of the definitions in force would give, after every
// change of the definitions, a removal, an update that fails and memory
// running out in an update.
#include <string>

#include "components/entry.h"
#include "interpreter_testing.h"
#include "support/memory.h"

namespace zfet::testing {
namespace {

class PathTargets : public InterpreterTest {
  protected:
    // The container of the text (a new one, or k updated); null when the
    // update failed.
    component* define(const char16_t* definition, component* k = nullptr) {
        return parse_container(out, k, text(definition));
    }
    std::string evaluate(component* k) {
        evaluate_container(out, k, nullptr);
        return result_text();
    }
};

// The calls from user: member calls on a path string and call() of a path,
// each from a component called often enough to run decoded.
constexpr char16_t USER[] = u"(h(1) + h(2) + h(3), c(1) + c(2) + c(3));"
                            u"name = \"user\";"
                            u"h(n) = \"|lib\".f(n);"
                            u"c(n) = call(\"|lib|f\", n);";

TEST_F(PathTargets, FollowTheDefinitionsInForce) {
    ASSERT_NE(define(u"0; name = \"base\"; public f(x) = x * 100;"), nullptr);
    component* lib = define(u"0; name = \"lib\"; type = \"base\";");
    ASSERT_NE(lib, nullptr);
    component* user = define(USER);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(evaluate(user), "(600, 600)");
    EXPECT_EQ(evaluate(user), "(600, 600)");
    const struct {
        const char16_t* lib; // lib's new text, or null to remove lib
        const char* result;  // user's result after it
    } steps[] = {
        // lib's own f now hides the one of its type.
        {u"0; name = \"lib\"; type = \"base\"; public f(x) = x + 1;", "(9, 9)"},
        // A failed update leaves the definitions as they were.
        {u"0; name = \"lib\"; type = \"base\"; public f(x) = x + ; public g = 1;", "(9, 9)"},
        // f is gone from lib: the type's again.
        {u"0; name = \"lib\"; type = \"base\"; public g(x) = x;", "(600, 600)"},
        // lib without a type, then with its f protected.
        {u"0; name = \"lib\"; public f(x) = x + 2;", "(12, 12)"},
        {u"0; name = \"lib\"; protected f(x) = x + 2;", nullptr},
        {nullptr, nullptr},
        // A new lib, whose records may lie where the old ones were.
        {u"0; name = \"lib\"; public f(x) = x - 1;", "(3, 3)"},
    };
    for (const auto& step : steps) {
        if (step.lib == nullptr) {
            remove_container(out, lib);
            lib = nullptr;
            std::string removed = evaluate(user);
            EXPECT_NE(removed.find("lib"), std::string::npos) << removed;
            continue;
        }
        component* updated = define(step.lib, lib);
        if (updated != nullptr) lib = updated;
        std::string now = evaluate(user);
        if (step.result != nullptr) {
            EXPECT_EQ(now, step.result) << utf8(step.lib);
        } else {
            EXPECT_NE(now.find("access"), std::string::npos) << utf8(step.lib) << ": " << now;
        }
    }
}

TEST_F(PathTargets, AnUpdateThatRunsOutOfMemoryLeavesThemAsTheyWere) {
    ASSERT_NE(define(u"0; name = \"base\"; public f(x) = x * 100;"), nullptr);
    component* lib = define(u"0; name = \"lib\"; type = \"base\";");
    ASSERT_NE(lib, nullptr);
    component* user = define(USER);
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(evaluate(user), "(600, 600)");
    int failed = 0;
    for (long long n = 1;; ++n) {
        mem_fail_at(n);
        component* updated =
            define(u"0; name = \"lib\"; type = \"base\"; public f(x) = x + 1;", lib);
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        if (updated == nullptr) {
            ASSERT_TRUE(reached);
            ++failed;
            EXPECT_EQ(evaluate(user), "(600, 600)") << "allocation " << n;
            continue;
        }
        EXPECT_EQ(evaluate(user), "(9, 9)") << "allocation " << n;
        if (!reached) break;
        ASSERT_NE(define(u"0; name = \"lib\"; type = \"base\";", lib), nullptr);
        ASSERT_EQ(evaluate(user), "(600, 600)");
    }
    EXPECT_GT(failed, 0);
}

} // namespace
} // namespace zfet::testing
