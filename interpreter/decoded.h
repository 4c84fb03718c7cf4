// The decoded form of code: what the common-instruction loop needs of an
// instruction, read from its words once (its kind, its operands, the shapes
// of small arithmetic it runs at once). The loop decodes each instruction as
// it comes; a component that runs often gets the decoded form of its whole
// code block, built beside the code words (which stay as they are), so that
// its instructions are decoded once. A block that holds := is never decoded
// whole: its code changes as it runs.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/words.h"
#include "values/value.h"

namespace zfet {

// What the common-instruction loop does with an instruction.
enum class op_kind : std::uint8_t {
    general,      // the general step takes it
    parameter,    // 184 pushing an integer parameter
    parameter_op, // 184, an integer 180 and an operation with a plain rule: the result
    parameter_if, // the same with a comparison that a 14 tests: the branch
    integer,      // 180 holding an integer
    one_member,   // 11 of one member: nothing is packed
    skip,         // 19
    condition,    // 14
    call,         // 185
    end,          // 0
    operation,    // any instruction with an operation
    plain_binary, // an operation with a rule for two plain numbers
};

struct decoded_op {
    op_kind kind = op_kind::general;
    bool token = false;        // the instruction carries its token range
    bool op_token = false;     // the operation of a shape carries its token range
    Word id = 0;               // the operation ID (parameter_op, parameter_if)
    Word k = 0;                // the parameter index
    std::int64_t constant = 0; // the integer of 180 (integer, parameter_op, parameter_if)
    Word* pc = nullptr;        // the instruction
    Word* next = nullptr;      // the code position after it
    Word* op = nullptr;        // the operation's instruction of a shape, or the 14 of parameter_if
    Word* after = nullptr;     // the code position after the operation of a shape
    Operation operation = nullptr;
    // In a decoded block, the records at next, at after, and of the true and
    // the false branch of a condition (of parameter_if: of its 14); null
    // where none is known, and the loop then finds the record by the code
    // position.
    const decoded_op* next_op = nullptr;
    const decoded_op* after_op = nullptr;
    const decoded_op* true_op = nullptr;
    const decoded_op* false_op = nullptr;
};

// Decodes the instruction at pc (and the shape it begins).
void decode_op(Word* pc, decoded_op& op);

// The decoded form of a whole code block.
struct decoded_block {
    const Word* first;      // the first instruction
    std::uint32_t words;    // the words from there to the end of the code
    const std::int32_t* at; // the record of each instruction word (-1 inside one)
    const decoded_op* ops;
};

// The decoded record for the code position, or null when it is not one
// that the block decoded.
inline const decoded_op* decoded_at(const decoded_block* b, const Word* pc) {
    if (b == nullptr || pc < b->first) return nullptr;
    auto i = std::size_t(pc - b->first);
    if (i >= b->words || b->at[i] < 0) return nullptr;
    return b->ops + b->at[i];
}

// The decoded form of the code block that a call of c runs, made on its
// second call and kept by c (one block of memory, which release_decoded
// frees whenever c's code is released or replaced); null for code that is
// not decoded (cold, holding :=, or without memory for it).
const decoded_block* decode_for(component* c, Word* code);
inline const decoded_block* decoded_for(component* c, Word* code) {
    if (c->decoded_code == code && c->decoded != nullptr && c->decoded != NOT_DECODED)
        return static_cast<const decoded_block*>(c->decoded);
    return decode_for(c, code);
}

} // namespace zfet
