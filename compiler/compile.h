// Compiling one expression: its tokens become an expression tree by
// precedence climbing, and the tree becomes a code block.
#pragma once

#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

struct component;

// Most brackets that may be open at once.
constexpr int MAX_BRACKET_DEPTH = 98;

// Compiles the text from start up to end (null: up to the lchar whose code is
// 0) into a code block [0xB0000001][N][instructions][end instruction] with its
// trailer at out, which must be a position on the evaluation stack; returns
// the position after the trailer. context is the component whose expression
// this is, or null for a parameter list (only brackets, commas and names).
// On failure an error value stands at out and the position after it is
// returned. Without a text (null start) nothing is written and out is
// returned.
Word* compile_expression(Word* out, lchar* start, lchar* end, component* context);

// Frees the block that the compilations keep for their tree nodes (engine
// shutdown).
void release_compile_nodes();

} // namespace zfet
