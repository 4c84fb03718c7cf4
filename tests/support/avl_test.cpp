// The AVL tree: order, balance and fixed element addresses under random
// inserts and removes; duplicates, removal edge cases and pointer sets.
#include "support/avl.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace zfet {
namespace {

// Runs the AVL tree through avl_do and its helpers, then the pointer and keyed sets that use the
// same avl_tree header. Most trees hold Item records: item_tree prepares the header, compare_items
// orders by key alone, and the payload tells apart two records with equal keys. keys_in_order
// walks from avl_first by avl_next, while checked_height recomputes heights as a second opinion
// beside avl_check. A test whose tree still holds elements at its end calls avl_clear on it.
struct Item {
    int key;
    int payload;
};

// Payloads play no part, so Items with equal keys are duplicates. For keys 1 and 3 the result is
// -1 with argument 0 and 1 with argument 1.
int compare_items(const void* key, const void* element, int argument) {
    int a = static_cast<const Item*>(key)->key;
    int b = static_cast<const Item*>(element)->key;
    // The argument reverses the order, to show that it reaches the comparator.
    int c = a < b ? -1 : (a > b ? 1 : 0);
    return argument == 1 ? -c : c;
}

// Height of the subtree, or -1 when a stored height is wrong or a node is out
// of balance.
int checked_height(const avl_node* n) {
    // An empty subtree counts as 0, so a leaf must store height 1.
    if (n == nullptr) return 0;
    int l = checked_height(n->left);
    int r = checked_height(n->right);
    // The failure mark needs its own test: -1 beside an empty subtree's 0 differs by only 1 and
    // would pass as balanced.
    if (l < 0 || r < 0 || l - r > 1 || r - l > 1) return -1;
    int h = 1 + (l > r ? l : r);
    return h == n->height ? h : -1;
}

std::vector<int> keys_in_order(const avl_tree& tree) {
    std::vector<int> keys;
    for (void* e = avl_first(&tree); e != nullptr; e = avl_next(e))
        keys.push_back(static_cast<Item*>(e)->key);
    return keys;
}

// With size and comparator in the header, the avl_do calls below can pass 0 and nullptr for them.
// The tree is returned while still empty, before any node exists.
avl_tree item_tree() {
    avl_tree tree;
    tree.size = sizeof(Item);
    tree.compare = compare_items;
    return tree;
}

TEST(Avl, RandomInsertsAndRemovesKeepOrderBalanceAndAddresses) {
    avl_tree tree = item_tree();
    std::map<int, std::pair<Item*, int>> model; // key -> (address, payload)
    std::mt19937 random(12345);
    // Only 2000 keys over 40000 steps, so duplicate inserts and successful removals both come up
    // often.
    std::uniform_int_distribution<int> key_of(0, 1999);
    for (int step = 0; step < 40000; ++step) {
        Item item{key_of(random), step};
        // About two steps in three insert, so the tree fills while removals keep reshaping it.
        if (random() % 3 != 0) {
            void* existing = avl_do(AVL_INSERT_COPY, &tree, &item, 0, 0, nullptr);
            auto it = model.find(item.key);
            if (it == model.end()) {
                ASSERT_EQ(existing, nullptr);
                // A successful insert returns null, not the new element, so its address has to be
                // looked up.
                auto* placed = static_cast<Item*>(avl_do(AVL_FIND, &tree, &item, 0, 0, nullptr));
                ASSERT_NE(placed, nullptr);
                model[item.key] = {placed, step};
            } else {
                ASSERT_EQ(existing, it->second.first);
            }
        } else {
            // A removal must succeed exactly when the model held the key; erase returns 1 in that
            // case and also keeps the model in step.
            bool removed = avl_do(AVL_REMOVE, &tree, &item, 0, 0, nullptr) != nullptr;
            ASSERT_EQ(removed, model.erase(item.key) == 1);
        }
        if (step % 1000 == 0) {
            ASSERT_TRUE(avl_check(&tree));
        }
    }
    EXPECT_TRUE(avl_check(&tree));
    EXPECT_EQ(tree.count, static_cast<int>(model.size()));
    // Greater than 0 rules out both a bad height or balance (-1) and an empty tree (0).
    EXPECT_GT(checked_height(tree.root), 0);

    std::vector<int> expected;
    for (const auto& [key, where] : model) {
        expected.push_back(key);
        // Still at the address it got when inserted, with its own bytes.
        Item probe{key, 0};
        EXPECT_EQ(avl_do(AVL_FIND, &tree, &probe, 0, 0, nullptr), where.first);
        EXPECT_EQ(where.first->key, key);
        EXPECT_EQ(where.first->payload, where.second);
    }
    // std::map iterates in ascending key order, which is the order the tree walk must give.
    EXPECT_EQ(keys_in_order(tree), expected);

    avl_clear(&tree);
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.count, 0);
    EXPECT_TRUE(avl_check(&tree));
}

