// The fixture of the interpreter tests: a started engine, containers and
// components with hand-assembled code, a host that counts its outsider reads
// and records its questions, and readers of the result at out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_builder.h"
#include "components/component_testing.h"
#include "components/entry.h"
#include "values/convert.h"

namespace zfet::testing {

// Outsider 7 reads as the integer 40 and counts its reads.
class counting_host : public question_host {
  public:
    int reads = 0;
    Word* outsider_value(Word* top, Word id) override {
        ++reads;
        if (id != 7) return top;
        return push_integer(top, 40);
    }
};

class InterpreterTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        set_engine_host(&counter_host);
    }
    void TearDown() override {
        for (lstring& s : sources)
            lchar_free(s.start, nullptr);
        ComponentTest::TearDown();
    }

    // Reallocates the stack with n words (the tables are loaded again).
    void stack_of(std::size_t n) {
        engine::start(n);
        out = stack_array();
    }

    // A positioned source text with the source name "test", kept until the
    // end of the test.
    lstring source(const char16_t* s) {
        sources.push_back(text(s));
        return sources.back();
    }

    component* container(const char16_t* name, component* parent = nullptr) {
        return make(parent != nullptr ? parent : root, name, ACCESS_PUBLIC, true);
    }
    component* member(component* parent, const char16_t* name,
                      std::int32_t access = ACCESS_PUBLIC) {
        return make(parent, name, access);
    }
    // A parameter list: the names as a structure value (a string, or a
    // tuple of strings).
    static void parameters(component* c, const std::vector<const char16_t*>& names) {
        c->para1.count = Word(names.size() + 1);
        // The record owns the value's block.
        c->para1.value = words_resize(c->para1.value, PARAMETER_WORDS);
        if (names.size() == 1) {
            std::vector<Word> v = code_builder::string_value(names[0]);
            std::copy(v.begin(), v.end(), c->para1.value);
            return;
        }
        std::vector<Word> v{tuple_header(Word(names.size())), 0};
        for (const char16_t* n : names) {
            std::vector<Word> s = code_builder::string_value(n);
            v.insert(v.end(), s.begin(), s.end());
        }
        v[1] = Word(v.size() - 2);
        std::copy(v.begin(), v.end(), c->para1.value);
    }

    // Runs k in the context container with the argument (or none).
    Word* run(component* context, component* k, Word* argument = nullptr) {
        return evaluate_component(out, context, k, argument);
    }

    std::string result_text() const {
        std::vector<char16_t> buffer(1 << 16);
        ValToStr(out, buffer.data(), 0);
        return to_utf8(buffer.data());
    }
    std::int64_t result_integer() const {
        EXPECT_EQ(out[0], HDR_INTEGER) << result_text();
        return value_get_integer(out);
    }
    bool result_is_error() const { return is_error_header(out[0]); }

    counting_host counter_host;
    std::vector<lstring> sources;
};

} // namespace zfet::testing
