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
#include "values/code.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// The argument is the message that parse_constant left, so the conversion's own wording reaches
// the user.
constexpr auto BAD_CONSTANT = on_text(u"%s");
constexpr auto TOO_DEEP = on_token(u"Expression is nested too deeply to compile.");
constexpr auto TOO_LONG = on_token(u"Expression part is too long to compile.");
constexpr auto MALFORMED = on_token(u"Invalid expression.");
constexpr auto NO_MEMORY = on_token(u"Out of memory.");

// One per emit_code_block call, shared by the whole walk. A null position from an emit function
// always comes with error set. The error may stand far above the block's start, which is why its
// place is kept until emit_code_block copies it down.
struct Emitter {
    Word* error = nullptr; // where the error value of a failure stands
};

// The room check of every write. On failure the stack-full error is written
// where it fits (the reserve holds it) and recorded.
bool room(Emitter& em, Word* p, std::size_t n) {
    if (stack_fits(p, n)) return true;
    // p can already lie past the limit, and then the error goes at the limit itself. Read it
    // through em.error, not at p.
    Word* at = p > stack_limit() ? stack_limit() : p;
    stack_full_error(at);
    em.error = at;
    return false;
}

// Writes the error over whatever code stands at p, which is lost anyway because a failure ends the
// compilation. The null result lets a caller fail and return in one statement.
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

// [instruction][text: first and end lchar][more operands, cleared]; returns
// the instruction's position or null.
Word* head(Emitter& em, Word* p, Word id, Word operands, const TokenRecord* n) {
    // One word for the instruction and one for each operand. The callers that have more operands
    // fill them in through p before they step on with next_instruction.
    if (!room(em, p, 1 + std::size_t(operands))) return nullptr;
    write_token_instruction(p, id, operands, n->textStart, n->textEnd);
    return p;
}

Word* emit(Emitter& em, TokenRecord* n, Word* p);

Word* emit_children(Emitter& em, TokenRecord* n, Word* p) {
    // Each child's code starts where the one before it ended, so operands stand in source order. A
    // null from one child stops the loop and is passed on; without children p comes back
    // unchanged.
    for (TokenRecord* c = n->firstChild; c != nullptr && p != nullptr; c = c->nextSibling)
        p = emit(em, c, p);
    return p;
}

// [0x10B40000 | size][value] for the value just written at p + 1.
Word* finish_constant(Emitter& em, Word* p, const TokenRecord* n) {
    Word* value = p + CONSTANT_VALUE;
    if (is_error_header(*value)) {
        em.error = value;
        return nullptr;
    }
    Word size = value_size(value);
    // The size shares the instruction word with the id, so a larger value could not be encoded.
    if (size > MAX_OPERANDS) return fail(em, p, TOO_LONG, n);
    p[0] = instruction_word(Token_constant, size);
    return p + 1 + size;
}

// The constant form of the node's own text; a text that does not convert
// is reported at the token.
Word* emit_literal(Emitter& em, TokenRecord* n, Word* p) {
    if (!room(em, p, 2)) return nullptr;
    // The most common constant, decimal digits that cannot overflow, is read
    // from the characters as parse_constant reads it.
    constexpr int SURE_DIGITS = 18;
    std::int64_t value = 0;
    int digits = 0;
    const lchar* c = n->textStart;
    // Eighteen nines are below the 64-bit limit of about 9.22e18, while nineteen digits can pass
    // it. The text "42" gives 4, then 42, and ends the loop at the end of the text.
    for (; !at_end(c, n->textEnd) && is_digit(c->ch) && digits < SURE_DIGITS; c = c->next) {
        value = value * 10 + (c->ch - u'0');
        ++digits;
    }
    // Only a text of nothing but digits is finished here. "4.2" stops at the point and a
    // nineteen-digit number stops one digit short, so both fall through to parse_constant, which
    // starts again from the whole text.
    if (digits > 0 && at_end(c, n->textEnd)) {
        push_integer(p + CONSTANT_VALUE, value);
        return finish_constant(em, p, n);
    }
    // The shared text is empty when memory ran out: that is no empty constant.
    const char16_t* text = lchar_to_wide(n->textStart, n->textEnd);
    if (text[0] == 0 && !at_end(n->textStart, n->textEnd)) return fail(em, p, NO_MEMORY, n);
    parse_constant(p + CONSTANT_VALUE, text);
    if (is_error_header(p[CONSTANT_VALUE])) {
        // parse_constant sees a copied text without source positions, so its message goes into a
        // new error that carries the node's range.
        error_at(p, BAD_CONSTANT, n->textStart, n->textEnd, error_text(p + CONSTANT_VALUE));
        em.error = p;
        return nullptr;
    }
    return finish_constant(em, p, n);
}

