// Cancelling a running evaluation: the request takes effect at the next
// component call, no try alternative catches an error while it stands, nested
// runs end with it, and a withdrawn request lets everything run again.
#include <gtest/gtest.h>

#include <string>

#include "components/component_testing.h"
#include "components/entry.h"
#include "interpreter/interpret.h"
#include "support/text.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

// The outsider `stop` asks for the cancel while the evaluation runs, as a
// Ctrl+C handler would, and reads as 0.
class stopping_host : public question_host {
  public:
    Word outsider_id(const lchar* start, const lchar* end) override {
        return lchar_compare_narrow(start, end, "stop") == 0 ? 9 : 0;
    }
    Word* outsider_value(Word* top, Word id) override {
        if (id == 9) request_cancel(true);
        return push_integer(top, 0);
    }
};

class Cancel : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        set_engine_host(&stopper);
        request_cancel(false);
    }
    void TearDown() override {
        request_cancel(false);
        ComponentTest::TearDown();
    }
    std::string evaluate(const char16_t* text) {
        evaluate_text(out, text, u"test", nullptr);
        const char16_t* t = is_error_header(out[0]) ? error_text(out) : nullptr;
        if (t != nullptr) return "error: " + utf8(t);
        return out[0] == HDR_INTEGER ? std::to_string(value_get_integer(out)) : "other";
    }
    stopping_host stopper;
};

constexpr char16_t COUNT[] = u"try(stop + count(20), 7);\n"
                             u"count(n) = n == 0 ? 0 : 1 + count(n - 1);";

TEST_F(Cancel, TheNextCallEndsTheRunPastItsTry) {
    EXPECT_EQ(evaluate(COUNT), "error: Error on 'count' at (1,12) in test:\r\n"
                               "Evaluation cancelled.");
    EXPECT_TRUE(cancel_requested());
}

TEST_F(Cancel, TheNextCallOfCodeThatRunsOftenEndsTheRun) {
    // The cancel comes at the bottom of the first recursion, after count has
    // run often; the returns go on, the next call ends the run.
    EXPECT_EQ(evaluate(u"count(30) + count(5);\n"
                       u"count(n) = n == 0 ? stop : 1 + count(n - 1);"),
              "error: Error on 'count' at (1,13) in test:\r\nEvaluation cancelled.");
    request_cancel(false);
    EXPECT_EQ(evaluate(u"count(30) + count(5);\n"
                       u"count(n) = n == 0 ? 0 : 1 + count(n - 1);"),
              "35");
}

TEST_F(Cancel, ANestedRunEndsAndSoDoesTheRunAroundIt) {
    EXPECT_EQ(evaluate(u"try(eval(\"stop + f(1); f(x) = x;\"), 5)").rfind("error: ", 0), 0u);
}

TEST_F(Cancel, ACallOfCallEndsAsItsNestedRunWould) {
    const char16_t* programs[] = {
        u"try(call(\"|test|f\", 3), 5); public f(x) = stop + count(x);"
        u"count(n) = n == 0 ? 0 : 1 + count(n - 1);",
        u"try(stop + call(\"|test|f\", (1, 2)), 5); public f(x) = x;",
        u"try(stop + call(\"|test|f\", (1, 2, 3)), 5); public f(x) = x + 1;",
    };
    for (const char16_t* program : programs) {
        request_cancel(false);
        std::string in_run = evaluate(program);
        request_cancel(false);
        set_call_in_run(false);
        std::string nested = evaluate(program);
        set_call_in_run(true);
        EXPECT_EQ(in_run, nested) << utf8(program);
        EXPECT_NE(in_run.find("Evaluation cancelled."), std::string::npos) << in_run;
    }
}

TEST_F(Cancel, ARequestStandsUntilItIsWithdrawn) {
    evaluate(COUNT);
    // Every evaluation starts with the call of its container.
    EXPECT_EQ(evaluate(u"2 + 3"), "error: Error on 'test' at (1,1) in test:\r\n"
                                  "Evaluation cancelled.");
    request_cancel(false);
    EXPECT_EQ(evaluate(u"count(20); count(n) = n == 0 ? 0 : 1 + count(n - 1);"), "20");
}

} // namespace
} // namespace zfet::testing
