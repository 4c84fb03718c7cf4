// The session loop: reading inputs (continued while something is open),
// running commands, showing results and errors, asking questions at the
// prompt, and Ctrl+C as the cancel of a running evaluation.
#include "cli/interactive.h"

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/result_text.h"
#include "cli/console_host.h"
#include "cli/input_text.h"
#include "cli/line_editor.h"
#include "cli/options.h"
#include "cli/session.h"
#include "cli/workspace.h"
#include "engine/api.h"
#include "support/text.h"
#include "support/textfile.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/file_text.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::cli {

namespace {

constexpr char PROMPT[] = "zfet> ";
constexpr char MORE[] = "  ... ";
constexpr char QUESTION[] = "OK or Cancel? [o/c] ";
constexpr char RED[] = "\033[31m";
constexpr char PLAIN[] = "\033[0m";

// The line editor gets this list for completion. The short form ":q" is accepted by command() but
// not listed here.
const std::vector<std::string> COMMANDS = {":defs", ":digits", ":help", ":load",
                                           ":quit", ":reset",  ":save"};
// Words of definition texts that no table lists.
const std::vector<std::string> KEYWORDS = {"private", "enclosed", "protected", "public",
                                           "replace", "\\zfet",   "LHS",       "ans"};

constexpr char HELP[] =
    "Type an expression to see its value, or a definition to keep it:\n"
    "  f(x) = x^2          defines f; a definition replaces the one of its name\n"
    "  f(3) + ans          evaluates with the definitions; ans is the last result\n"
    "An input goes on over the next lines while a bracket, a brace or a quote\n"
    "is open; the ';' at its end may be left out.\n"
    "\n"
    "Commands:\n"
    "  :help               show this help\n"
    "  :defs               show the session's definitions\n"
    "  :load FILE          evaluate FILE as the zfet command does\n"
    "  :save FILE          save the definitions as a file that zfet FILE evaluates\n"
    "  :digits N|full|off  print floats with N significant digits (1 to 17), in\n"
    "                      full, or with six decimals; alone: show the setting\n"
    "  :reset              forget every definition and ans\n"
    "  :quit               leave the session (also Ctrl+D)\n"
    "\n"
    "Keys: Emacs editing, Up and Down for the history, Ctrl+R to search it, Tab\n"
    "to complete a name, Ctrl+C to abandon the input or to stop an evaluation.\n";

void on_interrupt(int) {
    engine::request_cancel(true);
}

std::string utf8(const std::u16string& s) {
    return to_utf8(s.c_str());
}

std::string trim(const std::string& s) {
    std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A path as the shell would read it: relative to the working folder.
std::string absolute(std::string path) {
    // Quotes around the path are taken off first, so that a quoted absolute path is still seen to
    // begin with '/'.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (path.empty() || path[0] == '/') return path;
    char folder[4096];
    if (getcwd(folder, sizeof folder) == nullptr) return path;
    return std::string(folder) + "/" + path;
}

bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The place an error names on its first line: "... at (L,C) in SOURCE:",
// after "Error on 'TOKEN'" when it names a token.
struct Place {
    std::u16string source;
    int line = 0;
    int column = 0;
    std::u16string token;
};

bool place_of(const std::u16string& error, Place* p) {
    std::u16string first = error.substr(0, error.find(u'\n'));
    if (!first.empty() && first.back() == u'\r') first.pop_back();
    if (first.empty() || first.back() != u':') return false;
    // Both marks are sought from the right, so a token that itself contains " at (" does not
    // mislead the split.
    std::size_t in = first.rfind(u") in ");
    std::size_t at = in == first.npos ? first.npos : first.rfind(u" at (", in);
    if (at == first.npos) return false;
    p->source = first.substr(in + 5, first.size() - 1 - (in + 5));
    std::u16string numbers = first.substr(at + 5, in - (at + 5));
    std::size_t comma = numbers.find(u',');
    if (comma == numbers.npos) return false;
    // Gives -1 for an empty text or one with anything but digits. The bound is tested before the
    // multiplication, so n reaches at most 1000000009 and fits an int.
    auto number = [](const std::u16string& digits) {
        int n = 0;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9' || n > 100000000) return -1;
            n = n * 10 + (c - u'0');
        }
        return digits.empty() ? -1 : n;
    };
    p->line = number(numbers.substr(0, comma));
    p->column = number(numbers.substr(comma + 1));
    if (p->line < 1 || p->column < 1) return false;
    if (first.rfind(u"Error on ", 0) == 0) p->token = first.substr(9, at - 9);
    return true;
}

class Interactive {
  public:
    Interactive(Session& session, ConsoleHost& host, bool terminal)
        : session_(session), host_(host), workspace_(&host), terminal_(terminal) {
        const char* no_colour = std::getenv("NO_COLOR");
        // Both streams must be terminals, as one flag serves for all colouring. A NO_COLOR that is
        // set but empty does not turn colour off.
        colour_ = isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1 &&
                  (no_colour == nullptr || no_colour[0] == 0);
        session_.set_error_colour(colour_);
        if (terminal_) {
            // libedit reads and shows the characters of the user's locale.
            std::setlocale(LC_CTYPE, "");
            auto editor = std::make_unique<LineEditor>(
                history_path(), [this] { return names(); }, COMMANDS);
            // An editor that could not start is dropped, and the plain reader below takes its
            // place.
            if (editor->ready()) lines_ = std::move(editor);
        }
        if (lines_ == nullptr) lines_ = std::make_unique<PlainLines>();
        // Without a terminal no asker is set, and the host keeps its own way of answering.
        if (terminal_)
            host_.set_asker([this](const char16_t* caption, const char16_t* text) {
                return ask(caption, text);
            });
    }
    // The asker holds a pointer to this object, while the host lives on after it. Leaving it set
    // would let a later question call into a destroyed object.
    ~Interactive() { host_.set_asker(nullptr); }