// A reference: the constant form of the target's absolute path.
Word* emit_reference(Emitter& em, TokenRecord* n, Word* p) {
    if (!room(em, p, 2)) return nullptr;
    // The path goes into the code as a value, unlike in emit_call, which stores the target's
    // address.
    path_text(p + CONSTANT_VALUE, static_cast<const component*>(n->target));
    return finish_constant(em, p, n);
}

Word* emit_comma(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || !room(em, p, 1 + COMMA_OPERANDS)) return nullptr;
    // One node holds all the operands the parser joined: three children give three pieces of code
    // and a single instruction with count 3.
    Word count = 0;
    for (TokenRecord* c = n->firstChild; c != nullptr; c = c->nextSibling)
        ++count;
    p[0] = instruction_word(CommaSeparator, COMMA_OPERANDS);
    p[COMMA_COUNT] = count;
    return p + 1 + COMMA_OPERANDS;
}

// [Code_skip 0][left code][Code_skip to the Replacement][gap][Replacement ...]
// [right code][Code_replacement_end]
Word* emit_replacement(Emitter& em, TokenRecord* n, Word* q) {
    TokenRecord* left = n->firstChild;
    // With a single child, firstChild and lastChild are the same node, so this also catches a
    // missing operand.
    TokenRecord* right = n->lastChild;
    if (left == nullptr || right == left) return fail(em, q, MALFORMED, n);
    if (!room(em, q, 1)) return nullptr;
    q[0] = instruction_word(Code_skip, 0);
    Word* area = q + 1;
    // Must be set before either side is emitted: emit_lhs accepts only a Replacement with this
    // field set, and measures its distance from here.
    n->codePosition = area;
    Word* e = emit(em, left, area);
    if (e == nullptr) return nullptr;
    // Counted from q, not from area, so it is one more than the left code's length. That extra
    // word guarantees space for the Code_skip at e even when the left code would fill the area
    // exactly.
    std::size_t need = std::size_t(e - q);
    std::size_t area_words = (need + VALUE_AREA_STEP - 1) / VALUE_AREA_STEP * VALUE_AREA_STEP;
    // The interpreter later makes the leading skip jump over the whole area.
    if (area_words > MAX_OPERANDS) return fail(em, q, TOO_LONG, n);
    if (!room(em, e, std::size_t(area + area_words - e) + 1 + REPLACEMENT_OPERANDS)) return nullptr;
    Word* x = area + area_words;
    // Lands on x: if x is 4 words after e, the operand is 3 and covers the three cleared words
    // between them.
    e[0] = instruction_word(Code_skip, Word(x - e - 1));
    for (Word* w = e + 1; w < x; ++w)
        *w = 0;
    // The right side is emitted behind the space kept for the Replacement instruction at x. That
    // instruction is written last, because its REPLACEMENT_AFTER operand needs the end of the
    // right code.
    Word* f = emit(em, right, replacement_right_side(x));
    if (f == nullptr || !room(em, f, 1 + REPLACEMENT_END_OPERANDS)) return nullptr;
    f[0] = instruction_word(Code_replacement_end, REPLACEMENT_END_OPERANDS);
    f[REPLACEMENT_END_BACK] = Word(f - x);
    Word* after = f + 1 + REPLACEMENT_END_OPERANDS;
    write_token_instruction(x, Replacement, REPLACEMENT_OPERANDS, n->textStart, n->textEnd);
    set_operand_address(x, REPLACEMENT_OWNER, n->context);
    x[REPLACEMENT_STAMP] = 0;
    x[REPLACEMENT_AREA] = Word(area_words);
    x[REPLACEMENT_AFTER] = Word(after - x);
    return after;
}

