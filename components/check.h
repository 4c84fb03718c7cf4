// The records' diagnostics: the consistency check of the record invariants
// and the dump to standard output.
#pragma once

#include "components/component.h"

namespace zfet {

// The diagnostic dump to standard output.
void component_dump(const char* prefix, int depth, const component* c);
// The consistency check of the record invariants, with its inners when
// recursive; with committed_only the component must have no pending name,
// text, definition text, code or dependencies.
bool component_check(const component* c, bool recursive, bool committed_only);

} // namespace zfet
