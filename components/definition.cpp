// Definition texts: the statement splitter, the name and direct-string
// checks, parameter lists and container texts read from files.
#include "components/definition.h"

#include <cstring>

#include "compiler/compile.h"
#include "compiler/lexer.h"
#include "interpreter/interpret.h"
#include "interpreter/machine.h"
#include "support/memory.h"
#include "support/text.h"
#include "support/textfile.h"
#include "tables/tokens.h"
#include "values/error.h"
#include "values/file_text.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t EMPTY_INPUT[] = u"Empty input.";
constexpr auto NO_BRACE = at_place(u"Expected '{' directly after \\zfet.");
constexpr auto NO_CLOSING_BRACE = at_place(u"Expected a closing '}'.");
constexpr auto NO_CLOSING_PARENTHESIS = at_place(u"Expected a closing ')'.");
constexpr auto ONLY_ZFET = on_token(u"Expected \\zfet{ only.");
constexpr auto NOT_A_NAME = on_token(u"Expected a component name instead.");
constexpr auto NO_ASSIGNMENT = on_token(u"Expected assignment '=' instead.");
constexpr auto NOT_DIRECT = on_token(u"Given name must be a direct string.");
constexpr auto STRING_TOO_LONG = at_place(u"String of length %s is too long.");
constexpr auto BAD_NAME = on_token(u"Must not contain '|' and not "
                                   u"be \"\", \".\" nor \"..\".");
constexpr auto PARAMETER_TOO_LONG = at_place(u"Function parameter is too long.");
constexpr auto NO_MEMORY = at_place(u"Out of memory.");

const char16_t* const ACCESS_KEYWORDS[] = {u"private", u"enclosed", u"protected", u"public",
                                           u"replace"};

bool fail_at(Word* out, const char16_t* format, const lchar* first, const lchar* end) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, first, end);
    return false;
}

// The result of reading one token.
enum class read { token, end, failed };

struct reader {
    Word* out;
    lstring input; // the rest of the text
    lstring range; // the last token's text
    TokenRecord* token = nullptr;

    read next() {
        token = next_token(out, input, range, nullptr, nullptr);
        if (token != nullptr) return read::token;
        return range.start == range.end && at_end(input.start, input.end) ? read::end
                                                                          : read::failed;
    }
    // Whether the text has no further token (a lexer failure counts as one:
    // the caller reads it and fails with its error).
    bool nothing_follows() {
        lstring in = input, r;
        return next_token(nullptr, in, r, nullptr, nullptr) == nullptr && r.start == r.end &&
               at_end(in.start, in.end);
    }
    bool token_is(const char* text) const { return lchar_is_narrow(range.start, range.end, text); }
    // Where a message about a missing token points: the last token, else
    // the end of the text.
    lchar* here() const { return range.start != nullptr ? range.start : input.start; }
};

// The character that closes the bracket at `open`, counting every bracket
// character outside comments (those inside string constants too); null when
// the text ends first.
lchar* matching(lchar* open, const lchar* end, char16_t opening, char16_t closing) {
    int depth = 0;
    for (lchar* p = open; !at_end(p, end);) {
        if (p->ch == u'#') {
            p = skip_comment(p, end);
            continue;
        }
        if (p->ch == opening) {
            ++depth;
        } else if (p->ch == closing && --depth == 0) {
            return p;
        }
        p = p->next;
    }
    return nullptr;
}

int access_keyword(const reader& r) {
    if (r.token->id != Token_name) return -1;
    char16_t first = r.range.start->ch;
    for (int a = 0; a <= ACCESS_REPLACE; ++a)
        if (first == ACCESS_KEYWORDS[a][0] &&
            lchar_compare_wide(r.range.start, r.range.end, ACCESS_KEYWORDS[a]) == 0)
            return a;
    return -1;
}

// The parameter list at the '(' just read: its range runs to after the
// matching ')', and the input goes on there.
bool read_parameters(reader& r, statement& s) {
    lchar* open = r.range.start;
    lchar* close = matching(open, r.input.end, u'(', u')');
    if (close == nullptr) return fail_at(r.out, NO_CLOSING_PARENTHESIS, open, open->next);
    s.parameters = {open, close->next};
    r.input.start = close->next;
    return true;
}

