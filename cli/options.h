// The command line of zfet: what to evaluate, in command-line order, and the
// options that hold for the whole run.
#pragma once

#include <string>
#include <vector>

#include "app/result_text.h"

namespace zfet::cli {

struct Action {
    enum Kind { EVALUATE, OPEN_FILE, READ_STDIN } kind;
    std::string text; // the -e text or the file path (UTF-8, as given)
};

// How results print their floats: the window's digits setting, the same
// choice.
using app::DIGITS_FULL;
using app::DIGITS_MESSAGE;

struct Options {
    std::vector<Action> actions;
    bool interactive = false; // a session follows the actions
    int digits = DIGITS_MESSAGE;
    bool yes = false;     // answer OK to every question
    bool help = false;    // --help came before anything wrong
    bool version = false; // --version came before anything wrong
    std::string error;    // a usage error; empty when the line is valid
};

// Reads the arguments after the program name. --help and --version end the
// reading where they stand; an unknown option or a missing argument gives the
// usage error. Without any -e, file or -i, the standard input is read whole
// when stdin_is_terminal is false, else a session starts.
Options parse_options(int argc, const char* const* argv, bool stdin_is_terminal);

// The one-line synopsis and the full help text.
const char* usage_text();
const char* help_text();

// Reads the N of --digits and :digits: 1 to 17, or "full". False when the
// text is neither.
bool parse_digits(const std::string& text, int* digits);

} // namespace zfet::cli