    void run() {
        if (terminal_)
            std::printf("zfet %s: type an expression or a definition, :help for more, "
                        "Ctrl+D to leave.\n",
                        ZFET_VERSION);
        for (bool more = true; more;) {
            // A Ctrl+C that came after the last evaluation stops nothing.
            engine::request_cancel(false);
            std::string input;
            LineRead k = read_input(&input);
            if (k == LineRead::END) break;
            if (k == LineRead::ABANDONED) continue;
            lines_->remember(input);
            std::string first = trim(input);
            more = first.rfind(':', 0) == 0 ? command(first) : (evaluate(input), true);
            std::fflush(stdout);
            std::fflush(stderr);
        }
        if (terminal_) std::fputc('\n', stdout);
    }

  private:
    // One input: the first line, and more lines while something is open.
    LineRead read_input(std::string* input) {
        std::string line;
        LineRead k = lines_->read(PROMPT, &line);
        if (k != LineRead::LINE) return k;
        *input = line;
        // A command is one line whatever it contains, so ":load a(b" does not wait for a closing
        // bracket.
        if (trim(line).rfind(':', 0) == 0) return k;
        // The whole input is scanned again after each line, because a quote or comment opened
        // earlier decides how the new line reads.
        while (!input_complete(scan_input(utf16_from_utf8(*input)))) {
            k = lines_->read(MORE, &line);
            // Lines typed so far are dropped in both cases. END also ends the session, while
            // ABANDONED brings back the first prompt.
            if (k != LineRead::LINE) return k == LineRead::END ? LineRead::END : k;
            *input += "\n" + line;
        }
        return LineRead::LINE;
    }

    void evaluate(const std::string& input) {
        Reply r = workspace_.enter(utf16_from_utf8(input));
        // The terminal has echoed the Ctrl+C that stopped the evaluation.
        if (terminal_ && engine::cancel_requested()) std::fputc('\n', stderr);
        if (r.ok && !r.evaluated) return;
        // Before the text is made: that replaces the value.
        if (r.ok) host_.set_answer(r.out, r.end);
        std::u16string text;
        if (!r.ok || !app::result_text(r.out, r.end, session_.digits(), &text)) {
            if (!r.ok) {
                const char16_t* t = error_text(r.out);
                text = t != nullptr ? t : u"";
            }
            show_error(text);
            return;
        }
        write_console_text(stdout, text.data(), text.size(), true);
        std::fputc('\n', stdout);
    }

