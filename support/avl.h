// The AVL tree: a height-balanced search tree whose elements live inside its
// nodes. Nodes are relinked, never moved, so an element keeps its address for
// as long as it is in the tree; component records rely on that. Also the
// pointer order, the sets of pointers and the sets of keyed pointers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zfet {

// (key, element, argument): negative when the key orders before the element,
// positive after it, 0 when they are equal.
using element_comparator = int (*)(const void* key, const void* element, int argument);

// The node header; the element bytes follow it directly.
struct alignas(16) avl_node {
    avl_node* left;
    avl_node* right;
    avl_node* parent;
    std::uint32_t size;  // element bytes
    std::int32_t height; // 1 for a leaf; an absent child counts 0
};

struct avl_tree {
    avl_node* root = nullptr;
    std::int32_t count = 0;
    std::uint32_t size = 0;    // element bytes copied by an insert by copy
    std::int32_t argument = 0; // the comparator's third argument
    element_comparator compare = nullptr;
};

// The codes of avl_do.
enum avl_code : int {
    AVL_FIND = 0,        // the element equal to the key, or null
    AVL_INSERT_COPY = 3, // insert a copy of size key bytes: the existing equal element, or null
    AVL_REMOVE = 5,      // remove the element equal to the key: 1 when removed, null when absent
    AVL_INSERT_NODE = 6, // insert the key, an element made by avl_new_node: as AVL_INSERT_COPY
};

// One entry for find, insert and remove. A zero size or argument and a null
// comparator stand for the tree's own. An insert into a tree that has a
// comparator of its own must use that one (a find may use another that orders
// a different kind of key the same way): a node placed by another order is a
// tree out of order, whose later finds miss. A missing tree, key or comparator gives
// null. An insert by copy that runs out of memory inserts nothing and also
// gives null; avl_insert_copy tells the two apart.
void* avl_do(int code, avl_tree* tree, const void* key, std::uint32_t size, int argument,
             element_comparator compare);

// An insert by copy that reports what happened: the element (new or existing)
// or null when memory ran out; inserted says whether it is new.
void* avl_insert_copy(avl_tree* tree, const void* key, std::uint32_t size, int argument,
                      element_comparator compare, bool* inserted);

// A zero-filled node for an element of size bytes, holding a copy of source
// when given; returns the element address, or null when memory ran out.
void* avl_new_node(const void* source, std::uint32_t size);
// Releases the node of an element that is in no tree (one that AVL_INSERT_NODE
// refused because an equal element exists).
void avl_free_node(void* element);
// The node header of an element, and the element of a node.
inline avl_node* avl_node_of(const void* element) {
    return const_cast<avl_node*>(static_cast<const avl_node*>(element) - 1);
}
inline void* avl_element_of(const avl_node* node) {
    return const_cast<avl_node*>(node + 1);
}

// In-order walk: the smallest element and the next larger one, or null.
void* avl_first(const avl_tree* tree);
void* avl_next(const void* element);
// The largest element, or null.
void* avl_last(const avl_tree* tree);

// Links the node of an element made by avl_new_node (in no tree) below the
// element `parent` of the tree, on the left for a negative side, else on
// the right, where that link is free (null parent: as the root of an empty
// tree), and rebalances.
void avl_attach(avl_tree* tree, void* parent, int side, void* element);

// AVL_INSERT_NODE with a comparison that the compiler can inline,
// compare(element, other) ordering as the tree's comparator does: null when
// linked, else the equal element already there (the node stays the
// caller's).
template <typename Compare> void* avl_insert_node(avl_tree* tree, void* element, Compare compare) {
    avl_node* parent = nullptr;
    int side = 0;
    for (avl_node* n = tree->root; n != nullptr;) {
        int c = compare(element, avl_element_of(n));
        if (c == 0) return avl_element_of(n);
        parent = n;
        side = c;
        n = c < 0 ? n->left : n->right;
    }
    avl_attach(tree, parent != nullptr ? avl_element_of(parent) : nullptr, side, element);
    return nullptr;
}

