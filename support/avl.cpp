// The AVL tree with elements inside its nodes, and the sets of pointers.
#include "support/avl.h"

#include "support/assert.h"
#include "support/memory.h"

#include <cstring>

namespace zfet {

namespace {

// Keeps elements in a height-balanced search tree in which an element's bytes sit directly behind
// its node header, so a pointer to one converts to the other by a step of one header. An insert
// descends by comparison to a free link, hangs the node there as a leaf and climbs the parent
// links to correct heights; a removal relinks a neighbour in order into the gap and climbs
// likewise. The pointer sets and keyed sets put fixed orders on top of this. Walks, removal and
// rebalancing all climb by parent links, so every relinking must set both directions.
int height(const avl_node* n) {
    return n != nullptr ? n->height : 0;
}

// Reads the heights stored in the children and does not descend, so these must be up to date
// first: callers work from the bottom up.
void update_height(avl_node* n) {
    int l = height(n->left);
    int r = height(n->right);
    n->height = 1 + (l > r ? l : r);
}

// Points the link that held old (a child link of parent, or the root) at now.
void relink(avl_tree* tree, avl_node* parent, const avl_node* old, avl_node* now) {
    // A null parent means that old was the root. The links of old itself stay as they are, so the
    // caller can still read them.
    if (parent == nullptr)
        tree->root = now;
    else if (parent->left == old)
        parent->left = now;
    else
        parent->right = now;
    if (now != nullptr) now->parent = parent;
}

// Needs a left child l. The right side of l orders between l and n, so it becomes the left side of
// n: with n 30, l 20 and 25 below 20 on the right, 20 comes out on top and 25 hangs left of 30.
void rotate_right(avl_tree* tree, avl_node* n) {
    avl_node* l = n->left;
    n->left = l->right;
    if (n->left != nullptr) n->left->parent = n;
    // Must come before n->parent is overwritten, since it finds the link to change through the old
    // parent.
    relink(tree, n->parent, n, l);
    l->right = n;
    n->parent = l;
    // n now lies below l, so its height has to be settled before that of l is computed from it.
    update_height(n);
    update_height(l);
}

// The mirror of rotate_right: needs a right child r, whose left side orders between n and r and
// moves over to n.
void rotate_left(avl_tree* tree, avl_node* n) {
    avl_node* r = n->right;
    n->right = r->left;
    if (n->right != nullptr) n->right->parent = n;
    relink(tree, n->parent, n, r);
    r->left = n;
    n->parent = r;
    update_height(n);
    update_height(r);
}

// Recomputes the height of n and rotates when its sides differ by more than
// one; reports whether it rotated.
bool rebalance(avl_tree* tree, avl_node* n) {
    update_height(n);
    int l = height(n->left);
    int r = height(n->right);
    if (l > r + 1) {
        // When the inner side is the taller, one rotation would only move the excess across. With
        // 30 over 10 and 20 right of 10, the first rotation puts 20 over 10, the second puts 20
        // over both 10 and 30. On a tie the single rotation is enough.
        if (height(n->left->right) > height(n->left->left)) rotate_left(tree, n->left);
        rotate_right(tree, n);
        return true;
    }
    if (r > l + 1) {
        if (height(n->right->left) > height(n->right->right)) rotate_right(tree, n->right);
        rotate_left(tree, n);
        return true;
    }
    return false;
}

avl_node* find(const avl_tree* tree, const void* key, int argument, element_comparator compare) {
    avl_node* n = tree->root;
    while (n != nullptr) {
        int c = compare(key, avl_element_of(n), argument);
        if (c == 0) return n;
        n = c < 0 ? n->left : n->right;
    }
    return nullptr;
}

// Where a new element equal to key would hang: the parent and the side, or
// the equal node already there.
struct Place {
    avl_node* parent = nullptr;
    int side = 0;
    avl_node* equal = nullptr;
};

// With no equal element, the search ends at a null link, so the parent's link on the reported side
// is free. An empty tree gives a null parent. When equal is set, parent and side are leftovers of
// the descent and mean nothing.
Place place_for(const avl_tree* tree, const void* key, int argument, element_comparator compare) {
    Place p;
    avl_node* n = tree->root;
    while (n != nullptr) {
        int c = compare(key, avl_element_of(n), argument);
        if (c == 0) {
            p.equal = n;
            return p;
        }
        p.parent = n;
        p.side = c;
        n = c < 0 ? n->left : n->right;
    }
    return p;
}

void attach(avl_tree* tree, const Place& p, avl_node* node) {
    node->left = node->right = nullptr;
    node->parent = p.parent;
    node->height = 1;
    if (p.parent == nullptr)
        tree->root = node;
    else if (p.side < 0)
        p.parent->left = node;
    else
        p.parent->right = node;
    ++tree->count;
    // One rotation restores the height an insertion added, and above a node
    // whose height stayed nothing changed.
    // The sides' heights are read once per node on the way up: a node in
    // balance whose height stayed ends the walk, one out of balance is
    // rotated and ends it too.
    for (avl_node* n = p.parent; n != nullptr; n = n->parent) {
        // Adding 10, 20 and 30 in turn: on the third insert 20 goes from height 1 to 2 and the
        // walk continues; at 10 the sides are 0 and 2, so it rotates and 20 ends up over 10 and
        // 30.
        int l = height(n->left);
        int r = height(n->right);
        if (l > r + 1 || r > l + 1) {
            rebalance(tree, n);
            break;
        }
        int h = 1 + (l > r ? l : r);
        if (h == n->height) break;
        n->height = h;
    }
}

// The byte count is worked out again from node->size, so that field must keep the value
// avl_new_node gave it, which took the same sum.
void release(avl_node* node) {
    node_give(node, sizeof(avl_node) + node->size, "AVL_NODE");
}

struct Resolved {
    std::uint32_t size;
    int argument;
    element_comparator compare;
};

// Zero means "not given", so a caller cannot override a nonzero argument of the tree with 0.
Resolved resolve(const avl_tree* tree, std::uint32_t size, int argument,
                 element_comparator compare) {
    return {size != 0 ? size : tree->size, argument != 0 ? argument : tree->argument,
            compare != nullptr ? compare : tree->compare};
}

} // namespace

// Makes no comparison: the caller vouches that the place fits the order and that the link is free.
void avl_attach(avl_tree* tree, void* parent, int side, void* element) {
    Place p;
    p.parent = parent != nullptr ? avl_node_of(parent) : nullptr;
    p.side = side;
    attach(tree, p, avl_node_of(element));
}

void* avl_new_node(const void* source, std::uint32_t size) {
    auto* node = static_cast<avl_node*>(node_take(sizeof(avl_node) + size, "AVL_NODE"));
    if (node == nullptr) return nullptr;
    *node = avl_node{};
    // Kept for release, which needs it to give back the same number of bytes. The height stays 0
    // until attach makes the node a leaf of height 1.
    node->size = size;
    void* element = avl_element_of(node);
    // A copy needs no zeroing first.
    if (source != nullptr)
        std::memcpy(element, source, size);
    else
        std::memset(element, 0, size);
    return element;
}

void avl_free_node(void* element) {
    if (element != nullptr) release(avl_node_of(element));
}

void* avl_insert_copy(avl_tree* tree, const void* key, std::uint32_t size, int argument,
                      element_comparator compare, bool* inserted) {
    // Set before the first check, so that every early return reports false.
    if (inserted != nullptr) *inserted = false;
    if (tree == nullptr || key == nullptr) return nullptr;
    Resolved r = resolve(tree, size, argument, compare);
    if (r.compare == nullptr) return nullptr;
    // A tree without a comparator accepts the one passed in, but it is not stored in the tree;
    // later calls have to pass it again.
    ZFET_ASSERT(tree->compare == nullptr || r.compare == tree->compare);
    // Searching before allocating means that a duplicate takes no memory and a failed allocation
    // leaves the tree untouched.
    Place p = place_for(tree, key, r.argument, r.compare);
    if (p.equal != nullptr) return avl_element_of(p.equal);
    void* element = avl_new_node(key, r.size);
    if (element == nullptr) return nullptr;
    attach(tree, p, avl_node_of(element));
    if (inserted != nullptr) *inserted = true;
    return element;
}

void* avl_last(const avl_tree* tree) {
    if (tree == nullptr || tree->root == nullptr) return nullptr;
    avl_node* n = tree->root;
    while (n->right != nullptr)
        n = n->right;
    return avl_element_of(n);
}

void* avl_insert_last(avl_tree* tree, const void* key, std::uint32_t size, void* last) {
    if (tree == nullptr || key == nullptr) return nullptr;
    // Only the size is used from this; no comparator is needed here.
    Resolved r = resolve(tree, size, 0, nullptr);
    void* element = avl_new_node(key, r.size);
    if (element == nullptr) return nullptr;
    // A given last must really be the largest: only then is its right link free. Any other node
    // could have a right side, which attach would overwrite. In an empty tree last stays null and
    // the element becomes the root.
    if (last == nullptr) last = avl_last(tree);
    Place p;
    p.parent = last != nullptr ? avl_node_of(last) : nullptr;
    p.side = 1;
    attach(tree, p, avl_node_of(element));
    return element;
}

void* avl_do(int code, avl_tree* tree, const void* key, std::uint32_t size, int argument,
             element_comparator compare) {
    if (tree == nullptr || key == nullptr) return nullptr;
    Resolved r = resolve(tree, size, argument, compare);
    if (r.compare == nullptr) return nullptr;
    switch (code) {
        case AVL_FIND: {
            avl_node* n = find(tree, key, r.argument, r.compare);
            return n != nullptr ? avl_element_of(n) : nullptr;
        }
        case AVL_INSERT_COPY: {
            bool inserted = false;
            void* element = avl_insert_copy(tree, key, r.size, r.argument, r.compare, &inserted);
            return inserted ? nullptr : element;
        }
        case AVL_REMOVE: {
            avl_node* n = find(tree, key, r.argument, r.compare);
            if (n == nullptr) return nullptr;
            avl_remove_node(tree, avl_element_of(n));
            // The element is already released, so this is a mark of success and must not be
            // dereferenced.
            return reinterpret_cast<void*>(std::uintptr_t{1});
        }
        case AVL_INSERT_NODE: {
            ZFET_ASSERT(tree->compare == nullptr || r.compare == tree->compare);
            Place p = place_for(tree, key, r.argument, r.compare);
            if (p.equal != nullptr) return avl_element_of(p.equal);
            // Here the key is itself the element, with its node header in front. The tree owns the
            // node from now on, whereas the equal case above leaves it with the caller.
            attach(tree, p, avl_node_of(key));
            return nullptr;
        }
        default: return nullptr;
    }
}

void* avl_first(const avl_tree* tree) {
    if (tree == nullptr || tree->root == nullptr) return nullptr;
    avl_node* n = tree->root;
    while (n->left != nullptr)
        n = n->left;
    return avl_element_of(n);
}

// Reads the links of the element given, so a caller that removes elements while walking must fetch
// the next one before the removal.
void* avl_next(const void* element) {
    if (element == nullptr) return nullptr;
    avl_node* n = avl_node_of(element);
    if (n->right != nullptr) {
        n = n->right;
        while (n->left != nullptr)
            n = n->left;
        return avl_element_of(n);
    }
    // Without a right side, the next larger element is the first ancestor reached from its left.
    // With 20 over 10 and 30, 10 leads to 20 at once, while 30 climbs to 20, finds no parent and
    // ends the walk.
    while (n->parent != nullptr && n->parent->right == n)
        n = n->parent;
    return n->parent != nullptr ? avl_element_of(n->parent) : nullptr;
}

bool avl_remove_node(avl_tree* tree, void* element) {
    if (tree == nullptr || element == nullptr || tree->root == nullptr) return false;
    avl_node* n = avl_node_of(element);
    // Only a node of this tree may be unlinked from it: its parents lead to
    // the root within as many steps as there are nodes.
    const avl_node* top = n;
    // The step limit also ends the climb if the parent links run in a circle.
    for (int steps = 0; top->parent != nullptr && steps <= tree->count; ++steps)
        top = top->parent;
    if (top != tree->root) return false;

    // The replacement: the largest of the left side, else the smallest of the
    // right side, else the node itself as a leaf.
    avl_node* r = n;
    // Either choice has at most one child, since the largest of a side has nothing on its right
    // and the smallest nothing on its left. That lets a single relink take it out.
    if (n->left != nullptr) {
        r = n->left;
        while (r->right != nullptr)
            r = r->right;
    } else if (n->right != nullptr) {
        r = n->right;
        while (r->left != nullptr)
            r = r->left;
    }
    // When r is a direct child of n, this is n itself, which is still linked and gets rebalanced
    // like any other node.
    avl_node* from = r->parent;
    relink(tree, from, r, r->left != nullptr ? r->left : r->right);
    // Unlike an insertion, a removal can call for rotations at several levels, so the walk goes on
    // up to the root.
    for (avl_node* p = from; p != nullptr;) {
        // Read before rebalancing, because a rotation makes p the child of one of its former
        // children.
        avl_node* up = p->parent;
        rebalance(tree, p);
        p = up;
    }
    // The replacement takes the removed node's place; no element bytes move.
    if (r != n) {
        // Copied only now because the rotations above may have changed the links and height of n.
        // Removing 20 from 20 over 10 and 30: 10 is unlinked, 20 is rechecked, then 10 takes over
        // 30, height 2 and the root.
        r->left = n->left;
        r->right = n->right;
        r->height = n->height;
        if (r->left != nullptr) r->left->parent = r;
        if (r->right != nullptr) r->right->parent = r;
        relink(tree, n->parent, n, r);
    }
    --tree->count;
    release(n);
    return true;
}

// Releases leaves first and climbs by parent links, so it needs no recursion and no rebalancing.
// Size, argument and comparator stay, and the tree can be filled again.
void avl_clear(avl_tree* tree) {
    if (tree == nullptr) return;
    avl_node* n = tree->root;
    while (n != nullptr) {
        if (n->left != nullptr) {
            n = n->left;
        } else if (n->right != nullptr) {
            n = n->right;
        } else {
            avl_node* up = n->parent;
            // Clearing the parent's link makes the parent look like a leaf once both sides are
            // gone; otherwise the walk would descend into released memory.
            if (up != nullptr) (up->left == n ? up->left : up->right) = nullptr;
            release(n);
            n = up;
        }
    }
    tree->root = nullptr;
    tree->count = 0;
}

// Covers links and count only; neither the stored heights nor the order of the elements is looked
// at.
bool avl_check(const avl_tree* tree) {
    if (tree == nullptr) return false;
    const avl_node* n = tree->root;
    if (n == nullptr) return tree->count == 0;
    if (n->parent != nullptr) return false;
    // Pre-order walk that descends only over links already found to point
    // back, so climbing through the parent links is safe.
    int nodes = 0;
    while (n != nullptr) {
        // Bounds the walk by the count, so that it ends even on damaged links.
        if (++nodes > tree->count) return false;
        if (n->left != nullptr && n->left == n->right) return false;
        if (n->left != nullptr && n->left->parent != n) return false;
        if (n->right != nullptr && n->right->parent != n) return false;
        if (n->left != nullptr) {
            n = n->left;
        } else if (n->right != nullptr) {
            n = n->right;
        } else {
            // Climbs while nothing is left to visit at the parent: n was its right child, or it
            // has none. The walk then goes on with the parent's right side, or ends at the root.
            while (n->parent != nullptr && (n->parent->right == n || n->parent->right == nullptr))
                n = n->parent;
            n = n->parent != nullptr ? n->parent->right : nullptr;
        }
    }
    return nodes == tree->count;
}

int compare_pointers(const void* key, const void* element, int /*argument*/) {
    auto a = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(key));
    auto b = reinterpret_cast<std::uintptr_t>(*static_cast<void* const*>(element));
    // Compared rather than subtracted, since the difference of two addresses may not fit an int.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int pointer_set_add(avl_tree* set, const void* pointer) {
    if (set == nullptr) return -1;
    ZFET_ASSERT(set->compare == nullptr || set->compare == compare_pointers);
    bool inserted = false;
    // The element is the pointer's own bytes, hence the address of the parameter, which is copied
    // into the node. Tree, key and comparator are all given, so a null result can only mean that
    // memory ran out.
    void* element = avl_insert_copy(set, &pointer, sizeof(void*), 0, compare_pointers, &inserted);
    if (element == nullptr) return -1;
    return inserted ? 1 : 0;
}

