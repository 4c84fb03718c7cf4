// The token records: one fixed record per token the lexer can produce, with
// its ID, its kind, the kinds of token it may follow and its precedence, made
// from the rows of the ID table. The expression parser builds its trees out
// of copies of these records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/lchar.h"
#include "support/words.h"
#include "tables/ids.h"

namespace zfet {

struct component;

struct TokenRecord {
    // Tree links (null in the tables).
    TokenRecord* parent = nullptr;
    TokenRecord* firstChild = nullptr;
    TokenRecord* lastChild = nullptr;
    TokenRecord* nextSibling = nullptr;
    TokenRecord* prevSibling = nullptr;
    // The token's text: first character and the character after it.
    lchar* textStart = nullptr;
    lchar* textEnd = nullptr;
    Word id = 0;
    Word kind = 0;                // kind flags
    Word mayFollow = 0;           // kind bits of the previous token after which this one may stand
    std::int32_t precedence = 0;  // larger binds tighter
    component* context = nullptr; // the component being compiled; null in a parameter list
    void* target = nullptr;       // Token_call: the component called; Token_reference: its target
    Word* codePosition = nullptr; // Replacement: where the code of the left-hand side begins
    std::int32_t paramIndex = 0;  // Token_name inside a component: the parameter's index
    Word outsiderId = 0;          // Token_outsider: the host's ID of the outsider
    std::int32_t spare = 0;
};

constexpr std::size_t OPERATOR_COUNT = rows_in(OPERATOR_TABLE);
constexpr std::size_t KEYWORD_COUNT = rows_in(KEYWORD_TABLE);
constexpr std::size_t WORD_COUNT = rows_in(WORD_TABLE);
constexpr std::size_t INTERNAL_COUNT = rows_in(INTERNAL_RECORD); // Token_constant to Token_member

// Each table is followed by an end record of ID 0. The operator table is in
// the order in which the lexer tries the symbols (the order decides ties).
extern TokenRecord operator_table[OPERATOR_COUNT + 1];
extern TokenRecord keyword_table[KEYWORD_COUNT + 1];
extern TokenRecord word_table[WORD_COUNT + 1];
// The records of Token_constant to Token_member, each at index ID minus
// Token_constant. The lexer fills their variable fields per call.
extern TokenRecord internal_records[INTERNAL_COUNT];

// The internal record of an ID from Token_constant to Token_member, else null.
inline TokenRecord* internal_record(Word id) {
    if (id < Token_constant || id >= Token_constant + INTERNAL_COUNT) return nullptr;
    return &internal_records[id - Token_constant];
}
// The operator-table record of an ID, or the end record (ID 0) when the table
// has none.
TokenRecord* find_operator(Word id);

// Resets every record: all fields 0, then ID, kind, may-follow and precedence;
// then indexes the records by the names now in the name table.
void init_token_records();

namespace detail {
// The operators grouped by the first unit of their symbol: ASCII units have
// a group each, every other unit shares the last one (whose members are
// compared in full anyway); and by ASCII unit, the operator of a group whose
// symbols are all that unit.
constexpr int SYMBOL_GROUPS = 129;
extern TokenRecord* by_first_unit[OPERATOR_COUNT];
extern int group_start[SYMBOL_GROUPS + 1];
extern TokenRecord* single_unit[128];
// By ASCII unit, the second units of the group's longer symbols: an ASCII
// one by its bit, any other one by bit 127 of a unit beyond ASCII.
extern std::uint64_t second_units[128][2];
constexpr int group_of(char16_t c) {
    return c < 128 ? int(c) : 128;
}
} // namespace detail

// The operator-table records (named ones only) whose symbol begins with the
// unit c, in table order; `count` is set to their number.
inline TokenRecord* const* operators_starting_with(char16_t c, int* count) {
    int g = detail::group_of(c);
    *count = detail::group_start[g + 1] - detail::group_start[g];
    return detail::by_first_unit + detail::group_start[g];
}
// When every operator whose symbol begins with the unit c is that unit
// alone: the one a symbol read with no token before is (the last of them);
// else null.
inline TokenRecord* single_unit_operator(char16_t c) {
    return c < 128 ? detail::single_unit[c] : nullptr;
}
// Whether some symbol of two or more units begins with the ASCII unit c and
// then the unit `second` (0 for none).
inline bool symbol_continues(char16_t c, char16_t second) {
    unsigned u = second < 128 ? second : 127;
    return second != 0 && (detail::second_units[c][u >> 6] >> (u & 63) & 1) != 0;
}
// The keyword-table or word-table record, first in table order, whose name
// is the text [start, end) (end null: up to the lchar whose code is 0); null
// when none is.
TokenRecord* keyword_named(const lchar* start, const lchar* end);
TokenRecord* word_named(const lchar* start, const lchar* end);

} // namespace zfet
