// Code emission: a post-order walk of the expression tree. Every node writes
// its operands' code first and then its own instruction; the replacement and
// the condition lay out jumps around their parts. Every write checks its room
// on the evaluation stack first.
#include "compiler/emit.h"

#include "compiler/lexer.h"
#include "components/component.h"
#include "support/host_stack.h"
#include "support/lchar.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// Operand counts and skips live in the 16 low bits of an instruction word.
constexpr Word MAX_OPERANDS = 0xFFFF;
// The value area of a replacement is a whole number of these.
constexpr Word VALUE_AREA_STEP = 1000;

constexpr char16_t BAD_CONSTANT[] = u"Error on %s at (%s,%s) in %s:\r\n%s";
constexpr char16_t TOO_DEEP[] =
    u"Error on '%1' at (%2,%3) in %4:\r\nExpression is nested too deeply to compile.";
constexpr char16_t TOO_LONG[] =
    u"Error on '%1' at (%2,%3) in %4:\r\nExpression part is too long to compile.";
constexpr char16_t MALFORMED[] = u"Error on '%1' at (%2,%3) in %4:\r\nInvalid expression.";

struct Emitter {
    Word* error = nullptr; // where the error value of a failure stands
};

// The room check of every write. On failure the stack-full error is written
// where it fits (the reserve holds it) and recorded.
bool room(Emitter& em, Word* p, std::size_t n) {
    if (stack_fits(p, n)) return true;
    Word* at = p > stack_limit() ? stack_limit() : p;
    stack_full_error(at);
    em.error = at;
    return false;
}

Word* fail(Emitter& em, Word* p, const char16_t* format, const TokenRecord* n,
           const char16_t* argument = nullptr) {
    const char16_t* args[] = {format, argument};
    error_make_at(p, 0, args, argument != nullptr ? 2 : 1, n->textStart, n->textEnd);
    em.error = p;
    return nullptr;
}

Word* fail_message(Emitter& em, Word* p, Word message, const TokenRecord* n) {
    return fail(em, p, message_text(message), n);
}

void write_text(Word* at, const TokenRecord* n) {
    store_address(at, n->textStart);
    store_address(at + 2, n->textEnd);
}

// [instruction][text: first and end lchar][more operands, cleared]; returns
// the instruction's position or null.
Word* head(Emitter& em, Word* p, Word id, Word operands, const TokenRecord* n) {
    if (!room(em, p, 1 + std::size_t(operands))) return nullptr;
    p[0] = instruction_word(id, operands);
    write_text(p + 1, n);
    for (Word k = 5; k <= operands; ++k)
        p[k] = 0;
    return p;
}

Word* emit(Emitter& em, TokenRecord* n, Word* p);

Word* emit_children(Emitter& em, TokenRecord* n, Word* p) {
    for (TokenRecord* c = n->firstChild; c != nullptr && p != nullptr; c = c->nextSibling)
        p = emit(em, c, p);
    return p;
}

// [0x10B40000 | size][value] for the value just written at p + 1.
Word* finish_constant(Emitter& em, Word* p, const TokenRecord* n) {
    if (is_error_header(p[1])) {
        em.error = p + 1;
        return nullptr;
    }
    Word size = value_size(p + 1);
    if (size > MAX_OPERANDS) return fail(em, p, TOO_LONG, n);
    p[0] = instruction_word(Token_constant, size);
    return p + 1 + size;
}

// The constant form of the node's own text; a text that does not convert
// is reported at the token.
Word* emit_literal(Emitter& em, TokenRecord* n, Word* p) {
    if (!room(em, p, 2)) return nullptr;
    parse_constant(p + 1, lchar_to_wide(n->textStart, n->textEnd));
    if (is_error_header(p[1])) {
        const char16_t* args[] = {BAD_CONSTANT, error_text(p + 1)};
        error_make_at(p, 0, args, 2, n->textStart, n->textEnd);
        em.error = p;
        return nullptr;
    }
    return finish_constant(em, p, n);
}

