// The built-in functions that run other code: eval and call, and the deep
// copy that call uses to make its result independent of the values its
// pointers reach.
#pragma once

#include "support/words.h"

namespace zfet {

// Copies the value at `value` and everything it reaches through pointers as
// plain words to dst, with trailer; returns the position after it. A copy
// that does not fit the stack, or nests too deeply for the host, becomes an
// error value at dst.
Word* deep_copy(Word* dst, Word* value);

// call(path, argument) or call(path, mask, argument 1, argument 2, ...): the
// top value is replaced by the result.
Word* fn_call(Word* top);
// eval("zfet") or eval("\(parameter)= zfet", argument): the top value is
// replaced by the result.
Word* fn_eval(Word* top);

} // namespace zfet
