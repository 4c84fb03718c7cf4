// Value to text: ValToStr with its flag word, the number formatters, and the
// builders that turn host texts into string values.
#include "values/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "support/host_stack.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

const char16_t NO_TEXT_FORM[] = u"Error in ValToStr().";
const char16_t TOO_DEEP[] = u"The value is nested too deeply to be converted to text.";

int text_base(int base) {
    return base == 2 || base == 8 || base == 16 ? base : 10;
}
std::size_t prefix_length(int base) {
    return base == 10 ? 0 : 2;
}

std::size_t units(const char16_t* text) {
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

// The output of ValToStr. Nothing is written at or past limit (null: no
// limit); once a piece does not fit, or a tuple nests deeper than the host
// stack allows, nothing more is written and the conversion stops.
struct TextOut {
    char16_t* p;
    const char16_t* limit;
    bool full = false;
    bool deep = false;
    bool cancelled = false;
    std::uint64_t members = 0; // of tuples put, for the cancel check

    bool failed() const { return full || deep || cancelled; }
    bool room(std::size_t n) {
        if (failed()) return false;
        if (limit != nullptr && (p > limit || std::size_t(limit - p) < n)) {
            full = true;
            return false;
        }
        return true;
    }
    void put(char16_t c) {
        if (room(1)) *p++ = c;
    }
    void put(const char16_t* s, std::size_t n) {
        if (n == 0 || !room(n)) return;
        std::memcpy(p, s, n * sizeof(char16_t));
        p += n;
    }
    void put(const char16_t* s) { put(s, units(s)); }
    // Closes the text with a 0 unit; false when that does not fit.
    bool finish() {
        if (!room(1)) return false;
        *p = 0;
        return true;
    }
};

char16_t* put_text(char16_t* out, const char16_t* text) {
    while (*text)
        *out++ = *text++;
    *out = 0;
    return out;
}

// A character inside quotes: the quote itself and the backslash are escaped,
// as is everything outside printable ASCII.
void put_quoted_unit(TextOut& o, char16_t c, char16_t quote) {
    if (c == u'\\' || c == quote) {
        o.put(u'\\');
        o.put(c);
    } else if (c < 32 || c > 126) {
        char16_t buf[8];
        o.put(buf, std::size_t(char_escape(buf, c) - buf));
    } else {
        o.put(c);
    }
}

char16_t* complex_to_text(char16_t* out, int base, double re, double im) {
    char16_t* end = float_to_text(out, base, re);
    // A real part that shows as 0 (after its sign and prefix) is left out.
    const char16_t* digits = out + (out[0] == u'-' ? 1 : 0) + prefix_length(base);
    bool real_zero = end - digits == 1 && digits[0] == u'0';
    if (real_zero) end = out;
    if (im < 0) {
        *end++ = u'-';
    } else if (!real_zero) {
        *end++ = u'+';
    }
    char16_t* magnitude = end;
    end = float_to_text(magnitude, base, std::fabs(im));
    const char16_t* mdigits = magnitude + prefix_length(base);
    if (end - mdigits == 1 && mdigits[0] == u'1') end = magnitude;
    return put_text(end, id_name(Const_i));
}

void put_number(TextOut& o, const Word* v, Word flags) {
    int base = text_base(int(flags & 0xFFu));
    char16_t buf[1000];
    char16_t* end;
    switch (value_type_class(v)) {
        case TC_INTEGER: end = number_to_text(buf, value_get_integer(v), base); break;
        case TC_FLOAT: end = float_to_text(buf, base, value_get_float(v)); break;
        case TC_COMPLEX: end = complex_to_text(buf, base, complex_real(v), complex_imag(v)); break;
        default: o.put(NO_TEXT_FORM); return;
    }
    o.put(buf, std::size_t(end - buf));
}

void put_array(TextOut& o, const Word* v, Word flags) {
    bool string = kind_of(v[1]) == KIND_WCHAR;
    if (flags & VTS_QUOTE) {
        o.put(u'"');
        if (string) {
            const char16_t* text = string_chars(v);
            Word n = string_length(v);
            for (Word i = 0; i < n && !o.failed(); ++i)
                put_quoted_unit(o, text[i], u'"');
        }
        o.put(u'"');
        return;
    }
    if (string) {
        o.put(string_chars(v), string_length(v));
    } else if (v[1] == ELEM_BYTES) {
        const char* bytes = reinterpret_cast<const char*>(v + 2);
        std::size_t n = utf8_decode(nullptr, bytes);
        if (o.room(n + 1)) o.p += utf8_decode(o.p, bytes);
    }
}

void put_value(TextOut& o, const Word* pos, Word flags);

void put_tuple(TextOut& o, const Word* t, Word flags) {
    Word n = tuple_count(t);
    if (n == 0) return;
    if (host_stack_exhausted()) {
        o.deep = true;
        return;
    }
    const Word* first = t + 2;
    bool multi_line = false;
    if (flags & VTS_MULTI_LINE) {
        const Word* slot = first;
        for (Word i = 0; i < n && !multi_line; ++i, slot = value_next(slot)) {
            const Word* m = value_resolve(slot);
            multi_line = m != nullptr && is_tuple_header(*m) && tuple_count(m) > 0;
        }
    }
    // Only the outermost tuple breaks lines: a matrix shows one row per line.
    Word member_flags = flags & ~VTS_MULTI_LINE;
    o.put(u'(');
    const Word* slot = first;
    for (Word i = 0; i < n && !o.failed(); ++i, slot = value_next(slot)) {
        if (cancel_due(++o.members)) {
            o.cancelled = true;
            return;
        }
        if (i > 0) {
            o.put(u',');
            if (multi_line) o.put(u"\r\n", 2);
            o.put(u' ');
        }
        put_value(o, slot, member_flags);
    }
    o.put(u')');
}

void put_value(TextOut& o, const Word* pos, Word flags) {
    static const Word null_word = 0;
    const Word* v = value_resolve(pos);
    if (v == nullptr) v = &null_word; // designates no value: shown as the null word
    Word h = *v;
    if (is_tuple_header(h)) {
        put_tuple(o, v, flags);
        return;
    }
    if (flags & VTS_STRUCTURE) {
        o.put(u'v');
        return;
    }
    if (flags & VTS_TYPE_NAMES) {
        o.put(value_type_name(v));
        return;
    }
    switch (kind_of(h)) {
        case KIND_ERROR: o.put(error_text(v)); return;
        case KIND_WCHAR: {
            auto c = char16_t(h & 0xFFFFu);
            if (flags & VTS_QUOTE) {
                o.put(u'\'');
                put_quoted_unit(o, c, u'\'');
                o.put(u'\'');
            } else {
                o.put(c);
            }
            return;
        }
        case KIND_BOOL: {
            if (h == HDR_FALSE) {
                o.put(u"false");
            } else if (h == HDR_TRUE) {
                o.put(u"true");
            } else {
                char16_t buf[80];
                o.put(buf, std::size_t(number_to_text(buf, h & 0xFFFFu, 8) - buf));
            }
            return;
        }
        case KIND_ARRAY: put_array(o, v, flags); return;
        default: put_number(o, v, flags); return;
    }
}

} // namespace

