// The component record and container tree: creation, deletion with every
// relation undone, removal with confirmation, path text and the dump.
#include "component_testing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "components/check.h"
#include "components/living.h"
#include "components/name_index.h"
#include "components/removal.h"
#include "support/memory.h"
#include "values/value.h"

namespace zfet::testing {
namespace {

// Builds small trees of components under the root, ties them together by type and by use, runs one
// operation, and then compares what is left with what should be left. The links checked are the
// name-ordered inners, the sets of users, used components and inheritors, the list of containers,
// and the lookup by serial. Most of the tests end with component_check over the tree, so a link
// dropped on one side only is caught even where no test names it. Names come back in the tree's
// own order, so comparing them checks order as well as membership.
std::vector<std::string> inner_names(const component* c) {
    std::vector<std::string> names;
    for (void* it = avl_first(&c->inners); it != nullptr; it = avl_next(it))
        names.push_back(name_of(static_cast<component*>(it)));
    return names;
}

// Every component under c, c included.
void collect(component* c, std::vector<component*>* all) {
    // Pushed before the descent, so a container stands ahead of its inners. This reads the
    // records, so a tree must be collected before it is deleted.
    all->push_back(c);
    for (void* it = avl_first(&c->inners); it != nullptr; it = avl_next(it))
        collect(static_cast<component*>(it), all);
}

// Compares addresses only and never reads through p. The inners set is left out; the deletion test
// compares the root's inner names on its own.
bool refers_to(const component* c, const void* p) {
    // p may be freed: the sets are walked, never searched by its serial.
    for (const avl_tree* set : {&c->depOnMe, &c->depend1, &c->depend2, &c->inherits})
        for (const component* x : pointers_of<const component>(*set))
            if (x == p) return true;
    return c->type1 == p || c->type2 == p || c->parent == p;
}

// Asking to create with no parent and an empty name hands back the root that already exists, not a
// second one.
TEST_F(ComponentTest, RootIsMadeOnceEmptyAndCreated) {
    EXPECT_EQ(root_container(), root);
    EXPECT_EQ(component_create(nullptr, lstring{}), root);
    EXPECT_EQ(root->state, CREATED);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_TRUE(lstring_empty(effective_name(root)));
}

// Thirteen names go in unsorted and must come out by code unit: B (66) before a (97), abcdZ before
// abcde because Z is 90 and e is 101, and abcdefghij before abcdefgj because h precedes j at the
// eighth unit, whatever the lengths.
TEST_F(ComponentTest, CreateKeepsInnersInNameOrderAndRefusesADuplicate) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    // Names that end at, or differ just before and after, the fourth and the
    // eighth unit, where the packed keys stop.
    for (const char16_t* n :
         {u"b", u"ab", u"B", u"a", u"aa", u"abcd", u"abcde", u"abcdZ", u"abcdefgh", u"abcdefgj",
          u"abcdefghi", u"abcdefgha", u"abcdefghij"}) {
        component* c = component_create(a, text(n));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parent, a);
        EXPECT_EQ(c->state, CREATED);
        // A created component carries its name as pending, in name2, and name1 stays empty until
        // the name is committed.
        EXPECT_TRUE(has_pending_name(c));
        EXPECT_TRUE(lstring_empty(c->name1));
        EXPECT_EQ(c->depOnMe.count + c->depend1.count + c->inners.count, 0);
    }
    // Code unit order, the shorter first on a common prefix.
    EXPECT_EQ(inner_names(a),
              (std::vector<std::string>{"B", "a", "aa", "ab", "abcd", "abcdZ", "abcde", "abcdefgh",
                                        "abcdefgha", "abcdefghi", "abcdefghij", "abcdefgj", "b"}));

    for (const char16_t* n : {u"ab", u"abcdefghi"}) {
        lstring again = text(n);
        EXPECT_EQ(component_create(a, again), nullptr);
        // A refused creation does not take over the text, so it is still the test's to free.
        lchar_free(again.start, nullptr);
    }
    // The two refusals left nothing behind in the set.
    EXPECT_EQ(a->inners.count, 13);

