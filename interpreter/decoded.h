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
    unknown,        // no record known: the loop finds the one at the code position
    general,        // the general step takes it
    parameter,      // Token_name pushing an integer parameter
    parameter_op,   // Token_name, an integer Token_constant and an operation with a plain
                    // rule: the result
    parameter_add,  // the same with +
    parameter_sub,  // the same with -
    parameter_if,   // the same with a comparison that a ConditionAsk tests: the branch
    parameters_op,  // two Token_name and an operation with a plain rule: the result of
                    // two integer parameters
    parameters_add, // the same with +
    parameters_sub, // the same with -
    parameters_if,  // the same with a comparison that a ConditionAsk tests: the branch
    integer,        // Token_constant holding an integer
    integer_op,     // an integer Token_constant and an operation with a plain rule: the
                    // result, written over the integer on top
    integer_add,    // the same with +
    integer_sub,    // the same with -
    integer_divi,   // the same with // (k: 0, or one more than the exponent of a constant
                    // that is a power of two up to 2^16)
    one_member,     // CommaSeparator of one member: nothing is packed
    skip,           // Code_skip
    condition,      // ConditionAsk
    call,           // Token_call
    call_members,   // CommaSeparator of 2 or 3 members and the Token_call after it: the
                    // members are the parameters, unpacked
    call_packed,    // the same with 4 to MAX_BRACKET_MEMBERS members, packed in place
    member,         // a string Token_constant and the Token_member or Code_member_call
                    // after it: the path string's target called, the string not pushed
    call_fn,        // CommaSeparator of 2 members and the Func_call after it: call() of a
                    // path string and one argument, its evaluation as a call of the run
    call_end,       // the end of an evaluation of call() (its entry-like frame's end), at
                    // which the target's return goes on
    pack,           // CommaSeparator of 2 to MAX_BRACKET_MEMBERS members that no call takes
    end,            // Code_end
    operation,      // any instruction with an operation
    plain_binary,   // an operation with a rule for two plain numbers
    plain_add,      // the same, +
    plain_sub,      // the same, -
};

// The most members of a bracket that the common loop passes to a call.
constexpr Word MAX_BRACKET_MEMBERS = 8;

// The kinds that share the step of parameter_op and of plain_binary, the
// commonest operations given kinds of their own so that the loop runs
// their rule with the ID known.
constexpr bool is_parameter_op(op_kind k) {
    return k == op_kind::parameter_op || k == op_kind::parameter_add || k == op_kind::parameter_sub;
}
// The shapes that end in an operation whose result the loop writes at once,
// and that otherwise push their first value and go on with the instruction
// after it.
constexpr bool is_parameters_op(op_kind k) {
    return k == op_kind::parameters_op || k == op_kind::parameters_add ||
           k == op_kind::parameters_sub;
}
constexpr bool is_integer_op(op_kind k) {
    return k == op_kind::integer_op || k == op_kind::integer_add || k == op_kind::integer_sub ||
           k == op_kind::integer_divi;
}
constexpr bool is_operation_shape(op_kind k) {
    return is_parameter_op(k) || is_parameters_op(k) || is_integer_op(k);
}
// The shapes that end in a comparison that a ConditionAsk tests.
constexpr bool is_condition_shape(op_kind k) {
    return k == op_kind::parameter_if || k == op_kind::parameters_if;
}
constexpr bool is_plain_binary(op_kind k) {
    return k == op_kind::plain_binary || k == op_kind::plain_add || k == op_kind::plain_sub;
}

struct decoded_block;
struct decoded_op;