    // The error, then the line it names with a caret run under its token.
    void show_error(const std::u16string& text) {
        session_.show_error(text.c_str());
        Place p;
        if (!place_of(text, &p)) return;
        // The workspace can supply lines of its own two sources. An error placed in any other
        // source gets the message alone.
        if (p.source != Workspace::INPUT && p.source != Workspace::DEFINITIONS) return;
        std::u16string line = workspace_.source_line(p.source, p.line);
        // The message counts columns from 1, the string from 0.
        std::size_t column = std::size_t(p.column) - 1;
        // A column just past the last character is allowed, as an error may stand at the end of
        // the line. Anything beyond that would make the compare calls below throw.
        if (column > line.size()) return;
        // The token as the message quotes it, else its text as it stands.
        std::u16string token = p.token;
        // A message may quote a token that stands bare in the line. For the token '+' the inner +
        // is compared with the text at the column, and on a match the quotes are dropped so that
        // the run is 1 caret, not 3.
        if (token.size() >= 2 && token.front() == u'\'' && token.back() == u'\'' &&
            line.compare(column, token.size() - 2, token, 1, token.size() - 2) == 0)
            token = token.substr(1, token.size() - 2);
        // When the text at the column is not the token, a single caret marks the place. For the
        // token foo at column 5 of "1 + foo" the column index is 4 and the length 3, which gives
        // four blanks and "^^^".
        std::size_t length = line.compare(column, token.size(), token) == 0 ? token.size() : 1;
        std::u16string pad;
        // Tabs are copied as tabs so that the caret line is indented like the line above it. A
        // surrogate pair adds one blank, as it is one character on the screen.
        for (std::size_t i = 0; i < column; ++i)
            if (!is_low_surrogate(line[i])) pad += line[i] == u'\t' ? u'\t' : u' ';
        std::u16string carets;
        for (std::size_t i = column; i < column + length && i < line.size(); ++i)
            if (!is_low_surrogate(line[i])) carets += u'^';
        // An empty token gives length 0, and a column at the end of the line has no character to
        // mark. One caret is shown for both.
        if (carets.empty()) carets = u"^";
        write_console_text(stderr, line.c_str(), true);
        std::fputc('\n', stderr);
        write_console_text(stderr, pad.c_str(), true);
        if (colour_) std::fputs(RED, stderr);
        write_console_text(stderr, carets.c_str(), true);
        if (colour_) std::fputs(PLAIN, stderr);
        std::fputc('\n', stderr);
    }

    void fail(const char* text) { session_.show_error(from_utf8(text)); }

    // False when the session ends.
    bool command(const std::string& line) {
        std::size_t space = line.find_first_of(" \t");
        // Without a blank in the line, space is npos and the name is the whole line.
        std::string name = line.substr(0, space);
        std::string argument = space == std::string::npos ? "" : trim(line.substr(space));
        if (name == ":quit" || name == ":q") return false;
        if (name == ":help") {
            std::fputs(HELP, stdout);
        } else if (name == ":defs") {
            std::u16string text = workspace_.definitions_text();
            write_console_text(stdout, text.c_str(), true);
        } else if (name == ":load" && !argument.empty()) {
            // The path is made absolute here, as it is for :save, so both commands resolve a name
            // against the same folder.
            session_.open_by_name(absolute(argument));
        } else if (name == ":save" && !argument.empty()) {
            save(absolute(argument));
        } else if (name == ":digits") {
            digits(argument);
        } else if (name == ":reset") {
            // The definitions and `ans` are kept in different objects, so both have to be cleared.
            workspace_.reset();
            host_.clear_answer();
        } else if (name == ":load" || name == ":save") {
            fail(("Usage: " + name + " FILE").c_str());
        } else {
            fail(("Unknown command '" + name + "'. Type :help for the commands.").c_str());
        }
        // Unknown and misused commands also go on with the session.
        return true;
    }

