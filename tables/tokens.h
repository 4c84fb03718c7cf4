// The token records: one fixed record per token the lexer can produce, with
// its ID, its kind, the kinds of token it may follow and its precedence. The
// expression parser builds its trees out of copies of these records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/lchar.h"
#include "support/words.h"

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
    void* target = nullptr;       // ID 185: the component called; ID 181: the one referred to
    Word* codePosition = nullptr; // ID 13: where the code of the left-hand side begins
    std::int32_t paramIndex = 0;  // ID 184 inside a component: the parameter's index
    Word outsiderId = 0;          // ID 182: the host's ID of the outsider
    std::int32_t spare = 0;
    std::uint8_t released = 0; // set once a tree node is released, against a second release
};

// Kind flags.
constexpr Word START = 1;         // begins an operand
constexpr Word RIGHT_TO_LEFT = 2; // groups from the right on equal precedence
constexpr Word OPEN_BRACKET = 4;  // ( { [
constexpr Word CLOSE_BRACKET = 8; // ) } ]
constexpr Word VALUE = 16;        // a complete operand
constexpr Word VARIABLE = 32;     // an operand without argument
constexpr Word FUNCTION = 64;     // an operand followed by a bracketed argument
constexpr Word NAME = 128;        // a bare name
constexpr Word SEPARATOR = 256;   // ; ,
constexpr Word OPERATOR = 512;    // binary operator; prefix operators too
constexpr Word COMPARISON = 1024; // = == === !== != < > <= >=
constexpr Word LOGICAL = 2048;    // or and not

// The previous token ended an operand.
constexpr Word OPERAND_END = CLOSE_BRACKET | VALUE | VARIABLE | NAME;
// May-follow sets: after an operand, and where an operand may begin.
constexpr Word AFTER_OPERAND = OPERAND_END;
constexpr Word AT_OPERAND = OPEN_BRACKET | SEPARATOR | OPERATOR | COMPARISON | LOGICAL;

// IDs the lexer and the parser produce by rule rather than by name.
constexpr Word ID_IMPLICIT_MULTIPLY = 49;
constexpr Word ID_INDEXING = 72;
constexpr Word ID_CONSTANT = 180;    // number, character or string constant
constexpr Word ID_REFERENCE = 181;   // this, or a component named without calling it
constexpr Word ID_OUTSIDER = 182;    // a host variable
constexpr Word ID_LHS = 183;         // LHS on the right of :=
constexpr Word ID_NAME = 184;        // a bare name or a parameter
constexpr Word ID_CALL = 185;        // a call of a component
constexpr Word ID_MEMBER = 186;      // .name applied to the operand before it
constexpr Word ID_MEMBER_CALL = 187; // the code of .name(...); has no record

constexpr std::size_t OPERATOR_COUNT = 42;
constexpr std::size_t KEYWORD_COUNT = 4;
constexpr std::size_t WORD_COUNT = 53;
constexpr std::size_t INTERNAL_COUNT = 7; // IDs 180 to 186

// Each table is followed by an end record of ID 0. The operator table is in
// the order in which the lexer tries the symbols (the order decides ties).
extern TokenRecord operator_table[OPERATOR_COUNT + 1];
extern TokenRecord keyword_table[KEYWORD_COUNT + 1];
extern TokenRecord word_table[WORD_COUNT + 1];
// The records of IDs 180 to 186, at index ID - 180. The lexer fills their
// variable fields per call.
extern TokenRecord internal_records[INTERNAL_COUNT];

// The internal record of an ID from 180 to 186, else null.
TokenRecord* internal_record(Word id);
// The operator-table record of an ID, or the end record (ID 0) when the table
// has none.
TokenRecord* find_operator(Word id);

// Resets every record: all fields 0, then ID, kind, may-follow and precedence.
void init_token_records();

} // namespace zfet
