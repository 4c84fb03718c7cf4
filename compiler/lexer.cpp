// The lexer: whitespace and comments, numbers, symbols, member access, quoted
// constants and words, and the resolution of a word in the context of the
// component being compiled.
#include "compiler/lexer.h"

#include "components/component.h"
#include "components/lookup.h"
#include "components/prepare.h"
#include "support/avl.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// Tested against the id the host gives for a word: set, the outsider token gets FUNCTION, clear,
// VARIABLE. The whole id, this bit included, goes into outsiderId.
constexpr Word OUTSIDER_TAKES_ARGUMENT = 0x10000000u;

constexpr auto NO_MEMBER_NAME = at_place(u"Expected a name directly after '.'.");
constexpr auto NO_CLOSING_QUOTE = at_place(u"Expected a closing '%s'.");
constexpr auto WORD_TOO_LONG = at_place(u"Word of length %5 is too long.");
constexpr auto NOT_A_WORD = on_token(u"Expected a valid word instead.");
constexpr auto NO_MEMORY = on_token(u"Out of memory.");

bool is_ascii_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Printable ASCII other than letters, digits, _ and \, and the bullet.
bool is_stop(char16_t c) {
    // The bullet lies above 127, so it must be tested before the range check below turns it away.
    if (c == 0x2022) return true;
    if (c <= 32 || c >= 127) return false;
    return !is_digit(c) && !is_ascii_letter(c) && c != u'_' && c != u'\\';
}

// Past whitespace, line comments and nested block comments.
lchar* skip_blank(lchar* p, const lchar* end) {
    while (!at_end(p, end)) {
        if (is_space(p->ch)) {
            p = p->next;
            continue;
        }
        if (p->ch != u'#') break;
        // A line comment leaves p on its line feed, so the loop has to look again rather than
        // return here.
        p = skip_comment(p, end);
    }
    return p;
}

// The length of the symbol name when the input starts with it, else 0.
int match_symbol(const lchar* p, const lchar* end, const char16_t* name) {
    int n = 0;
    // This compares a prefix only and does not care what follows the symbol. An empty name gives
    // 0, the same as no match.
    for (; name[n] != 0; ++n, p = p->next)
        if (at_end(p, end) || p->ch != name[n]) return 0;
    return n;
}

// Returns p itself with length 0 when the first character cannot be in a word; the callers turn
// that into an error.
lchar* word_end(lchar* p, const lchar* end, int* length) {
    int n = 0;
    while (!at_end(p, end) && is_word_char(p->ch)) {
        p = p->next;
        ++n;
    }
    *length = n;
    return p;
}

// An empty text never matches, so a table record without a name cannot be taken for a word.
bool word_is(const lchar* start, const lchar* end, const char16_t* text) {
    return text[0] != 0 && lchar_compare_wide(start, end, text) == 0;
}

// True when the string value v holds exactly the characters of the word.
bool string_equals_word(const Word* v, const lchar* start, const lchar* end) {
    if (!is_string(v)) return false;
    const char16_t* s = string_chars(v);
    Word n = string_length(v);
    // k is checked against n before s[k] is read, and the final comparison turns away a word that
    // is only the beginning of the value: "ab" against "abc" leaves the loop with k = 2 and n = 3.
    Word k = 0;
    for (const lchar* c = start; c != end; c = c->next, ++k)
        if (k >= n || s[k] != c->ch) return false;
    return k == n;
}

// The index of the word among the parameter names of c (nested tuples
// flattened, every member that is not a tuple counted), or -1.
// Not inlined: its array of levels would otherwise stay in the frame of every
// nested compilation of a component that an expression names.
[[gnu::noinline]] int parameter_index(const component* c, const lchar* start, const lchar* end) {
    const parameter_list& list = effective_parameters(c);
    if (list.count < 2) return -1;
    const Word* value = list.value;
    const Word* limit = value + PARAMETER_WORDS;
    struct level {
        const Word* slot;
        Word left;
    };
    // A tuple header takes two words, so the nesting cannot pass this.
    level levels[PARAMETER_WORDS / 2 + 1];
    int depth = 0;
    int index = 0;
    const Word* member = value;
    for (;;) {
        if (member < value || member >= limit) return -1;
        if (is_tuple_header(*member)) {
            if (depth == PARAMETER_WORDS / 2 + 1) return -1;
            levels[depth++] = {member + 2, tuple_count(member)};
        } else {
            if (string_equals_word(member, start, end)) return index;
            ++index;
        }
        // The next member: the next slot of the innermost tuple not done.
        while (depth > 0 && levels[depth - 1].left == 0)
            --depth;
        if (depth == 0) return -1;
        level& l = levels[depth - 1];
        const Word* slot = l.slot;
        if (slot < value || slot >= limit) return -1;
        member = is_offset(*slot) ? slot + low_field(*slot) : slot;
        l.slot = value_next(slot);
        --l.left;
    }
}

