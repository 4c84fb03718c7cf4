// The command line of zfet: what to evaluate, in command-line order, and the
// options that hold for the whole run.
#pragma once

#include <string>
#include <vector>

namespace zfet::cli {

struct Action {
    enum Kind { EVALUATE, OPEN_FILE, READ_STDIN } kind;
    std::string text; // the -e text or the file path (UTF-8, as given)
};

struct Options {
    std::vector<Action> actions;
    bool yes = false;     // answer OK to every question
    bool help = false;    // --help came before anything wrong
    bool version = false; // --version came before anything wrong
    std::string error;    // a usage error; empty when the line is valid
};

// Reads the arguments after the program name. --help and --version end the
// reading where they stand; an unknown option or a missing argument gives the
// usage error. Without any -e or file, the standard input is read when
// stdin_is_terminal is false.
Options parse_options(int argc, const char* const* argv, bool stdin_is_terminal);

// The one-line synopsis and the full help text.
const char* usage_text();
const char* help_text();

} // namespace zfet::cli
