// The expression parser: tokens become tree nodes by precedence climbing over
// their records, with the checks of brackets, token order and the end of the
// expression; then the tree is emitted as code. The nodes of a compilation
// are taken one after the other from blocks of their own and all given back
// where it ends, whatever the outcome.
#include "compiler/compile.h"

#include <new>

#include "compiler/emit.h"
#include "compiler/lexer.h"
#include "support/memory.h"
#include "support/text.h"
#include "tables/tables.h"
#include "tables/tokens.h"
#include "values/error.h"
#include "values/value.h"

#if defined(ZFET_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace zfet {

namespace {

constexpr auto TOO_MANY_BRACKETS = on_token(u"Brackets are nested more than %5 deep.");
constexpr auto NO_MEMORY = on_token(u"Out of memory.");
constexpr auto MALFORMED = on_token(u"Invalid expression.");

char16_t closing_of(char16_t open) {
    return open == u'(' ? u')' : open == u'{' ? u'}' : u']';
}

char16_t opening_of(char16_t close) {
    return close == u')' ? u'(' : close == u'}' ? u'{' : u'[';
}

// The nodes of the trees being built: taken in order from blocks of the
// engine's memory, and given back all at once where the compilation that
// took them ends (compilations nest, and an inner one ends first). The
// oldest block stays for the next compilation; the others go when the
// outermost one ends.
constexpr std::size_t BLOCK_NODES = 256;
struct node_block {
    node_block* previous;
    TokenRecord nodes[BLOCK_NODES];
};
node_block* newest = nullptr;
std::size_t taken = 0; // nodes of the newest block in use

struct node_mark {
    node_block* block;
    std::size_t taken;
};

#if defined(ZFET_ADDRESS_SANITIZER)
// Nodes not in use are poisoned, so that a use after the end of their
// compilation is reported.
void poison_nodes(TokenRecord* from, std::size_t n) {
    ASAN_POISON_MEMORY_REGION(from, n * sizeof(TokenRecord));
}
void unpoison_nodes(TokenRecord* from, std::size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(from, n * sizeof(TokenRecord));
}
#else
void poison_nodes(TokenRecord*, std::size_t) {}
void unpoison_nodes(TokenRecord*, std::size_t) {}
#endif

TokenRecord* new_node(const TokenRecord& from) {
    if (newest == nullptr || taken == BLOCK_NODES) {
        auto* b = static_cast<node_block*>(mem_resize(nullptr, sizeof(node_block), "Expression"));
        if (b == nullptr) return nullptr;
        b->previous = newest;
        poison_nodes(b->nodes, BLOCK_NODES);
        newest = b;
        taken = 0;
    }
    TokenRecord* block = &newest->nodes[taken++];
    unpoison_nodes(block, 1);
    auto* n = new (block) TokenRecord(from);
    n->parent = n->firstChild = n->lastChild = n->nextSibling = n->prevSibling = nullptr;
    n->codePosition = nullptr;
    return n;
}

// Every node taken since the mark goes back; at the outermost level (the
// mark of no block) the oldest block stays, empty.
void release_nodes(node_mark mark) {
    while (newest != mark.block && newest->previous != nullptr) {
        node_block* previous = newest->previous;
        mem_resize(newest, 0, "Expression");
        newest = previous;
        taken = BLOCK_NODES; // a block before the newest is full
    }
    std::size_t keep = newest == mark.block ? mark.taken : 0;
    if (newest != nullptr) poison_nodes(newest->nodes + keep, taken - keep);
    taken = keep;
}

// Puts replacement in the place of child among the parent's children.
void replace_child(TokenRecord* parent, TokenRecord* child, TokenRecord* replacement) {
    replacement->parent = parent;
    replacement->prevSibling = child->prevSibling;
    replacement->nextSibling = child->nextSibling;
    if (child->prevSibling != nullptr)
        child->prevSibling->nextSibling = replacement;
    else
        parent->firstChild = replacement;
    if (child->nextSibling != nullptr)
        child->nextSibling->prevSibling = replacement;
    else
        parent->lastChild = replacement;
    child->parent = child->prevSibling = child->nextSibling = nullptr;
}

void append_child(TokenRecord* parent, TokenRecord* child) {
    child->parent = parent;
    child->prevSibling = parent->lastChild;
    child->nextSibling = nullptr;
    if (parent->lastChild != nullptr)
        parent->lastChild->nextSibling = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
}

struct Parser {
    Word* out;
    component* context;
    TokenRecord* root;
    TokenRecord* current;
    const TokenRecord* previous;
    char16_t brackets[MAX_BRACKET_DEPTH];
    int depth = 0;
};

Word* fail_at(Parser& ps, const char16_t* format, lstring range, const char16_t* a = nullptr,
              const char16_t* b = nullptr) {
    const char16_t* args[] = {format, a, b};
    int count = b != nullptr ? 3 : a != nullptr ? 2 : 1;
    return error_make_at(ps.out, 0, args, count, range.start, range.end);
}

Word* fail_message(Parser& ps, Word message, lstring range, const char16_t* a = nullptr,
                   const char16_t* b = nullptr) {
    return fail_at(ps, message_text(message), range, a, b);
}

// Brackets: pushes an opening one, pairs a closing one. Null when fine.
Word* check_bracket(Parser& ps, const TokenRecord* token, lstring range) {
    char16_t c = range.start->ch;
    if (token->kind & OPEN_BRACKET) {
        if (ps.depth == MAX_BRACKET_DEPTH)
            return fail_at(ps, TOO_MANY_BRACKETS, range, number_text(0, MAX_BRACKET_DEPTH));
        ps.brackets[ps.depth++] = c;
    } else if (token->kind & CLOSE_BRACKET) {
        char16_t expected[2] = {0, 0};
        if (ps.depth == 0) {
            expected[0] = opening_of(c);
            return fail_message(ps, Bracket_Match_None, range, expected);
        }
        char16_t open = ps.brackets[--ps.depth];
        if (closing_of(open) != c) {
            expected[0] = closing_of(open);
            return fail_message(ps, Bracket_Match_Invalid, range, expected);
        }
    }
    return nullptr;
}

// Moves the current node up to where an operator of this binding attaches.
void climb(Parser& ps, const TokenRecord* token) {
    std::int32_t p = token->precedence;
    if (token->kind & RIGHT_TO_LEFT) {
        while (ps.current->parent != nullptr && p < ps.current->precedence)
            ps.current = ps.current->parent;
    } else {
        while (ps.current->parent != nullptr && ps.current->precedence >= p)
            ps.current = ps.current->parent;
    }
}

// The climb has stopped at the innermost open bracket: its content takes
// its place and the bracket node leaves the tree (its memory goes with the
// compilation's nodes).
Word* close_bracket(Parser& ps, lstring range) {
    TokenRecord* bracket = ps.current;
    TokenRecord* parent = bracket->parent;
    TokenRecord* content = bracket->firstChild;
    if (parent == nullptr || !(bracket->kind & OPEN_BRACKET) || content == nullptr)
        return fail_at(ps, MALFORMED, range);
    bracket->firstChild = content->nextSibling;
    if (content->nextSibling != nullptr) content->nextSibling->prevSibling = nullptr;
    content->nextSibling = nullptr;
    replace_child(parent, bracket, content);
    ps.current = parent;
    return nullptr;
}

void attach(Parser& ps, TokenRecord* node) {
    TokenRecord* current = ps.current;
    if (current->firstChild == nullptr || (node->kind & START)) {
        append_child(current, node);
        return;
    }
    // A binary or postfix operator: its left operand is the last child.
    TokenRecord* left = current->lastChild;
    replace_child(current, left, node);
    append_child(node, left);
}

// The text of a := node is its left-hand side: from the end of its parent's
// text up to the := symbol. A parent that is itself a := node holds its own
// left-hand side, which ends where its two-character symbol begins; the
// inner left-hand side starts after that symbol, so that writing a value
// back never overwrites the outer :=.
void set_left_hand_text(TokenRecord* node) {
    const TokenRecord* parent = node->parent;
    lchar* from = parent->textEnd;
    if (parent->id == Replacement && from != nullptr && from->next != nullptr)
        from = from->next->next;
    node->textEnd = node->textStart;
    node->textStart = from;
}

// Reads the whole text into the tree under ps.root. Null on success, else
// the position after the error value at ps.out.
Word* parse(Parser& ps, lchar* start, lchar* end) {
    lstring input{start, end};
    for (;;) {
        lstring range;
        TokenRecord* token = next_token(ps.out, input, range, ps.previous, ps.context);
        if (token == nullptr) {
            if (range.start != range.end || !at_end(input.start, input.end))
                return after_value(ps.out);
            break;
        }
        Word kind = token->kind;
        if (ps.context == nullptr && !(kind & (OPEN_BRACKET | CLOSE_BRACKET | NAME | SEPARATOR)))
            return fail_message(ps, IsNot_ValueStructure, range);
        if (Word* e = check_bracket(ps, token, range)) return e;
        if (!(token->mayFollow & ps.previous->kind))
            return fail_message(ps, Invalid_Expression_Syntax, range);
        if (!(kind & START)) climb(ps, token);
        if (kind & CLOSE_BRACKET) {
            if (Word* e = close_bracket(ps, range)) return e;
            ps.previous = token;
            continue;
        }
        if ((kind & SEPARATOR) && (ps.current->kind & SEPARATOR)) {
            // Further operands join the separator node already there.
            ps.previous = ps.current;
            continue;
        }
        TokenRecord* node = new_node(*token);
        if (node == nullptr) return fail_at(ps, NO_MEMORY, range);
        node->textStart = range.start;
        node->textEnd = range.end;
        if (node->context == nullptr) node->context = ps.context;
        attach(ps, node);
        if (node->id == Replacement) set_left_hand_text(node);
        ps.previous = ps.current = node;
    }
    lchar* at = input.start != nullptr ? input.start : start;
    lstring end_range{at, at};
    if (ps.depth > 0)
        return fail_message(ps, Lacking_Bracket, end_range, number_text(0, ps.depth),
                            ps.depth == 1 ? u"" : u"s");
    if (!(ps.previous->kind & OPERAND_END))
        return fail_message(ps, Invalid_Expression_End, end_range);
    return nullptr;
}

} // namespace

void release_compile_nodes() {
    while (newest != nullptr) {
        node_block* previous = newest->previous;
        mem_resize(newest, 0, "Expression");
        newest = previous;
    }
    taken = 0;
}

Word* compile_expression(Word* out, lchar* start, lchar* end, component* context) {
    if (start == nullptr) return out;
    // The outermost compilation starts from no block, a nested one where
    // the one around it stands.
    static int depth = 0;
    const node_mark mark{depth == 0 ? nullptr : newest, taken};
    static TokenRecord* open = nullptr;
    if (open == nullptr || open->id != OpenedBracket1) open = find_operator(OpenedBracket1);
    TokenRecord* root = new_node(*open);
    if (root == nullptr) {
        release_nodes(mark);
        return error_at(out, NO_MEMORY, start, start);
    }
    root->textStart = root->textEnd = start;
    root->context = context;
    ++depth;
    // The bracket stack is written before it is read.
    Parser ps;
    ps.out = out;
    ps.context = context;
    ps.root = ps.current = root;
    ps.previous = root;
    Word* result = parse(ps, start, end);
    if (result == nullptr) result = emit_code_block(out, root, context);
    --depth;
    release_nodes(mark);
    return result;
}

} // namespace zfet