// A reference: the constant form of the target's absolute path.
Word* emit_reference(Emitter& em, TokenRecord* n, Word* p) {
    if (!room(em, p, 2)) return nullptr;
    path_text(p + 1, static_cast<const component*>(n->target));
    return finish_constant(em, p, n);
}

Word* emit_comma(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || !room(em, p, 2)) return nullptr;
    Word count = 0;
    for (TokenRecord* c = n->firstChild; c != nullptr; c = c->nextSibling)
        ++count;
    p[0] = instruction_word(CommaSeparator, 1);
    p[1] = count;
    return p + 2;
}

// [19 skip 0][left code][19 to the 13][gap][13 ...][right code][18]
Word* emit_replacement(Emitter& em, TokenRecord* n, Word* q) {
    TokenRecord* left = n->firstChild;
    TokenRecord* right = n->lastChild;
    if (left == nullptr || right == left) return fail(em, q, MALFORMED, n);
    if (!room(em, q, 1)) return nullptr;
    q[0] = instruction_word(Code_skip, 0);
    Word* area = q + 1;
    n->codePosition = area;
    Word* e = emit(em, left, area);
    if (e == nullptr) return nullptr;
    std::size_t need = std::size_t(e - q);
    std::size_t area_words = (need + VALUE_AREA_STEP - 1) / VALUE_AREA_STEP * VALUE_AREA_STEP;
    // The interpreter later makes the leading skip jump over the whole area.
    if (area_words > MAX_OPERANDS) return fail(em, q, TOO_LONG, n);
    if (!room(em, e, std::size_t(area + area_words - e) + 11)) return nullptr;
    Word* x = area + area_words;
    e[0] = instruction_word(Code_skip, Word(x - e - 1));
    for (Word* w = e + 1; w < x; ++w)
        *w = 0;
    Word* f = emit(em, right, x + 11);
    if (f == nullptr || !room(em, f, 2)) return nullptr;
    f[0] = instruction_word(Code_replacement_end, 1);
    f[1] = Word(f - x);
    x[0] = instruction_word(Replacement, 10);
    write_text(x + 1, n);
    store_address(x + 5, n->context);
    x[7] = 0; // change stamp
    x[8] = 0;
    x[9] = Word(area_words);
    x[10] = Word(f + 2 - x);
    return f + 2;
}

// [condition][14 ... to the else part][then part][19 over the else part][else part]
Word* emit_condition(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* condition = n->firstChild;
    TokenRecord* choice = n->lastChild;
    if (condition == nullptr) return fail(em, p, MALFORMED, n);
    Word* s = emit(em, condition, p);
    if (s == nullptr) return nullptr;
    if (choice == condition || choice->id != ConditionChoose)
        return fail_message(em, s, Expect_Choice_After, n);
    TokenRecord* then_part = choice->firstChild;
    TokenRecord* else_part = choice->lastChild;
    if (then_part == nullptr || else_part == then_part) return fail(em, s, MALFORMED, choice);
    if (!room(em, s, 6)) return nullptr;
    Word* t = emit(em, then_part, s + 6);
    if (t == nullptr || !room(em, t, 1)) return nullptr;
    Word* u = emit(em, else_part, t + 1);
    if (u == nullptr) return nullptr;
    if (std::size_t(u - t - 1) > MAX_OPERANDS) return fail(em, s, TOO_LONG, n);
    s[0] = instruction_word(ConditionAsk, 5);
    write_text(s + 1, n);
    s[5] = Word(t + 1 - s);
    t[0] = instruction_word(Code_skip, Word(u - t - 1));
    return u;
}

// [152][alternative][153] ... [alternative][154]
Word* emit_try(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* argument = n->firstChild;
    if (argument == nullptr) return fail(em, p, MALFORMED, n);
    if (head(em, p, Func_try, 4, n) == nullptr) return nullptr;
    p += 5;
    bool list = argument->id == CommaSeparator;
    TokenRecord* alternative = list ? argument->firstChild : argument;
    while (alternative != nullptr) {
        p = emit(em, alternative, p);
        if (p == nullptr || !room(em, p, 1)) return nullptr;
        TokenRecord* next = list ? alternative->nextSibling : nullptr;
        *p++ = instruction_word(next != nullptr ? Code_try_next : Code_try_last, 0);
        alternative = next;
    }
    return p;
}