// What a call (Token_call, or the bracket and the call of call_members) or an
// end instruction may do at once, read from the records it names; it holds
// while `generation` equals record_generation(). A call's holds when the
// common call applies; an end's when its owner caches no result. Otherwise
// the generation stays 0 and the record is read again each time (the general
// step takes the instruction then).
struct call_record {
    std::uint64_t generation = 0; // 0: not read yet
    bool plain = false;           // a call: the common call applies (a first call's is read again)
    // A call: the parameter pointers of the frame (0 or 1; of call_members,
    // the bracket's members).
    Word names = 0;
    Word room = 0;         // a call: the words the callee needs above its frame's 8 (at least 1)
    Word* start = nullptr; // a call: the callee's first instruction
    const decoded_block* block = nullptr; // a call: its decoded form, or null
    const decoded_op* first = nullptr;    // a call: the record of the callee's first instruction
    // A call: the callee's first instruction is a parameter_if on its only
    // parameter; of call_members, a parameters_if on two of its parameters.
    bool tests_parameter = false;
    // A call of one argument: the callee's code is x op y or x op c of its
    // one parameter (a shape of small arithmetic) and its end, and it caches
    // no result; the shape's record (null otherwise).
    const decoded_op* leaf = nullptr;
    // A member: the target's container (the callee's context). call_fn:
    // the lookup generation, and the target itself (its own context).
    std::uint64_t lookups = 0;
    component* context = nullptr;
    // A member: the words above the top that the string's push would need,
    // or the frame and the callee's first steps, whichever is more.
    Word member_room = 0;
    // A member access whose target's code is an integer constant and its
    // end: the constant's record (null when there is no such constant), and
    // the end's owner when the return fills its result cache (else null).
    const decoded_op* constant = nullptr;
    component* owner = nullptr;
    // call_fn: the path's text as the path cache keeps it (the record holds
    // for a string of this text).
    const char16_t* path = nullptr;
    Word path_length = 0;
};

struct decoded_op {
    op_kind kind = op_kind::general;
    bool token = false;       // the instruction carries its token range
    bool op_token = false;    // the operation of a shape carries its token range
    Word id = 0;              // the operation ID (parameter_op, parameter_if)
    Word k = 0;               // the parameter index; of call_members, the members
    std::ptrdiff_t slot = 0;  // the parameter's address lies at frame + slot (-(2k + 2))
    Word k2 = 0;              // parameters_op, parameters_if: the second parameter
    std::ptrdiff_t slot2 = 0; // and its slot
    // parameter_if: the parameters for which the comparison holds, a range
    // from `low` of `span` + 1 integers, or all others when `outside`.
    // parameters_if: whether it holds when the first parameter is below,
    // equal to or above the second (bits 0, 1 and 2 of `truths`).
    Word truths = 0;
    std::uint64_t low = 0;
    std::uint64_t span = 0;
    bool outside = false;
    std::int64_t constant = 0; // the integer of Token_constant (integer, parameter_op,
                               // parameter_if)
    Word* pc = nullptr;        // the instruction
    Word* next = nullptr;      // the code position after it
    Word* op = nullptr;        // the operation's instruction of a shape, the ConditionAsk of
                               // parameter_if, the Token_call of call_members, or the
                               // Func_call of call_fn
    Word* after = nullptr;     // the code position after the operation of a shape
    Operation operation = nullptr;
    // The words above the stack top that the loop's steps from here on may
    // write before the next call, return or step that it does not know the
    // size of: the most that the general steps of those instructions would
    // check, with every value at the largest size those steps give. The loop
    // checks it once where it begins a run of steps (its start, a return, a
    // general step) and not again until the next such point.
    Word room = 0;
    mutable call_record record{};
    // In a decoded block, the records at next, at after, and of the true and
    // the false branch of a condition (of parameter_if: of its ConditionAsk);
    // `unknown` where none is known, and the loop then finds the record by
    // the code position.
    const decoded_op* next_op = &unknown;
    const decoded_op* after_op = &unknown;
    const decoded_op* true_op = &unknown;
    const decoded_op* false_op = &unknown;
    // The decoded block that holds the record; null for one decoded alone.
    const decoded_block* block = nullptr;

    // The record of kind op_kind::unknown.
    static const decoded_op unknown;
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
