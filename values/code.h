// The compiled code format: the instruction word, and for each instruction
// its operand words by name, with the accessors that read and write them.
// The emitter writes code only through these; the interpreter, the calls,
// the engine entry and the write-back of := values read it only through them.
//
// A code block is [0xB0000001][T][instructions ...][end instruction] with its
// trailer: a tuple of one member, so that it is copied and sized like any
// value. An instruction is the word 0x10000000 | ID << 16 | L followed by its
// L operand words; unless it jumps, it ends with the advance by 1 + L.
#pragma once

#include <array>

#include "support/lchar.h"
#include "support/words.h"
#include "tables/ids.h"

namespace zfet {

struct component;

constexpr Word instruction_word(Word id, Word operands) {
    return 0x10000000u | ((id & 0xFFFu) << 16) | (operands & 0xFFFFu);
}
constexpr Word instruction_id(Word w) {
    return (w >> 16) & 0xFFFu;
}
constexpr Word instruction_length(Word w) {
    return w & 0xFFFFu;
}
// Operand counts and skips live in the 16 low bits of an instruction word.
constexpr Word MAX_OPERANDS = 0xFFFF;

// The instruction after the one at p (the advance).
inline Word* next_instruction(Word* p) {
    return p + 1 + instruction_length(*p);
}
inline const Word* next_instruction(const Word* p) {
    return p + 1 + instruction_length(*p);
}

// The first instruction of a code block.
constexpr Word CODE_HEADER_WORDS = 2;
inline Word* code_start(Word* block) {
    return block + CODE_HEADER_WORDS;
}
// The position after the block's last instruction.
inline const Word* code_end(const Word* block) {
    return block + CODE_HEADER_WORDS + block[1];
}

// Operand words, counted from the instruction word (which is word 0), and
// the operand count L of each instruction.
enum : Word {
    // Every instruction that carries a token range: the first and the end
    // lchar of its source text, each as a (high, low) pair.
    TOKEN_FIRST = 1,
    TOKEN_END = 3,
    // Operators and functions (and ; and try): the token range alone.
    OPERATOR_OPERANDS = 4,
    // Token_outsider: the token range, then the host's ID of the outsider.
    OUTSIDER_ID = 5,
    OUTSIDER_OPERANDS = 5,
    // Token_call: the token range of the name, then the component called.
    CALL_TARGET = 5,
    CALL_OPERANDS = 6,
    // Token_member and Code_member_call, member access and call: the token
    // range from the dot, then the owner component.
    MEMBER_OWNER = 5,
    MEMBER_OPERANDS = 6,
    // ConditionAsk: the token range of the ?, then the jump from the
    // instruction to the first word of the false branch.
    CONDITION_JUMP = 5,
    CONDITION_OPERANDS = 5,
    // CommaSeparator: the number of values to pack.
    COMMA_COUNT = 1,
    COMMA_OPERANDS = 1,
    // Token_constant: the value itself, L = its size, without trailer.
    CONSTANT_VALUE = 1,
    // Token_LHS: the distance back to the value area of the enclosing :=.
    LHS_DISTANCE = 1,
    LHS_OPERANDS = 1,
    // Token_name, a parameter: the index of the parameter from 0.
    PARAMETER_INDEX = 1,
    PARAMETER_OPERANDS = 1,
    // Replacement: the token range of the left side, the owner component,
    // the change stamp, the distance back to the value area and the distance
    // forward past the closing Code_replacement_end.
    REPLACEMENT_OWNER = 5,
    REPLACEMENT_STAMP = 7,
    REPLACEMENT_AREA = 9,
    REPLACEMENT_AFTER = 10,
    REPLACEMENT_OPERANDS = 10,
    // Code_replacement_end, closing a replacement: the distance back to its
    // Replacement.
    REPLACEMENT_END_BACK = 1,
    REPLACEMENT_END_OPERANDS = 1,
    // Code_end: with an owner (L = 2) the component whose code this is.
    END_OWNER = 1,
    END_OWNER_OPERANDS = 2,
};

// The value area of a replacement is a whole number of these words.
constexpr Word VALUE_AREA_STEP = 1000;

// Whether operand words 1 to 4 of the instruction are a token range. The
// others carry values, counts or distances there (or nothing), which must
// never be read as addresses when an error is placed.
inline constexpr auto NO_TOKEN = [] {
    std::array<bool, 4096> t{};
    for (Word id : {Code_end, CommaSeparator, Code_replacement_end, Code_skip, Const_true,
                    Const_false, Const_e, Const_pi, Const_i, Code_try_next, Code_try_last,
                    Token_constant, Token_LHS, Token_name})
        t[id] = true;
    return t;
}();
constexpr bool carries_token(Word w) {
    return instruction_length(w) >= OPERATOR_OPERANDS && !NO_TOKEN[instruction_id(w)];
}

// The token range.
inline lchar* token_first(const Word* instruction) {
    return load_address<lchar>(instruction + TOKEN_FIRST);
}
inline lchar* token_end(const Word* instruction) {
    return load_address<lchar>(instruction + TOKEN_END);
}
inline void set_token(Word* instruction, const lchar* first, const lchar* end) {
    store_address(instruction + TOKEN_FIRST, first);
    store_address(instruction + TOKEN_END, end);
}
// Writes an instruction with its token range and `operands` - 4 cleared
// words after it; returns the position after the instruction.
inline Word* write_token_instruction(Word* p, Word id, Word operands, const lchar* first,
                                     const lchar* end) {
    p[0] = instruction_word(id, operands);
    set_token(p, first, end);
    for (Word k = TOKEN_END + 2; k <= operands; ++k)
        p[k] = 0;
    return p + 1 + operands;
}

// Component operands (call target, member owner, end owner, replacement
// owner) are (high, low) pairs.
template <typename T = void> inline T* operand_address(const Word* instruction, Word word) {
    return load_address<T>(instruction + word);
}
inline void set_operand_address(Word* instruction, Word word, const void* p) {
    store_address(instruction + word, p);
}

// The condition: the true branch follows the instruction, the false branch
// begins where the jump lands.
inline Word* condition_true_branch(Word* instruction) {
    return instruction + 1 + CONDITION_OPERANDS;
}
inline Word* condition_false_branch(Word* instruction) {
    return instruction + instruction[CONDITION_JUMP];
}
inline Word* condition_branch(Word* instruction, bool holds) {
    return holds ? condition_true_branch(instruction) : condition_false_branch(instruction);
}

// The replacement a := b laid out as [Code_skip lead][a's code ... value
// area][Replacement][b's code][Code_replacement_end]: the value area begins
// REPLACEMENT_AREA words before the Replacement, and the leading skip is the
// word before the area.
inline Word* replacement_area(Word* x) {
    return x - x[REPLACEMENT_AREA];
}
inline const Word* replacement_area(const Word* x) {
    return x - x[REPLACEMENT_AREA];
}
inline Word* replacement_lead(Word* x) {
    return replacement_area(x) - 1;
}
inline Word* replacement_right_side(Word* x) {
    return x + 1 + REPLACEMENT_OPERANDS;
}
inline Word* replacement_after(Word* x) {
    return x + x[REPLACEMENT_AFTER];
}
// The Replacement of the Code_replacement_end that closes it.
inline Word* replacement_of(Word* close) {
    return close - close[REPLACEMENT_END_BACK];
}
// The stored value that an LHS instruction reads.
inline Word* lhs_value(Word* instruction) {
    return instruction - instruction[LHS_DISTANCE];
}

// The owner of an end instruction, null when it has none.
inline component* end_owner(const Word* instruction) {
    return instruction_length(*instruction) >= END_OWNER_OPERANDS
               ? operand_address<component>(instruction, END_OWNER)
               : nullptr;
}

} // namespace zfet
