// The token records, made at engine start from the rows of the ID table:
// each row's record goes to its table in row order, which for the operators
// is the order in which the lexer tries them.
#include "tables/tokens.h"

#include "support/text.h"
#include "tables/tables.h"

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

using detail::by_first_unit;
using detail::group_of;
using detail::group_start;
using detail::single_unit;
using detail::SYMBOL_GROUPS;

void index_operators() {
    int counts[SYMBOL_GROUPS] = {};
    for (TokenRecord* r = operator_table; r->id != 0; ++r)
        if (id_name(r->id)[0] != 0) ++counts[group_of(id_name(r->id)[0])];
    group_start[0] = 0;
    for (int g = 0; g < SYMBOL_GROUPS; ++g)
        group_start[g + 1] = group_start[g] + counts[g];
    int filled[SYMBOL_GROUPS] = {};
    for (TokenRecord* r = operator_table; r->id != 0; ++r) {
        const char16_t* name = id_name(r->id);
        if (name[0] == 0) continue;
        int g = group_of(name[0]);
        by_first_unit[group_start[g] + filled[g]++] = r;
    }
    for (int g = 0; g < 128; ++g) {
        detail::second_units[g][0] = detail::second_units[g][1] = 0;
        for (int i = group_start[g]; i < group_start[g + 1]; ++i) {
            const char16_t* name = id_name(by_first_unit[i]->id);
            if (name[1] == 0) continue;
            unsigned u = name[1] < 128 ? name[1] : 127;
            detail::second_units[g][u >> 6] |= std::uint64_t(1) << (u & 63);
        }
        single_unit[g] = nullptr;
        for (int i = group_start[g]; i < group_start[g + 1]; ++i) {
            const char16_t* name = id_name(by_first_unit[i]->id);
            if (name[1] != 0) {
                single_unit[g] = nullptr;
                break;
            }
            single_unit[g] = by_first_unit[i];
        }
    }
}

// Names hashed by their units, open addressing; the first record of a name
// in table order holds its slot.
struct NameIndex {
    static constexpr int SLOTS = 256; // a power of two, well above the words
    TokenRecord* slot[SLOTS];
    std::uint32_t hash[SLOTS];
    // The first units of the names: an ASCII unit by its bit, any other
    // one by the last flag.
    std::uint64_t first_units[2];
    bool first_beyond_ascii;
    bool may_begin(char16_t c) const {
        return c < 128 ? (first_units[c >> 6] >> (c & 63) & 1) != 0 : first_beyond_ascii;
    }
};
NameIndex keyword_index, word_index;

std::uint32_t hash_step(std::uint32_t h, char16_t c) {
    return (h ^ c) * 16777619u;
}
constexpr std::uint32_t HASH_START = 2166136261u;

void index_names(NameIndex& index, TokenRecord* table) {
    for (int i = 0; i < NameIndex::SLOTS; ++i)
        index.slot[i] = nullptr;
    index.first_units[0] = index.first_units[1] = 0;
    index.first_beyond_ascii = false;
    for (TokenRecord* r = table; r->id != 0; ++r) {
        const char16_t* name = id_name(r->id);
        if (name[0] == 0) continue;
        if (name[0] < 128) {
            index.first_units[name[0] >> 6] |= std::uint64_t(1) << (name[0] & 63);
        } else {
            index.first_beyond_ascii = true;
        }
        std::uint32_t h = HASH_START;
        for (const char16_t* c = name; *c != 0; ++c)
            h = hash_step(h, *c);
        int s = int(h & (NameIndex::SLOTS - 1));
        bool taken = false;
        while (index.slot[s] != nullptr) {
            if (index.hash[s] == h && wide_compare(id_name(index.slot[s]->id), name) == 0) {
                taken = true;
                break;
            }
            s = (s + 1) & (NameIndex::SLOTS - 1);
        }
        if (taken) continue;
        index.slot[s] = r;
        index.hash[s] = h;
    }
}

TokenRecord* find_name(const NameIndex& index, const lchar* start, const lchar* end) {
    // Most words begin with a unit that no name of the table begins with.
    if (at_end(start, end) || !index.may_begin(start->ch)) return nullptr;
    std::uint32_t h = HASH_START;
    for (const lchar* c = start; !at_end(c, end); c = c->next)
        h = hash_step(h, c->ch);
    for (int s = int(h & (NameIndex::SLOTS - 1)); index.slot[s] != nullptr;
         s = (s + 1) & (NameIndex::SLOTS - 1))
        if (index.hash[s] == h && lchar_compare_wide(start, end, id_name(index.slot[s]->id)) == 0)
            return index.slot[s];
    return nullptr;
}

} // namespace

TokenRecord operator_table[OPERATOR_COUNT + 1];
TokenRecord* detail::by_first_unit[OPERATOR_COUNT];
int detail::group_start[detail::SYMBOL_GROUPS + 1];
TokenRecord* detail::single_unit[128];
std::uint64_t detail::second_units[128][2];
TokenRecord keyword_table[KEYWORD_COUNT + 1];
TokenRecord word_table[WORD_COUNT + 1];
TokenRecord internal_records[INTERNAL_COUNT];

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
    index_operators();
    index_names(keyword_index, keyword_table);
    index_names(word_index, word_table);
}

TokenRecord* keyword_named(const lchar* start, const lchar* end) {
    return find_name(keyword_index, start, end);
}
TokenRecord* word_named(const lchar* start, const lchar* end) {
    return find_name(word_index, start, end);
}

} // namespace zfet
