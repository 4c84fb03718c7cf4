// Reading the command line of zfet.
#include "cli/options.h"

#include <cstring>

namespace zfet::cli {

// Reads the line once from left to right, so the actions keep their order. The first error, --help
// or --version returns at once, so at most one of these is set and the arguments after it are not
// looked at: "--help --bad" gives the help, "--bad --help" the error.
Options parse_options(int argc, const char* const* argv, bool stdin_is_terminal) {
    Options o;
    bool only_files = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // The length is tested before arg[0] is read, so an empty argument and a lone "-" count as
        // files. After "--" even "-e" is a file name.
        if (only_files || arg.size() < 2 || arg[0] != '-') {
            o.actions.push_back({Action::OPEN_FILE, arg});
        } else if (arg == "--") {
            only_files = true;
        } else if (arg == "-e") {
            if (i + 1 >= argc) {
                o.error = "option -e needs a text to evaluate";
                return o;
            }
            // The text is taken as it stands, even with a leading dash: "-e --help" evaluates
            // "--help".
            o.actions.push_back({Action::EVALUATE, argv[++i]});
        } else if (arg == "-i") {
            o.interactive = true;
        } else if (arg == "--digits") {
            // The bounds test comes first, so argv[i + 1] is read only where it exists. A repeated
            // --digits replaces the earlier number, and the last one holds for every action.
            if (i + 1 >= argc || !parse_digits(argv[i + 1], &o.digits)) {
                o.error = "option --digits needs a number from 1 to 17 or 'full'";
                return o;
            }
            // Steps over the number, which would otherwise be opened as a file.
            ++i;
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
    // Options such as --yes or --digits are no actions, so a line with only these still gets a
    // default. With -i nothing is added, since READ_STDIN would use up the input before the
    // session starts.
    if (o.actions.empty() && !o.interactive) {
        if (stdin_is_terminal) {
            o.interactive = true;
        } else {
            o.actions.push_back({Action::READ_STDIN, {}});
        }
    }
    return o;
}

// Writes *digits only when it returns true, so a refused text leaves the caller's setting as it
// was.
bool parse_digits(const std::string& text, int* digits) {
    if (text == "full") {
        *digits = DIGITS_FULL;
        return true;
    }
    // With one or two decimal digits left, std::stoi can neither throw nor overflow. "+5" and
    // "017" are refused here, while "05" passes as 5.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    int n = std::stoi(text);
    if (n < 1 || n > 17) return false;
    *digits = n;
    return true;
}

const char* usage_text() {
    return "Usage: zfet [--yes] [--digits N] [-e TEXT]... [FILE]... [-i]\n";
}

// The synopsis repeats usage_text, so change both together. main takes --app and --lsp only as the
// first argument, before parse_options, which has no case for them.
const char* help_text() {
    return "Usage: zfet [--yes] [--digits N] [-e TEXT]... [FILE]... [-i]\n"
           "Evaluates Zendravoxil Function Expression Text and prints each result.\n"
           "\n"
           "  -e TEXT     evaluate TEXT as a throw-away container (source name \"input\")\n"
           "  FILE        open FILE; a .zfet or .zodt file is evaluated as a container\n"
           "              named after the file and stays defined for what follows;\n"
           "              a relative path is looked for in the folder of the file\n"
           "              opened before it\n"
           "  -i          start a session after the texts and files: one input at a\n"
           "              time, with definitions that stay (type :help in it)\n"
           "  --digits N  print floats in results with N significant digits (1 to\n"
           "              17), or 'full' for the shortest text that reads back to\n"
           "              the same float (default: six decimals)\n"
           "  --yes       answer OK to every question (default: ask on a terminal,\n"
           "              else Cancel)\n"
           "  --          every argument after it is a file\n"
           "  --app [FILE]...  run the calculator without a window, commands from\n"
           "              standard input (see zfet --app --help)\n"
           "  --lsp       serve editors as a language server: the Language Server\n"
           "              Protocol on standard input and output\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Texts and files are evaluated in command-line order. Without a text or\n"
           "a file, a session starts when standard input is a terminal; otherwise\n"
           "standard input is read whole and evaluated (source name \"stdin\").\n"
           "Results go to standard output, errors to standard error.\n"
           "Exit status: 0 when every evaluation gave a value, 1 when any gave an\n"
           "error, 2 for a usage error. A session on a terminal ends with 0.\n";
}

} // namespace zfet::cli
