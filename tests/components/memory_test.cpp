// Out of memory at every allocation in turn: each operation below runs once
// for every allocation it makes, with that allocation failing (and, in the
// second round, every one after it). Each run must end with the result of a
// run without failure or with an error that says "Out of memory."; the tree
// must pass its checks with the change set empty; a failed update must leave
// the definitions in force as they were; and once the containers are removed
// no block may be left that a run without failure does not leave.
#include <string>
#include <vector>

#include "definition_testing.h"
#include "support/memory.h"

namespace zfet::testing {
namespace {

constexpr char OUT_OF_MEMORY[] = "Out of memory.";

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What an operation does to a container that exists before it.
enum class Kind {
    evaluate_text, // a throw-away container of the text, as zfet -e
    update,        // the container `before` is updated to the text, then evaluated
    evaluate,      // the container of the text is evaluated, its := values written back
};

struct Case {
    const char* name;
    Kind kind;
    const char16_t* before; // the container in force before the operation
    const char16_t* text;
};

constexpr char16_t REPLACING[] = u"(n, In); n = 0 := LHS + 1;"
                                 u"\\zfet{ x; name = \"Base\"; x = 1; }"
                                 u"\\zfet{ x; name = \"In\"; type = \"Base\"; replace x = 2; }";

const Case cases[] = {
    {"definitions", Kind::evaluate_text, nullptr,
     u"(square(3), hyp(3, 4)); square(s) = s ^ 2; hyp(a, b) = sqrt(a ^ 2 + b ^ 2);"},
    {"vectors and sequences", Kind::evaluate_text, nullptr,
     u"sum(vector(1, 2, 40)), range(1, 2, 9), max(vector(3, -1, 5))"},
    {"strings", Kind::evaluate_text, nullptr, u"tostr(16, (255, 2.5)) + \"x\", \"ab\" ., \"cd\""},
    {"matrices", Kind::evaluate_text, nullptr,
     u"((1, 2), (3, 4)) * ((5, 6), (7, 8)), ((1, 2), (3, 4))^T, (1, 2)[1]"},
    {"calls", Kind::evaluate_text, nullptr,
     u"call(\"|input|f\", (1, 2, 3)), eval(\"1 + 2\"), \"|input\".g, try(1 mod 0, f(4));"
     u"public f(n) = n * 2; public g = 5;"},
    {"print", Kind::evaluate_text, nullptr, u"1 + print((1, \"two\"))"},
    {"update with inner containers", Kind::update, u"a + b; a = 1; b = 2;",
     u"a + Child; a = 1;"
     u"\\zfet{ v; name = \"Base\"; v = 10; }"
     u"\\zfet{ w; name = \"Child\"; type = \"Base\"; w = v + 1; }"},
    {"update that rolls back", Kind::update, u"a + b; a = 1; b = 2;", u"a + b; a = 5; b = (;"},
    {"replace and := built", Kind::evaluate_text, nullptr, REPLACING},
    {"replace and := written back", Kind::evaluate, nullptr, REPLACING},
};

class OutOfMemory : public DefinitionTest {
  protected:
    // Sets up the case's container (committed, without failures); null for
    // a case without one.
    component* before(const Case& c) {
        if (c.kind == Kind::evaluate_text) return nullptr;
        component* k = parse(c.kind == Kind::update ? c.before : c.text);
        EXPECT_NE(k, nullptr) << error_at_out();
        return k;
    }

    // The value at out as text. The conversion is the test's own: the
    // engine's shared buffers would take memory while it fails.
    std::string text_at_out() const {
        std::vector<char16_t> buffer(1 << 16);
        ValToStr(out, buffer.data(), 0);
        std::string s;
        for (const char16_t* p = buffer.data(); *p != 0; ++p)
            s += *p < 0x80 ? char(*p) : '?';
        return s;
    }
    std::string value_of(component* k) {
        evaluate_container(out, k, nullptr);
        return text_at_out();
    }
    std::string definition_at_out(component* k) {
        definition_text(out, k);
        return text_at_out();
    }

    // The operation; its result as text, and whether it failed.
    std::string operate(const Case& c, component* k, bool& failed) {
        failed = false;
        switch (c.kind) {
            case Kind::evaluate_text:
                evaluate_text(out, c.text, nullptr, nullptr);
                return text_at_out();
            case Kind::update:
                if (parse_container(out, k, lchar_from_wide(nullptr, nullptr, c.text, u"test")) ==
                    nullptr) {
                    failed = true;
                    return text_at_out();
                }
                evaluate_container(out, k, nullptr);
                return text_at_out();
            case Kind::evaluate: {
                evaluate_container(out, k, nullptr);
                std::string v = text_at_out();
                push_bool(out, true);
                if (apply_replacements(out, k)) {
                    v += " | " + definition_at_out(k);
                } else if (is_error_header(out[0])) {
                    v += " | " + text_at_out();
                }
                return v;
            }
        }
        return {};
    }

    void remove_all() {
        while (list_first(&container_list()) != nullptr) {
            auto* c = *static_cast<component**>(list_first(&container_list()));
            ASSERT_TRUE(remove_container(out, c));
        }
    }

    // Runs the case failing each allocation of the operation in turn.
    void each_allocation(const Case& c, bool every_later) {
        SCOPED_TRACE(std::string(c.name) + (every_later ? ", every allocation after" : ""));
        // A run without failure, which also grows the shared buffers.
        component* k = before(c);
        bool failed = false;
        const std::string expected = operate(c, k, failed);
        remove_all();
        const long long blocks = mem_live_blocks();

        for (long long n = 1;; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            k = before(c);
            ASSERT_TRUE(c.kind == Kind::evaluate_text || k != nullptr);
            const bool update = c.kind == Kind::update;
            const std::string old_value = update ? value_of(k) : "";
            const std::string old_text = update ? definition_at_out(k) : "";
            mem_fail_at(n, every_later);
            std::string result = operate(c, k, failed);
            bool reached = !mem_failure_pending();
            mem_fail_at(0);
            if (!reached) {
                // The operation needs fewer allocations: every one has failed once.
                EXPECT_EQ(result, expected);
                EXPECT_GT(n, 1);
                remove_all();
                break;
            }
            if (result != expected) {
                EXPECT_TRUE(ends_with(result, OUT_OF_MEMORY)) << result;
            }
            expect_clean();
            if (update && failed) {
                // The definitions in force are those from before.
                EXPECT_EQ(definition_at_out(k), old_text);
                EXPECT_EQ(value_of(k), old_value);
            }
            remove_all();
            EXPECT_EQ(mem_live_blocks(), blocks);
            if (::testing::Test::HasFailure()) break;
        }
    }
};

TEST_F(OutOfMemory, EveryAllocationFailsOnceInTurn) {
    for (const Case& c : cases)
        each_allocation(c, false);
}

TEST_F(OutOfMemory, EveryAllocationFromOneOnFails) {
    for (const Case& c : cases)
        each_allocation(c, true);
}

} // namespace
} // namespace zfet::testing
