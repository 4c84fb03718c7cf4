// Error values: making them from a message ID and formatted text, reading
// their text back, the two message formatters and the argument-count check.
#include "values/error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "support/text.h"
#include "tables/tables.h"
#include "values/convert.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// The most characters an error text can carry: L has 16 bits and counts the
// words of the characters and their terminating 0. A longer text is cut and
// ends with a line that says how many characters were left out.
constexpr std::size_t MAX_ERROR_UNITS = 2 * std::size_t(0xFFFF) - 1;
constexpr char16_t CUT_MARK_START[] = u"\r\n... (";
constexpr const char16_t* CUT_MARK_END[] = {u" characters left out)", u" character left out)"};

// An error wrapped once per level of a deep recursion through call() keeps
// the outermost and the innermost of its level lines, and one line in place
// of those between: "... (N levels left out)".
constexpr int OUTER_LEVELS_KEPT = 5;
constexpr int INNER_LEVELS_KEPT = 5;
constexpr char16_t LEVELS_MARK_START[] = u"... (";
constexpr const char16_t* LEVELS_MARK_END[] = {u" levels left out)", u" level left out)"};

// Collects formatted text: counts every unit, and writes those that fall
// before limit when there is an output.
struct Sink {
    char16_t* p = nullptr;
    const char16_t* limit = nullptr;
    std::size_t n = 0;

    void put(char16_t c) {
        if (p != nullptr && (limit == nullptr || p < limit)) *p++ = c;
        ++n;
    }
    void put(const char16_t* s) {
        if (s == nullptr) return;
        while (*s)
            put(*s++);
    }
};