    for (const char* n : {"ab", "abcde", "abcdefgh", "abcdefghij"}) {
        // Widening char by char gives one unit for each letter, which is right only because these
        // names are ASCII.
        std::u16string wide(n, n + std::strlen(n));
        owned_text name(wide.c_str());
        component* found = inner_by_name(a, name.s);
        ASSERT_NE(found, nullptr) << n;
        EXPECT_EQ(name_of(found), n);
    }
    // Shares its first eight units with abcdefgha and abcdefghi, so the lookup has to go on to the
    // ninth unit to tell that it is absent.
    owned_text missing(u"abcdefghh");
    EXPECT_EQ(inner_by_name(a, missing.s), nullptr);
    // The last argument stays false because the names made here are still pending, which the
    // committed-only check does not accept.
    EXPECT_TRUE(component_check(root, true, false));
}

// The container a holds x and in, and in holds d. Outside it, t is the type of a, and a is the
// type of b, so relations cross the border of the deleted part in both directions.
TEST_F(ComponentTest, DeletingAContainerUndoesEveryRelation) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    component* ax = make(a, u"x", ACCESS_PUBLIC);
    component* inner = make(a, u"in", ACCESS_PUBLIC, true);
    component* deep = make(inner, u"d", ACCESS_PUBLIC);
    component* t = make(root, u"t", ACCESS_PUBLIC, true);
    component* b = make(root, u"b", ACCESS_PUBLIC, true);
    component* bu = make(b, u"u", ACCESS_PUBLIC);
    component* bv = make(b, u"v", ACCESS_PUBLIC);
    set_type(a, t);
    set_type(b, a);
    uses(bu, ax);   // outside code using a component of a
    uses(ax, bv);   // a component of a using outside code
    uses(bu, deep); // a use two levels down
    uses(ax, deep); // a use inside the container being deleted
    ASSERT_TRUE(component_check(root, true, true));
    ASSERT_TRUE(in_container_list(a));
    ASSERT_TRUE(in_container_list(inner));

    std::vector<component*> gone;
    collect(a, &gone);
    // The serials are copied out now, since the records cannot be read once they are deleted.
    std::vector<std::uint64_t> gone_serials;
    for (component* g : gone)
        gone_serials.push_back(g->serial);
    component_delete(a);

    for (std::uint64_t serial : gone_serials)
        EXPECT_EQ(living_record(serial), nullptr);
    EXPECT_FALSE(in_container_list(a));
    EXPECT_FALSE(in_container_list(inner));
    // Four containers were listed: a, in, t and b. The two outside a remain; the root is not
    // counted.
    EXPECT_EQ(container_list().count, 2);
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"b", "t"}));
    // component_delete only clears the type of an inheritor, so b survives without one. Removing
    // inheritors along with their type is the work of container_remove_confirm.
    EXPECT_EQ(b->type1, nullptr);
    EXPECT_EQ(t->inherits.count, 0);
    std::vector<component*> left;
    collect(root, &left);
    for (component* c : left)
        for (component* g : gone)
            EXPECT_FALSE(refers_to(c, g)) << name_of(c) << " still refers to a deleted record";
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(ComponentTest, LivingRecordsAreFoundBySerialAndDeletedOnesNever) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    component* ax = make(a, u"x", ACCESS_PUBLIC);
    const std::uint64_t a_serial = a->serial, ax_serial = ax->serial;
    // Kept for comparing addresses only. The comparison is compiled out under the sanitizer, hence
    // the attribute.
    [[maybe_unused]] const void* a_address = a;
    EXPECT_EQ(living_record(a_serial), a);
    EXPECT_EQ(living_record(ax_serial), ax);
    EXPECT_EQ(living_record(root->serial), root);
    // Serial 0 belongs to no living record.
    EXPECT_EQ(living_record(0), nullptr);
    const long before = living_count();

    component_delete(a);
    EXPECT_EQ(living_record(a_serial), nullptr);
    EXPECT_EQ(living_record(ax_serial), nullptr);
    // Deleting a takes x with it, so two records go.
    EXPECT_EQ(living_count(), before - 2);

    // The pool hands out the node freed last first: the new record stands
    // where a stood (the sanitizer build never reuses a block at once).
    component* b = make(root, u"b", ACCESS_PUBLIC, true);
