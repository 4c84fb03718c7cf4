// The conversions between characters and code numbers.
#include "app/code_numbers.h"

#include <algorithm>

#include "app/state.h"
#include "values/convert.h"

namespace zfet::app {

namespace {

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; read_code_number stops on
// that before it would add the value. Both cases of a letter count, so u'b' and u'B' give 11.
int hex_digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The code number that starts with the backslash at i: its code and the
// position after it, or false when the text there is no complete one (then
// *end is where reading stopped). Only \u with four, \U with eight
// hexadecimal digits, and one to three decimal digits count.
bool read_code_number(std::u16string_view t, std::size_t i, std::uint32_t* code, std::size_t* end) {
    std::size_t j = i + 1;
    // Nothing follows the backslash, and *end keeps the caller's value. decode_code_numbers copies
    // a final backslash before it gets here, and flag_code_numbers does not read *end after a
    // failure.
    if (j >= t.size()) return false;
    std::uint32_t value = 0;
    if (t[j] == u'u' || t[j] == u'U') {
        int digits = t[j] == u'u' ? 4 : 8;
        ++j;
        for (int k = 0; k < digits; ++k, ++j) {
            if (j >= t.size() || hex_digit(t[j]) < 0) {
                *end = j;
                return false;
            }
            // Eight digits just fill the 32 bits. The mask below keeps the low 16, so that the
            // code fits a char16_t and an index of CodeFlags: \U0001F600 gives 0xF600.
            value = value * 16 + std::uint32_t(hex_digit(t[j]));
        }
    } else if (is_digit(t[j])) {
        // Reading stops after the third digit or at the first other character: \1234 is code 123
        // and leaves the 4 as text.
        for (int k = 0; k < 3 && j < t.size() && is_digit(t[j]); ++k, ++j)
            value = value * 10 + std::uint32_t(t[j] - u'0');
    } else {
        *end = j;
        return false;
    }
    *code = value & 0xFFFFu;
    *end = j;
    return true;
}

// Words of the string value of n characters: its two headers, the units
// with their terminator two to a word, and the trailer.
std::size_t string_value_words(std::size_t n) {
    // Adding 2 counts the terminator and rounds up to whole words: 5 characters make 6 units in 3
    // words, 6 words in all, and 4 characters also need 6.
    return 2 + (n + 2) / 2 + 1;
}

} // namespace

void append_short_form(std::u16string& out, char16_t c) {
    switch (c) {
        case u'\t': out += u"\\t"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\\': out += u"\\\\"; break;
        default: out += c;
    }
}

std::u16string decode_code_numbers(std::u16string_view t) {
    std::u16string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        char16_t c = t[i];
        if (c != u'\\' || i + 1 == t.size()) {
            out += c;
            ++i;
            continue;
        }
        char16_t d = t[i + 1];
        if (d == u't' || d == u'r' || d == u'n') {
            out += d == u't' ? u'\t' : d == u'r' ? u'\r' : u'\n';
            i += 2;
        } else if (d == u'u' || d == u'U' || is_digit(d)) {
            std::uint32_t code = 0;
            std::size_t end = 0;
            if (read_code_number(t, i, &code, &end)) {
                out += char16_t(code);
            } else {
                out.append(t.substr(i, end - i));
            }
            i = end;
        } else {
            out += d;
            i += 2;
        }
    }
    return out;
}

std::u16string encode_code_numbers(std::u16string_view t, bool fully, CodeFlags& flags) {
    flags.set(1);
    flags.set(0xFFFF);
    std::u16string out;
    out.reserve(t.size());
    char16_t number[8];
    for (char16_t c : t) {
        // The flags are asked before the short forms, so a flagged tab goes to char_escape and is
        // not written as \t.
        if (fully || flags.test(c)) {
            char16_t* end = char_escape(number, c);
            out.append(number, end);
            continue;
        }
        append_short_form(out, c);
    }
    return out;
}

bool flag_code_numbers(std::u16string_view t, CodeFlags& flags) {
    bool found = false;
    for (std::size_t i = 0; i < t.size();) {
        std::uint32_t code = 0;
        std::size_t end = 0;
        if (t[i] == u'\\' && read_code_number(t, i, &code, &end)) {
            flags.set(code);
            found = true;
            i = end;
        } else {
            ++i;
        }
    }
    return found;
}

ConversionResult convert_text(Conversion kind, std::u16string_view selected, CodeFlags& flags) {
    constexpr const char16_t* TOO_LONG = u"Selection is too long to convert.";
    if (selected.empty()) return {false, {}, u"No text selected."};
    std::size_t source_words = string_value_words(selected.size());
    if (kind == Conversion::flag) {
        // The result is a bool of two words.
        if (source_words + 2 > CONVERSION_STACK_WORDS) return {false, {}, TOO_LONG};
        if (!flag_code_numbers(selected, flags))
            return {false, {}, u"No code number found in given text."};
        return {true, {}, nullptr};
    }
    // Tested before converting, so that a selection too long by itself costs no work; the test
    // below adds the result, whose length is known only afterwards.
    if (source_words > CONVERSION_STACK_WORDS) return {false, {}, TOO_LONG};
    std::u16string result = kind == Conversion::decode
                                ? decode_code_numbers(selected)
                                : encode_code_numbers(selected, kind == Conversion::fully, flags);
    if (source_words + string_value_words(result.size()) > CONVERSION_STACK_WORDS)
        return {false, {}, TOO_LONG};
    return {true, std::move(result), nullptr};
}

void app_convert(AppState& app, Conversion kind) {
    HostUi& ui = *app.ui;
    int control = ui.active_edit();
    std::u16string text = ui.get_text(control);
    Selection s = ui.selection(control);
    std::size_t start = std::min<std::size_t>(std::max(s.start, 0), text.size());
    // The end never falls before the start, so the length below cannot wrap around. A selection
    // from 5 to 3 becomes empty and is refused by convert_text.
    std::size_t end = std::min<std::size_t>(std::max(s.end, s.start), text.size());
    ConversionResult r =
        convert_text(kind, std::u16string_view(text).substr(start, end - start), app.code_flags);
    if (!r.ok) {
        ui.message_box(u"Error", r.error, false);
        return;
    }
    if (kind == Conversion::flag) return;
    ui.replace_selection(control, r.text);
    // The end is counted from the result's length, which may differ from that of the old
    // selection; with the result selected, another conversion can follow at once.
    ui.select(control, int(start), int(start + r.text.size()));
    app_text_edited(app);
}

} // namespace zfet::app
