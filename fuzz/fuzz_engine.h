// What every fuzz target shares: one engine started once per process and
// kept alive across inputs, as a user's session keeps it, with a host that
// cancels every question except the confirmation of a removal; the texts of
// an input; the result shown as the console shows it; and the checks that
// end the process (a finding) when an input leaves the engine inconsistent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/words.h"

namespace zfet::fuzz {

// Starts the engine on first use (the console's stack of 10,000,000 words).
void start_engine();

// Around each input that evaluates: after two seconds of processor time the
// running evaluation is asked to stop, as a user's Ctrl+C does, so that what
// runs long because it was asked to (a recursion of exponential cost) ends;
// an input that still runs past the fuzzer's time limit cannot be stopped.
void begin_input();
void end_input();

// The input's texts: the bytes up to each 0 byte, decoded from UTF-8 by the
// engine's own decoder. An input without a 0 byte is one text.
std::vector<std::u16string> texts_of(const std::uint8_t* data, std::size_t size);

// Converts the value at out (ending at end) to text as the console does for
// a result, and checks that an error or a string came of it.
void show(Word* out, Word* end);

// Removes every top-level container, so that the next input finds the engine
// as it was at start.
void remove_containers();

// Aborts with the reason unless every record passes its consistency check
// and the change set is empty.
void check_engine(const char* where);

// A folder of the process's own for the files an input reads and writes,
// made in TMPDIR (else /tmp) on first use and removed with its files when
// the process ends.
const std::string& scratch_folder();

// Aborts with the reason when the condition does not hold.
void require(bool condition, const char* what);

} // namespace zfet::fuzz