// The walk begins at previous itself, so a word directly after a Replacement token qualifies as
// well as one deeper in its subtree. It relies on previous being linked to its parents already.
bool lhs_allowed(const TokenRecord* previous) {
    for (const TokenRecord* n = previous; n != nullptr; n = n->parent)
        if (n->id == Replacement) return true;
    return false;
}

// The container |GLOBAL.ZFET, whose components every expression also sees.
const lstring& global_path() {
    // The range refers to characters kept in the array, so both are static and are built once, on
    // the first call. The path has 12 characters.
    static lchar chars[16];
    static const lstring path = lchar_in_place(chars, 16, u"|GLOBAL.ZFET", u"");
    return path;
}

// Returns null so that a caller can write the error and give up in one statement.
TokenRecord* fail_at(Word* out, const char16_t* format, lchar* start, lchar* end) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, start, end);
    return nullptr;
}

TokenRecord* set_range(lstring& range, lchar* start, lchar* end) {
    range = {start, end};
    return nullptr;
}

// One character of input that the next call reads again.
TokenRecord* rule_token(Word id, lstring& range, lchar* at) {
    range = {at, at->next};
    return find_operator(id);
}

// Finds a component of that name for the word: in the lookup container and
// its type chain, else in |GLOBAL.ZFET (a Private one there does not count).
// The lookups write no error: most words that are no component are found by
// a later rule, and the word that no rule explains gets the error of the
// first lookup from resolve_word.
component* find_named(component* container, lstring word) {
    component* m = find_component(nullptr, container, word);
    if (m != nullptr) return m;
    component* global = find_by_path(nullptr, nullptr, global_path(), 0);
    if (global == nullptr) return nullptr;
    m = find_component(nullptr, global, word);
    if (m != nullptr && effective_access(m) == ACCESS_PRIVATE) return nullptr;
    return m;
}

// Whether a component that takes parameters stands without an argument: the
// next character that is not whitespace closes, separates or ends the text.
bool nothing_follows(const lchar* p, const lchar* end) {
    while (!at_end(p, end) && is_space(p->ch))
        p = p->next;
    if (at_end(p, end)) return true;
    char16_t c = p->ch;
    return c == u')' || c == u',' || c == u';' || c == u'}';
}

TokenRecord* component_token(Word* out, const lstring& range, const lchar* text_end,
                             component* context, component* m) {
    if (prepare_reference(out, m) == nullptr) return nullptr;
    if (m != context && record_set_add(&context->depend2, m) < 0)
        return fail_at(out, NO_MEMORY, range.start, range.end);
    TokenRecord* r;
    if (effective_parameters(m).count == 0) {
        r = internal_record(Token_call);
        r->kind = START | VARIABLE;
    } else if (nothing_follows(range.end, text_end)) {
        r = internal_record(Token_reference);
    } else {
        r = internal_record(Token_call);
        r->kind = START | FUNCTION;
    }
    r->target = m;
    return r;
}

// The resolution of a word, first rule that applies.
TokenRecord* resolve_word(Word* out, lstring& range, const lchar* text_end, Word p,
                          const TokenRecord* previous, component* context) {
    lchar* start = range.start;
    lchar* end = range.end;
    if (TokenRecord* k = keyword_named(start, end)) return k;
    if (context == nullptr) return internal_record(Token_name);
    if (p & OPERAND_END) return rule_token(Oper_implicit_mul, range, start);
    if (lchar_is_narrow(start, end, "LHS") && lhs_allowed(previous))
        return internal_record(Token_LHS);
    int index = parameter_index(context, start, end);
    if (index >= 0) {
        TokenRecord* r = internal_record(Token_name);
        r->paramIndex = index;
        return r;
    }
    component* container = container_of(context);
    component* m = find_named(container, {start, end});
    if (m != nullptr) return component_token(out, range, text_end, context, m);
    Word outsider = engine_host().outsider_id(start, end);
    if (outsider != 0) {
        TokenRecord* r = internal_record(Token_outsider);
        r->outsiderId = outsider;
        r->kind = START | ((outsider & OUTSIDER_TAKES_ARGUMENT) ? FUNCTION : VARIABLE);
        return r;
    }
    if (TokenRecord* w = word_named(start, end)) return w;
    if (word_is(start, end, id_name(Reference_this))) {
        TokenRecord* r = internal_record(Token_reference);
        r->target = container;
        return r;
    }
    // No rule explains the word: the component lookup's error is the result.
    find_component(out, container, {start, end});
    return nullptr;
}

