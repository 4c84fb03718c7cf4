// prepare_component: compiling pending text into a code block of its own,
// the states that need no compiling, recursion through names, the checks
// against the overridden component, and chains deeper than the host stack.
#include "component_testing.h"

#include <string>

#include "components/lookup.h"
#include "components/prepare.h"
#include "support/host_stack.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

class PrepareTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        a = make(root, u"a", ACCESS_PUBLIC, true);
    }
    // A component new in this update, with its pending expression.
    component* pending(component* parent, const char16_t* name, const char16_t* expression,
                       std::int32_t access = ACCESS_PROTECTED) {
        component* c = component_create(parent, text(name));
        EXPECT_NE(c, nullptr);
        c->text2 = text(expression);
        c->access2 = access;
        return c;
    }
    component* a = nullptr;
};

TEST_F(PrepareTest, CompilesIntoABlockOfItsOwnOnce) {
    component* c = pending(a, u"c", u"1+2");
    ASSERT_EQ(prepare_component(out, c), c) << error_at_out();
    Word* code = c->oper2;
    ASSERT_NE(code, nullptr);
    ASSERT_NE(code, COMPILING);
    EXPECT_FALSE(in_stack(code));
    // The whole block: header, three instructions, the end instruction with
    // its owner.
    ASSERT_EQ(code[0], 0xB0000001u);
    ASSERT_EQ(code[1], 4u + 4 + 5 + 3);
    EXPECT_EQ(code[2 + 13], 0x10000002u);
    EXPECT_EQ(load_address<component>(&code[2 + 14]), c);

    // Compiled once: a second call leaves the block alone.
    out[0] = 0;
    EXPECT_EQ(prepare_component(out, c), c);
    EXPECT_EQ(c->oper2, code);
}

TEST_F(PrepareTest, StatesThatNeedNoCompiling) {
    for (std::uint32_t state : {ISPARSE, NOPARSE, NOFOUND}) {
        component* c = make(a, u"s", ACCESS_PROTECTED);
        c->text1 = text(u"1 +"); // would not compile
        c->state = state;
        EXPECT_EQ(prepare_component(out, c), c) << state_name(state);
        EXPECT_EQ(c->oper2, nullptr) << state_name(state);
        component_delete(c);
    }
    // A committed component marked for recompiling uses its committed text.
    component* d = make(a, u"d", ACCESS_PROTECTED);
    d->text1 = text(u"7");
    d->state = DOPARSE;
    ASSERT_EQ(prepare_component(out, d), d) << error_at_out();
    ASSERT_NE(d->oper2, nullptr);
    EXPECT_EQ(d->oper2[2], 0x10B40003u);
    EXPECT_EQ(d->oper2[5], 7u);
}

TEST_F(PrepareTest, ACompileErrorLeavesNoCode) {
    component* c = pending(a, u"c", u"1 +");
    EXPECT_EQ(prepare_component(out, c), nullptr);
    EXPECT_EQ(c->oper2, nullptr);
    EXPECT_EQ(error_at_out(), "Error at (1,4) in test:\r\nInvalid end of expression.");
}

TEST_F(PrepareTest, MutualRecursionTerminates) {
    component* p = pending(a, u"p", u"q + 1");
    component* q = pending(a, u"q", u"p + 1");
    ASSERT_EQ(prepare_component(out, p), p) << error_at_out();
    ASSERT_NE(p->oper2, nullptr);
    ASSERT_NE(q->oper2, nullptr);
    EXPECT_NE(q->oper2, COMPILING);
    EXPECT_TRUE(record_set_contains(&p->depend2, q));
    EXPECT_TRUE(record_set_contains(&q->depend2, p));
    // q's code calls p, which was being compiled when q was.
    EXPECT_EQ(q->oper2[2], 0x10B90006u);
    EXPECT_EQ(load_address<component>(&q->oper2[2 + 5]), p);
}

TEST_F(PrepareTest, TheOverriddenComponentLimitsTheAccess) {
    // C inherits from its sibling B, which has a Public x.
    component* B = make(root, u"B", ACCESS_PUBLIC, true);
    component* inherited = make(B, u"x", ACCESS_PUBLIC);
    component* C = make(root, u"C", ACCESS_PUBLIC, true);
    set_type(C, B);

    component* x = pending(C, u"x", u"1", ACCESS_PRIVATE);
    EXPECT_EQ(prepare_component(out, x), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'x' at (1,1) in test:\r\nCannot downgrade access from Public to Private.");
    EXPECT_EQ(x->oper2, nullptr);

    x->access2 = ACCESS_REPLACE;
    ASSERT_EQ(prepare_component(out, x), x) << error_at_out();
    EXPECT_TRUE(record_set_contains(&x->depend2, inherited));
}

TEST_F(PrepareTest, AReplaceComponentMustReplaceSomething) {
    component* x = pending(a, u"x", u"1", ACCESS_REPLACE);
    EXPECT_EQ(prepare_component(out, x), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'x' at (1,1) in test:\r\nCannot find component from a.");
    EXPECT_EQ(x->oper2, nullptr);
}

// c1 = 1, c2 = c1 + 1, ... each compiled inside the compilation of the next.
std::vector<component*> chain(component* parent, int n) {
    std::vector<component*> cs;
    for (int k = 1; k <= n; ++k) {
        std::string digits = std::to_string(k);
        std::u16string name = u"c" + std::u16string(digits.begin(), digits.end());
        std::string previous = std::to_string(k - 1);
        std::u16string expression =
            k == 1 ? u"1" : u"c" + std::u16string(previous.begin(), previous.end()) + u" + 1";
        component* c = component_create(parent, text(name.c_str()));
        c->text2 = text(expression.c_str());
        cs.push_back(c);
    }
    return cs;
}

TEST_F(PrepareTest, ALongChainCompilesOnTheEngineStack) {
    std::vector<component*> cs = chain(a, 10000);
    component* result = nullptr;
    run_with_stack(ENGINE_STACK_BYTES, [&] { result = prepare_component(out, cs.back()); });
    ASSERT_EQ(result, cs.back()) << error_at_out();
    for (component* c : cs) {
        ASSERT_NE(c->oper2, nullptr);
        ASSERT_NE(c->oper2, COMPILING);
    }
    EXPECT_TRUE(record_set_contains(&cs[5000]->depend2, cs[4999]));
}

TEST_F(PrepareTest, AChainDeeperThanTheHostStackIsAnError) {
    std::vector<component*> cs = chain(a, 10000);
    component* result = cs.back();
    run_with_stack(std::size_t(4) << 20, [&] { result = prepare_component(out, cs.back()); });
    EXPECT_EQ(result, nullptr);
    std::string error = error_at_out();
    const std::string tail = "Components refer to each other too deeply to be compiled.";
    ASSERT_GE(error.size(), tail.size()) << error;
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
    // Nothing is left half compiled.
    for (component* c : cs)
        ASSERT_EQ(c->oper2, nullptr);
}

} // namespace
} // namespace zfet::testing
