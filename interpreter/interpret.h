// The code interpreter: runs a code block over the evaluation stack and
// leaves its result as one value. Component calls push frames on the same
// stack instead of recursing in the host; errors travel as the top value to
// the next try alternative or out of the frame.
#pragma once

#include "support/words.h"

namespace zfet {

// Runs the code with the given entry frame. The caller has filled the frame
// (word 0 = the number of words it placed after the 8 frame words << 16, the
// return position 0, the context container in words 6 and 7). Absent code or
// a compile error (a kind 0 first word) is copied to the frame position as
// the result. Returns the stack top after the result, which lies at the
// place that the frame designates (word 1 = 0: the frame position itself).
Word* interpret(Word* frame, Word* code);

// The error wrapping of the outermost frame: "Error on '%s' at (%s,%s) in
// %s:\r\n%s" (without the quotes when the token starts with one) around the
// text of the error at `error`, written at out. Without a token it writes
// nothing and returns null.
Word* wrap_error_at(Word* out, const Word* error, const Word* instruction);

// Asks the running evaluation to stop, or withdraws the request; safe to call
// from a signal handler and from another thread. While asked, every run ends
// at its next component call (and a long built-in within a few thousand
// members) with the error "Evaluation cancelled.", which no try alternative
// catches, so nested runs end one after the other. The host withdraws the
// request before it starts its next evaluation.
void request_cancel(bool on);
bool cancel_requested();

// Whether the interpreter runs the common instructions in its own loop (on
// unless a test compares that loop with the general steps, which then take
// every instruction).
void set_common_loop(bool on);

// Whether call() runs its evaluations in the running interpreter (on unless
// a test compares that with nested runs, which then take every call()).
void set_call_in_run(bool on);

} // namespace zfet