TokenRecord* read_word(Word* out, lstring& input, lstring& range, lchar* p, Word kind,
                       const TokenRecord* previous, component* context) {
    int length = 0;
    lchar* q = word_end(p, input.end, &length);
    // p stands on a character that no symbol matched and no word can contain. The range covers
    // just that character, and input.start stays in front of it.
    if (length == 0) {
        set_range(range, p, p->next);
        return fail_at(out, NOT_A_WORD, p, p->next);
    }
    set_range(range, p, q);
    if (length > MAX_WORD_LENGTH) {
        error_at(out, WORD_TOO_LONG, p, q, number_text(0, length));
        return nullptr;
    }
    TokenRecord* r = resolve_word(out, range, input.end, kind, previous, context);
    // Implicit multiplication stands before the word, which is read again.
    if (r != nullptr && r->id != Oper_implicit_mul) input.start = q;
    return r;
}

TokenRecord* read_number(lstring& input, lstring& range, lchar* p, Word kind) {
    if (kind & CLOSE_BRACKET) return rule_token(Oper_implicit_mul, range, p);
    lchar* second = p->next;
    bool letters = p->ch == u'0' && !at_end(second, input.end) &&
                   (second->ch == u'b' || second->ch == u'o' || second->ch == u'x');
    // The digits first, then what else a number holds (a 0 unit ends it
    // as the end of the text does).
    lchar* q = p;
    while (q != input.end && q != nullptr && is_digit(q->ch))
        q = q->next;
    while (!at_end(q, input.end)) {
        char16_t c = q->ch;
        if (!(is_digit(c) || c == u'.' || c == u'_' || (letters && is_ascii_letter(c)))) break;
        q = q->next;
    }
    range = {p, q};
    input.start = q;
    return internal_record(Token_constant);
}

// Symbols: the longest allowed after the previous token, later records
// taking ties; null when none matches.
TokenRecord* read_symbol(lstring& input, lstring& range, lchar* p, Word kind) {
    TokenRecord* best = nullptr;
    int best_length = 0;
    // Only the records whose symbol begins with this unit can match.
    int candidates = 0;
    TokenRecord* const* group = operators_starting_with(p->ch, &candidates);
    // Where every symbol of the group is the unit alone, each matches; where
    // the next unit continues none of the group's longer symbols, each of
    // its symbols of one unit does and no other.
    char16_t c = p->ch;
    bool single = single_unit_operator(c) != nullptr;
    bool short_only =
        single ||
        (c < 128 && !symbol_continues(c, at_end(p->next, input.end) ? char16_t(0) : p->next->ch));
    for (int i = 0; i < candidates; ++i) {
        TokenRecord* r = group[i];
        int n = single       ? 1
                : short_only ? (id_name(r->id)[1] == 0 ? 1 : 0)
                             : match_symbol(p, input.end, id_name(r->id));
        if (n == 0 || n < best_length) continue;
        if ((r->kind & OPEN_BRACKET) && (kind & OPERAND_END))
            return rule_token(r->id == OpenedBracket3 ? Oper_index : Oper_implicit_mul, range, p);
        if (best == nullptr || (r->mayFollow & kind) || !(best->mayFollow & kind)) {
            best = r;
            best_length = n;
        }
    }
    if (best == nullptr) return nullptr;
    lchar* q = p;
    for (int i = 0; i < best_length; ++i)
        q = q->next;
    range = {p, q};
    input.start = q;
    return best;
}