// The end of the text: its end, or the terminator of an owned chain.
lchar* text_end(lchar* p, const lchar* end) {
    while (!at_end(p, end))
        p = p->next;
    return p;
}

// The expression from start to the next ';' token, or to the end of the
// text. A lexer failure inside the expression ends it with the text: the
// compiler reports that error in its place.
void read_expression(reader& r, statement& s, lchar* start) {
    bool failed = false;
    if (lchar* semicolon = statement_end(r.out, r.input, &failed)) {
        s.value = {start, semicolon};
        return;
    }
    if (failed) r.input.start = text_end(r.input.start, r.input.end);
    s.value = {start, r.input.start};
}

// The token just read must be '=', and the expression follows it.
bool read_assignment(reader& r, statement& s, read got) {
    if (got == read::failed) return false;
    if (got == read::end || !r.token_is("=")) {
        lchar* at = got == read::end ? r.input.start : r.range.start;
        return fail_at(r.out, NO_ASSIGNMENT, at, got == read::end ? at : r.range.end);
    }
    read_expression(r, s, r.input.start);
    return true;
}

bool is_blank(const lstring& text) {
    return lchar_is_blank(text.start, text.end, 0);
}

} // namespace

statement_step read_statement(Word* out, lstring* input, bool first, statement* s) {
    reader r{out, *input, {}};
    *s = statement{};
    auto done = [&](statement_step step) {
        *input = r.input;
        s->after = r.input.start;
        return step;
    };
    if (first) {
        // The container's own statement, with parameters only when the text
        // begins with \( itself.
        lchar* start = input->start;
        lchar* second = start->next;
        if (start->ch == u'\\' && !at_end(second, input->end) && second->ch == u'(') {
            r.input.start = second;
            if (r.next() != read::token) return statement_step::failed;
            if (!read_parameters(r, *s)) return statement_step::failed;
            if (!read_assignment(r, *s, r.next())) return statement_step::failed;
        } else {
            read_expression(r, *s, start);
        }
        return done(statement_step::read);
    }
    read k = r.next();
    if (k == read::end) return done(statement_step::end);
    if (k == read::failed) return statement_step::failed;
    s->access = ACCESS_PROTECTED;
    int keyword = access_keyword(r);
    if (keyword >= 0) {
        s->access = keyword;
        k = r.next();
        if (k == read::end) return done(statement_step::end); // a trailing keyword is dropped
        if (k == read::failed) return statement_step::failed;
    }
    if (r.token->id == Token_name && r.token_is("\\zfet")) {
        lchar* brace = r.range.end;
        if (at_end(brace, r.input.end) || brace->ch != u'{') {
            if (r.nothing_follows()) return done(statement_step::end);
            lchar* at = at_end(brace, r.input.end) ? r.range.start : brace;
            fail_at(out, NO_BRACE, at, at->next);
            return statement_step::failed;
        }
        lchar* close = matching(brace, r.input.end, u'{', u'}');
        if (close == nullptr) {
            fail_at(out, NO_CLOSING_BRACE, brace, brace->next);
            return statement_step::failed;
        }
        s->value = {brace->next, close};
        s->block = true;
        r.input.start = close->next;
        return done(statement_step::read);
    }
    bool backslash = r.range.start->ch == u'\\';
    if (r.token->id != Token_name || backslash) {
        if (r.nothing_follows()) return done(statement_step::end); // a trailing token is dropped
        fail_at(out, backslash ? ONLY_ZFET : NOT_A_NAME, r.range.start, r.range.end);
        return statement_step::failed;
    }
    s->name = r.range;
    k = r.next();
    if (k == read::end) return done(statement_step::end); // a trailing name is dropped
    if (k == read::failed) return statement_step::failed;
    if (r.token_is("(")) {
        if (!read_parameters(r, *s)) return statement_step::failed;
        k = r.next();
    }
    if (!read_assignment(r, *s, k)) return statement_step::failed;
    return done(statement_step::read);
}

namespace {

bool add_statement(Word* out, linked_list* statements, const statement& s, const lchar* at) {
    void* node = list_new_node(&s, sizeof s);
    if (node == nullptr) return fail_at(out, NO_MEMORY, at, nullptr);
    list_push_back(statements, node);
    return true;
}

} // namespace

