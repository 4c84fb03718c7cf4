// The session of `zfet` at a terminal: a prompt, one input at a time, its
// result or its error (with a caret under the place) printed at once, and
// the commands :help, :defs, :load, :save, :digits, :reset and :quit.
#pragma once

namespace zfet::cli {

class ConsoleHost;
class Session;

// Runs the session on the engine after the command line's actions; terminal
// tells whether standard input is one. Returns the exit status: 0 on a
// terminal, else 1 when any input or action gave an error.
int run_interactive(Session& session, ConsoleHost& host, bool terminal);

} // namespace zfet::cli