    void save(const std::string& path) {
        std::u16string text = workspace_.file_text();
        // The text is pushed as a string value at the bottom of the stack, and save_text_file
        // works on the value below the top it is given. Its result is found by stepping back from
        // the new top. An error is shown, and a success prints nothing.
        Word* top = string_from_wide(stack_array(), text.c_str());
        top = save_text_file(utf16_from_utf8(path).c_str(), top);
        const Word* r = value_back(top);
        if (is_error_header(*r)) {
            const char16_t* t = error_text(r);
            session_.show_error(t != nullptr ? t : u"");
        }
    }

    void digits(const std::string& argument) {
        // Starting from the present setting means that a call without an argument stores the same
        // number again and then reports it.
        int d = session_.digits();
        // "off" is taken before parse_digits sees the argument. An argument it refuses leaves the
        // setting unchanged.
        if (argument == "off") {
            d = DIGITS_MESSAGE;
        } else if (!argument.empty() && !parse_digits(argument, &d)) {
            fail("Usage: :digits N (1 to 17), :digits full or :digits off");
            return;
        }
        session_.set_digits(d);
        if (!argument.empty()) return;
        if (d == DIGITS_MESSAGE) std::puts("Floats print with six decimals.");
        if (d == DIGITS_FULL) std::puts("Floats print in full.");
        if (d > 0) std::printf("Floats print with %d significant digits.\n", d);
    }

    bool ask(const char16_t* caption, const char16_t* text) {
        write_console_text(stderr, caption, true);
        std::fputs(": ", stderr);
        write_console_text(stderr, text, true);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        std::string answer;
        // The answer comes through the same line source as the inputs, so the two do not compete
        // for the terminal. End of input and an abandoned line both count as Cancel.
        if (lines_->read(QUESTION, &answer) != LineRead::LINE) return false;
        std::string a = trim(answer);
        // The first letter decides, in either case: " Yes" is OK, and an empty answer is Cancel.
        return !a.empty() && (a[0] == 'o' || a[0] == 'O' || a[0] == 'y' || a[0] == 'Y');
    }

    // What Tab completes: the session's names, the global container's public
    // ones, the built-in words and the keywords.
    std::vector<std::string> names() const {
        std::vector<std::string> n = KEYWORDS;
        for (const Definition& d : workspace_.definitions())
            if (!d.name.empty()) n.push_back(utf8(d.name));
        for (const std::u16string& name : engine::completion_names())
            n.push_back(utf8(name));
        return n;
    }

    Session& session_;
    ConsoleHost& host_;
    Workspace workspace_;
    bool terminal_;
    bool colour_ = false;
    // This member is declared last so that it is destroyed first. The editor's callback reads
    // workspace_ through names(), and so must not outlive it.
    std::unique_ptr<LineSource> lines_;
};

} // namespace

int run_interactive(Session& session, ConsoleHost& host, bool terminal) {
    // The zeroed flags leave out SA_RESTART, so a Ctrl+C can interrupt a blocking read instead of
    // having it resumed. `before` keeps the caller's handling of SIGINT.
    struct sigaction cancel = {}, before = {};
    cancel.sa_handler = on_interrupt;
    sigemptyset(&cancel.sa_mask);
    sigaction(SIGINT, &cancel, &before);
    {
        // The inner block destroys the session object, and with it the line source, before the
        // former SIGINT handling returns.
        Interactive interactive(session, host, terminal);
        interactive.run();
    }
    sigaction(SIGINT, &before, nullptr);
    // On a terminal the user has seen the errors, and the exit code is 0. Input from a file or a
    // pipe gives 1 when the session has recorded a failure, so that a script can tell.
    return terminal || !session.failed() ? 0 : 1;
}

} // namespace zfet::cli