#if !defined(__SANITIZE_ADDRESS__)
    ASSERT_EQ(static_cast<const void*>(b), a_address);
#endif
    // The old address is in use again, yet the old serial still finds nothing. A serial can
    // therefore tell a deleted record from its successor where a pointer cannot.
    EXPECT_EQ(living_record(a_serial), nullptr);
    EXPECT_EQ(living_record(b->serial), b);
}

TEST_F(ComponentTest, CheckFindsABrokenDependencyEdge) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    component* x = make(a, u"x", ACCESS_PUBLIC);
    component* y = make(a, u"y", ACCESS_PUBLIC);
    uses(x, y);
    EXPECT_TRUE(component_check(a, true, true));
    // Breaks one side of the edge: x still lists y as used, but y no longer lists x as a user.
    record_set_remove(&y->depOnMe, x);
    EXPECT_FALSE(component_check(a, true, false));
    // Repaired before the next fault, so that the next failure can come only from the container
    // list.
    record_set_add(&y->depOnMe, x);
    container_list_remove(a);
    EXPECT_FALSE(component_check(a, false, false));
    container_list_add(a);
    // A pending name fails only the committed-only check.
    y->name2 = text(u"y");
    EXPECT_TRUE(component_check(a, true, false));
    EXPECT_FALSE(component_check(a, true, true));
}

// A chain of inheritance, D from C and C from B, with E unrelated as the one that should outlast a
// removal of B.
class RemovalTest : public ComponentTest {
  protected:
    void SetUp() override {
        ComponentTest::SetUp();
        B = make(root, u"B", ACCESS_PUBLIC, true);
        C = make(root, u"C", ACCESS_PUBLIC, true);
        D = make(root, u"D", ACCESS_PUBLIC, true);
        E = make(root, u"E", ACCESS_PUBLIC, true);
        set_type(C, B);
        set_type(D, C);
    }
    component *B = nullptr, *C = nullptr, *D = nullptr, *E = nullptr;
};

// The stars give the depth in the inheritance tree, not in the container tree: B, C and D all lie
// directly in the root, yet they are shown with one, two and three.
TEST_F(RemovalTest, AsksOnceWithTheInheritanceTreeAndRemovesAllOnOk) {
    host.answer = true;
    EXPECT_TRUE(container_remove_confirm(B));
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(utf8(host.captions[0].c_str()), "Confirm removal");
    EXPECT_EQ(utf8(host.texts[0].c_str()), "On removal of container:\r\n"
                                           "* B\r\n"
                                           "* * C\r\n"
                                           "* * * D\r\n"
                                           "All will be removed.\r\n");
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"E"}));
    EXPECT_EQ(container_list().count, 1);
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(RemovalTest, CancelRemovesNothing) {
    host.answer = false;
    EXPECT_FALSE(container_remove_confirm(B));
    EXPECT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"B", "C", "D", "E"}));
    // The types must be untouched too, not just the records.
    EXPECT_EQ(D->type1, C);
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(RemovalTest, OutOfMemoryBeforeTheQuestionRemovesNothingAndSaysSo) {
    // Each allocation failing in turn: nothing is removed without the
    // question, and a failure that came before it says so at out.
    for (long long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // The question texts and the first word of out are cleared each round, so that an error
        // from the round before cannot pass for a new one.
        host.texts.clear();
        out[0] = 0;
        mem_fail_at(n);
        bool removed = container_remove_confirm(B, out);
        // A failure still pending means the removal finished with fewer than n allocations, so the
        // previous rounds have covered them all. It has to be read before mem_fail_at(0) disarms
        // the failure.
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        if (!reached) {
            EXPECT_TRUE(removed);
            break;
        }
        // Stops the test outright, because the later rounds go on using B, which a removal would
        // have deleted.
        ASSERT_FALSE(removed);
        EXPECT_TRUE(host.texts.empty());
        EXPECT_EQ(error_at_out(), "Out of memory.");
        EXPECT_EQ(inner_names(root), (std::vector<std::string>{"B", "C", "D", "E"}));
    }
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"E"}));
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(RemovalTest, NothingInheritsSoNothingIsAsked) {
    host.answer = false; // would refuse, if asked
    EXPECT_TRUE(container_remove_confirm(D));
    EXPECT_TRUE(host.texts.empty());
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"B", "C", "E"}));
    EXPECT_EQ(C->inherits.count, 0);
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(RemovalTest, AnInheritorInsideARemovedContainerGoesWithIt) {
    // An inner container of C that inherits from C: collected on its own and
    // deleted with C, once.
    component* inner = make(C, u"I", ACCESS_PUBLIC, true);
    set_type(inner, C);
    EXPECT_TRUE(container_remove_confirm(C));
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(utf8(host.texts[0].c_str()), "On removal of container:\r\n"
                                           "* C\r\n"
                                           "* * D\r\n"
                                           "* * I\r\n"
                                           "All will be removed.\r\n");
    EXPECT_EQ(inner_names(root), (std::vector<std::string>{"B", "E"}));
    EXPECT_EQ(container_list().count, 2);
    EXPECT_TRUE(component_check(root, true, true));
}

