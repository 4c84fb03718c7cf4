// The table from instruction IDs to the operations that execute them, made
// from the OPERATION rows of the ID table.
#include <array>

#include "operations/operations.h"

namespace zfet {

namespace {

using detail::OPERATION_IDS;

constexpr std::array<Operation, OPERATION_IDS> make_table() {
    std::array<Operation, OPERATION_IDS> t{};
#define ZFET_DISPATCH_OPERATION(id, name, symbol, table, kind, follow, level, op) t[id] = op;
#define ZFET_DISPATCH_NOTHING(id, name, symbol, table, kind, follow, level)
    ZFET_IDS(ZFET_DISPATCH_OPERATION, ZFET_DISPATCH_NOTHING)
#undef ZFET_DISPATCH_OPERATION
#undef ZFET_DISPATCH_NOTHING
    return t;
}

} // namespace

// Every ID without an operation is executed by the interpreter itself (end,
// comma, replacement, condition, constants, try, eval, call, print, pushes
// and calls) or only advances the code.
constinit const std::array<Operation, OPERATION_IDS> detail::operation_table = make_table();

} // namespace zfet
