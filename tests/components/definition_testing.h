// The fixture of the definition, update and entry tests: a started engine
// with room for deep inputs, containers built from texts through the entry
// points, and readers of what they leave at out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_testing.h"
#include "components/check.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/name_index.h"
#include "components/update.h"
#include "values/convert.h"
#include "values/value.h"

namespace zfet::testing {

class DefinitionTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        engine::start(std::size_t(1) << 21);
        out = stack_array();
    }

    // Builds or updates a container from the text (source name "test" unless
    // another is given) and commits; null on failure.
    component* parse(const char16_t* t, component* c = nullptr, const char16_t* source = u"test") {
        return parse_container(out, c, lchar_from_wide(nullptr, nullptr, t, source));
    }
    // The result of evaluating the container, as text.
    std::string value(component* c) {
        evaluate_container(out, c, nullptr);
        return result_text();
    }
    // The result of evaluating a throw-away container of the text.
    std::string evaluate(const char16_t* t) {
        evaluate_text(out, t, nullptr, nullptr);
        return result_text();
    }
    std::string result_text() const {
        std::vector<char16_t> buffer(1 << 16);
        ValToStr(out, buffer.data(), 0);
        return to_utf8(buffer.data());
    }
    std::string definition(component* c) {
        definition_text(out, c);
        return is_string(out) ? to_utf8(string_chars(out)) : "(not a string)";
    }
    // The committed top-level container of that name, or null.
    component* top(const char16_t* name) {
        owned_text path(name);
        component* c = inner_by_name(root, path.s);
        return c != nullptr && in_container_list(c) ? c : nullptr;
    }
    component* inner(component* c, const char16_t* name) {
        owned_text n(name);
        return inner_by_name(c, n.s);
    }
    // The whole tree is consistent and holds nothing pending.
    void expect_clean() {
        EXPECT_EQ(change_set_count(), 0);
        for (void* it = avl_first(&root->inners); it != nullptr; it = avl_next(it))
            EXPECT_TRUE(component_check(static_cast<component*>(it), true, true))
                << name_of(static_cast<component*>(it));
    }
};

inline std::u16string u16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace zfet::testing