TEST_F(ComponentTest, PathTextJoinsTheNamesFromTheTop) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    component* b = make(a, u"b", ACCESS_PUBLIC, true);
    component* c = make(b, u"c", ACCESS_PUBLIC);
    Word* end = path_text(out, c);
    ASSERT_TRUE(is_string(out));
    EXPECT_EQ(utf8(std::u16string(string_chars(out), string_length(out)).c_str()), "|a|b|c");
    // The returned pointer stands just behind the string, value_size + 1 words from out.
    EXPECT_EQ(end, out + value_size(out) + 1);
    end = path_text(out, root);
    ASSERT_TRUE(is_string(out));
    // The root gives an empty string, without even a bar.
    EXPECT_EQ(string_length(out), 0u);
    // Pending names count.
    c->name2 = text(u"cc");
    path_text(out, c);
    EXPECT_EQ(utf8(std::u16string(string_chars(out), string_length(out)).c_str()), "|a|b|cc");
}

TEST_F(ComponentTest, PathTextThatDoesNotFitIsTheStackFullError) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    // Two words are left before the limit, too few for the path, so the error value is written at
    // the same place instead.
    Word* near_end = stack_limit() - 2;
    path_text(near_end, a);
    EXPECT_EQ(kind_of(near_end[0]), KIND_ERROR);
}