// [condition][ConditionAsk ... to the else part][then part][Code_skip over the
// else part][else part]
Word* emit_condition(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* condition = n->firstChild;
    TokenRecord* choice = n->lastChild;
    if (condition == nullptr) return fail(em, p, MALFORMED, n);
    Word* s = emit(em, condition, p);
    if (s == nullptr) return nullptr;
    // The test for the same node comes first: with one child there is no second operand at all,
    // and the condition must not be taken for the choice.
    if (choice == condition || choice->id != ConditionChoose)
        return fail_message(em, s, Expect_Choice_After, n);
    TokenRecord* then_part = choice->firstChild;
    TokenRecord* else_part = choice->lastChild;
    if (then_part == nullptr || else_part == then_part) return fail(em, s, MALFORMED, choice);
    if (!room(em, s, 1 + CONDITION_OPERANDS)) return nullptr;
    Word* t = emit(em, then_part, condition_true_branch(s));
    if (t == nullptr || !room(em, t, 1)) return nullptr;
    // The word at t stays free for the skip over the else part, whose length is not known yet.
    Word* u = emit(em, else_part, t + 1);
    if (u == nullptr) return nullptr;
    // Only this length needs the check, since it is packed into the instruction word; the jump at
    // CONDITION_JUMP has a word of its own.
    if (std::size_t(u - t - 1) > MAX_OPERANDS) return fail(em, s, TOO_LONG, n);
    write_token_instruction(s, ConditionAsk, CONDITION_OPERANDS, n->textStart, n->textEnd);
    // If the then part ends 10 words after s, the jump is 11 and leads to the else part. An else
    // part of 5 words makes the skip at t 5, which ends at u.
    s[CONDITION_JUMP] = Word(t + 1 - s);
    t[0] = instruction_word(Code_skip, Word(u - t - 1));
    return u;
}

// [Func_try][alternative][Code_try_next] ... [alternative][Code_try_last]
Word* emit_try(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* argument = n->firstChild;
    if (argument == nullptr) return fail(em, p, MALFORMED, n);
    if (head(em, p, Func_try, OPERATOR_OPERANDS, n) == nullptr) return nullptr;
    p = next_instruction(p);
    // The separator node is taken apart here and never emitted itself, so its children become
    // alternatives and not the items of a list. Any other argument is the only alternative.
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
    // The nearest enclosing replacement wins, so in nested ones the inner left-hand side is meant.
    while (r != nullptr && (r->id != Replacement || r->codePosition == nullptr))
        r = r->parent;
    if (r == nullptr) return fail(em, p, MALFORMED, n);
    if (!room(em, p, 1 + LHS_OPERANDS)) return nullptr;
    p[0] = instruction_word(Token_LHS, LHS_OPERANDS);
    p[LHS_DISTANCE] = Word(p - r->codePosition);
    return p + 1 + LHS_OPERANDS;
}

Word* emit_name(Emitter& em, TokenRecord* n, Word* p) {
    // Without a context the text is a parameter list, where a name is data and is emitted as a
    // constant; elsewhere it becomes the index of a parameter.
    if (n->context == nullptr) return emit_literal(em, n, p);
    if (!room(em, p, 1 + PARAMETER_OPERANDS)) return nullptr;
    p[0] = instruction_word(Token_name, PARAMETER_OPERANDS);
    p[PARAMETER_INDEX] = Word(n->paramIndex);
    return p + 1 + PARAMETER_OPERANDS;
}