bool pointer_set_remove(avl_tree* set, const void* pointer) {
    if (set == nullptr) return false;
    ZFET_ASSERT(set->compare == nullptr || set->compare == compare_pointers);
    return avl_do(AVL_REMOVE, set, &pointer, sizeof(void*), 0, compare_pointers) != nullptr;
}

bool pointer_set_contains(const avl_tree* set, const void* pointer) {
    if (set == nullptr) return false;
    ZFET_ASSERT(set->compare == nullptr || set->compare == compare_pointers);
    return find(set, &pointer, 0, compare_pointers) != nullptr;
}

int pointer_set_count(const avl_tree* set) {
    return set != nullptr ? set->count : 0;
}

int compare_keyed_pointers(const void* key, const void* element, int /*argument*/) {
    auto a = static_cast<const keyed_pointer*>(key)->key;
    auto b = static_cast<const keyed_pointer*>(element)->key;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Leaves an existing element as it is and returns 0 before anything is allocated.
int keyed_set_add(avl_tree* set, const void* pointer, std::uint64_t key) {
    if (set == nullptr) return -1;
    if (set->compare == nullptr) set->compare = compare_keyed_pointers;
    ZFET_ASSERT(set->compare == compare_keyed_pointers);
    // The search of avl_insert_copy with the keys compared inline.
    Place p;
    for (avl_node* n = set->root; n != nullptr;) {
        const auto* e = static_cast<const keyed_pointer*>(avl_element_of(n));
        if (key == e->key) {
            // One key, one pointer.
            ZFET_ASSERT(e->pointer == pointer);
            return 0;
        }
        p.parent = n;
        // Must order exactly as compare_keyed_pointers does, because the other keyed functions
        // search with that one.
        p.side = key < e->key ? -1 : 1;
        n = key < e->key ? n->left : n->right;
    }
    keyed_pointer k{pointer, key};
    void* element = avl_new_node(&k, sizeof k);
    if (element == nullptr) return -1;
    attach(set, p, avl_node_of(element));
    return 1;
}

int keyed_set_add_node(avl_tree* set, void* element) {
    if (set == nullptr || element == nullptr) return 0;
    if (set->compare == nullptr) set->compare = compare_keyed_pointers;
    // avl_do also gives null for a missing tree, key or comparator. All three are ruled out by
    // now, so null means linked.
    return avl_do(AVL_INSERT_NODE, set, element, sizeof(keyed_pointer), 0,
                  compare_keyed_pointers) == nullptr
               ? 1
               : 0;
}

bool keyed_set_remove(avl_tree* set, const void* pointer, std::uint64_t key) {
    if (set == nullptr || set->root == nullptr) return false;
    keyed_pointer k{pointer, key};
    // The search goes by key alone; the pointer in k plays no part in it.
    avl_node* n = find(set, &k, 0, compare_keyed_pointers);
    if (n == nullptr) return false;
    ZFET_ASSERT(static_cast<keyed_pointer*>(avl_element_of(n))->pointer == pointer);
    return avl_remove_node(set, avl_element_of(n));
}

bool keyed_set_contains(const avl_tree* set, const void* pointer, std::uint64_t key) {
    if (set == nullptr || set->root == nullptr) return false;
    keyed_pointer k{pointer, key};
    avl_node* n = find(set, &k, 0, compare_keyed_pointers);
    // A key that is present with a different pointer counts as not contained.
    return n != nullptr && static_cast<keyed_pointer*>(avl_element_of(n))->pointer == pointer;
}

bool keyed_set_check(const avl_tree* set) {
    // The links have to be proved first, since the in-order walk below follows them.
    if (!avl_check(set)) return false;
    // An empty set may still lack its comparator, which the first add supplies.
    if (set->root != nullptr && set->compare != compare_keyed_pointers) return false;
    const keyed_pointer* previous = nullptr;
    for (void* e = avl_first(set); e != nullptr; e = avl_next(e)) {
        auto* k = static_cast<const keyed_pointer*>(e);
        // Equal neighbours fail too: keys 3, 5, 5 are refused at the second 5.
        if (previous != nullptr && previous->key >= k->key) return false;
        previous = k;
    }
    return true;
}

} // namespace zfet
