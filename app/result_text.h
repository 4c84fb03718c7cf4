// The text of a result as it is shown (the message field, the calc line,
// the console's results): the message field's layout (one row of a matrix
// per line), with floats in the digits the user asked for.
#pragma once

#include <string>

#include "support/words.h"

namespace zfet::app {

// How shown results give their floats: as the message field does (six
// decimals), with 1 to 17 significant digits, or in full (the shortest text
// that reads back to the same float).
constexpr int DIGITS_MESSAGE = 0;
constexpr int DIGITS_FULL = -1;
constexpr int DIGITS_MOST = 17;

// The text of the value at out (end: the position after it; the words above
// it are scratch). The value may be replaced by its text. digits is DIGITS_MESSAGE, DIGITS_FULL or
// 1 to 17. False with the error's text when the value is an error or cannot be shown.
bool result_text(Word* out, Word* end, int digits, std::u16string* text);

// A float in the digits asked for (1 to 17 significant, or DIGITS_FULL).
std::u16string float_text(double x, int digits);

} // namespace zfet::app
