// The build of a container from its definition text, the first step of an
// update (update.h): the container's records written as pending changes
// into the change set.
#pragma once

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

} // namespace zfet