bool split_statements(Word* out, lstring text, linked_list* statements) {
    if (text.start == nullptr || is_blank(text)) {
        error_make_text(out, EMPTY_INPUT);
        return false;
    }
    lstring input = text;
    for (bool first = true;; first = false) {
        statement s;
        statement_step step = read_statement(out, &input, first, &s);
        if (step == statement_step::failed) return false;
        if (step == statement_step::end) return true;
        // Where a failure to keep it points: the text's start, the brace of a
        // block, or the name.
        const lchar* at = first ? text.start : s.block ? s.value.start->prev : s.name.start;
        if (!add_statement(out, statements, s, at)) return false;
    }
}

bool name_check(lstring name) {
    if (lstring_empty(name)) return false;
    if (lchar_compare_narrow(name.start, name.end, ".") == 0 ||
        lchar_compare_narrow(name.start, name.end, "..") == 0)
        return false;
    for (const lchar* c = name.start; !at_end(c, name.end); c = c->next)
        if (c->ch == u'|') return false;
    return true;
}

void name_check_error(Word* out, lstring name) {
    fail_at(out, BAD_NAME, name.start, name.end);
}

bool direct_string_check(Word* out, lstring value, lstring* string) {
    reader r{out, value, {}};
    read k = r.next();
    if (k == read::failed) return false;
    if (k == read::end || r.range.start->ch != u'"' ||
        !lchar_is_blank(r.input.start, r.input.end, 0)) {
        lchar* at = k == read::end ? value.start : r.range.start;
        return fail_at(out, NOT_DIRECT, at, k == read::end ? value.end : r.range.end);
    }
    // The characters between the quotes: the last one of the range closes.
    lchar* first = r.range.start->next;
    lchar* closing = first;
    int length = 0;
    while (closing->next != r.range.end) {
        closing = closing->next;
        ++length;
    }
    if (length >= MAX_CONTAINER_NAME) {
        error_at(out, STRING_TOO_LONG, r.range.start, r.range.end, number_text(0, length));
        return false;
    }
    lstring inner{first, closing};
    if (!name_check(inner)) return fail_at(out, BAD_NAME, r.range.start, r.range.end);
    *string = inner;
    return true;
}

bool compile_parameters(Word* out, lstring parameters, parameter_list* list) {
    Word* end = compile_expression(out, parameters.start, parameters.end, nullptr);
    if (end == out) {
        list->count = 0;
        return true;
    }
    if (is_error_header(*out)) return false;
    // Run the code once with an entry frame of its own above it.
    Word* frame = end;
    if (!stack_fits(frame, FRAME_WORDS + 2)) {
        stack_full_error(out);
        return false;
    }
    std::memset(frame, 0, FRAME_WORDS * sizeof(Word));
    store_frame_address(frame + FRAME_RETURN, nullptr);
    store_frame_address(frame + FRAME_CONTEXT, nullptr);
    Word* top = interpret(frame, out);
    Word* v = value_resolve(frame);
    if (v == nullptr || is_error_header(*v)) {
        value_move_down(out, top);
        return false;
    }
    Word size = value_size(v);
    std::int64_t names = tuple_count_values(v);
    if (std::size_t(size) + 1 > std::size_t(PARAMETER_WORDS) || names < 0)
        return fail_at(out, PARAMETER_TOO_LONG, parameters.start, parameters.end);
    auto* block = static_cast<Word*>(mem_resize(
        nullptr, static_cast<long long>((std::size_t(size) + 1) * sizeof(Word)), "parameters"));
    if (block == nullptr) return fail_at(out, NO_MEMORY, parameters.start, parameters.end);
    std::memmove(block, v, std::size_t(size) * sizeof(Word));
    block[size] = trailer_word(size);
    list->count = Word(names + 1);
    list->value = block;
    return true;
}

bool load_definition_file(Word* out, const char16_t* file, const char16_t* source, lstring* text) {
    load_text_file(file, out);
    if (is_error_header(*out)) return false;
    *text = lchar_from_wide(nullptr, nullptr, string_chars(out), source);
    if (text->start != nullptr) return true;
    error_out_of_memory(out);
    return false;
}

} // namespace zfet