char16_t* ValToStr(const Word* v, char16_t* out, Word flags) {
    // Without a limit only a nesting too deep for the host stack can stop the
    // conversion; the text then ends where it stopped.
    TextOut o{out, nullptr};
    put_value(o, v, flags);
    *o.p = 0;
    return o.p;
}

char16_t* ValToStr_bounded(const Word* v, char16_t* out, const char16_t* limit, Word flags) {
    TextOut o{out, limit};
    put_value(o, v, flags);
    return o.finish() ? o.p : nullptr;
}

Word* value_to_string(Word* top, Word flags) {
    Word* start = value_back(top);
    const Word* v = value_resolve(start);
    if (v == nullptr || is_error_header(*v)) return top;
    // The text goes two words above the top, after room for the string's
    // header words, and must leave one word for the trailer.
    const char16_t* limit =
        in_stack(top) ? reinterpret_cast<const char16_t*>(stack_limit() - 1) : nullptr;
    TextOut o{string_chars(top), limit};
    bool wrap = (flags & VTS_STRUCTURE) && !(is_tuple_header(*v) && tuple_count(v) > 0);
    if (wrap) o.put(u'(');
    put_value(o, v, flags);
    if (wrap) o.put(u')');
    if (o.cancelled) return error_make_text(start, CANCELLED);
    if (o.deep) return error_make_text(start, TOO_DEEP);
    if (!o.finish()) return stack_full_error(start);
    string_finish(top, o.p);
    return value_copy(start, top);
}

char16_t* integer_to_text(char16_t* out, std::uint32_t value) {
    return number_to_text(out, std::int64_t(value), 10);
}

char16_t* number_to_text(char16_t* out, std::int64_t value, int base) {
    base = text_base(base);
    if (value == INT64_MIN) return put_text(out, u"inf");
    if (value < 0) {
        *out++ = u'-';
        value = -value;
    }
    if (base == 8) out = put_text(out, u"0o");
    if (base == 16) out = put_text(out, u"0x");
    if (base == 2) out = put_text(out, u"0b");
    char16_t* digits = out;
    do {
        int d = int(value % base);
        *out++ = char16_t(d < 10 ? u'0' + d : u'A' + (d - 10));
        value /= base;
    } while (value != 0);
    std::reverse(digits, out);
    *out = 0;
    return out;
}

