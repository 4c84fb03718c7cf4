// Path resolution and name lookup: segments, the type chain, the required
// access levels, and the messages of a failed lookup.
#include "component_testing.h"

#include "components/lookup.h"

namespace zfet::testing {
namespace {

// root
//   a (container): x Protected, p Public, b (container): c Enclosed
//   B (container): priv Private, encl Enclosed, prot Protected
//   C (container, type B): own Private
class LookupTest : public ComponentTest {
  protected:
    void SetUp() override {
        // The base must run first: it starts the engine and sets root and out, which the rest of
        // the fixture uses.
        ComponentTest::SetUp();
        a = make(root, u"a", ACCESS_PUBLIC, true);
        x = make(a, u"x", ACCESS_PROTECTED);
        p = make(a, u"p", ACCESS_PUBLIC);
        b = make(a, u"b", ACCESS_PUBLIC, true);
        c = make(b, u"c", ACCESS_ENCLOSED);
        B = make(root, u"B", ACCESS_PUBLIC, true);
        priv = make(B, u"priv", ACCESS_PRIVATE);
        encl = make(B, u"encl", ACCESS_ENCLOSED);
        prot = make(B, u"prot", ACCESS_PROTECTED);
        C = make(root, u"C", ACCESS_PUBLIC, true);
        own = make(C, u"own", ACCESS_PRIVATE);
        // Names not found in C are now looked for in B. Both lie directly under the root, so the
        // search asks for Enclosed access: encl and prot can be seen from C, priv cannot.
        set_type(C, B);
    }

    // Resolves a whole path, whose first relative name is looked for beside start. A failure
    // returns null and leaves its message at out.
    component* find(component* start, const char16_t* path, unsigned flags = 0) {
        owned_text t(path);
        return find_by_path(out, start, t.s, flags);
    }
    // Looks for a single name inside the container itself, not beside it, and then along its
    // types.
    component* name_in(component* container, const char16_t* name, unsigned flags = 0) {
        owned_text t(name);
        return find_component(out, container, t.s, flags);
    }