TokenRecord* read_member(Word* out, lstring& input, lstring& range, lchar* dot) {
    int length = 0;
    lchar* q = word_end(dot->next, input.end, &length);
    if (length == 0) {
        set_range(range, dot, dot->next);
        return fail_at(out, NO_MEMBER_NAME, dot, dot->next);
    }
    set_range(range, dot, q);
    if (length > MAX_WORD_LENGTH) {
        error_at(out, WORD_TOO_LONG, dot->next, q, number_text(0, length));
        return nullptr;
    }
    // Blanks and comments are passed only to see whether an argument list follows. input.start is
    // set to q, the end of the name, so the next call reads them again.
    lchar* look = skip_blank(q, input.end);
    TokenRecord* r = internal_record(Token_member);
    r->kind = !at_end(look, input.end) && look->ch == u'(' ? FUNCTION : VARIABLE;
    input.start = q;
    return r;
}

TokenRecord* read_quoted(Word* out, lstring& input, lstring& range, lchar* p) {
    char16_t quote = p->ch;
    lchar* q = p->next;
    while (!at_end(q, input.end) && q->ch != quote) {
        // The character after a backslash is passed unseen, so an escaped quote does not close the
        // constant. The escapes themselves stay in the range for parse_constant to decode.
        if (q->ch == u'\\') {
            q = q->next;
            if (at_end(q, input.end)) break;
        }
        q = q->next;
    }
    if (at_end(q, input.end)) {
        set_range(range, p, p->next);
        char16_t quote_text[] = {quote, 0};
        error_at(out, NO_CLOSING_QUOTE, p, p->next, quote_text);
        return nullptr;
    }
    // Both quotes belong to the range, because parse_constant recognises the kind of constant by
    // the first and checks for the last.
    range = {p, q->next};
    input.start = q->next;
    return internal_record(Token_constant);
}

} // namespace

// Zero is refused, so a word also ends at a terminator. From 127 up only the bullet and whatever
// is_space accepts stop a word, so accented letters may stand in one.
bool is_word_char(char16_t c) {
    return c != 0 && !is_space(c) && !is_stop(c);
}

TokenRecord* next_token(Word* out, lstring& input, lstring& range, const TokenRecord* previous,
                        component* context) {
    lchar* p = skip_blank(input.start, input.end);
    input.start = p;
    range = {p, p};
    if (at_end(p, input.end)) return nullptr;
    Word kind = previous != nullptr ? previous->kind : 0;

    char16_t c = p->ch;
    lchar* second = p->next;
    bool digit_follows = !at_end(second, input.end) && is_digit(second->ch);
    if (is_digit(c) || (c == u'.' && digit_follows)) return read_number(input, range, p, kind);
    // Most words begin with a unit that no symbol begins with.
    int symbols = 0;
    operators_starting_with(c, &symbols);
    if (symbols != 0) {
        if (TokenRecord* r = read_symbol(input, range, p, kind)) return r;
    }
    if (c == u'.') return read_member(out, input, range, p);
    if (c == u'"' || c == u'\'') return read_quoted(out, input, range, p);
    return read_word(out, input, range, p, kind, previous, context);
}

lchar* statement_end(Word* out, lstring& input, bool* failed) {
    *failed = false;
    for (;;) {
        // The dispatch of next_token with no token before and no component:
        // numbers and words are read without the tables (no word of them is
        // a ';'), the rest as next_token reads it.
        lchar* p = skip_blank(input.start, input.end);
        input.start = p;
        if (at_end(p, input.end)) return nullptr;
        char16_t c = p->ch;
        lchar* second = p->next;
        bool digit_follows = !at_end(second, input.end) && is_digit(second->ch);
        lstring range;
        if (is_digit(c) || (c == u'.' && digit_follows)) {
            read_number(input, range, p, 0);
            continue;
        }
        // Most symbols are one unit that no longer symbol begins with.
        if (TokenRecord* r = single_unit_operator(c)) {
            input.start = second;
            if (r->id == EndOfStatement) return p;
            continue;
        }
        int symbols = 0;
        operators_starting_with(c, &symbols);
        if (symbols != 0) {
            if (TokenRecord* r = read_symbol(input, range, p, 0)) {
                if (r->id == EndOfStatement) return p;
                continue;
            }
        }
        TokenRecord* r = nullptr;
        if (c == u'.') {
            r = read_member(out, input, range, p);
        } else if (c == u'"' || c == u'\'') {
            r = read_quoted(out, input, range, p);
        } else {
            int length = 0;
            lchar* q = word_end(p, input.end, &length);
            if (length > 0 && length <= MAX_WORD_LENGTH) {
                input.start = q;
                continue;
            }
            r = read_word(out, input, range, p, 0, nullptr, nullptr);
        }
        if (r == nullptr) {
            *failed = true;
            return nullptr;
        }
    }
}

