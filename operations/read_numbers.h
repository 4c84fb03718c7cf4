// Reading a result into host numbers: the shape check of a result against an
// expected number of rows and columns, and the copy of its elements, row by
// row, as 32-bit integers or doubles.
#pragma once

#include <cstdint>

#include "support/words.h"

namespace zfet {

enum class NumberForm { integer, floating };

// Checks that the top value has `rows` by `columns` (as size reads it) and,
// when out is given, stores its elements row by row: in the integer form an
// std::int32_t each (the element passed through floor), in the floating form
// a double each (passed through toflt); an element that does not convert
// stores 0. False when the top value is an error, which stays, or has another
// shape, which is then replaced by an error naming `name` (UTF-8; "result"
// when null).
bool read_numbers(Word* top, Word rows, Word columns, void* out, NumberForm form, const char* name);

inline bool read_integers(Word* top, Word rows, Word columns, std::int32_t* out, const char* name) {
    return read_numbers(top, rows, columns, out, NumberForm::integer, name);
}
inline bool read_floats(Word* top, Word rows, Word columns, double* out, const char* name) {
    return read_numbers(top, rows, columns, out, NumberForm::floating, name);
}

} // namespace zfet