TEST(Avl, DuplicateInsertReturnsTheExistingElement) {
    avl_tree tree = item_tree();
    Item a{5, 1};
    EXPECT_EQ(avl_do(AVL_INSERT_COPY, &tree, &a, 0, 0, nullptr), nullptr);
    void* first = avl_first(&tree);
    Item again{5, 2};
    EXPECT_EQ(avl_do(AVL_INSERT_COPY, &tree, &again, 0, 0, nullptr), first);
    // Payload 1 shows that the refused duplicate did not overwrite the stored element.
    EXPECT_EQ(static_cast<Item*>(first)->payload, 1);
    EXPECT_EQ(tree.count, 1);

    // Starts as true so that the false expected below can only have been written by the call.
    bool inserted = true;
    EXPECT_EQ(avl_insert_copy(&tree, &again, 0, 0, nullptr, &inserted), first);
    EXPECT_FALSE(inserted);

    // An element made in its own node goes in as it is; an equal one is refused.
    Item b{9, 3};
    void* node = avl_new_node(&b, sizeof b);
    EXPECT_EQ(avl_do(AVL_INSERT_NODE, &tree, node, 0, 0, nullptr), nullptr);
    // Finding the very pointer that avl_new_node gave shows that the node was linked and not
    // copied.
    EXPECT_EQ(avl_do(AVL_FIND, &tree, &b, 0, 0, nullptr), node);
    void* twin = avl_new_node(&b, sizeof b);
    EXPECT_EQ(avl_do(AVL_INSERT_NODE, &tree, twin, 0, 0, nullptr), node);
    // A refused node stays with the caller. It is not linked into the tree, so the avl_clear below
    // would not reach it.
    avl_free_node(twin);
    EXPECT_EQ(tree.count, 2);
    avl_clear(&tree);
}

TEST(Avl, RemovingTheOnlyElementEmptiesTheTree) {
    avl_tree tree = item_tree();
    Item a{1, 0};
    avl_do(AVL_INSERT_COPY, &tree, &a, 0, 0, nullptr);
    EXPECT_TRUE(avl_remove_node(&tree, avl_first(&tree)));
    EXPECT_EQ(tree.root, nullptr);
    EXPECT_EQ(tree.count, 0);
    EXPECT_TRUE(avl_check(&tree));
    EXPECT_EQ(avl_first(&tree), nullptr);
    // Removing from an empty tree gives null, as for a key that is not there.
    EXPECT_EQ(avl_do(AVL_REMOVE, &tree, &a, 0, 0, nullptr), nullptr);
}

TEST(Avl, CallArgumentsStandInForTheHeader) {
    avl_tree bare; // no comparator: every code gives nothing
    Item a{1, 0};
    EXPECT_EQ(avl_do(AVL_INSERT_COPY, &bare, &a, sizeof a, 0, nullptr), nullptr);
    EXPECT_EQ(bare.count, 0);
    EXPECT_EQ(avl_do(AVL_FIND, nullptr, &a, 0, 0, compare_items), nullptr);

    // Argument 1 reverses the order in the comparator.
    avl_tree reversed = item_tree();
    reversed.argument = 1;
    // Inserted as 3, 1, 2, the keys must come out descending.
    for (int k : {3, 1, 2}) {
        Item item{k, 0};
        avl_do(AVL_INSERT_COPY, &reversed, &item, 0, 0, nullptr);
    }
    EXPECT_EQ(keys_in_order(reversed), (std::vector<int>{3, 2, 1}));
    avl_clear(&reversed);
}

TEST(Avl, ElementOfAnotherTreeIsNotRemoved) {
    avl_tree one = item_tree();
    avl_tree other = item_tree();
    for (int k = 0; k < 5; ++k) {
        Item item{k, k};
        avl_do(AVL_INSERT_COPY, &one, &item, 0, 0, nullptr);
        avl_do(AVL_INSERT_COPY, &other, &item, 0, 0, nullptr);
    }
    // Key 0 is in both trees, so a removal that went by key alone would succeed here.
    EXPECT_FALSE(avl_remove_node(&one, avl_first(&other)));
    EXPECT_EQ(one.count, 5);
    EXPECT_EQ(other.count, 5);
    EXPECT_TRUE(avl_check(&one));
    EXPECT_TRUE(avl_check(&other));
    avl_clear(&one);
    avl_clear(&other);
}

TEST(Avl, CheckFindsBrokenLinksAndCounts) {
    avl_tree tree = item_tree();
    for (int k = 0; k < 7; ++k) {
        Item item{k, 0};
        avl_do(AVL_INSERT_COPY, &tree, &item, 0, 0, nullptr);
    }
    ASSERT_TRUE(avl_check(&tree));
    // Seven nodes in balance leave the root with two children, so neither child used here is null.
    avl_node* child = tree.root->left;
    child->parent = nullptr;
    EXPECT_FALSE(avl_check(&tree));
    // Each damage is undone before the next, so that every failed check has a single cause and
    // avl_clear gets an intact tree.
    child->parent = tree.root;
    tree.count = 6;
    EXPECT_FALSE(avl_check(&tree));
    tree.count = 7;
    avl_node* right = tree.root->right;
    tree.root->right = child;
    EXPECT_FALSE(avl_check(&tree));
    tree.root->right = right;
    EXPECT_TRUE(avl_check(&tree));
    avl_clear(&tree);
}