    component *a, *x, *p, *b, *c, *B, *priv, *encl, *prot, *C, *own;
};

TEST_F(LookupTest, PathsThatResolve) {
    struct Case {
        component* start;
        const char16_t* path;
        unsigned flags;
        component* expected;
    };
    // FIND_QUIET lifts the access check: the two paths that carry it lead to a Private and a
    // Protected component, and both fail without it in the next test.
    const Case cases[] = {
        {x, u"", 0, root},
        {x, u"|", 0, root},
        {root, u"|a", 0, a},
        {x, u"|a|p", 0, p},
        {x, u"p", 0, p},   // a first relative name is a sibling
        {x, u"b|c", 0, c}, // Enclosed is enough one level into a sibling
        {a, u".|x", 0, x}, // after "." the name is inside start itself
        {x, u".", 0, x},
        {x, u"..", 0, a},
        {x, u"..|..|..", 0, root}, // the root stays the root
        {x, u"..|b|c", 0, c},
        {x, u"main", 0, a}, // the container of start
        {c, u"main", 0, b},
        {root, u"|a|main", 0, a},
        {a, u".|main", 0, a},
        {C, u".|encl", 0, encl}, // through the type
        {C, u".|priv", FIND_QUIET, priv},
        {root, u"|a|x", FIND_QUIET, x},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(find(k.start, k.path, k.flags), k.expected)
            << "path '" << utf8(k.path) << "' from " << name_of(k.start);
    }
}

TEST_F(LookupTest, PathsThatFailSayWhy) {
    struct Case {
        component* start;
        const char16_t* path;
        const char* message;
    };
    // The required level depends on the path, not on the target alone: c is Enclosed and is
    // reached from x by "b|c", while "|a|b|c" from the same x demands Public. A missing name is
    // reported with the container that was searched, or with "|" for the root.
    const Case cases[] = {
        {root, u"|main", "Error: root has no main...!"},
        {a, u"main", "Error: root has no main...!"},
        {x, u"|a|nope", "Error on 'nope' at (1,4) in test:\r\nCannot find component from a."},
        {x, u"|nope", "Error on 'nope' at (1,2) in test:\r\nCannot find component from |."},
        {x, u"zz|p", "Error on 'zz' at (1,1) in test:\r\nCannot find component from a."},
        {x, u"b|zz", "Error on 'zz' at (1,3) in test:\r\nCannot find component from b."},
        {C, u".|priv",
         "Error on 'priv' at (1,3) in test:\r\nComponent has Private access inside B.\r\n"
         "Expected at least Enclosed access."},
        {root, u"|a|x",
         "Error on 'x' at (1,4) in test:\r\nComponent has Protected access inside a.\r\n"
         "Expected at least Public access."},
        {x, u"|a|b|c",
         "Error on 'c' at (1,6) in test:\r\nComponent has Enclosed access inside b.\r\n"
         "Expected at least Public access."},
        {root, u"|C|encl",
         "Error on 'encl' at (1,4) in test:\r\nComponent has Enclosed access inside B.\r\n"
         "Expected at least Public access."},
    };
    for (const Case& k : cases) {
        // Clears the message of the previous case, so that a failed find that writes nothing
        // cannot pass with an old one.
        out[0] = 0;
        EXPECT_EQ(find(k.start, k.path), nullptr) << utf8(k.path);
        EXPECT_EQ(error_at_out(), k.message) << utf8(k.path);
    }
}

TEST_F(LookupTest, PublicIsReachableByAnAbsolutePath) {
    // The same path fails in the test above while x is Protected; raising the committed level is
    // enough to open it.
    x->access1 = ACCESS_PUBLIC;
    EXPECT_EQ(find(root, u"|a|x"), x);
}

// own is Private and still found, since a container sees what is its own. priv is Private too but
// sits in the type, where at least Enclosed is needed.
TEST_F(LookupTest, FindComponentSearchesTheContainerThenItsTypes) {
    EXPECT_EQ(name_in(C, u"own"), own);
    EXPECT_EQ(name_in(C, u"encl"), encl);
    EXPECT_EQ(name_in(C, u"main"), C);
    EXPECT_EQ(name_in(C, u"priv"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'priv' at (1,1) in test:\r\nComponent has Private access inside B.\r\n"
              "Expected at least Enclosed access.");
    EXPECT_EQ(name_in(C, u"none"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'none' at (1,1) in test:\r\nCannot find component from C.");
}

TEST_F(LookupTest, NofoundNeverCounts) {
    // p stays in the tree, but in this state it is reported exactly like a name that does not
    // exist.
    p->state = NOFOUND;
    EXPECT_EQ(find(x, u"p"), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'p' at (1,1) in test:\r\nCannot find component from a.");
    // An own component on its way out leaves the inherited one visible.
    component* shadow = make(C, u"prot", ACCESS_PUBLIC);
    EXPECT_EQ(name_in(C, u"prot"), shadow);
    shadow->state = NOFOUND;
    EXPECT_EQ(name_in(C, u"prot"), prot);
}

TEST_F(LookupTest, SkipOwnFindsWhatAComponentOverrides) {
    // mine hides the inherited encl. With FIND_SKIP_OWN the search starts at the type B, so it
    // reaches the hidden one, while own, which C has and B lacks, is not found.
    component* mine = make(C, u"encl", ACCESS_PUBLIC);
    EXPECT_EQ(find(mine, u"encl"), mine);
    EXPECT_EQ(find(mine, u"encl", FIND_SKIP_OWN), encl);
    EXPECT_EQ(name_in(C, u"encl", FIND_SKIP_OWN), encl);
    EXPECT_EQ(name_in(C, u"own", FIND_SKIP_OWN), nullptr);
    EXPECT_EQ(error_at_out(), "Error on 'own' at (1,1) in test:\r\nCannot find component from C.");
}

TEST_F(LookupTest, PendingTypeUnlessCommittedIsAsked) {
    component* T = make(root, u"T", ACCESS_PUBLIC, true);
    component* only = make(T, u"only", ACCESS_PUBLIC);
    // Filling name2 and type2 gives C a pending version beside the committed one. Lookups then go
    // through T and no longer through B; FIND_COMMITTED goes back to type1, where encl is found
    // and the component of T is not.
    C->name2 = text(u"C");
    C->type2 = T;
    EXPECT_EQ(name_in(C, u"only"), only);
    EXPECT_EQ(name_in(C, u"encl"), nullptr);
    EXPECT_EQ(name_in(C, u"encl", FIND_COMMITTED), encl);
    EXPECT_EQ(name_in(C, u"only", FIND_COMMITTED), nullptr);
}

TEST_F(LookupTest, TheFartherTheTypeTheHigherTheRequiredLevel) {
    // P|Q has type R|S: the parents P and R are siblings, so level 2.
    component* P = make(root, u"P", ACCESS_PUBLIC, true);
    component* R = make(root, u"R", ACCESS_PUBLIC, true);
    component* Q = make(P, u"Q", ACCESS_PUBLIC, true);
    component* S = make(R, u"S", ACCESS_PUBLIC, true);
    make(S, u"e", ACCESS_ENCLOSED);
    component* sp = make(S, u"pr", ACCESS_PROTECTED);
    set_type(Q, S);
    // Protected is level 2 and just meets the requirement; Enclosed is level 1 and falls short.
    EXPECT_EQ(name_in(Q, u"pr"), sp);
    EXPECT_EQ(name_in(Q, u"e"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'e' at (1,1) in test:\r\nComponent has Enclosed access inside S.\r\n"
              "Expected at least Protected access.");
    // P|Q2 has the top-level type T: no relation, so level 3.
    component* T = make(root, u"T", ACCESS_PUBLIC, true);
    component* tu = make(T, u"pu", ACCESS_PUBLIC);
    make(T, u"pr", ACCESS_PROTECTED);
    component* Q2 = make(P, u"Q2", ACCESS_PUBLIC, true);
    set_type(Q2, T);
    EXPECT_EQ(name_in(Q2, u"pu"), tu);
    EXPECT_EQ(name_in(Q2, u"pr"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'pr' at (1,1) in test:\r\nComponent has Protected access inside T.\r\n"
              "Expected at least Public access.");
}

TEST_F(LookupTest, ATypeLoopEndsTheSearch) {
    // Closes a loop: C has type B and B has type C. The search for a name found in neither must
    // still end, and its message names the container it began in.
    set_type(B, C);
    EXPECT_EQ(name_in(C, u"nowhere"), nullptr);
    EXPECT_EQ(error_at_out(),
              "Error on 'nowhere' at (1,1) in test:\r\nCannot find component from C.");
    // own is Private and reached through a type here, hence FIND_QUIET.
    EXPECT_EQ(name_in(B, u"own", FIND_QUIET), own); // found across the loop
}

TEST_F(LookupTest, DowngradeCheck) {
    struct Case {
        std::int32_t inherited, now;
        const char* message; // null: accepted
    };
    // A level may stay or rise but not fall: Private (0) to Enclosed (1) passes, Public (3) to
    // Private (0) does not. Going from Protected to Replace is no downgrade.
    const Case cases[] = {
        {ACCESS_PUBLIC, ACCESS_PRIVATE,
         "Error on 'x' at (1,1) in test:\r\nCannot downgrade access from Public to Private."},
        {ACCESS_ENCLOSED, ACCESS_PRIVATE,
         "Error on 'x' at (1,1) in test:\r\nCannot downgrade access from Enclosed to Private."},
        {ACCESS_PUBLIC, ACCESS_PUBLIC, nullptr},
        {ACCESS_PROTECTED, ACCESS_REPLACE, nullptr},
        {ACCESS_PRIVATE, ACCESS_ENCLOSED, nullptr},
    };
    owned_text name(u"x");
    for (const Case& k : cases) {
        out[0] = 0;
        // The name gives the message its word and position, 'x' at (1,1).
        bool ok = access_downgrade_check(out, k.inherited, k.now, name.s);
        EXPECT_EQ(ok, k.message == nullptr) << k.inherited << " to " << k.now;
        if (k.message != nullptr) {
            EXPECT_EQ(error_at_out(), k.message);
        }
    }
}

} // namespace
} // namespace zfet::testing
