// The build of a container from its definition text, the first step of an
// update (update.h): the container's records written as pending changes
// into the change set.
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
//
// Given the text's units as well (`length` of them), a top-level container
// with a text of its own gets the layout of that text at the commit
// (components/layout.h), so that its next update can be made by
// edit_container.
component* build_container(Word* out, component* parent, lstring name, lstring text,
                           const char16_t* units = nullptr, std::uint32_t length = 0);

// Updates the top-level container k, whose committed text has a layout, to
// the new text (its units up to the first 0, `length` of them) as build_container
// would, reading again only the statements that the change touches: the
// chain is edited where the text changed, the statements whose text did not
// change keep their records and code, and what the names that came, went or
// changed their access meant before is compiled again. Returns k, or null
// with the error at out (the caller finishes the change set either way), or
// null with *whole set when this change needs the text read whole (a `name`
// or `type` statement among those read again), everything then as before.
component* edit_container(Word* out, component* k, const char16_t* text, std::uint32_t length,
                          bool* whole);

} // namespace zfet
