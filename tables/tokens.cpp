// The token tables: the fixed ID, kind, may-follow set and precedence of every
// record, and the records that engine start builds from them.
#include "tables/tokens.h"

namespace zfet {

namespace {

struct TokenSpec {
    Word id;
    Word kind;
    Word mayFollow;
    std::int32_t precedence;
};

constexpr Word OPEN = START | OPEN_BRACKET;
constexpr Word CLOSE = RIGHT_TO_LEFT | CLOSE_BRACKET;
constexpr Word BINARY = OPERATOR;
constexpr Word BINARY_RIGHT = RIGHT_TO_LEFT | OPERATOR;
constexpr Word PREFIX = START | OPERATOR;

// clang-format off
// The lexer tries the symbols in this order; a later record takes a tie.
constexpr TokenSpec OPERATOR_SPECS[OPERATOR_COUNT + 1] = {
    {1, OPEN, AT_OPERAND | FUNCTION, 1}, // ( may also follow a function name
    {2, OPEN, AT_OPERAND, 1},
    {3, OPEN, AT_OPERAND, 1},
    {4, CLOSE, AFTER_OPERAND, 2},
    {5, CLOSE, AFTER_OPERAND, 2},
    {6, CLOSE, AFTER_OPERAND, 2},
    {13, BINARY_RIGHT, AFTER_OPERAND, 3},
    {10, SEPARATOR, AFTER_OPERAND, 4},
    {11, RIGHT_TO_LEFT | SEPARATOR, AFTER_OPERAND, 4},
    {12, BINARY, AFTER_OPERAND, 5},
    {14, BINARY_RIGHT, AFTER_OPERAND, 6},
    {15, BINARY_RIGHT, AFTER_OPERAND, 6},
    {30, COMPARISON, AFTER_OPERAND, 12},
    {31, COMPARISON, AFTER_OPERAND, 12},
    {32, COMPARISON, AFTER_OPERAND, 12},
    {33, COMPARISON, AFTER_OPERAND, 13},
    {34, COMPARISON, AFTER_OPERAND, 13},
    {35, COMPARISON, AFTER_OPERAND, 14},
    {36, COMPARISON, AFTER_OPERAND, 14},
    {37, COMPARISON, AFTER_OPERAND, 15},
    {38, COMPARISON, AFTER_OPERAND, 15},
    {42, BINARY, AFTER_OPERAND, 16},
    {43, BINARY, AFTER_OPERAND, 17},
    {40, PREFIX, AT_OPERAND, 18},
    {41, PREFIX, AT_OPERAND, 19},
    {50, BINARY, AFTER_OPERAND, 20},
    {51, BINARY, AFTER_OPERAND, 20},
    {52, BINARY, AFTER_OPERAND, 20},
    {53, BINARY, AFTER_OPERAND, 20},
    {54, BINARY, AFTER_OPERAND, 20},
    {ID_IMPLICIT_MULTIPLY, BINARY, AFTER_OPERAND, 21},
    {55, BINARY_RIGHT, AFTER_OPERAND, 22},
    {56, BINARY_RIGHT, AFTER_OPERAND, 22},
    {60, BINARY, AFTER_OPERAND, 24},
    {61, BINARY, AFTER_OPERAND, 25},
    {62, BINARY, AFTER_OPERAND, 26},
    {63, PREFIX, AT_OPERAND, 27},
    {64, BINARY, AFTER_OPERAND, 28},
    {65, BINARY, AFTER_OPERAND, 28},
    {70, BINARY, AFTER_OPERAND, 30},
    {71, VALUE, AFTER_OPERAND, 31}, // the postfix ^T completes its operand
    {ID_INDEXING, BINARY, AFTER_OPERAND, 31},
    {0, 0, 0, 0},
};

// mod binds tighter than ^ (23 against 22).
constexpr TokenSpec KEYWORD_SPECS[KEYWORD_COUNT + 1] = {
    {20, RIGHT_TO_LEFT | LOGICAL, AFTER_OPERAND, 7},
    {21, RIGHT_TO_LEFT | LOGICAL, AFTER_OPERAND, 8},
    {22, START | LOGICAL, AT_OPERAND, 9},
    {23, BINARY_RIGHT, AFTER_OPERAND, 23},
    {0, 0, 0, 0},
};

constexpr TokenSpec constant(Word id) { return {id, START | VALUE, AT_OPERAND, 50}; }
constexpr TokenSpec function(Word id) { return {id, START | FUNCTION, AT_OPERAND, 50}; }

// The constants true, false, e, pi, i, then the function words.
constexpr TokenSpec WORD_SPECS[WORD_COUNT + 1] = {
    constant(80),  constant(81),  constant(82),  constant(83),  constant(84),
    function(90),  function(91),  function(92),  function(93),  function(94),
    function(95),  function(96),  function(97),  function(98),  function(99),
    function(100), function(101), function(102), function(103), function(110),
    function(111), function(112), function(113), function(114), function(115),
    function(116), function(117), function(118), function(119), function(120),
    function(121), function(122), function(123), function(124), function(125),
    function(126), function(127), function(140), function(141), function(142),
    function(143), function(144), function(150), function(151), function(152),
    function(160), function(161), function(162), function(163), function(170),
    function(171), function(172), function(173), {0, 0, 0, 0},
};

// The kinds of 182, 185 and 186 are the lexer's defaults; it sets the
// FUNCTION form per token.
constexpr TokenSpec INTERNAL_SPECS[INTERNAL_COUNT] = {
    {ID_CONSTANT, START | VALUE, AT_OPERAND, 50},
    {ID_REFERENCE, START | VALUE, AT_OPERAND, 50},
    {ID_OUTSIDER, START | VARIABLE, AT_OPERAND, 50},
    {ID_LHS, START | VARIABLE, AT_OPERAND, 50},
    {ID_NAME, START | NAME, AT_OPERAND, 50},
    {ID_CALL, START | VARIABLE, AT_OPERAND, 50},
    {ID_MEMBER, VARIABLE, AFTER_OPERAND, 49},
};
// clang-format on

constexpr TokenRecord record(const TokenSpec& spec) {
    TokenRecord r;
    r.id = spec.id;
    r.kind = spec.kind;
    r.mayFollow = spec.mayFollow;
    r.precedence = spec.precedence;
    return r;
}

template <std::size_t N> void fill(TokenRecord (&records)[N], const TokenSpec (&specs)[N]) {
    for (std::size_t k = 0; k < N; ++k)
        records[k] = record(specs[k]);
}

} // namespace

TokenRecord operator_table[OPERATOR_COUNT + 1];
TokenRecord keyword_table[KEYWORD_COUNT + 1];
TokenRecord word_table[WORD_COUNT + 1];
TokenRecord internal_records[INTERNAL_COUNT];

TokenRecord* internal_record(Word id) {
    if (id < ID_CONSTANT || id >= ID_CONSTANT + INTERNAL_COUNT) return nullptr;
    return &internal_records[id - ID_CONSTANT];
}

TokenRecord* find_operator(Word id) {
    TokenRecord* r = operator_table;
    while (r->id != 0 && r->id != id)
        ++r;
    return r;
}

void init_token_records() {
    fill(operator_table, OPERATOR_SPECS);
    fill(keyword_table, KEYWORD_SPECS);
    fill(word_table, WORD_SPECS);
    fill(internal_records, INTERNAL_SPECS);
}

} // namespace zfet
