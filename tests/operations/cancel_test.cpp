// The long built-ins that make no component calls look at a standing cancel
// request every few thousand members: with one, a long operand ends in
// "Evaluation cancelled." where the result goes, while a short operand is
// still done in full.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/interpret.h"
#include "operations/operations.h"
#include "struct_support.h"
#include "values/stack.h"

namespace {

using namespace zfet;

// Where the operands begin, clear of the words the helpers use below.
Word* base() {
    return stack_array() + 16;
}

Word* push_text(Word* at, const std::string& literal) {
    return ztest::push_literal(at, literal.c_str());
}

// vector(start, 1, n), made while no cancel stands.
Word* push_vector(Word* at, const char* start, int n) {
    return fn_vector(push_text(at, std::string("(") + start + ", 1, " + std::to_string(n) + ")"));
}

// An n by n matrix with the integers 1 to n in every row.
Word* push_matrix(Word* at, int n) {
    Word* top = push_vector(at, "1", n);
    top = push_integer(top, 0);
    top = push_integer(top, n);
    return fn_vector(tuple_pack(top, 3));
}

constexpr const char* SEVENTEEN_STEPS = "(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)";

struct Case {
    const char* name;
    // Pushes the operands for n members at base(); returns the top.
    Word* (*operands)(int n);
    Operation operation;
    int short_members, long_members;
};

const Case CASES[] = {
    {"vector", [](int n) { return push_text(base(), "(1, 1, " + std::to_string(n) + ")"); },
     fn_vector, 100, 50000},
    {"vector of floats",
     [](int n) { return push_text(base(), "(0.5, 1, " + std::to_string(n) + ")"); }, fn_vector, 100,
     50000},
    {"vector of complex numbers",
     [](int n) { return push_text(base(), "(c(1,1), 1, " + std::to_string(n) + ")"); }, fn_vector,
     100, 50000},
    {"range", [](int n) { return push_text(base(), "(1, 1, " + std::to_string(n) + ")"); },
     fn_range, 100, 50000},
    {"range of many steps",
     [](int n) {
         return push_text(base(),
                          std::string("(0, ") + SEVENTEEN_STEPS + ", " + std::to_string(n) + ")");
     },
     fn_range, 100, 50000},
    {"sum", [](int n) { return push_vector(base(), "1", n); }, fn_sum, 100, 50000},
    {"sum of floats", [](int n) { return push_vector(base(), "0.5", n); }, fn_sum, 100, 50000},
    {"sum of complex numbers", [](int n) { return push_vector(base(), "c(1,1)", n); }, fn_sum, 100,
     50000},
    {"max", [](int n) { return push_vector(base(), "1", n); }, fn_max, 100, 50000},
    {"min of complex numbers", [](int n) { return push_vector(base(), "c(1,1)", n); }, fn_min, 100,
     50000},
    {"per-value product", [](int n) { return push_integer(push_vector(base(), "1", n), 2); },
     op_mul2, 100, 50000},
    {"per-value product of complex numbers",
     [](int n) { return push_integer(push_vector(base(), "c(1,1)", n), 2); }, op_mul2, 100, 50000},
    {"matrix product", [](int n) { return push_matrix(push_matrix(base(), n), n); }, op_mul1, 3,
     100},
    {"text of a value",
     [](int n) { return tuple_pack(push_vector(push_integer(base(), 10), "1", n), 2); }, fn_tostr,
     100, 50000},
};

class LongBuiltins : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ztest::ensure_engine();
        request_cancel(false);
    }
    void TearDown() override { request_cancel(false); }

    // The case run over n members with a cancel standing: the result.
    std::string cancelled(int n) {
        const Case& c = GetParam();
        Word* top = c.operands(n);
        EXPECT_FALSE(is_error_header(*base())) << ztest::describe(base());
        request_cancel(true);
        c.operation(top);
        request_cancel(false);
        return ztest::describe(base());
    }
};

TEST_P(LongBuiltins, StopWithinAFewThousandMembers) {
    EXPECT_EQ(cancelled(GetParam().long_members), "error: Evaluation cancelled.");
}

TEST_P(LongBuiltins, FinishAShortOperand) {
    EXPECT_EQ(cancelled(GetParam().short_members).rfind("error", 0), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cancel, LongBuiltins, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
