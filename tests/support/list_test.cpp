// The linked list: order of pushes and pops, unlinking and finding.
#include "support/avl.h"
#include "support/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace zfet {
namespace {

// The tests push int nodes onto a list, take them off at either end or from the middle, and
// compare a walk from the front with the expected values. Popping or unlinking hands the node back
// to the test, which may push it again or release it with list_delete; list_clear empties what is
// left. Head, tail and count have to agree after each change.
std::vector<int> values(const linked_list& list) {
    std::vector<int> out;
    for (void* e = list_first(&list); e != nullptr; e = list_next(e))
        out.push_back(*static_cast<int*>(e));
    return out;
}

// The node needs its own copy of the value, since v is gone once this returns.
void* int_node(int v) {
    return list_new_node(&v, sizeof v);
}

TEST(List, PopFromEmptyGivesNothing) {
    linked_list list;
    EXPECT_EQ(list_pop_front(&list), nullptr);
    EXPECT_EQ(list_pop_back(&list), nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list_first(&list), nullptr);
}

TEST(List, PushPopAndRotate) {
    linked_list list;
    for (int v : {1, 2, 3})
        list_push_back(&list, int_node(v));
    list_push_front(&list, int_node(0));
    EXPECT_EQ(values(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(list.count, 4);

    // Rotations as the container browsing does them.
    list_push_back(&list, list_pop_front(&list));
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 0}));
    // Each pass moves the last node to the front: 1 2 3 0 becomes 0 1 2 3, then 3 0 1 2.
    list_push_front(&list, list_pop_back(&list));
    list_push_front(&list, list_pop_back(&list));
    EXPECT_EQ(values(list), (std::vector<int>{3, 0, 1, 2}));

    // The popped node stays readable and now belongs to the test, which has to release it.
    void* last = list_pop_back(&list);
    EXPECT_EQ(*static_cast<int*>(last), 2);
    EXPECT_EQ(list.count, 3);
    list_delete(nullptr, last); // an unlinked node is only released
    list_clear(&list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST(List, UnlinkFixesEnds) {
    linked_list list;
    void* only = int_node(1);
    list_push_back(&list, only);
    EXPECT_EQ(list_unlink(&list, only), only);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    list_unlink(&list, only); // a second unlink changes nothing
    EXPECT_EQ(list.count, 0);

    list_push_back(&list, only);
    void* middle = int_node(2);
    list_push_back(&list, middle);
    list_push_back(&list, int_node(3));
    // Deleting unlinks and releases in one step, so middle must not be used afterwards.
    list_delete(&list, middle);
    EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
    list_delete(&list, list_first(&list)); // the head
    EXPECT_EQ(values(list), (std::vector<int>{3}));
    EXPECT_EQ(list.head, list.tail);
    list_clear(&list);
}

TEST(List, FindWithPointerComparator) {
    int a = 0, b = 0, c = 0;
    linked_list list;
    // The elements are the pointers themselves, not the ints, hence the address and size of p.
    for (int* p : {&a, &b})
        list_push_back(&list, list_new_node(&p, sizeof p));
    void* key = &b;
    void* found = list_find(&list, 0, compare_pointers, &key);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*static_cast<int**>(found), &b);
    // The search gets the address of key, so changing the variable is enough to look for another
    // pointer.
    key = &c;
    EXPECT_EQ(list_find(&list, 0, compare_pointers, &key), nullptr);
    list_clear(&list);
}

} // namespace
} // namespace zfet