// The argument's code (for .name(...)), then the owner's; then Token_member or
// Code_member_call.
Word* emit_member(Emitter& em, TokenRecord* n, Word* p) {
    TokenRecord* first = n->firstChild;
    TokenRecord* last = n->lastChild;
    if (last == nullptr) return fail(em, p, MALFORMED, n);
    // The last child is the argument when there are two and the owner when there is one; the test
    // below keeps a lone owner from being emitted twice.
    p = emit(em, last, p);
    if (p != nullptr && first != last) p = emit(em, first, p);
    if (p == nullptr) return nullptr;
    Word id = (n->kind & FUNCTION) ? Code_member_call : Token_member;
    if (head(em, p, id, MEMBER_OPERANDS, n) == nullptr) return nullptr;
    set_operand_address(p, MEMBER_OWNER, n->context);
    return next_instruction(p);
}

Word* emit_outsider(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, Token_outsider, OUTSIDER_OPERANDS, n) == nullptr)
        return nullptr;
    p[OUTSIDER_ID] = n->outsiderId;
    return next_instruction(p);
}

Word* emit_call(Emitter& em, TokenRecord* n, Word* p) {
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, Token_call, CALL_OPERANDS, n) == nullptr) return nullptr;
    set_operand_address(p, CALL_TARGET, n->target);
    return next_instruction(p);
}

// Takes the first free position and returns the one after the node's code, or null on failure.
// Each tree level costs at least one host call, hence the stack check before anything else.
Word* emit(Emitter& em, TokenRecord* n, Word* p) {
    if (host_stack_exhausted()) return fail(em, p, TOO_DEEP, n);
    switch (n->id) {
        case CommaSeparator: return emit_comma(em, n, p);
        case Replacement: return emit_replacement(em, n, p);
        case ConditionAsk: return emit_condition(em, n, p);
        // emit_condition takes its own choice node apart without coming here, so one that arrives
        // has no matching question.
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
    // A range test: an id placed between these two would be emitted as a single word, without its
    // operands' code.
    if (n->id >= Const_true && n->id <= Const_i) {
        if (!room(em, p, 1)) return nullptr;
        *p = instruction_word(n->id, 0);
        return p + 1;
    }
    p = emit_children(em, n, p);
    if (p == nullptr || head(em, p, n->id, OPERATOR_OPERANDS, n) == nullptr) return nullptr;
    return next_instruction(p);
}

} // namespace

Word* emit_code_block(Word* out, TokenRecord* root, component* context) {
    if (!stack_fits(out, CODE_HEADER_WORDS)) return stack_full_error(out);
    Emitter em;
    Word* first = code_start(out);
    Word* p = root->firstChild != nullptr ? emit(em, root->firstChild, first) : nullptr;
    // An empty expression has no child and so no error yet; every other null has already recorded
    // one.
    if (p == nullptr && em.error == nullptr) fail(em, out, MALFORMED, root);
    // Asks for the longer end instruction in both cases, plus one word for the trailer.
    if (p != nullptr && room(em, p, 1 + END_OWNER_OPERANDS + 1)) {
        if (context != nullptr) {
            p[0] = instruction_word(Code_end, END_OWNER_OPERANDS);
            set_operand_address(p, END_OWNER, context);
        } else {
            p[0] = instruction_word(Code_end, 0);
        }
        p = next_instruction(p);
        // Counts the end instruction but neither header nor trailer: 7 words of instructions give
        // 7 here, and the trailer is made from 7 + CODE_HEADER_WORDS.
        Word n = Word(p - first);
        out[0] = tuple_header(1);
        out[1] = n;
        *p = trailer_word(n + CODE_HEADER_WORDS);
        return p + 1;
    }
    // Callers look for the error at out, so it replaces the unfinished code there.
    return value_copy(out, em.error);
}

} // namespace zfet