std::string captured_dump(const char* prefix, int depth, const component* c) {
    ::testing::internal::CaptureStdout();
    component_dump(prefix, depth, c);
    // Pushes what stdio still buffers into the capture before it is read.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// The look of %p depends on the C library, so the expected dumps are built with it rather than
// written out.
std::string pointer_text(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return buffer;
}

TEST_F(ComponentTest, DumpOfOneRecord) {
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    // The text that make gave the container is freed before its field is overwritten.
    lchar_free(a->zfet1.start, nullptr);
    a->zfet1 = text(u"0;\nx = 1+2;");
    // A record whose name and text are views into its container's text.
    lchar* x = a->zfet1.start;
    for (int i = 0; i < 3; ++i)
        x = x->next;
    // Four steps from x pass a space, the equals sign and a space and reach 1, at column 5. The
    // end of a range is exclusive, so three more steps close the view after 2.
    lchar* expression = x->next->next->next->next;
    component* c = component_create(a, lstring{x, x->next});
    ASSERT_NE(c, nullptr);
    c->text2 = lstring{expression, expression->next->next->next};
    c->access2 = ACCESS_ENCLOSED;
    c->para2.count = 2;
    component* other = make(a, u"o", ACCESS_PUBLIC);
    // Use in both directions gives c one user and one used component, the two counts at the end of
    // the dump.
    uses(other, c);
    uses(c, other);

    // Depth 2 repeats the prefix twice.
    std::string p = "> > ";
    std::string expected =
        p + " component            = " + pointer_text(c) + "\n" + p +
        " component->name2     = 'x' 2:1 \n" + p + " component->text2     = '1+2' 2:5 \n" + p +
        " component->para2     = true\n" + p + " component->access    = Enclosed\n" + p +
        " component->state     = CREATED\n" + p + " component->parent    = " + pointer_text(a) +
        "\n" + p + " component->depOnMe   = 1\n" + p + " component->depend1   = 1\n\n";
    EXPECT_EQ(captured_dump("> ", 2, c), expected);
}

TEST_F(ComponentTest, DumpOfAContainerAndHowFarItGoesDown) {
    component* t = make(root, u"t", ACCESS_PUBLIC, true);
    component* a = make(root, u"a", ACCESS_PUBLIC, true);
    set_type(a, t);
    component* b = make(a, u"b", ACCESS_PRIVATE, true);
    make(b, u"c", ACCESS_PRIVATE);
    std::string dump = captured_dump("#", -1, a);
    std::string head = "# component            = " + pointer_text(a) +
                       "\n"
                       "# component->type1     = 't'\n"
                       "# component->name1     = 'a' 1:1 !str.end\n"
                       "# component->zfet1     = true, end=0\n"
                       "# component->access    = Public\n"
                       "# component->state     = ISPARSE\n"
                       "# component->parent    = " +
                       pointer_text(root) +
                       "\n"
                       "# component->inners    = 1\n\n";
    // Only the start is compared, because the dump of b follows in the same output.
    EXPECT_EQ(dump.substr(0, head.size()), head);
    // Depth -1 shows the direct inners once prefixed, and no further.
    EXPECT_NE(dump.find("# component            = " + pointer_text(b)), std::string::npos);
    EXPECT_EQ(dump.find("'c'"), std::string::npos);
    // Depth 0 has no prefix; every level below one more.
    dump = captured_dump("#", 0, a);
    // A search from the end limited to position 0 is a test for how the text begins, here without
    // a prefix.
    EXPECT_EQ(dump.rfind(" component            = " + pointer_text(a), 0), 0u);
    EXPECT_NE(dump.find("\n# component->name1     = 'b'"), std::string::npos);
    // The line break in the pattern pins the number of signs; without it, one sign would also
    // match inside two.
    EXPECT_NE(dump.find("\n## component->name1     = 'c'"), std::string::npos);
}

TEST(ComponentNames, AccessAndStateNames) {
    // The tables follow the numeric order of the constants. A new constant within the loop's bound
    // needs an entry here, or the loop reads past the array.
    const char* access[] = {"Private", "Enclosed", "Protected", "Public", "Replace"};
    for (int i = 0; i <= ACCESS_REPLACE; ++i)
        EXPECT_STREQ(access_name(i), access[i]);
    EXPECT_STREQ(access_name(5), "NULL_ACCESS");
    EXPECT_STREQ(access_name(-1), "NULL_ACCESS");
    const char* states[] = {"ISPARSE", "DOPARSE", "NOPARSE", "ISFOUND",
                            "DOFOUND", "NOFOUND", "CREATED"};
    for (unsigned i = 0; i <= CREATED; ++i)
        EXPECT_STREQ(state_name(i), states[i]);
    EXPECT_STREQ(state_name(7), "NULL_STATE");
}

TEST(ComponentCounter, IncrementsOnlyWhenAsked) {
    // The counter is shared by the whole process, so only differences from its present value are
    // checked.
    std::uint32_t now = change_counter(false);
    EXPECT_EQ(change_counter(true), now + 1);
    EXPECT_EQ(change_counter(false), now + 1);
}

} // namespace
} // namespace zfet::testing