// The argument number of a directive unit: 1 to 9 and A to Z (10 to 35).
int directive_number(char16_t c) {
    if (c >= u'1' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return -1;
}

const char16_t* argument(const char16_t* const* args, int count, int index) {
    return index >= 0 && index < count ? args[index] : nullptr;
}

// Walks the format args[0]; `write(index)` writes argument `index` for %s
// and the numbered directives. %0 only advances the index.
template <typename Write>
void format_with(Sink& s, const char16_t* const* args, int count, Write write) {
    const char16_t* f = argument(args, count, 0);
    if (f == nullptr) return;
    int index = 0;
    while (*f) {
        char16_t c = *f++;
        if (c != u'%') {
            s.put(c);
            continue;
        }
        char16_t d = *f;
        if (d == 0) {
            s.put(u'%');
            break;
        }
        ++f;
        if (d == u'%') {
            s.put(u'%');
        } else if (d == u'0') {
            ++index;
        } else if (d == u's') {
            write(++index);
        } else if (int k = directive_number(d); k > 0) {
            index = k;
            write(index);
        } else {
            s.put(u'%');
            s.put(d);
        }
    }
}

void format_plain(Sink& s, const char16_t* const* args, int count) {
    if (args == nullptr || count <= 0) return;
    format_with(s, args, count, [&](int index) { s.put(argument(args, count, index)); });
}

void put_decimal(Sink& s, std::int64_t value) {
    char16_t buf[32];
    number_to_text(buf, value, 10);
    s.put(buf);
}

// The token (%1) is written whole, or its first token_keep units and then
// token_mark when it is longer.
void format_positioned(Sink& s, const char16_t* const* args, int count, const lchar* first,
                       const lchar* end, std::size_t token_keep = SIZE_MAX,
                       const char16_t* token_mark = nullptr) {
    if (first == nullptr || args == nullptr || count <= 0) return;
    format_with(s, args, count, [&](int index) {
        switch (index) {
            case 1: {
                std::size_t written = 0;
                for (const lchar* c = first; c != nullptr && c != end && c->ch != 0;
                     c = c->next, ++written) {
                    if (written == token_keep) {
                        s.put(token_mark);
                        break;
                    }
                    s.put(c->ch);
                }
                break;
            }
            case 2: put_decimal(s, first->line); break;
            case 3: put_decimal(s, first->column); break;
            case 4: s.put(source_name(first)); break;
            default:
                if (count >= index - 3) s.put(argument(args, count, index - 4));
                break;
        }
    });
}

std::size_t length_of(const char16_t* s) {
    return std::char_traits<char16_t>::length(s);
}

bool starts_with(const char16_t* p, const char16_t* end, const char16_t* prefix) {
    for (; *prefix != 0; ++p, ++prefix)
        if (p == end || *p != *prefix) return false;
    return true;
}

// The number N of a mark "START N END" that fills [p, end) exactly, END
// being finish[0], or finish[1] for the number 1; -1 when [p, end) is no such
// mark.
long long mark_number(const char16_t* p, const char16_t* end, const char16_t* start,
                      const char16_t* const* finish) {
    std::size_t a = length_of(start);
    if (std::size_t(end - p) <= a || !starts_with(p, end, start)) return -1;
    long long n = 0;
    const char16_t* d = p + a;
    for (; d != end && *d >= u'0' && *d <= u'9'; ++d) {
        if (n > (1LL << 40)) return -1;
        n = n * 10 + (*d - u'0');
    }
    const char16_t* word = finish[n == 1 ? 1 : 0];
    if (d == p + a || std::size_t(end - d) != length_of(word) || !starts_with(d, end, word))
        return -1;
    return n;
}

// Writes START N END at out; returns the end.
char16_t* put_mark(char16_t* out, const char16_t* start, std::uint64_t n,
                   const char16_t* const* finish) {
    const char16_t* word = finish[n == 1 ? 1 : 0];
    out = std::copy(start, start + length_of(start), out);
    out = number_to_text(out, std::int64_t(n), 10);
    return std::copy(word, word + length_of(word), out);
}

// Writes an error value whose text `format` produces into a Sink. The text is
// measured first, so that it is checked against the stack before anything is
// written. A text argument that lies in the words about to be written (an
// error being wrapped in place) would be overwritten while it is read: the
// text is then formatted above all such arguments and moved down.
// `left_out` characters were already cut from the arguments; a text that is
// too long, or built from one that was cut, ends with the cut mark.
template <typename Format>
Word* make_error(Word* out, Word message_id, const char16_t* const* texts, int count, Format format,
                 std::uint64_t left_out = 0) {
    if (out == nullptr) return nullptr;
    Sink measure;
    format(measure);
    std::size_t kept = measure.n;
    char16_t mark[64];
    std::size_t mark_units = 0;
    if (kept > MAX_ERROR_UNITS || left_out > 0) {
        // The room of the mark depends on its number and the number on that
        // room; from the largest number down the two agree in a step or two,
        // and a cut text then fills the length exactly.
        std::uint64_t number = measure.n + left_out;
        for (;;) {
            mark_units = std::size_t(put_mark(mark, CUT_MARK_START, number, CUT_MARK_END) - mark);
            kept = std::min(measure.n, MAX_ERROR_UNITS - mark_units);
            std::uint64_t left = measure.n - kept + left_out;
            if (left == number) break;
            number = left;
        }
    }
    std::size_t n = kept + mark_units;
    Word length = Word((n + 2) / 2);
    if (!stack_fits(out, std::size_t(length) + 2)) return stack_full_error(out);

    auto* region = reinterpret_cast<const char*>(out);
    auto* region_end = reinterpret_cast<const char*>(out + length + 2);
    const char* above = nullptr; // the end of the highest argument at or above out
    bool overlap = false;
    for (int i = 0; texts != nullptr && i < count; ++i) {
        auto* a = reinterpret_cast<const char*>(texts[i]);
        if (a == nullptr) continue;
        auto* a_end = a + (std::char_traits<char16_t>::length(texts[i]) + 1) * sizeof(char16_t);
        if (a_end <= region) continue;
        above = std::max(above, a_end);
        if (a < region_end) overlap = true;
    }

    char16_t* text = reinterpret_cast<char16_t*>(out + 1);
    char16_t* scratch = text;
    if (overlap) {
        auto words = (reinterpret_cast<std::uintptr_t>(above) + sizeof(Word) - 1) / sizeof(Word);
        auto* at = reinterpret_cast<Word*>(words * sizeof(Word));
        if (!stack_fits(at, length)) return stack_full_error(out);
        scratch = reinterpret_cast<char16_t*>(at);
    }
    Sink write{scratch, scratch + kept};
    format(write);
    std::copy(mark, mark + mark_units, scratch + kept);
    scratch[n] = 0;
    if (scratch != text) std::memmove(text, scratch, (n + 1) * sizeof(char16_t));
    if ((n + 1) % 2) text[n + 1] = 0; // the padding unit of the last word
    out[0] = error_header(message_id) | length;
    out[length + 1] = trailer_word(length + 1);
    return out + length + 2;
}

Word* make_id_only(Word* out, Word message_id) {
    if (out == nullptr) return nullptr;
    if (!stack_fits(out, 2)) return stack_full_error(out);
    out[0] = error_header(message_id);
    out[1] = trailer_word(1);
    return out + 2;
}

} // namespace

