// The token records: their order, their names, their flags and precedence.
#include <gtest/gtest.h>

#include <string>

#include "engine/api.h"
#include "tables/tables.h"
#include "tables/tokens.h"
#include "values/stack.h"

namespace zfet {
namespace {

class Tokens : public ::testing::Test {
  protected:
    // The tables are filled at engine start, so it runs before each test. The records are shared
    // by the whole process, and a test that writes into them has to put them back.
    void SetUp() override { engine::start(STACK_MIN_WORDS); }
};

// The names of a table's records up to its end record, one blank after each.
std::u16string names_of(const TokenRecord* table) {
    // An ID without a symbol adds just its blank, so it shows as two blanks in a row: 49 sits
    // between "./" and "^", and 72 ends the operator list after "^T".
    std::u16string all;
    // ID 0 marks the end record, so no real token can have it.
    for (const TokenRecord* r = table; r->id != 0; ++r)
        all += std::u16string(id_name(r->id)) + u' ';
    return all;
}

TEST_F(Tokens, TablesInLexerOrder) {
    // 49 and 72 have no symbol; their blanks stand where they are tried.
    EXPECT_EQ(names_of(operator_table), u"( { [ ) } ] := ; , ., ? : = == === !== != < > <= >= + "
                                        u"- + - * .* / // ./  ^ .^ | ^| & ~ >> << \u2022 ^T  ");
    EXPECT_EQ(operator_table[OPERATOR_COUNT].id, 0u);
    EXPECT_EQ(names_of(keyword_table), u"or and not mod ");
    EXPECT_EQ(names_of(word_table),
              u"true false e pi i factorial fullfloor getprimes srand rand gcd ilog isqrt floor "
              u"ceil sqrt cbrt exp log cos sin tan acos asin atan cosh sinh tanh acosh asinh "
              u"atanh cabs carg real imag conj proj size span sum max min vector range try tostr "
              u"tonum torat toflt eval call print strlen ");
    // The prefix signs come after the binary ones with the same symbol.
    EXPECT_EQ(operator_table[21].id, 42u);
    EXPECT_EQ(operator_table[23].id, 40u);
}

// Searches the three static tables up to their end records, then asks for an internal record; null
// means that no table knows the ID.
const TokenRecord* record_of(Word id) {
    for (const TokenRecord* table : {operator_table, keyword_table, word_table})
        for (const TokenRecord* r = table; r->id != 0; ++r)
            if (r->id == id) return r;
    return internal_record(id);
}

TEST_F(Tokens, FlagsAndPrecedence) {
    // In these rows an odd kind goes with a may_follow of 3844 or 3908 and an even kind with 184.
    // A new row that breaks this pattern deserves a second look.
    const struct {
        Word id, kind, may_follow;
        int precedence;
    } cases[] = {
        {1, 5, 3908, 1},     {2, 5, 3844, 1},      {4, 10, 184, 2},     {13, 514, 184, 3},
        {10, 256, 184, 4},   {11, 258, 184, 4},    {12, 512, 184, 5},   {15, 514, 184, 6},
        {32, 1024, 184, 12}, {33, 1024, 184, 13},  {38, 1024, 184, 15}, {42, 512, 184, 16},
        {43, 512, 184, 17},  {40, 513, 3844, 18},  {41, 513, 3844, 19}, {53, 512, 184, 20},
        {49, 512, 184, 21},  {55, 514, 184, 22},   {56, 514, 184, 22},  {61, 512, 184, 25},
        {63, 513, 3844, 27}, {65, 512, 184, 28},   {70, 512, 184, 30},  {71, 16, 184, 31},
        {72, 512, 184, 31},  {20, 2050, 184, 7},   {21, 2050, 184, 8},  {22, 2049, 3844, 9},
        {23, 514, 184, 23},  {80, 17, 3844, 50},   {84, 17, 3844, 50},  {90, 65, 3844, 50},
        {173, 65, 3844, 50}, {180, 17, 3844, 50},  {181, 17, 3844, 50}, {182, 33, 3844, 50},
        {183, 33, 3844, 50}, {184, 129, 3844, 50}, {185, 33, 3844, 50}, {186, 32, 184, 49},
    };
    for (const auto& c : cases) {
        const TokenRecord* r = record_of(c.id);
        // Has to be an ASSERT: the lines after it read through the pointer.
        ASSERT_NE(r, nullptr) << "ID " << c.id;
        EXPECT_EQ(r->id, c.id);
        EXPECT_EQ(r->kind, c.kind) << "ID " << c.id;
        EXPECT_EQ(r->mayFollow, c.may_follow) << "ID " << c.id;
        EXPECT_EQ(r->precedence, c.precedence) << "ID " << c.id;
    }
    // Only the named internal IDs have records.
    EXPECT_EQ(internal_record(179), nullptr);
    // 179 and 187 lie just outside the internal IDs 180 to 186 listed above; 16 and 79 are gaps
    // that neither the tables nor the internal records fill.
    EXPECT_EQ(internal_record(187), nullptr);
    EXPECT_EQ(record_of(16), nullptr);
    EXPECT_EQ(record_of(79), nullptr);
}

TEST_F(Tokens, FindOperator) {
    // Compares addresses, not contents: the lookup must hand out the table's own record, not a
    // copy.
    EXPECT_EQ(find_operator(1), &operator_table[0]);
    EXPECT_EQ(find_operator(49)->precedence, 21);
    EXPECT_EQ(find_operator(72)->precedence, 31);
    // A word or an internal ID is not in the operator table.
    EXPECT_EQ(find_operator(80), &operator_table[OPERATOR_COUNT]);
    // A miss gives the end record with ID 0 instead of null, so its fields can be read without a
    // null check.
    EXPECT_EQ(find_operator(185)->id, 0u);
}

TEST_F(Tokens, StartResetsWhatTheLexerFilledIn) {
    // Static, because the shared records that point to them outlive this function's frame.
    static lchar text[2];
    static int target;
    TokenRecord* call = internal_record(185);
    call->kind = 65;
    call->target = &target;
    call->textStart = &text[0];
    call->textEnd = &text[1];
    internal_record(184)->paramIndex = 3;
    internal_record(182)->outsiderId = 0x10000001;
    operator_table[0].spare = 1;

    // Must undo each write above, for instance bring the kind of 185 from 65 back to 33, and leave
    // the tree links null too.
    init_token_records();
    EXPECT_EQ(call->kind, 33u);
    EXPECT_EQ(call->target, nullptr);
    EXPECT_EQ(call->textStart, nullptr);
    EXPECT_EQ(call->textEnd, nullptr);
    EXPECT_EQ(internal_record(184)->paramIndex, 0);
    EXPECT_EQ(internal_record(182)->outsiderId, 0u);
    EXPECT_EQ(operator_table[0].spare, 0);
    EXPECT_EQ(operator_table[0].parent, nullptr);
    EXPECT_EQ(operator_table[0].firstChild, nullptr);
}

} // namespace
} // namespace zfet
