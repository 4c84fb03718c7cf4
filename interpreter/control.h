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

struct run_state;
enum class Step;

// call() at s.pc (Func_call) in the running interpreter: its evaluations
// run as calls of the run, each from a frame of its own that stands where
// a nested run's entry frame would (with a nested run's depth, no try
// active, and the wrapping of an error at its end), so that the results,
// errors, depths and stack words are those of call() by nested runs. A
// call() of more than four arguments, or nested too deeply for the
// drivers, takes a nested run: `nested` runs fn_call on the top value.
Step call_in_run(run_state& s, Word* (*nested)(const run_state& s));
// The end of an evaluation of call() (an entry-like frame that is not the
// run's entry), its result or error at the running frame: the next
// evaluation, or the caller of call() with the result over call()'s
// argument.
Step call_evaluated(run_state& s);
// The common call() and end of an evaluation: interpreter/call_fn.h.
// Whether call() runs in the running interpreter (set_call_in_run).
namespace detail {
extern bool call_in_run_on;
}
// The frame of the innermost evaluation of call() running in this run, or
// null.
Word* running_call_frame(const run_state& s);
// Forgets every driver and frees their block (the outermost run ends).
void release_call_drivers();

} // namespace zfet
