// Reading the command line of zfet.
#include "cli/options.h"

#include <cstring>

namespace zfet::cli {

Options parse_options(int argc, const char* const* argv, bool stdin_is_terminal) {
    Options o;
    bool only_files = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (only_files || arg.size() < 2 || arg[0] != '-') {
            o.actions.push_back({Action::OPEN_FILE, arg});
        } else if (arg == "--") {
            only_files = true;
        } else if (arg == "-e") {
            if (i + 1 >= argc) {
                o.error = "option -e needs a text to evaluate";
                return o;
            }
            o.actions.push_back({Action::EVALUATE, argv[++i]});
        } else if (arg == "--yes") {
            o.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
            return o;
        } else if (arg == "--version") {
            o.version = true;
            return o;
        } else {
            o.error = "unknown option '" + arg + "'";
            return o;
        }
    }
    if (o.actions.empty()) {
        if (stdin_is_terminal) {
            o.error = "nothing to evaluate";
        } else {
            o.actions.push_back({Action::READ_STDIN, {}});
        }
    }
    return o;
}

const char* usage_text() {
    return "Usage: zfet [--yes] [-e TEXT]... [FILE]...\n";
}

const char* help_text() {
    return "Usage: zfet [--yes] [-e TEXT]... [FILE]...\n"
           "Evaluates Zendravoxil Function Expression Text and prints each result.\n"
           "\n"
           "  -e TEXT     evaluate TEXT as a throw-away container (source name \"input\")\n"
           "  FILE        open FILE; a .zfet or .zodt file is evaluated as a container\n"
           "              named after the file and stays defined for what follows;\n"
           "              a relative path is looked for in the folder of the file\n"
           "              opened before it\n"
           "  --yes       answer OK to every question (default: ask on a terminal,\n"
           "              else Cancel)\n"
           "  --          every argument after it is a file\n"
           "  --app [FILE]...  run the calculator without a window, commands from\n"
           "              standard input (see zfet --app --help)\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Texts and files are evaluated in command-line order. Without a text or\n"
           "a file, standard input is read whole and evaluated (source name \"stdin\").\n"
           "Results go to standard output, errors to standard error.\n"
           "Exit status: 0 when every evaluation gave a value, 1 when any gave an\n"
           "error, 2 for a usage error.\n";
}

} // namespace zfet::cli
