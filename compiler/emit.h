// Code emission: the walk over an expression tree that writes its
// instructions in postfix order as one code block.
#pragma once

#include "support/words.h"
#include "tables/tokens.h"

namespace zfet {

struct component;

// Writes the code block of the expression under root (its first child) at
// out, a position on the evaluation stack, ending it with the end instruction
// of the context (none: the single word 0x10000000). Returns the position
// after the block's trailer; on failure the error value stands at out and the
// position after it is returned. The tree's := nodes get their code
// positions set on the way.
Word* emit_code_block(Word* out, TokenRecord* root, component* context);

} // namespace zfet
