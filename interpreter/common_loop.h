// The common loop of the interpreter: the common instructions run at once
// on a copy of the run's state, handing every other instruction to the
// general steps (interpret.cpp). Its contract is written at the top of
// common_loop.cpp.
#pragma once

#include "interpreter/machine.h"

namespace zfet {

// Runs the common instructions from s.pc on. Returns the step of the last
// instruction done when that needs the main loop (Step::check, scan or
// finish), and Step::next when s.pc stands at an instruction not begun, for
// execute().
Step run_common(run_state& s);

} // namespace zfet