// Inserts a copy of size key bytes (0: the tree's size) as the new largest
// element, for a caller that knows it orders after every element (one that
// adds in rising order): no comparison is made. `last` is the largest
// element when the caller has it (null: found here). The element, or null
// when memory ran out.
void* avl_insert_last(avl_tree* tree, const void* key, std::uint32_t size, void* last = nullptr);

// Unlinks the element's node, rebalances and releases the node. False (and
// nothing changed) when the element is not in this tree.
bool avl_remove_node(avl_tree* tree, void* element);
// Releases every node and empties the tree.
void avl_clear(avl_tree* tree);
// True when the tree is empty with count 0, or every child links back to its
// parent, no node has the same child on both sides and the nodes number count.
bool avl_check(const avl_tree* tree);

// Key and element each begin with one pointer; orders by its value.
int compare_pointers(const void* key, const void* element, int argument);

// Sets of pointers: trees of one-pointer elements in pointer order. They work
// on a zeroed header, so a zero-filled record needs no setup. Membership is
// all they are for: an order that anyone can see must not come from
// addresses, which the allocator hands out as it likes (keyed sets below).
// 1 when added, 0 when already present, -1 when memory ran out.
int pointer_set_add(avl_tree* set, const void* pointer);
bool pointer_set_remove(avl_tree* set, const void* pointer);
bool pointer_set_contains(const avl_tree* set, const void* pointer);
int pointer_set_count(const avl_tree* set);
// Sets of keyed pointers: elements of a pointer and a key that the caller
// gives with it (a record's creation serial, say), in key order. The tree
// never reads through its pointers, so the order stays whatever happens to
// what they point at, and a walk gives the same order in every run. A key is
// given once per pointer: the same pointer is always added, found and removed
// with the same key. They also work on a zeroed header (the first add gives
// the set its comparator). Return values as for the pointer sets.
struct keyed_pointer {
    const void* pointer;
    std::uint64_t key;
};
int compare_keyed_pointers(const void* key, const void* element, int argument);
int keyed_set_add(avl_tree* set, const void* pointer, std::uint64_t key);
bool keyed_set_remove(avl_tree* set, const void* pointer, std::uint64_t key);
bool keyed_set_contains(const avl_tree* set, const void* pointer, std::uint64_t key);
// Links a node made by avl_new_node(&keyed_pointer, sizeof(keyed_pointer))
// into the set, for a caller that must not allocate: 1 when linked, 0 when
// the pointer is there already (the node is then still the caller's).
int keyed_set_add_node(avl_tree* set, void* element);
// True when the set is a well-formed tree whose keys rise strictly in order.
bool keyed_set_check(const avl_tree* set);

// The pointer held by an element of a pointer set or a keyed set (as
// avl_first and avl_next give them).
inline void* pointer_set_value(const void* element) {
    return element != nullptr ? *static_cast<void* const*>(element) : nullptr;
}

// Typed in-order ranges, for range-for loops that must not remove the
// element they stand on:
//   for (component* inner : elements_of<component>(c->inners))   the records
//   for (component* d : pointers_of<component>(c->depOnMe))       a keyed set
template <typename T, bool Pointers> class avl_range {
  public:
    class iterator {
      public:
        explicit iterator(void* element) : element_(element) {}
        T* operator*() const {
            return static_cast<T*>(Pointers ? pointer_set_value(element_) : element_);
        }
        iterator& operator++() {
            element_ = avl_next(element_);
            return *this;
        }
        bool operator!=(const iterator& other) const { return element_ != other.element_; }

      private:
        void* element_;
    };
    explicit avl_range(const avl_tree& tree) : tree_(&tree) {}
    iterator begin() const { return iterator(avl_first(tree_)); }
    iterator end() const { return iterator(nullptr); }

  private:
    const avl_tree* tree_;
};

template <typename T> avl_range<T, false> elements_of(const avl_tree& tree) {
    return avl_range<T, false>(tree);
}
template <typename T> avl_range<T, true> pointers_of(const avl_tree& tree) {
    return avl_range<T, true>(tree);
}

} // namespace zfet
