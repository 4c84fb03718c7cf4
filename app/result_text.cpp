// Results as text: the engine's own conversion for the six-decimal form, a
// walk over tuples that formats floats and complex parts itself otherwise.
#include "app/result_text.h"

#include <charconv>
#include <cmath>

#include "engine/api.h"
#include "support/host_stack.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/value.h"

namespace zfet::app {

namespace {

bool error_of(const Word* v, std::u16string* text) {
    const char16_t* t = v != nullptr ? error_text(v) : nullptr;
    *text = t != nullptr ? t : u"";
    return false;
}

// The engine's text of a value that is neither a tuple nor a float, written
// above scratch through a pointer to it. On failure *out is the error's text.
bool engine_text(Word* v, Word* scratch, std::u16string* out) {
    Word* top = value_to_string(write_absolute_pointer(scratch, v), 0);
    const Word* s = value_back(top);
    if (is_error_header(*s)) return error_of(s, out);
    if (is_string(s)) out->append(string_chars(s), string_length(s));
    return true;
}

bool complex_text(Word* v, int digits, std::u16string* out) {
    double re = complex_real(v), im = complex_imag(v);
    std::u16string real = float_text(re, digits);
    if (real == u"0" || real == u"-0") {
        if (im < 0) *out += u'-';
    } else {
        *out += real;
        *out += im < 0 ? u'-' : u'+';
    }
    std::u16string magnitude = float_text(std::fabs(im), digits);
    if (magnitude != u"1") *out += magnitude;
    *out += engine::imaginary_unit();
    return true;
}

// As the engine lays out a result: only the outermost tuple may break its
// lines, after each comma, when one of its members is a non-empty tuple.
bool append(Word* slot, Word* scratch, int digits, bool multi_line, std::u16string* out) {
    Word* v = value_resolve(slot);
    if (v == nullptr) return true;
    if (is_tuple_header(*v)) {
        Word n = tuple_count(v);
        if (n == 0) return true;
        if (host_stack_exhausted()) return engine_text(v, scratch, out);
        bool breaks = false;
        for (Word i = 0, *m = v + 2; multi_line && i < n && !breaks; ++i, m = value_next(m)) {
            Word* r = value_resolve(m);
            breaks = r != nullptr && is_tuple_header(*r) && tuple_count(r) > 0;
        }
        *out += u'(';
        Word* m = v + 2;
        for (Word i = 0; i < n; ++i, m = value_next(m)) {
            if (i > 0) *out += breaks ? u",\r\n " : u", ";
            if (!append(m, scratch, digits, false, out)) return false;
        }
        *out += u')';
        return true;
    }
    if (*v == HDR_FLOAT) {
        *out += float_text(value_get_float(v), digits);
        return true;
    }
    if (*v == HDR_COMPLEX) return complex_text(v, digits, out);
    if (is_error_header(*v)) {
        // A member that is an error shows its text, as in the engine's layout.
        if (const char16_t* t = error_text(v)) *out += t;
        return true;
    }
    return engine_text(v, scratch, out);
}

} // namespace

std::u16string float_text(double x, int digits) {
    // The sign of a NaN means nothing.
    if (std::isnan(x)) return u"nan";
    char buffer[64];
    std::to_chars_result r =
        digits == DIGITS_FULL
            ? std::to_chars(buffer, buffer + sizeof buffer, x)
            : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, digits);
    return std::u16string(buffer, r.ptr);
}

bool result_text(Word* out, Word* end, int digits, std::u16string* text) {
    text->clear();
    if (is_error_header(out[0])) return error_of(out, text);
    if (digits == DIGITS_MESSAGE) {
        Word* top = value_to_string(end, VTS_MULTI_LINE);
        const Word* s = value_back(top);
        if (is_error_header(s[0])) return error_of(s, text);
        // The string's count, not a 0 unit, ends the text: a result may hold
        // the character 0.
        if (is_string(s)) text->assign(string_chars(s), string_length(s));
        return true;
    }
    // On failure the walk leaves the error's text.
    return append(out, end, digits, true, text);
}

} // namespace zfet::app