TEST(PointerSet, AddRemoveContainsOnAZeroedHeader) {
    int a = 0, b = 0, c = 0;
    avl_tree set;
    EXPECT_EQ(pointer_set_add(&set, &b), 1);
    EXPECT_EQ(pointer_set_add(&set, &a), 1);
    EXPECT_EQ(pointer_set_add(&set, &c), 1);
    EXPECT_EQ(pointer_set_add(&set, &a), 0);
    EXPECT_EQ(pointer_set_count(&set), 3);
    EXPECT_TRUE(pointer_set_contains(&set, &c));

    std::vector<void*> seen;
    for (void* e = avl_first(&set); e != nullptr; e = avl_next(e))
        seen.push_back(pointer_set_value(e));
    ASSERT_EQ(seen.size(), 3u);
    // The addresses of a, b and c have no fixed relation, so the test checks that the walk ascends
    // and not which variable comes first.
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);

    EXPECT_TRUE(pointer_set_remove(&set, &b));
    EXPECT_FALSE(pointer_set_remove(&set, &b));
    EXPECT_FALSE(pointer_set_contains(&set, &b));
    EXPECT_EQ(pointer_set_count(&set), 2);
    EXPECT_TRUE(avl_check(&set));
    avl_clear(&set);
}

TEST(PointerSet, ElementsMayCarryMoreThanThePointer) {
    // A pointer followed by a counter, found by the pointer alone.
    struct Entry {
        // Must stay the first member: the lookup below passes the address of a bare pointer as the
        // key, so the comparison can read no more than that.
        void* pointer;
        long counter;
    };
    int x = 0, y = 0;
    avl_tree set;
    Entry ex{&x, 7}, ey{&y, 9};
    avl_do(AVL_INSERT_COPY, &set, &ex, sizeof ex, 0, compare_pointers);
    avl_do(AVL_INSERT_COPY, &set, &ey, sizeof ey, 0, compare_pointers);
    void* key = &y;
    auto* found = static_cast<Entry*>(avl_do(AVL_FIND, &set, &key, 0, 0, compare_pointers));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->counter, 9);
    avl_clear(&set);
}

TEST(KeyedSet, OrdersByTheKeyWhateverTheAddresses) {
    // Pointers that rise while their keys fall: a walk gives the key order.
    int items[4] = {};
    avl_tree set;
    // The keys are 40, 30, 20 and 10 for items 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(keyed_set_add(&set, &items[i], std::uint64_t(40 - 10 * i)), 1);
    EXPECT_EQ(keyed_set_add(&set, &items[2], 20), 0);
    std::vector<void*> seen;
    for (void* p : pointers_of<void>(set))
        seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<void*>{&items[3], &items[2], &items[1], &items[0]}));
    EXPECT_TRUE(keyed_set_check(&set));

    EXPECT_TRUE(keyed_set_contains(&set, &items[1], 30));
    EXPECT_FALSE(keyed_set_contains(&set, &items[1], 31));
    // The key finds the element, the pointer must match it too.
    EXPECT_FALSE(keyed_set_contains(&set, &items[0], 30));
    EXPECT_TRUE(keyed_set_remove(&set, &items[1], 30));
    EXPECT_FALSE(keyed_set_remove(&set, &items[1], 30));
    EXPECT_EQ(set.count, 3);

    // A node linked by hand at a wrong place is caught by the check.
    keyed_pointer stray{&items[1], 5};
    void* node = avl_new_node(&stray, sizeof stray);
    // Keys 10, 20 and 40 remain. The stray key 5 goes to the right of the last one, 40, where it
    // breaks the order but leaves the links sound.
    avl_node* last = avl_node_of(avl_first(&set));
    while (last->right != nullptr)
        last = last->right;
    last->right = avl_node_of(node);
    avl_node_of(node)->parent = last;
    avl_node_of(node)->height = 1;
    // The count is raised by hand so that avl_check still passes and only the key order is wrong.
    ++set.count;
    EXPECT_TRUE(avl_check(&set));
    EXPECT_FALSE(keyed_set_check(&set));
    avl_clear(&set);
}

TEST(KeyedSet, APreparedNodeIsLinkedOnceAndInOrder) {
    int a = 0, b = 0;
    avl_tree set;
    keyed_pointer ka{&a, 2}, kb{&b, 1};
    void* na = avl_new_node(&ka, sizeof ka);
    void* nb = avl_new_node(&kb, sizeof kb);
    EXPECT_EQ(keyed_set_add_node(&set, na), 1);
    EXPECT_EQ(keyed_set_add_node(&set, nb), 1);
    void* again = avl_new_node(&ka, sizeof ka);
    // Same pointer and key as the linked node, so it is refused and must be freed here.
    EXPECT_EQ(keyed_set_add_node(&set, again), 0);
    avl_free_node(again);
    // Key 1 belongs to b, so it comes first although a was added before it.
    EXPECT_EQ(pointer_set_value(avl_first(&set)), &b);
    EXPECT_TRUE(keyed_set_check(&set));
    avl_clear(&set);
}

} // namespace
} // namespace zfet
