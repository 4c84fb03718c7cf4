// The built-in TWSF and TWST texts, one literal per line of text.
//
// TWSF: "ID symbol comment" per line. Only the ID and the symbol are read;
// the rest of the line is commentary, so a comment must never hold a number
// standing alone between blanks. The first line of an ID wins.
//
// TWST: "ID name" on one line, the message on the next, ended by [[]]. The
// name is commentary; a message may span lines and holds real CR LF pairs.
#include "tables/texts.h"

#include "tables/ids.h"

namespace zfet {

namespace {

// clang-format off
constexpr char16_t TWSF[] =
    u"1 ( OpenedBracket1 do not change this\n"
    u"2 { OpenedBracket2 do not change this\n"
    u"3 [ OpenedBracket3 do not change this\n"
    u"4 ) ClosedBracket1 do not change this\n"
    u"5 } ClosedBracket2 do not change this\n"
    u"6 ] ClosedBracket3 do not change this\n"
    u"\n"
    u"10 ; EndOfStatement do not change this\n"
    u"11 , CommaSeparator do not change this\n"
    u"12 ., Concatenate do not change this\n"
    u"13 := Replacement do not change this\n"
    u"14 ? ConditionAsk do not change this\n"
    u"15 : ConditionChoose do not change this\n"
    u"16 . DecimalPoint do not change this\n"
    u"17 \" DoubleQuote do not change this\n"
    u"\n"
    u"20 or Logical_OR\n"
    u"21 and Logical_AND\n"
    u"22 not Logical_NOT\n"
    u"23 mod Oper_mod\n"
    u"\n"
    u"30 = Assignment do not change this\n"
    u"31 == EqualTo\n"
    u"32 === SameAs\n"
    u"33 !== NotSame\n"
    u"34 != NotEqual\n"
    u"35 < LessThan\n"
    u"36 > GreaterThan\n"
    u"37 <= LessOrEqual\n"
    u"38 >= GreaterOrEqual\n"
    u"\n"
    u"40 + Oper_pos do not change this\n"
    u"41 - Oper_neg do not change this\n"
    u"42 + Oper_add do not change this\n"
    u"43 - Oper_sub do not change this\n"
    u"\n"
    u"50 * Oper_mul1\n"
    u"51 .* Oper_mul2\n"
    u"52 / Oper_div1\n"
    u"53 // Oper_divI\n"
    u"54 ./ Oper_div2\n"
    u"55 ^ Oper_pow1\n"
    u"56 .^ Oper_pow2\n"
    u"\n"
    u"60 | Bitwise_OR\n"
    u"61 ^| Bitwise_XOR\n"
    u"62 & Bitwise_AND\n"
    u"63 ~ Bitwise_NOT\n"
    u"64 >> Shift_Right\n"
    u"65 << Shift_Left\n"
    u"\n"
    u"70 \u2022 Oper_dotproduct\n"
    u"71 ^T Oper_transpose\n"
    u"\n"
    u"79 this Reference_this\n"
    u"80 true Const_true\n"
    u"81 false Const_false\n"
    u"82 e Const_e\n"
    u"83 pi Const_pi\n"
    u"84 i Const_i\n"
    u"\n"
    u"90 factorial Func_factorial\n"
    u"91 fullfloor Func_fullfloor\n"
    u"92 getprimes Func_getprimes\n"
    u"93 srand Func_srand\n"
    u"94 rand Func_rand\n"
    u"95 gcd Func_gcd\n"
    u"96 ilog Func_ilog\n"
    u"97 isqrt Func_isqrt\n"
    u"98 floor Func_floor\n"
    u"99 ceil Func_ceil\n"
    u"100 sqrt Func_sqrt\n"
    u"101 cbrt Func_cbrt\n"
    u"102 exp Func_exp\n"
    u"103 log Func_log\n"
    u"\n"
    u"110 cos Func_cos\n"
    u"111 sin Func_sin\n"
    u"112 tan Func_tan\n"
    u"113 acos Func_acos\n"
    u"114 asin Func_asin\n"
    u"115 atan Func_atan\n"
    u"116 cosh Func_cosh\n"
    u"117 sinh Func_sinh\n"
    u"118 tanh Func_tanh\n"
    u"119 acosh Func_acosh\n"
    u"120 asinh Func_asinh\n"
    u"121 atanh Func_atanh\n"
    u"122 cabs Func_cabs\n"
    u"123 carg Func_carg\n"
    u"124 real Func_real\n"
    u"125 imag Func_imag\n"
    u"126 conj Func_conj\n"
    u"127 proj Func_proj\n"
    u"\n"
    u"140 size Func_size\n"
    u"141 span Func_span\n"
    u"142 sum Func_sum\n"
    u"143 max Func_max\n"
    u"144 min Func_min\n"
    u"\n"
    u"150 vector Func_vector\n"
    u"151 range Func_range\n"
    u"152 try Func_try\n"
    u"\n"
    u"160 tostr Func_tostr\n"
    u"161 tonum Func_tonum\n"
    u"162 torat Func_torat\n"
    u"163 toflt Func_toflt\n"
    u"\n"
    u"170 eval Func_eval\n"
    u"171 call Func_call\n"
    u"172 print Func_print\n"
    u"173 strlen Func_strlen\n"
    ;

// The loader takes a message from just after the ID line's \n up to [[]], so the \r\n inside a
// body is kept as text. The \n after [[]] gives the next number the whitespace it needs in front
// to count as an entry. A loaded body is jumped over whole, but the body of an unlisted or
// repeated ID is not: there the scan goes on from the ID line, and a number standing alone between
// blanks in that body would be read as an ID.
constexpr char16_t TWST[] =
    u"10 Cannot_Find_Component\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nCannot find component from %s.[[]]\n"
    u"11 Component_Already_Defined\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nComponent is already defined.[[]]\n"
    u"\n"
    u"21 IsNot_ValueStructure\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nMust be a bracket, comma or name.[[]]\n"
    u"22 Invalid_Expression_End\n"
    u"Error at (%2,%3) in %4:\r\nInvalid end of expression.[[]]\n"
    u"23 Invalid_Expression_Syntax\n"
    u"Error at (%2,%3) in %4:\r\nInvalid syntax due to '%1'.[[]]\n"
    u"\n"
    u"30 Bracket_Match_Invalid\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nExpected '%5' instead.[[]]\n"
    u"31 Bracket_Match_None\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nDoes not have a matching '%5'.[[]]\n"
    u"32 Lacking_Bracket\n"
    u"Error at (%2,%3) in %4:\r\nExpect %s closed bracket%s at end of expression.[[]]\n"
    u"\n"
    u"51 Operands_DoNot_Match\n"
    u"Left and right operands do not match.[[]]\n"
    u"52 Operand_IsNot_Matrix\n"
    u"Operand is not a vector nor a matrix.[[]]\n"
    u"53 Argument_vs_Parameter\n"
    u"Argument structure is different from parameter structure.\r\nArgument structure is %s instead of %s.[[]]\n"
    u"54 ResultSt_vs_Expected\n"
    u"Result structure is different from expected.\r\nResult structure is %s not %s.[[]]\n"
    u"55 Index_OutOf_Range\n"
    u"Indexing number = %s is not in range [0,%s].[[]]\n"
    u"56 Vector_Middle_Value\n"
    u"The sum of the middle argument must be non-zero.[[]]\n"
    u"57 Vector_Length_Invalid\n"
    u"Vector length must be a single integer > 0.[[]]\n"
    u"\n"
    u"70 Left_IsNot_Matrix\n"
    u"Left operand is not a vector nor a matrix.\r\nIf per-value operation then use '%s' instead.[[]]\n"
    u"71 Right_IsNot_Matrix\n"
    u"Right operand is not a vector nor a matrix.\r\nIf per-value operation then use '%s' instead.[[]]\n"
    u"72 MatrixMult_IsInvalid\n"
    u"Matrix multiplication (%s by %s)(%s by %s) is invalid.[[]]\n"
    u"73 Matrix_IsNot_NbyN\n"
    u"Operand is a (%s by %s) matrix, not an (n by n) matrix.[[]]\n"
    u"74 Left_IsNot_Single\n"
    u"Left operand must be a single value.[[]]\n"
    u"75 Right_IsNot_Single\n"
    u"Right operand must be a single value.[[]]\n"
    u"\n"
    u"80 Expect_Question_Before\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nExpected '?' before it.[[]]\n"
    u"81 Expect_Choice_After\n"
    u"Error on '%1' at (%2,%3) in %4:\r\nExpected ':' after it.[[]]\n"
    u"82 Condition_IsNot_Single\n"
    u"Condition must evalute to a single value.[[]]\n"
    u"\n"
    u"90 Division_By_Zero\n"
    u"Division by zero.[[]]\n"
    u"91 Operand_Not_Supported\n"
    u"Operand value type is not supported.[[]]\n"
    u"92 Only_On_Integer_Number\n"
    u"Operand must be an integer.[[]]\n"
    u"93 Argument_OutOf_Domain\n"
    u"Argument is out of domain.[[]]\n"
    ;
// clang-format on

// The texts against the ID table, checked by the compiler: each row with a
// symbol has its line "ID symbol Name" in the TWSF text, and each message its
// line "ID Name" in the TWST text. (The tables test also checks the other
// way round: no line names an ID without a row.)
constexpr bool starts_line(const char16_t* text, std::size_t at, Word id, const char16_t* first,
                           const char* second) {
    // Matching begins only at a line start, so a search for ID 1 cannot succeed on the second
    // digit of "21 and". Testing at > 0 first keeps the read of text[at - 1] inside the array at
    // position 0.
    if (at > 0 && text[at - 1] != u'\n') return false;
    char16_t digits[12] = {};
    int n = 0;
    // Digits are stored lowest first, so 187 becomes 7, 8, 1. The exit test comes after the store,
    // so ID 0 still yields one digit.
    for (Word v = id;; v /= 10) {
        digits[n++] = char16_t(u'0' + v % 10);
        if (v < 10) break;
    }
    // From here p moves one unit per comparison. No unit compared before the final test is 0, so
    // reaching the text's closing 0 is a mismatch that returns at once, and p never runs past the
    // array. An added comparison must keep that property.
    std::size_t p = at;
    // Reading the buffer from its end restores the written order: 187 is compared as 1, 8, 7.
    while (n > 0)
        if (text[p++] != digits[--n]) return false;
    // The blank closes the number: ID 1 matches the first digit of "10 ;" but fails here on the 0.
    if (text[p++] != u' ') return false;
    // TWST lines have no symbol between the ID and the name, so messages_agree passes null and the
    // name is compared right after the first blank.
    if (first != nullptr) {
        for (const char16_t* c = first; *c != 0; ++c)
            if (text[p++] != *c) return false;
        // Without this blank a symbol could match as the mere beginning of a longer one, as < does
        // of <=.
        if (text[p++] != u' ') return false;
    }
    // Names in the ID table are narrow strings, so each char is widened before it is compared with
    // a UTF-16 unit; for ASCII the value stays the same.
    for (const char* c = second; *c != 0; ++c)
        if (text[p++] != char16_t(*c)) return false;
    // The name must end here too, or Oper_mul would pass for Oper_mul1. A blank is accepted
    // because commentary may follow, as in "10 ; EndOfStatement do not change this". The last line
    // needs its \n as well, since the closing 0 is not accepted.
    return text[p] == u' ' || text[p] == u'\n';
}

// Taking the array by reference lets N be deduced, closing 0 included; a pointer would lose the
// length.
template <std::size_t N>
constexpr bool has_line(const char16_t (&text)[N], Word id, const char16_t* first,
                        const char* second) {
    // The bound at + 1 < N leaves out the closing 0 as a starting point. Each call searches from
    // the beginning, so compile-time work grows with the number of rows times the text length.
    for (std::size_t at = 0; at + 1 < N; ++at)
        if (starts_line(text, at, id, first, second)) return true;
    return false;
}

// Rows with an empty symbol are passed over, the same condition that keeps their IDs out of
// name_id_valid, so they need no TWSF line.
constexpr bool names_agree() {
    for (const IdRow& row : ID_ROWS)
        if (row.symbol[0] != 0 && !has_line(TWSF, row.id, row.symbol, row.name)) return false;
    return true;
}
// Only the ID and name are compared; the wording of a message can change without touching the ID
// table.
constexpr bool messages_agree() {
    for (const MessageRow& row : MESSAGE_ROWS)
        if (!has_line(TWST, row.id, nullptr, row.name)) return false;
    return true;
}
// A symbol or name must be changed in the ID table and in the text together: turning "20 or
// Logical_OR" into "20 || Logical_OR" here alone stops the build.
static_assert(names_agree(),
              "a row of the ID table has no line \"ID symbol Name\" in the TWSF text");
static_assert(messages_agree(),
              "a message of the ID table has no line \"ID Name\" in the TWST text");

} // namespace

// The literals end in a 0 that is not part of the text.
std::u16string_view twsf_text() {
    // The length comes from the array type, in units rather than bytes: a literal of 2 characters
    // takes 6 bytes, and 6 / 2 - 1 gives 2. The array has static storage, so the view stays valid
    // after the return.
    return {TWSF, sizeof TWSF / sizeof TWSF[0] - 1};
}
// The text opens directly with an ID, which next_entry accepts because the start of the text
// counts as whitespace before a number.
std::u16string_view twst_text() {
    return {TWST, sizeof TWST / sizeof TWST[0] - 1};
}

} // namespace zfet
