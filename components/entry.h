// The engine entry points: the operations through which the front door
// (engine/api.h, with handles for the hosts), eval and call() use the engine.
// Each writes its result or its error as a value at out (normally the start
// of the evaluation stack) for the caller to read.
#pragma once

#include <cstddef>

#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Evaluates k with names looked up in `context`, with the value at argument
// (null for none: the empty tuple). The result or the error is written at
// out; returns the position after it. Without a component nothing is written
// and the position after the value already at out is returned.
Word* evaluate_component(Word* out, component* context, component* k, Word* argument);

// The number of evaluations running (nested through eval and call). While
// one runs, no update may touch a container that exists already: code that
// is running could be released under it.
int evaluation_depth();

// True when the handle is in the container list; otherwise false with "ZFET
// Error: container cannot be found." at out (a null handle: false, no error).
bool is_container(Word* out, component* c);

// Builds or updates a container from the text and commits; returns the
// container, or null with the error at out (the update rolled back). The
// build takes over the text chain (it is released on failure).
component* parse_container(Word* out, component* c, lstring text);
// The same with a check before the commit: once the update is built and
// compiled, the container is given to check (with the context), and the
// update is committed only when it returns true; else it is rolled back with
// the check's error at out.
using container_check = bool (*)(Word* out, component* c, const void* context);
component* parse_container(Word* out, component* c, lstring text, container_check check,
                           const void* context);

// The same from the text's units (up to the first 0) with positions from
// line 1, column 1 under the source name, which also names a new container:
// a top-level container whose text came this way before, under the same
// source name, is updated by reading again only what the change touches
// (build.h, edit_container).
component* parse_container_text(Word* out, component* c, const char16_t* text,
                                const char16_t* source);
// The same from the first `length` units of the text (up to a 0 among them),
// which need no terminator.
component* parse_container_text(Word* out, component* c, const char16_t* text, std::size_t length,
                                const char16_t* source);

// Increments the change counter and evaluates the container with the
// argument (null for none); returns the position after the result.
Word* evaluate_container(Word* out, component* c, Word* argument);

// The container's definition text (pending while it has a pending name) as a
// string value at out; returns the position after it.
Word* definition_text(Word* out, component* c);

// Writes back the values of the := expressions whose stored value changed;
// true when it wrote any.
bool apply_replacements(Word* out, component* c);

// Removes the container and those that inherit from it (after confirmation
// when there are such); true when it removed anything.
bool remove_container(Word* out, component* c);

// The consistency check of every record under the root, each committed (no
// update pending), with the container list: what the checked builds assert
// after each update, for a host or a test to ask in any build.
bool records_consistent();

// Builds a throw-away container from the text (source name "input" when none
// is given), evaluates it with the argument and removes it; the result at out.
Word* evaluate_text(Word* out, const char16_t* text, const char16_t* source_name, Word* argument);

} // namespace zfet