Word* error_make(Word* out, Word message_id, const char16_t* const* args, int count) {
    if (count <= 0) return make_id_only(out, message_id);
    return make_error(out, message_id, args, count, [&](Sink& s) { format_plain(s, args, count); });
}

Word* error_make_at(Word* out, Word message_id, const char16_t* const* args, int count,
                    const lchar* first, const lchar* end) {
    if (count <= 0) return make_id_only(out, message_id);
    auto whole = [&](Sink& s) { format_positioned(s, args, count, first, end); };
    Sink measure;
    whole(measure);
    if (measure.n <= MAX_ERROR_UNITS) return make_error(out, message_id, args, count, whole);
    // Too long: a long token (a whole text quoted, say) gives way, so that
    // the place and the reason after it stay. The token keeps its first
    // units and the cut mark, inside its quotes.
    Sink without_token;
    format_positioned(without_token, args, count, first, end, 0, u"");
    std::size_t token_units = 0;
    for (const lchar* c = first; c != nullptr && c != end && c->ch != 0; c = c->next)
        ++token_units;
    std::size_t times = token_units == 0 ? 0 : (measure.n - without_token.n) / token_units;
    if (times != 0 && without_token.n < MAX_ERROR_UNITS) {
        std::size_t room = (MAX_ERROR_UNITS - without_token.n) / times;
        // The mark's length depends on the count it gives, and that count on
        // the room the mark leaves: from the largest count down the two
        // agree in a step or two.
        char16_t mark[64];
        std::size_t keep = 0, left = token_units;
        for (int step = 0; step < 8; ++step) {
            std::size_t mark_units =
                std::size_t(put_mark(mark, CUT_MARK_START, left, CUT_MARK_END) - mark);
            if (mark_units > room) break;
            keep = std::min(token_units, room - mark_units);
            if (token_units - keep == left) {
                *put_mark(mark, CUT_MARK_START, left, CUT_MARK_END) = 0;
                return make_error(out, message_id, args, count, [&](Sink& s) {
                    format_positioned(s, args, count, first, end, keep, mark);
                });
            }
            left = token_units - keep;
        }
    }
    return make_error(out, message_id, args, count, whole);
}

