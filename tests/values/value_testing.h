// Helpers shared by the value tests: a fixture that gives every test a fresh
// evaluation stack, and readable texts for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "values/stack.h"
#include "values/value.h"

namespace zfet::testing {

// UTF-16 as printable ASCII: units outside it show as \uXXXX.
inline std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

inline std::string narrow(const char16_t* s) {
    return s ? narrow(std::u16string(s)) : "(null)";
}

// The characters of a string value, by its count.
inline std::u16string string_value_text(const Word* v) {
    return std::u16string(string_chars(v), string_length(v));
}

class StackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(stack_allocate(STACK_MIN_WORDS));
        base = stack_array();
    }
    Word* base = nullptr;
};

} // namespace zfet::testing
