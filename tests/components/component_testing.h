// Helpers of the component and lookup tests: a fixture with a started engine
// and a fresh tree, records made as a committed update would leave them, and
// a host that records the questions it is asked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/component.h"
#include "engine/api.h"
#include "support/avl.h"
#include "support/lchar.h"
#include "support/text.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"

namespace zfet::testing {

// An owned positioned text with the source name "test".
inline lstring text(const char16_t* s) {
    return lchar_from_wide(nullptr, nullptr, s, u"test");
}

// A path or name that the test keeps and releases.
struct owned_text {
    lstring s;
    explicit owned_text(const char16_t* t) : s(text(t)) {}
    ~owned_text() { lchar_free(s.start, nullptr); }
    owned_text(const owned_text&) = delete;
    owned_text& operator=(const owned_text&) = delete;
};

inline std::string utf8(const char16_t* s) {
    return s != nullptr ? to_utf8(s) : "(null)";
}

inline std::string name_of(const component* c) {
    const lstring& n = effective_name(c);
    return to_utf8(lchar_to_wide(n.start, n.end));
}

// A question host: answers with `answer` and keeps every question.
class question_host : public EngineHost {
  public:
    bool answer = true;
    std::vector<std::u16string> captions, texts;
    bool message_box(const char16_t* caption, const char16_t* text, bool) override {
        captions.emplace_back(caption);
        texts.emplace_back(text);
        return answer;
    }
    Word outsider_id(const lchar*, const lchar*) override { return 0; }
    Word* outsider_value(Word* top, Word) override { return top; }
    bool approve_container(Word*, component*, const char16_t*, bool, bool) override { return true; }
};

class ComponentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::start(STACK_MIN_WORDS);
        set_engine_host(&host);
        root = root_container();
        out = stack_array();
    }
    void TearDown() override {
        set_engine_host(nullptr);
        engine::stop();
    }

    // A committed record: the name moved to name1, ISPARSE, the access given;
    // a container also gets a definition text and joins the container list.
    component* make(component* parent, const char16_t* name, std::int32_t access,
                    bool container = false) {
        component* c = component_create(parent, text(name));
        EXPECT_NE(c, nullptr);
        c->name1 = c->name2;
        c->name2 = lstring{};
        c->access1 = access;
        c->state = ISPARSE;
        if (container) {
            c->zfet1 = text(u"0;");
            container_list_add(c);
        }
        return c;
    }
    static void set_type(component* c, component* type) {
        c->type1 = type;
        record_set_add(&type->inherits, c);
    }
    static void uses(component* user, component* used) {
        record_set_add(&user->depend1, used);
        record_set_add(&used->depOnMe, user);
    }

    std::string error_at_out() const { return utf8(error_text(out)); }

    question_host host;
    component* root = nullptr;
    Word* out = nullptr;
};

} // namespace zfet::testing
