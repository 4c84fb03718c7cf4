// The reader of results into host integers and doubles, with its shape messages.
#include "operations/read_numbers.h"

#include "operations/operations.h"
#include "operations/stack_operands.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

const char16_t* const SINGLE_EXPECTED = u"Error: %s must evaluate to a single value.";
const char16_t* const MATRIX_EXPECTED = u"Error: %s must evaluate to a (%s by %s) matrix.";

// Replaces the value at `at` by the shape error. The name and the numbers are
// written above the words that the error itself may take.
void shape_error(Word* at, Word* top, Word rows, Word columns, const char* name) {
    if (name == nullptr) name = "result";
    std::size_t name_units = utf8_decode(nullptr, name);
    const char16_t* format = rows == 1 && columns == 1 ? SINGLE_EXPECTED : MATRIX_EXPECTED;
    std::size_t error_words = (wide_length(format) + name_units + 2 * 10 + 2) / 2 + 2;
    std::size_t text_words = (name_units + 1 + 2 * 12 + 1) / 2;
    Word* args = top > at + error_words ? top : at + error_words;
    if (!stack_fits(args, text_words)) {
        stack_full_error(at);
        return;
    }
    auto* text = reinterpret_cast<char16_t*>(args);
    char16_t* row_text = text + name_units + 1;
    char16_t* column_text = row_text + 12;
    utf8_decode(text, name);
    *integer_to_text(row_text, rows) = 0;
    *integer_to_text(column_text, columns) = 0;
    const char16_t* list[] = {format, text, row_text, column_text};
    error_make(at, 0, list, rows == 1 && columns == 1 ? 2 : 4);
}

// Applies op to a reference to the element written at scratch; true when the
// result, at scratch, has the given type class.
bool convert(Word* scratch, const Word* element, Operation op, Word type_class) {
    if (element == nullptr) return false;
    Word* after = write_reference(scratch, element);
    if (is_error_header(*scratch)) return false;
    op(after);
    return value_type_class(scratch) == type_class;
}

void store(void* out, NumberForm form, std::size_t index, Word* scratch, const Word* element) {
    if (form == NumberForm::integer) {
        bool ok = convert(scratch, element, fn_floor, TC_INTEGER);
        // An integer gives its low 32 bits, a wchar its code, a bool 0 or 1.
        static_cast<std::int32_t*>(out)[index] =
            ok ? std::int32_t(Word(value_get_integer(scratch))) : 0;
    } else {
        bool ok = convert(scratch, element, fn_toflt, TC_FLOAT);
        static_cast<double*>(out)[index] = ok ? value_get_float(scratch) : 0.0;
    }
}

} // namespace

bool read_numbers(Word* top, Word rows, Word columns, void* out, NumberForm form,
                  const char* name) {
    Word* at = value_back(top);
    Word* v = value_resolve(at);
    if (v == nullptr || is_error_header(*v)) return false;

    Word* shape = top;
    Word* after = write_reference(shape, v);
    if (!is_error_header(*shape)) fn_size(after);
    if (is_error_header(*shape)) {
        value_copy(at, shape);
        return false;
    }
    if (value_get_integer(shape + 2) != rows || value_get_integer(shape + 5) != columns) {
        shape_error(at, top, rows, columns, name);
        return false;
    }
    if (out == nullptr) return true;

    if (rows == 1 && columns == 1) {
        store(out, form, 0, top, v);
        return true;
    }
    Word* row_slot = v + 2;
    for (Word r = 0; r < rows; ++r) {
        Word* row = value_resolve(row_slot);
        if (columns == 1) {
            store(out, form, r, top, row);
        } else {
            Word* slot = row + 2;
            for (Word c = 0; c < columns; ++c) {
                store(out, form, std::size_t(r) * columns + c, top, value_resolve(slot));
                slot = value_next(slot);
            }
        }
        row_slot = value_next(row_slot);
    }
    return true;
}

} // namespace zfet