char16_t* float_to_text(char16_t* out, int base, double value) {
    base = text_base(base);
    const std::int64_t scale = base == 2    ? 128
                               : base == 8  ? 2097152
                               : base == 16 ? 268435456
                                            : 10000000;
    if (value < 0) {
        *out++ = u'-';
        value = -value;
    }
    // Out of the 64-bit range, infinite or NaN: no integer part to show.
    if (!(value < 9223372036854775808.0)) return put_text(out, u"inf");
    auto whole = static_cast<std::int64_t>(value);
    double fraction = value - double(whole);
    // Seven base digits of the fraction after a leading 1. The sum and the
    // product are formed with a 64-bit mantissa so that the digits are those
    // of the double, not of a second rounding.
    auto g = static_cast<std::int64_t>((static_cast<long double>(fraction) + 1.0L) *
                                       static_cast<long double>(scale));
    if (g % base >= base / 2) g += base / 2;
    if (g >= 2 * scale) return number_to_text(out, whole + 1, base);
    out = number_to_text(out, whole, base);
    if (g == scale) return out;
    *out++ = u'.';
    char16_t buf[80];
    char16_t* end = number_to_text(buf, g / base, base);
    for (const char16_t* d = buf + prefix_length(base) + 1; d < end; ++d)
        *out++ = *d;
    while (out[-1] == u'0')
        --out;
    *out = 0;
    return out;
}

char16_t* char_escape(char16_t* out, std::uint16_t code) {
    *out++ = u'\\';
    if (code <= 9) {
        *out++ = char16_t(u'0' + code);
    } else if (code <= 99) {
        *out++ = char16_t(u'0' + code / 10);
        *out++ = char16_t(u'0' + code % 10);
    } else {
        static const char16_t hex[] = u"0123456789ABCDEF";
        *out++ = u'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = hex[(code >> shift) & 0xF];
    }
    *out = 0;
    return out;
}

Word* string_finish(Word* p, char16_t* end) {
    Word count = Word(end - string_chars(p)) + 1;
    Word data = (count + 1) >> 1;
    if (!stack_fits(p, std::size_t(data) + 3)) return stack_full_error(p);
    end[0] = 0;
    if (count & 1) end[1] = 0; // the padding unit of the last word
    p[0] = HDR_ARRAY | count;
    p[1] = ELEM_STRING;
    p[data + 2] = trailer_word(data + 2);
    return p + data + 3;
}

Word* bytes_finish(Word* p, char* end) {
    char* bytes = reinterpret_cast<char*>(p + 2);
    Word n = Word(end - bytes);
    Word data = (n + 4) / 4;
    if (!stack_fits(p, std::size_t(data) + 3)) return stack_full_error(p);
    std::memset(end, 0, std::size_t(bytes + data * 4 - end)); // the 0 byte and the padding
    p[0] = HDR_ARRAY | (n + 1);
    p[1] = ELEM_BYTES;
    p[data + 2] = trailer_word(data + 2);
    return p + data + 3;
}

namespace {

// True when a string of n characters fits at p with its header and trailer.
bool string_fits(const Word* p, std::size_t n) {
    return stack_fits(p, (n + 2) / 2 + 3);
}

} // namespace

Word* string_from_wide(Word* p, const char16_t* text) {
    std::size_t n = units(text);
    if (!string_fits(p, n)) return stack_full_error(p);
    char16_t* chars = string_chars(p);
    if (n > 0) std::memmove(chars, text, n * sizeof(char16_t));
    return string_finish(p, chars + n);
}

Word* string_from_utf8(Word* p, const char* text) {
    if (text == nullptr) text = "";
    std::size_t n = utf8_decode(nullptr, text);
    if (!string_fits(p, n)) return stack_full_error(p);
    char16_t* chars = string_chars(p);
    return string_finish(p, chars + utf8_decode(chars, text));
}

namespace {

bool in_range(const lchar* c, const lchar* end) {
    return c != nullptr && c != end && (end != nullptr || c->ch != 0);
}

} // namespace

Word* string_from_lchars(Word* p, const lchar* first, const lchar* end) {
    std::size_t n = 0;
    for (const lchar* c = first; in_range(c, end); c = c->next)
        ++n;
    if (!string_fits(p, n)) return stack_full_error(p);
    char16_t* out = string_chars(p);
    for (const lchar* c = first; in_range(c, end); c = c->next)
        *out++ = c->ch;
    return string_finish(p, out);
}

} // namespace zfet
