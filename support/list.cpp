// The doubly linked list with elements inside its nodes.
#include "support/list.h"

#include "support/memory.h"

#include <cstring>

namespace zfet {

namespace {

// The header's size is a multiple of 16, so the element starts right behind it on a 16-byte
// boundary if the node does. Null maps to null, which lets callers pass a head or next link
// unchecked.
void* element_of(list_node* node) {
    return node != nullptr ? node + 1 : nullptr;
}

// node_give picks the pool from the byte count, so size must still hold what list_new_node stored:
// a 20-byte element behind a 32-byte header is taken and given back as 52 bytes.
void release(list_node* node) {
    node_give(node, sizeof(list_node) + node->size, "ListNode");
}

} // namespace

// Steps back over the header, so it holds only for addresses made by list_new_node; null is not
// checked here.
list_node* list_node_of(const void* element) {
    return const_cast<list_node*>(static_cast<const list_node*>(element) - 1);
}

void* list_new_node(const void* source, std::uint32_t size) {
    auto* node = static_cast<list_node*>(node_take(sizeof(list_node) + size, "ListNode"));
    if (node == nullptr) return nullptr;
    *node = list_node{};
    node->size = size;
    // A copy needs no zeroing first.
    if (source != nullptr)
        std::memcpy(node + 1, source, size);
    else
        std::memset(node + 1, 0, size);
    return node + 1;
}

void list_push_front(linked_list* list, void* element) {
    if (list == nullptr || element == nullptr) return;
    list_node* n = list_node_of(element);
    n->prev = nullptr;
    n->next = list->head;
    if (list->head != nullptr)
        list->head->prev = n;
    else
        list->tail = n;
    list->head = n;
    ++list->count;
}

void list_push_back(linked_list* list, void* element) {
    if (list == nullptr || element == nullptr) return;
    list_node* n = list_node_of(element);
    n->next = nullptr;
    n->prev = list->tail;
    if (list->tail != nullptr)
        list->tail->next = n;
    else
        list->head = n;
    list->tail = n;
    ++list->count;
}

void* list_unlink(linked_list* list, void* element) {
    if (list == nullptr || element == nullptr) return nullptr;
    list_node* n = list_node_of(element);
    // Without a predecessor the node is either this list's head or unlinked, and the head test
    // tells which. A node with a predecessor is taken to be in this list, so the caller must pass
    // the right one.
    if (n->prev != nullptr)
        n->prev->next = n->next;
    else if (list->head == n)
        list->head = n->next;
    else
        return element; // not linked in this list
    if (n->next != nullptr)
        n->next->prev = n->prev;
    else
        list->tail = n->prev;
    // Cleared links make a second unlink end at the head test, leaving count alone.
    n->prev = n->next = nullptr;
    --list->count;
    return element;
}

void* list_pop_front(linked_list* list) {
    if (list == nullptr || list->head == nullptr) return nullptr;
    return list_unlink(list, element_of(list->head));
}

void* list_pop_back(linked_list* list) {
    if (list == nullptr || list->tail == nullptr) return nullptr;
    return list_unlink(list, element_of(list->tail));
}

// With a null list the element must already be unlinked, as after a pop, or its neighbours keep
// pointing at released memory.
void list_delete(linked_list* list, void* element) {
    if (element == nullptr) return;
    if (list != nullptr) list_unlink(list, element);
    release(list_node_of(element));
}

void* list_find(const linked_list* list, int argument, element_comparator compare,
                const void* key) {
    if (list == nullptr || compare == nullptr) return nullptr;
    for (list_node* n = list->head; n != nullptr; n = n->next)
        if (compare(key, element_of(n), argument) == 0) return element_of(n);
    return nullptr;
}

void list_clear(linked_list* list) {
    if (list == nullptr) return;
    list_node* n = list->head;
    while (n != nullptr) {
        // The link is read first because release may hand the node's memory back.
        list_node* next = n->next;
        release(n);
        n = next;
    }
    list->head = list->tail = nullptr;
    list->count = 0;
}

void* list_first(const linked_list* list) {
    return list != nullptr ? element_of(list->head) : nullptr;
}

void* list_next(const void* element) {
    return element != nullptr ? element_of(list_node_of(element)->next) : nullptr;
}

} // namespace zfet
