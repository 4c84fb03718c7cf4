// Updating the container tree from definition texts as one transaction:
// building a container (build.cpp) writes only pending fields and puts every
// record it touches into the change set; prepare-all compiles them; finish
// commits or rolls back the whole set (update.cpp). Also the replace
// counters, and the removal of a container with the containers that inherit
// from it (removal.cpp).
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Builds or updates the container of that name under parent (null: the root)
// from the text, as pending changes. Takes over the name and the text: an
// owned chain (a range without an end) is released on failure or kept by the
// container. Without a text, a name "|file" reads the file as the text of a
// new top-level container. Returns the container, or null with an error at
// out (which must be a position on the evaluation stack); either way the
// caller finishes the change set.
component* build_container(Word* out, component* parent, lstring name, lstring text);

// Puts c into the change set and marks it and, when it was not there yet,
// everything that depends on it for compiling again.
void mark(component* c);

// Compiles every component of the change set; false with the first error at
// out.
bool prepare_all(Word* out);

// Commits (or rolls back) every component of the change set, each after its
// descendants, and empties the set.
void finish(bool commit);

// Number of components in the change set.
int change_set_count();

// Adds delta to the replace count of the component that c overrides (found
// from the type of c's container on: the committed types for a negative
// delta, the pending ones otherwise).
void adjust_replace_counter(component* c, int delta);

// Removes container c and the containers that inherit from it, after
// confirmation when there are such. Components elsewhere whose code called a
// removed record are compiled again at once; one that no longer compiles
// keeps the error as its code. False when the user cancelled. out is
// scratch space on the evaluation stack.
bool remove_with_dependents(Word* out, component* c);

// Removes container c and every container whose committed type chain reaches
// it, asking "Confirm removal" first when there are several. False when the
// user cancelled.
bool container_remove_confirm(component* c);

// After containers were deleted: no result cache may keep a deleted
// container as its context.
void forget_removed_containers();

} // namespace zfet