// ---- constants ----

namespace {

constexpr char16_t EMPTY_CONSTANT[] = u"Given constant is empty.";
constexpr char16_t STRING_UNCLOSED[] = u"Given string constant must end with \" .";
constexpr char16_t INVALID_CODE[] = u"Given string has invalid character code '%s'.";
constexpr char16_t CHAR_UNCLOSED[] = u"Given character constant must end with ' .";
constexpr char16_t CHAR_INVALID[] = u"Given character constant is invalid.";
constexpr char16_t LEADING_POINT[] = u"Number must not begin with a decimal point.";
constexpr char16_t TWO_POINTS[] = u"Number has more than one decimal point.";
constexpr char16_t INVALID_DIGIT[] = u"Number contains an invalid digit.";
constexpr char16_t TOO_MANY_DIGITS[] = u"Number has too many digits; BigNum is not yet supported.";
constexpr char16_t TRAILING_POINT[] = u"Number must not end with a decimal point.";

int hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Decodes one character or escape from p (before end) into *code and returns
// the position after it; null when the escape is invalid.
const char16_t* decode_one(const char16_t* p, const char16_t* end, Word* code) {
    if (*p != u'\\') {
        *code = *p;
        return p + 1;
    }
    ++p;
    if (p == end) return nullptr;
    char16_t c = *p;
    if (c == u't' || c == u'r' || c == u'n') {
        *code = c == u't' ? 9 : c == u'r' ? 13 : 10;
        return p + 1;
    }
    if (c == u'u' || c == u'U') {
        int digits = c == u'u' ? 4 : 8;
        ++p;
        Word value = 0;
        for (int i = 0; i < digits; ++i, ++p) {
            int h = p < end ? hex_value(*p) : -1;
            if (h < 0) return nullptr;
            value = (value << 4) | Word(h);
        }
        *code = value & 0xFFFFu;
        return p;
    }
    if (is_digit(c)) {
        Word value = 0;
        // At most three decimal digits are taken: \65 gives 65, while \1234 gives 123 followed by
        // an ordinary 4.
        for (int i = 0; i < 3 && p < end && is_digit(*p); ++i, ++p)
            value = value * 10 + Word(*p - u'0');
        *code = value;
        return p;
    }
    *code = c;
    // Any other escaped character stands for itself, which is how a quote or a backslash gets into
    // a constant.
    return p + 1;
}

// "Given string has invalid character code '%s'." with the sequence from its
// backslash up to where decoding stopped.
Word* invalid_code(Word* out, const char16_t* from, const char16_t* end) {
    // The longest sequence kept is the backslash, the letter and eight digits, 10 units, so the
    // terminator still fits.
    char16_t sequence[12];
    int n = 0;
    sequence[n++] = *from++;
    if (from < end && (*from == u'u' || *from == u'U')) {
        sequence[n++] = *from++;
        while (n < 10 && from < end && hex_value(*from) >= 0)
            sequence[n++] = *from++;
    }
    sequence[n] = 0;
    const char16_t* args[] = {INVALID_CODE, sequence};
    return error_make(out, 0, args, 2);
}

Word* parse_string(Word* out, const char16_t* text, std::size_t length) {
    // The length is tested as well because a lone quote is both the first and the last character.
    if (length < 2 || text[length - 1] != u'"') return error_make_text(out, STRING_UNCLOSED);
    const char16_t* p = text + 1;
    const char16_t* end = text + length - 1;
    // Decoding never makes a string longer than its text.
    std::size_t most = std::size_t(end - p);
    // Two units share a word, and the terminator is counted: 5 units and their terminator take (5
    // + 2) / 2 = 3 words, beside the 3 for the two headers and the trailer.
    if (!stack_fits(out, 3 + (most + 2) / 2)) return stack_full_error(out);
    // The characters are decoded straight into their final place in the value. When an escape is
    // invalid, the error value is written over them from out.
    char16_t* chars = string_chars(out);
    char16_t* w = chars;
    while (p < end) {
        Word code = 0;
        const char16_t* next = decode_one(p, end, &code);
        if (next == nullptr) return invalid_code(out, p, end);
        *w++ = char16_t(code);
        p = next;
    }
    return string_finish(out, w);
}

Word* parse_character(Word* out, const char16_t* text, std::size_t length) {
    if (length < 2 || text[length - 1] != u'\'') return error_make_text(out, CHAR_UNCLOSED);
    const char16_t* p = text + 1;
    const char16_t* end = text + length - 1;
    if (p == end) return error_make_text(out, CHAR_INVALID);
    Word code = 0;
    const char16_t* next = decode_one(p, end, &code);
    if (next == nullptr) return invalid_code(out, p, end);
    // Exactly one character or escape must fill the space between the quotes, so 'ab' ends here
    // and '\n' passes.
    if (next != end) return error_make_text(out, CHAR_INVALID);
    return push_wchar(out, code);
}

Word* parse_number(Word* out, const char16_t* text) {
    const char16_t* p = text;
    bool negative = *p == u'-';
    if (negative) ++p;
    if (*p == u'.') return error_make_text(out, LEADING_POINT);
    int base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'o' || p[1] == u'b')) {
        // A prefix with nothing after it counts as the integer 0.
        if (p[2] == 0) return push_integer(out, 0);
        base = p[1] == u'x' ? 16 : p[1] == u'o' ? 8 : 2;
        p += 2;
    }
    constexpr std::uint64_t MAX = 9223372036854775807ull;
    std::uint64_t value = 0;
    bool fraction = false;
    double divisor = 1;
    char16_t last = 0;
    for (; *p != 0; ++p) {
        char16_t c = last = *p;
        // Underscores only separate digits: 1_000 is 1000.
        if (c == u'_') continue;
        if (c == u'.') {
            if (fraction) return error_make_text(out, TWO_POINTS);
            fraction = true;
            continue;
        }
        int digit = base == 16 ? hex_value(c) : is_digit(c) ? c - u'0' : -1;
        if (digit < 0 || digit >= base) return error_make_text(out, INVALID_DIGIT);
        // Tested before multiplying, so the value never exceeds MAX. After 922337203685477580 a 7
        // is still accepted, since (MAX - 7) / 10 is that same number, but an 8 is refused. Digits
        // after the point count towards this limit too.
        if (value > (MAX - std::uint64_t(digit)) / std::uint64_t(base))
            return error_make_text(out, TOO_MANY_DIGITS);
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        // The digits are gathered as one integer and scaled at the end: 12.34 gives 1234 and
        // divisor 100, and 0x1.8 gives 24 and divisor 16, which is 1.5.
        if (fraction) divisor *= base;
    }
    if (last == u'.') return error_make_text(out, TRAILING_POINT);
    // The value is at most MAX, so neither the cast nor the negation can overflow. It also means
    // that the smallest 64-bit integer cannot be written as a constant.
    auto signed_value = static_cast<std::int64_t>(value);
    if (negative) signed_value = -signed_value;
    if (!fraction) return push_integer(out, signed_value);
    double result = static_cast<double>(value) / divisor;
    return push_float(out, negative ? -result : result);
}

} // namespace

