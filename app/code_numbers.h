// Characters written as code numbers: a backslash and one or two decimal
// digits for codes below 100, else a backslash, u and four hexadecimal
// digits; tab, line feed, carriage return and backslash have short forms.
// The four conversions of the Edit menu and of the find texts.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace zfet::app {

struct AppState;

// The fully-coded set: a flagged character is written as its code number by
// the partly conversion too. It only grows while the program runs.
using CodeFlags = std::bitset<65536>;

// Code numbers and short forms to characters; never fails: what is not a
// complete code number is copied.
std::u16string decode_code_numbers(std::u16string_view text);
// Characters to code numbers: every character when fully, else the flagged
// ones and the short forms. Flags 1 and 0xFFFF first.
std::u16string encode_code_numbers(std::u16string_view text, bool fully, CodeFlags& flags);
// Flags the character of every complete \u, \U or decimal code number in the
// text; false when there was none.
bool flag_code_numbers(std::u16string_view text, CodeFlags& flags);

// Appends the short form of a tab, line feed, carriage return or backslash
// (\\t, \\n, \\r, \\\\), or any other character as it is.
void append_short_form(std::u16string& out, char16_t c);

enum class Conversion { decode, partly, fully, flag };

struct ConversionResult {
    bool ok;
    std::u16string text;   // the converted text (empty for flag)
    const char16_t* error; // the message when not ok
};

// The words of a work stack that a conversion has for the selection's string
// value and its result together.
constexpr std::size_t CONVERSION_STACK_WORDS = 100001;

// A conversion of a selected text, with its refusals: "No text selected.",
// "Selection is too long to convert." (the selection's value and the result
// must fit the work stack together) and, for flag, "No code number found in
// given text.".
ConversionResult convert_text(Conversion kind, std::u16string_view selected, CodeFlags& flags);

// The Convert Text command on the selection of the active edit control: the
// selection is replaced by the result and selected; a refusal is shown in a
// message box with the caption "Error" and the text stays.
void app_convert(AppState& app, Conversion kind);

} // namespace zfet::app
