// The vocabulary of the engine, each word named once: every operator, keyword
// and built-in word with its ID, its symbol, its token record (table, kind,
// may-follow set, precedence) and the operation that executes it; the IDs of
// the internal tokens and instructions; and the message IDs.
//
// Generated from these lists: the ID and message enums below, the ID checks
// (tables.cpp), the token records (tokens.cpp), the declarations of the
// operations (operations/operations.h) and the dispatch table
// (operations/dispatch.cpp). The built-in texts (texts.cpp) stay the source
// of the names and messages that engine start loads; the tables test checks
// that they agree with these lists.
//
// Adding a built-in function: one OPERATION row in the word section, its line
// in the TWSF text, and its body in operations/ (with its tests).
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/words.h"

namespace zfet {

// Kind flags of a token record.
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

// The kinds the rows below share.
constexpr Word OPENER = START | OPEN_BRACKET;
constexpr Word CLOSER = RIGHT_TO_LEFT | CLOSE_BRACKET;
constexpr Word BINARY = OPERATOR;
constexpr Word BINARY_RIGHT = RIGHT_TO_LEFT | OPERATOR;
constexpr Word PREFIX = START | OPERATOR;
constexpr Word CONSTANT_WORD = START | VALUE;
constexpr Word FUNCTION_WORD = START | FUNCTION;

// Binding strength, larger binds tighter. The parser climbs over it; the
// root and every open bracket have the lowest level, so a climb stops there.
enum Precedence : std::int32_t {
    LEVEL_NONE = 0,
    LEVEL_BRACKET = 1,         // ( { [ and the root
    LEVEL_CLOSE = 2,           // ) } ]
    LEVEL_REPLACEMENT = 3,     // :=
    LEVEL_SEPARATOR = 4,       // ; ,
    LEVEL_CONCATENATE = 5,     // .,
    LEVEL_CONDITION = 6,       // ? :
    LEVEL_OR = 7,              // or
    LEVEL_AND = 8,             // and
    LEVEL_NOT = 9,             // not
    LEVEL_EQUAL = 12,          // = == ===
    LEVEL_NOT_EQUAL = 13,      // !== !=
    LEVEL_ORDER = 14,          // < >
    LEVEL_ORDER_OR_EQUAL = 15, // <= >=
    LEVEL_ADD = 16,            // binary +
    LEVEL_SUBTRACT = 17,       // binary -
    LEVEL_PLUS = 18,           // prefix +
    LEVEL_MINUS = 19,          // prefix -
    LEVEL_PRODUCT = 20,        // * .* / // ./
    LEVEL_IMPLICIT = 21,       // juxtaposition: 2a/b is (2a)/b
    LEVEL_POWER = 22,          // ^ .^
    LEVEL_MOD = 23,            // mod binds tighter than ^
    LEVEL_BIT_OR = 24,         // |
    LEVEL_BIT_XOR = 25,        // ^|
    LEVEL_BIT_AND = 26,        // &
    LEVEL_BIT_NOT = 27,        // ~
    LEVEL_SHIFT = 28,          // >> <<
    LEVEL_DOT_PRODUCT = 30,    // the bullet
    LEVEL_POSTFIX = 31,        // ^T and indexing
    LEVEL_MEMBER = 49,         // .name
    LEVEL_OPERAND = 50,        // words, constants, names, calls
};

// Where the token record of an ID lives.
enum TokenTable : int {
    NO_RECORD,       // an instruction code or a name the lexer compares by itself
    OPERATOR_TABLE,  // symbols, tried in row order (the order decides ties)
    KEYWORD_TABLE,   // or and not mod
    WORD_TABLE,      // the built-in constants and functions
    INTERNAL_RECORD, // the tokens that the lexer makes by rule (180 to 186)
};

// The rows. OPERATION(id, Name, symbol, table, kind, may-follow, precedence,
// operation) is executed by the operation of that name (operations/);
// INSTRUCTION(id, Name, symbol, table, kind, may-follow, precedence) by the
// interpreter itself, or by the advance alone. The symbol is the text that
// the TWSF text gives the ID (empty: the ID has no name). Operators stand in
// the order in which the lexer tries them.
// clang-format off
#define ZFET_IDS(OPERATION, INSTRUCTION)                                                           \
    /* Operators: the lexer's order. */                                                            \
    INSTRUCTION(1, OpenedBracket1, u"(", OPERATOR_TABLE, OPENER, AT_OPERAND | FUNCTION, LEVEL_BRACKET) \
    INSTRUCTION(2, OpenedBracket2, u"{", OPERATOR_TABLE, OPENER, AT_OPERAND, LEVEL_BRACKET)       \
    INSTRUCTION(3, OpenedBracket3, u"[", OPERATOR_TABLE, OPENER, AT_OPERAND, LEVEL_BRACKET)       \
    INSTRUCTION(4, ClosedBracket1, u")", OPERATOR_TABLE, CLOSER, AFTER_OPERAND, LEVEL_CLOSE)      \
    INSTRUCTION(5, ClosedBracket2, u"}", OPERATOR_TABLE, CLOSER, AFTER_OPERAND, LEVEL_CLOSE)      \
    INSTRUCTION(6, ClosedBracket3, u"]", OPERATOR_TABLE, CLOSER, AFTER_OPERAND, LEVEL_CLOSE)      \
    INSTRUCTION(13, Replacement, u":=", OPERATOR_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_REPLACEMENT) \
    INSTRUCTION(10, EndOfStatement, u";", OPERATOR_TABLE, SEPARATOR, AFTER_OPERAND, LEVEL_SEPARATOR) \
    INSTRUCTION(11, CommaSeparator, u",", OPERATOR_TABLE, RIGHT_TO_LEFT | SEPARATOR, AFTER_OPERAND, LEVEL_SEPARATOR) \
    OPERATION(12, Concatenate, u".,", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_CONCATENATE, op_concat) \
    INSTRUCTION(14, ConditionAsk, u"?", OPERATOR_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_CONDITION) \
    INSTRUCTION(15, ConditionChoose, u":", OPERATOR_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_CONDITION) \
    OPERATION(30, Assignment, u"=", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_EQUAL, op_equal) \
    OPERATION(31, EqualTo, u"==", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_EQUAL, op_equal) \
    OPERATION(32, SameAs, u"===", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_EQUAL, op_same) \
    OPERATION(33, NotSame, u"!==", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_NOT_EQUAL, op_not_same) \
    OPERATION(34, NotEqual, u"!=", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_NOT_EQUAL, op_not_equal) \
    OPERATION(35, LessThan, u"<", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_ORDER, op_less) \
    OPERATION(36, GreaterThan, u">", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_ORDER, op_greater) \
    OPERATION(37, LessOrEqual, u"<=", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_ORDER_OR_EQUAL, op_less_equal) \
    OPERATION(38, GreaterOrEqual, u">=", OPERATOR_TABLE, COMPARISON, AFTER_OPERAND, LEVEL_ORDER_OR_EQUAL, op_greater_equal) \
    OPERATION(42, Oper_add, u"+", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_ADD, op_add)       \
    OPERATION(43, Oper_sub, u"-", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_SUBTRACT, op_sub)  \
    /* The prefix signs after the binary ones: after an operand the binary one wins. */           \
    OPERATION(40, Oper_pos, u"+", OPERATOR_TABLE, PREFIX, AT_OPERAND, LEVEL_PLUS, op_pos)         \
    OPERATION(41, Oper_neg, u"-", OPERATOR_TABLE, PREFIX, AT_OPERAND, LEVEL_MINUS, op_neg)        \
    OPERATION(50, Oper_mul1, u"*", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_PRODUCT, op_mul1) \
    OPERATION(51, Oper_mul2, u".*", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_PRODUCT, op_mul2) \
    OPERATION(52, Oper_div1, u"/", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_PRODUCT, op_div1) \
    OPERATION(53, Oper_divI, u"//", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_PRODUCT, op_divI) \
    OPERATION(54, Oper_div2, u"./", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_PRODUCT, op_div2) \
    /* No symbol: the lexer makes it by rule for juxtaposed operands; it runs as *. */            \
    OPERATION(49, Oper_implicit_mul, u"", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_IMPLICIT, op_mul1) \
    OPERATION(55, Oper_pow1, u"^", OPERATOR_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_POWER, op_pow1) \
    OPERATION(56, Oper_pow2, u".^", OPERATOR_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_POWER, op_pow2) \
    OPERATION(60, Bitwise_OR, u"|", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_BIT_OR, op_bit_or) \
    OPERATION(61, Bitwise_XOR, u"^|", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_BIT_XOR, op_bit_xor) \
    OPERATION(62, Bitwise_AND, u"&", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_BIT_AND, op_bit_and) \
    OPERATION(63, Bitwise_NOT, u"~", OPERATOR_TABLE, PREFIX, AT_OPERAND, LEVEL_BIT_NOT, op_bit_not) \
    OPERATION(64, Shift_Right, u">>", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_SHIFT, op_shift_right) \
    OPERATION(65, Shift_Left, u"<<", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_SHIFT, op_shift_left) \
    OPERATION(70, Oper_dotproduct, u"\u2022", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_DOT_PRODUCT, op_not_available) \
    /* The postfix ^T completes its operand. */                                                    \
    OPERATION(71, Oper_transpose, u"^T", OPERATOR_TABLE, VALUE, AFTER_OPERAND, LEVEL_POSTFIX, op_transpose) \
    /* No symbol: the lexer makes it for a [ after an operand. */                                 \
    OPERATION(72, Oper_index, u"", OPERATOR_TABLE, BINARY, AFTER_OPERAND, LEVEL_POSTFIX, op_index) \
    /* Keywords. */                                                                                \
    OPERATION(20, Logical_OR, u"or", KEYWORD_TABLE, RIGHT_TO_LEFT | LOGICAL, AFTER_OPERAND, LEVEL_OR, op_or) \
    OPERATION(21, Logical_AND, u"and", KEYWORD_TABLE, RIGHT_TO_LEFT | LOGICAL, AFTER_OPERAND, LEVEL_AND, op_and) \
    OPERATION(22, Logical_NOT, u"not", KEYWORD_TABLE, START | LOGICAL, AT_OPERAND, LEVEL_NOT, op_not) \
    OPERATION(23, Oper_mod, u"mod", KEYWORD_TABLE, BINARY_RIGHT, AFTER_OPERAND, LEVEL_MOD, op_mod) \
    /* Words: the constants, then the functions. */                                               \
    INSTRUCTION(80, Const_true, u"true", WORD_TABLE, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND)    \
    INSTRUCTION(81, Const_false, u"false", WORD_TABLE, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND)  \
    INSTRUCTION(82, Const_e, u"e", WORD_TABLE, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND)          \
    INSTRUCTION(83, Const_pi, u"pi", WORD_TABLE, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND)        \
    INSTRUCTION(84, Const_i, u"i", WORD_TABLE, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND)          \
    OPERATION(90, Func_factorial, u"factorial", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_factorial) \
    OPERATION(91, Func_fullfloor, u"fullfloor", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(92, Func_getprimes, u"getprimes", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(93, Func_srand, u"srand", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(94, Func_rand, u"rand", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(95, Func_gcd, u"gcd", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_gcd) \
    OPERATION(96, Func_ilog, u"ilog", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_ilog) \
    OPERATION(97, Func_isqrt, u"isqrt", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_isqrt) \
    OPERATION(98, Func_floor, u"floor", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_floor) \
    OPERATION(99, Func_ceil, u"ceil", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_ceil) \
    OPERATION(100, Func_sqrt, u"sqrt", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_sqrt) \
    OPERATION(101, Func_cbrt, u"cbrt", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_cbrt) \
    OPERATION(102, Func_exp, u"exp", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_exp) \
    OPERATION(103, Func_log, u"log", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_log) \
    OPERATION(110, Func_cos, u"cos", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_cos) \
    OPERATION(111, Func_sin, u"sin", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_sin) \
    OPERATION(112, Func_tan, u"tan", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_tan) \
    OPERATION(113, Func_acos, u"acos", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_acos) \
    OPERATION(114, Func_asin, u"asin", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_asin) \
    OPERATION(115, Func_atan, u"atan", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_atan) \
    OPERATION(116, Func_cosh, u"cosh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_cosh) \
    OPERATION(117, Func_sinh, u"sinh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_sinh) \
    OPERATION(118, Func_tanh, u"tanh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_tanh) \
    OPERATION(119, Func_acosh, u"acosh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_acosh) \
    OPERATION(120, Func_asinh, u"asinh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_asinh) \
    OPERATION(121, Func_atanh, u"atanh", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_atanh) \
    OPERATION(122, Func_cabs, u"cabs", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_cabs) \
    OPERATION(123, Func_carg, u"carg", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_carg) \
    OPERATION(124, Func_real, u"real", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_real) \
    OPERATION(125, Func_imag, u"imag", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_imag) \
    OPERATION(126, Func_conj, u"conj", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_conj) \
    OPERATION(127, Func_proj, u"proj", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_proj) \
    OPERATION(140, Func_size, u"size", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_size) \
    OPERATION(141, Func_span, u"span", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_span) \
    OPERATION(142, Func_sum, u"sum", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_sum) \
    OPERATION(143, Func_max, u"max", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_max) \
    OPERATION(144, Func_min, u"min", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_min) \
    OPERATION(150, Func_vector, u"vector", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_vector) \
    OPERATION(151, Func_range, u"range", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_range) \
    INSTRUCTION(152, Func_try, u"try", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND)     \
    OPERATION(160, Func_tostr, u"tostr", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_tostr) \
    OPERATION(161, Func_tonum, u"tonum", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(162, Func_torat, u"torat", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, op_not_available) \
    OPERATION(163, Func_toflt, u"toflt", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_toflt) \
    INSTRUCTION(170, Func_eval, u"eval", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND)   \
    INSTRUCTION(171, Func_call, u"call", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND)   \
    INSTRUCTION(172, Func_print, u"print", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND) \
    OPERATION(173, Func_strlen, u"strlen", WORD_TABLE, FUNCTION_WORD, AT_OPERAND, LEVEL_OPERAND, fn_strlen) \
    /* The tokens the lexer makes by rule. 182, 185 and 186 take their */                         \
    /* FUNCTION form per token. */                                                                 \
    INSTRUCTION(180, Token_constant, u"", INTERNAL_RECORD, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND) \
    INSTRUCTION(181, Token_reference, u"", INTERNAL_RECORD, CONSTANT_WORD, AT_OPERAND, LEVEL_OPERAND) \
    INSTRUCTION(182, Token_outsider, u"", INTERNAL_RECORD, START | VARIABLE, AT_OPERAND, LEVEL_OPERAND) \
    INSTRUCTION(183, Token_LHS, u"", INTERNAL_RECORD, START | VARIABLE, AT_OPERAND, LEVEL_OPERAND) \
    INSTRUCTION(184, Token_name, u"", INTERNAL_RECORD, START | NAME, AT_OPERAND, LEVEL_OPERAND)   \
    INSTRUCTION(185, Token_call, u"", INTERNAL_RECORD, START | VARIABLE, AT_OPERAND, LEVEL_OPERAND) \
    INSTRUCTION(186, Token_member, u"", INTERNAL_RECORD, VARIABLE, AFTER_OPERAND, LEVEL_MEMBER)  \
    /* Names without records, and the codes that only instructions carry. */                      \
    INSTRUCTION(16, DecimalPoint, u".", NO_RECORD, 0, 0, LEVEL_NONE)                              \
    INSTRUCTION(17, DoubleQuote, u"\"", NO_RECORD, 0, 0, LEVEL_NONE)                              \
    INSTRUCTION(79, Reference_this, u"this", NO_RECORD, 0, 0, LEVEL_NONE)                         \
    INSTRUCTION(0, Code_end, u"", NO_RECORD, 0, 0, LEVEL_NONE)                                    \
    INSTRUCTION(18, Code_replacement_end, u"", NO_RECORD, 0, 0, LEVEL_NONE)                       \
    INSTRUCTION(19, Code_skip, u"", NO_RECORD, 0, 0, LEVEL_NONE)                                  \
    INSTRUCTION(153, Code_try_next, u"", NO_RECORD, 0, 0, LEVEL_NONE)                             \
    INSTRUCTION(154, Code_try_last, u"", NO_RECORD, 0, 0, LEVEL_NONE)                             \
    INSTRUCTION(187, Code_member_call, u"", NO_RECORD, 0, 0, LEVEL_NONE)
// clang-format on

// The IDs by name. They are also the operation codes of the instruction
// words.
#define ZFET_ID_ENUM_OPERATION(id, name, symbol, table, kind, follow, level, op) name = id,
#define ZFET_ID_ENUM_INSTRUCTION(id, name, symbol, table, kind, follow, level) name = id,
enum Id : Word { ZFET_IDS(ZFET_ID_ENUM_OPERATION, ZFET_ID_ENUM_INSTRUCTION) };
#undef ZFET_ID_ENUM_OPERATION
#undef ZFET_ID_ENUM_INSTRUCTION

constexpr Word ID_COUNT = 188; // IDs 0 to 187

// One row as data, for the tables and the checks made from it.
struct IdRow {
    Word id;
    const char16_t* symbol;
    TokenTable table;
    Word kind;
    Word mayFollow;
    std::int32_t precedence;
    const char* name;
};

#define ZFET_ID_ROW_OPERATION(id, name, symbol, table, kind, follow, level, op)                    \
    IdRow{id, symbol, table, kind, follow, level, #name},
#define ZFET_ID_ROW_INSTRUCTION(id, name, symbol, table, kind, follow, level)                      \
    IdRow{id, symbol, table, kind, follow, level, #name},
inline constexpr IdRow ID_ROWS[] = {ZFET_IDS(ZFET_ID_ROW_OPERATION, ZFET_ID_ROW_INSTRUCTION)};
#undef ZFET_ID_ROW_OPERATION
#undef ZFET_ID_ROW_INSTRUCTION

// The number of rows whose record lives in that table.
constexpr std::size_t rows_in(TokenTable table) {
    std::size_t n = 0;
    for (const IdRow& r : ID_ROWS)
        n += r.table == table ? 1 : 0;
    return n;
}

// The messages: ID and name, as the TWST text names them.
// clang-format off
#define ZFET_MESSAGES(MESSAGE)                                                                     \
    MESSAGE(10, Cannot_Find_Component)                                                             \
    MESSAGE(11, Component_Already_Defined)                                                         \
    MESSAGE(21, IsNot_ValueStructure)                                                              \
    MESSAGE(22, Invalid_Expression_End)                                                            \
    MESSAGE(23, Invalid_Expression_Syntax)                                                         \
    MESSAGE(30, Bracket_Match_Invalid)                                                             \
    MESSAGE(31, Bracket_Match_None)                                                                \
    MESSAGE(32, Lacking_Bracket)                                                                   \
    MESSAGE(51, Operands_DoNot_Match)                                                              \
    MESSAGE(52, Operand_IsNot_Matrix)                                                              \
    MESSAGE(53, Argument_vs_Parameter)                                                             \
    MESSAGE(54, ResultSt_vs_Expected)                                                              \
    MESSAGE(55, Index_OutOf_Range)                                                                 \
    MESSAGE(56, Vector_Middle_Value)                                                               \
    MESSAGE(57, Vector_Length_Invalid)                                                             \
    MESSAGE(70, Left_IsNot_Matrix)                                                                 \
    MESSAGE(71, Right_IsNot_Matrix)                                                                \
    MESSAGE(72, MatrixMult_IsInvalid)                                                              \
    MESSAGE(73, Matrix_IsNot_NbyN)                                                                 \
    MESSAGE(74, Left_IsNot_Single)                                                                 \
    MESSAGE(75, Right_IsNot_Single)                                                                \
    MESSAGE(80, Expect_Question_Before)                                                            \
    MESSAGE(81, Expect_Choice_After)                                                               \
    MESSAGE(82, Condition_IsNot_Single)                                                            \
    MESSAGE(90, Division_By_Zero)                                                                  \
    MESSAGE(91, Operand_Not_Supported)                                                             \
    MESSAGE(92, Only_On_Integer_Number)                                                            \
    MESSAGE(93, Argument_OutOf_Domain)
// clang-format on

#define ZFET_MESSAGE_ENUM(id, name) name = id,
enum Message : Word { ZFET_MESSAGES(ZFET_MESSAGE_ENUM) };
#undef ZFET_MESSAGE_ENUM

constexpr Word MESSAGE_COUNT = 100; // message IDs 0 to 99

struct MessageRow {
    Word id;
    const char* name;
};
#define ZFET_MESSAGE_ROW(id, name) MessageRow{id, #name},
inline constexpr MessageRow MESSAGE_ROWS[] = {ZFET_MESSAGES(ZFET_MESSAGE_ROW)};
#undef ZFET_MESSAGE_ROW

} // namespace zfet