Word* emit_lhs(Emitter& em, TokenRecord* n, Word* p) {
    const TokenRecord* r = n->parent;
    while (r != nullptr && (r->id != Replacement || r->codePosition == nullptr))
        r = r->parent;
    if (r == nullptr) return fail(em, p, MALFORMED, n);
    if (!room(em, p, 2)) return nullptr;
    p[0] = instruction_word(Token_LHS, 1);
    p[1] = Word(p - r->codePosition);
    return p + 2;
}

Word* emit_name(Emitter& em, TokenRecord* n, Word* p) {
    if (n->context == nullptr) return emit_literal(em, n, p);
    if (!room(em, p, 2)) return nullptr;
    p[0] = instruction_word(Token_name, 1);
    p[1] = Word(n->paramIndex);
    return p + 2;
}

// The argument's code (for .name(...)), then the owner's; then 186 or 187.
Word* emit_member(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* first = n->firstChild;
    TokenRecord* last = n->lastChild;
    if (last == nullptr) return fail(em, p, MALFORMED, n);
    p = emit(em, last, p);
    if (p != nullptr && first != last) p = emit(em, first, p);
    if (p == nullptr) return nullptr;
    Word id = (n->kind & FUNCTION) ? Code_member_call : Token_member;
    if (head(em, p, id, 6, n) == nullptr) return nullptr;
    store_address(p + 5, n->context);
    return p + 7;
}

Word* emit_outsider(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, Token_outsider, 5, n) == nullptr) return nullptr;
    p[5] = n->outsiderId;
    return p + 6;
}

Word* emit_call(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, Token_call, 6, n) == nullptr) return nullptr;
    store_address(p + 5, n->target);
    return p + 7;
}

Word* emit(Emitter& em, TokenRecord* n, Word* p) {
    if (host_stack_exhausted()) return fail(em, p, TOO_DEEP, n);
    switch (n->id) {
        case CommaSeparator: return emit_comma(em, n, p);
        case Replacement: return emit_replacement(em, n, p);
        case ConditionAsk: return emit_condition(em, n, p);
        case ConditionChoose: return fail_message(em, p, Expect_Question_Before, n);
        case Func_try: return emit_try(em, n, p);
        case Token_constant: return emit_literal(em, n, p);
        case Token_reference: return emit_reference(em, n, p);
        case Token_outsider: return emit_outsider(em, n, p);
        case Token_LHS: return emit_lhs(em, n, p);
        case Token_name: return emit_name(em, n, p);
        case Token_call: return emit_call(em, n, p);
        case Token_member: return emit_member(em, n, p);
        default: break;
    }
    if (n->id >= Const_true && n->id <= Const_i) {
        if (!room(em, p, 1)) return nullptr;
        *p = instruction_word(n->id, 0);
        return p + 1;
    }
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, n->id, 4, n) == nullptr) return nullptr;
    return p + 5;
}

} // namespace

Word* emit_code_block(Word* out, TokenRecord* root, component* context) {
    if (!stack_fits(out, 2)) return stack_full_error(out);
    Emitter em;
    Word* p = root->firstChild != nullptr ? emit(em, root->firstChild, out + 2) : nullptr;
    if (p == nullptr && em.error == nullptr) fail(em, out, MALFORMED, root);
    if (p != nullptr && room(em, p, 4)) {
        if (context != nullptr) {
            p[0] = instruction_word(Code_end, 2);
            store_address(p + 1, context);
            p += 3;
        } else {
            *p++ = instruction_word(Code_end, 0);
        }
        Word n = Word(p - (out + 2));
        out[0] = tuple_header(1);
        out[1] = n;
        *p = trailer_word(n + 2);
        return p + 1;
    }
    return value_copy(out, em.error);
}

} // namespace zfet
