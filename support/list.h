// The doubly linked list whose elements live inside its nodes: the container
// list, the statement records of a definition text, the containers collected
// for removal.
#pragma once

#include <cstdint>

namespace zfet {

// (key, element, argument): 0 when the element is the one sought.
using element_comparator = int (*)(const void* key, const void* element, int argument);

// The node header; the element bytes follow it directly.
struct alignas(16) list_node {
    list_node* prev;
    list_node* next;
    std::uint32_t size; // element bytes
};

struct linked_list {
    list_node* head = nullptr;
    list_node* tail = nullptr;
    std::int32_t count = 0;
};

// A new unlinked, zero-filled node holding a copy of size source bytes (zeros
// without a source); returns the element address, or null when memory ran out.
void* list_new_node(const void* source, std::uint32_t size);
// The node header of an element.
list_node* list_node_of(const void* element);

// Link an unlinked element's node at the front or the end; a null list or
// element changes nothing.
void list_push_front(linked_list* list, void* element);
void list_push_back(linked_list* list, void* element);
// Unlink the first or last node and return its element (the node is kept for
// the caller), or null when the list is empty.
void* list_pop_front(linked_list* list);
void* list_pop_back(linked_list* list);
// Unlinks the element's node from the list and returns the element.
void* list_unlink(linked_list* list, void* element);
// Unlinks the node when a list is given, then releases it.
void list_delete(linked_list* list, void* element);
// The first element for which compare(key, element, argument) is 0, or null.
void* list_find(const linked_list* list, int argument, element_comparator compare, const void* key);
// Releases every node and empties the list.
void list_clear(linked_list* list);
// The first element and the one after a given element, or null.
void* list_first(const linked_list* list);
void* list_next(const void* element);

} // namespace zfet