Word* error_wrap_at(Word* out, const char16_t* format, const char16_t* inner, const lchar* first,
                    const lchar* end) {
    if (out == nullptr) return nullptr;
    if (inner == nullptr) inner = u"";
    const char16_t* inner_end = inner + length_of(inner);

    // The level lines at the front of the inner text ("Error on ...:"), and
    // the count of a levels mark among them.
    int levels = 0;
    std::uint64_t levels_left_out = 0;
    const char16_t* outer_end = inner;               // after the outer level lines kept
    const char16_t* inner_starts[INNER_LEVELS_KEPT]; // the last level lines seen
    const char16_t* p = inner;
    for (;;) {
        const char16_t* eol = p;
        while (eol + 1 < inner_end && !(eol[0] == u'\r' && eol[1] == u'\n'))
            ++eol;
        if (eol + 1 >= inner_end) break;
        long long marked = mark_number(p, eol, LEVELS_MARK_START, LEVELS_MARK_END);
        if (marked >= 0) {
            levels_left_out += std::uint64_t(marked);
        } else if (starts_with(p, eol, u"Error on ") && eol[-1] == u':') {
            inner_starts[levels % INNER_LEVELS_KEPT] = p;
            if (++levels < OUTER_LEVELS_KEPT) outer_end = eol + 2;
        } else {
            break;
        }
        p = eol + 2;
    }
    bool trim = 1 + levels > OUTER_LEVELS_KEPT + INNER_LEVELS_KEPT;

    // A cut inner text (it fills the length and ends with the cut mark): its
    // mark goes, its count passes to the new text.
    std::uint64_t cut = 0;
    const char16_t* suffix_end = inner_end;
    if (std::size_t(inner_end - inner) == MAX_ERROR_UNITS) {
        const char16_t* m = inner_end;
        while (m > inner && !starts_with(m, inner_end, CUT_MARK_START))
            --m;
        long long marked = mark_number(m, inner_end, CUT_MARK_START, CUT_MARK_END);
        if (marked >= 0) {
            cut = std::uint64_t(marked);
            suffix_end = m;
        }
    }
    if (!trim && cut == 0) {
        const char16_t* args[] = {format, inner};
        return error_make_at(out, 0, args, 2, first, end);
    }

    // The new inner text, composed above out (and above the inner text when
    // that lies there): the outer level lines, the levels mark, then the
    // innermost level lines and the rest.
    auto* from = reinterpret_cast<const Word*>(inner);
    Word* at = out;
    if (in_stack(from) && from >= out)
        at = reinterpret_cast<Word*>(
            (reinterpret_cast<std::uintptr_t>(inner_end + 1) + sizeof(Word) - 1) / sizeof(Word) *
            sizeof(Word));
    std::size_t units = std::size_t(suffix_end - inner) + 64;
    if (!stack_fits(at, units / 2 + 1)) return stack_full_error(out);
    auto* composed = reinterpret_cast<char16_t*>(at);
    char16_t* q = composed;
    const char16_t* rest = inner;
    if (trim) {
        q = std::copy(inner, outer_end, q);
        std::uint64_t shown = OUTER_LEVELS_KEPT + INNER_LEVELS_KEPT;
        q = put_mark(q, LEVELS_MARK_START, 1 + std::uint64_t(levels) + levels_left_out - shown,
                     LEVELS_MARK_END);
        *q++ = u'\r';
        *q++ = u'\n';
        rest = inner_starts[(levels - INNER_LEVELS_KEPT) % INNER_LEVELS_KEPT];
    }
    q = std::copy(rest, suffix_end, q);
    *q = 0;
    const char16_t* args[] = {format, composed};
    return make_error(
        out, 0, args, 2, [&](Sink& s) { format_positioned(s, args, 2, first, end); }, cut);
}

Word* error_out_of_memory(Word* out) {
    return error_make_text(out, OUT_OF_MEMORY);
}

Word* error_make_text(Word* out, const char16_t* text) {
    return make_error(out, 0, &text, 1, [&](Sink& s) { s.put(text); });
}

const char16_t* error_text(const Word* v) {
    if (v == nullptr || *v == 0 || !is_error_header(*v)) return nullptr;
    if (*v & 0xFFFFu) return reinterpret_cast<const char16_t*>(v + 1);
    // Without inline text the header is not 0, so the ID is not 0 either: the
    // word 0 (ID 0, no text) is the null word, which has no text.
    Word id = error_message_id(*v);
    return message_id_valid(id) ? message_text(id) : nullptr;
}

char16_t* format_message(char16_t* out, const char16_t* const* args, int count) {
    if (out == nullptr) return nullptr;
    Sink s{out};
    format_plain(s, args, count);
    *s.p = 0;
    return s.p;
}

std::size_t format_message_size(const char16_t* const* args, int count) {
    Sink s;
    format_plain(s, args, count);
    return (s.n + 1) * sizeof(char16_t);
}

char16_t* format_message_at(char16_t* out, const char16_t* const* args, int count,
                            const lchar* first, const lchar* end) {
    if (out == nullptr) return nullptr;
    Sink s{out};
    format_positioned(s, args, count, first, end);
    *s.p = 0;
    return s.p;
}

std::size_t format_message_at_size(const char16_t* const* args, int count, const lchar* first,
                                   const lchar* end) {
    Sink s;
    format_positioned(s, args, count, first, end);
    return (s.n + 1) * sizeof(char16_t);
}

Word* check_argument_count(Word* out, Word header, Word n) {
    Word given = is_tuple_header(header) ? header & TUPLE_COUNT_MASK : 1;
    if (given == n) return nullptr;
    const char16_t* args[4] = {u"Expected %s argument%s not %s.",
                               number_text(0, static_cast<std::int32_t>(n)), n == 1 ? u"" : u"s",
                               number_text(1, static_cast<std::int32_t>(given))};
    return error_make(out, 0, args, 4);
}

} // namespace zfet
