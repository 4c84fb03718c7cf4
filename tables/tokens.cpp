// The token records, made at engine start from the rows of the ID table:
// each row's record goes to its table in row order, which for the operators
// is the order in which the lexer tries them.
#include "tables/tokens.h"

namespace zfet {

namespace {

constexpr TokenRecord record(const IdRow& row) {
    TokenRecord r;
    r.id = row.id;
    r.kind = row.kind;
    r.mayFollow = row.mayFollow;
    r.precedence = row.precedence;
    return r;
}

// The records of one table in row order, then the end record (ID 0).
template <std::size_t N> void fill(TokenRecord (&records)[N], TokenTable table) {
    std::size_t k = 0;
    for (const IdRow& row : ID_ROWS)
        if (row.table == table) records[k++] = record(row);
    static_assert(N >= 1);
    if (k < N) records[k] = TokenRecord{};
}

static_assert(INTERNAL_COUNT == Token_member - Token_constant + 1,
              "the internal records are those of IDs 180 to 186");

} // namespace

TokenRecord operator_table[OPERATOR_COUNT + 1];
TokenRecord keyword_table[KEYWORD_COUNT + 1];
TokenRecord word_table[WORD_COUNT + 1];
TokenRecord internal_records[INTERNAL_COUNT];

TokenRecord* internal_record(Word id) {
    if (id < Token_constant || id >= Token_constant + INTERNAL_COUNT) return nullptr;
    return &internal_records[id - Token_constant];
}

TokenRecord* find_operator(Word id) {
    TokenRecord* r = operator_table;
    while (r->id != 0 && r->id != id)
        ++r;
    return r;
}

void init_token_records() {
    fill(operator_table, OPERATOR_TABLE);
    fill(keyword_table, KEYWORD_TABLE);
    fill(word_table, WORD_TABLE);
    for (const IdRow& row : ID_ROWS)
        if (row.table == INTERNAL_RECORD) *internal_record(row.id) = record(row);
}

} // namespace zfet