Word* parse_constant(Word* out, const char16_t* text) {
    std::size_t length = wide_length(text);
    if (length == 0) return error_make_text(out, EMPTY_CONSTANT);
    char16_t first = text[0];
    if (first == u'"') return parse_string(out, text, length);
    if (first == u'\'') return parse_character(out, text, length);
    // A leading point is sent to parse_number too, so that it gets its own error instead of
    // becoming a string.
    if (first == u'-' || first == u'.' || is_digit(first)) return parse_number(out, text);
    return string_from_wide(out, text);
}

// The caller must have found the '#' at p, since it is not checked here.
lchar* skip_comment(lchar* p, const lchar* end) {
    lchar* n = p->next;
    if (!at_end(n, end) && n->ch == u'{') {
        int depth = 1;
        p = n->next;
        // Each #{ must be matched by its own }#, so the depth in #{ a #{ b }# c }# goes 1, 2, 1,
        // 0. A block that is never closed runs to the end of the text without an error.
        while (!at_end(p, end) && depth > 0) {
            lchar* q = p->next;
            bool pair = !at_end(q, end);
            if (pair && p->ch == u'#' && q->ch == u'{') {
                ++depth;
                // Both characters of a pair are passed together, so none is used twice: in }#{ the
                // '#' closes a block and does not open another with the brace after it.
                p = q->next;
            } else if (pair && p->ch == u'}' && q->ch == u'#') {
                --depth;
                p = q->next;
            } else {
                p = q;
            }
        }
        return p;
    }
    while (!at_end(p, end) && p->ch != u'\n')
        p = p->next;
    return p;
}

} // namespace zfet
