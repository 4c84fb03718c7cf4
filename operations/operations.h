// Every operation of the language that the interpreter dispatches by ID.
// Each takes the stack top and returns the new stack top: it finds its
// operands by the back-walk, resolves them, and writes its result (always a
// plain value, never a relative pointer) where its first operand began,
// followed by the trailer. An error operand leaves the stack unchanged (the
// right one wins when both are errors).
#pragma once

#include <array>

#include "tables/ids.h"
#include "values/value.h"

namespace zfet {

// One declaration for every operation that a row of the ID table names
// (tables/ids.h), where the rows say which IDs each executes. The bodies:
// arithmetic.cpp, compare.cpp, functions.cpp, aggregate.cpp, sequences.cpp,
// text_functions.cpp, matrix.cpp, structure.cpp, index.cpp and extremes.cpp.
// op_not_available replaces the top value by "Operation not yet available!".
#define ZFET_DECLARE_OPERATION(id, name, symbol, table, kind, follow, level, op)                   \
    Word* op(Word* top);
#define ZFET_DECLARE_NOTHING(id, name, symbol, table, kind, follow, level)
ZFET_IDS(ZFET_DECLARE_OPERATION, ZFET_DECLARE_NOTHING)
#undef ZFET_DECLARE_OPERATION
#undef ZFET_DECLARE_NOTHING

namespace detail {
constexpr Word OPERATION_IDS = ID_COUNT;
extern const std::array<Operation, OPERATION_IDS> operation_table;
} // namespace detail

// The operation of an instruction ID, or null for the IDs that the
// interpreter executes itself or that have no operation.
inline Operation operation_for_id(Word id) {
    return id < detail::OPERATION_IDS ? detail::operation_table[id] : nullptr;
}

} // namespace zfet
