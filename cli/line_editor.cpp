// The line editor of a session over libedit, and the plain reader for input
// that is not a terminal.
#include "cli/line_editor.h"

#include <histedit.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace zfet::cli {

namespace {

// Supplies the lines of a session, from libedit on a terminal or byte by byte from any other
// input, and keeps the history file. The LineEditor constructor binds keys to static callbacks,
// which recover their object through EL_CLIENTDATA. A callback cannot return a LineRead, so it
// leaves abandoned_ set and ends the line, and read() looks at that flag once el_gets comes back.
// Ctrl+C is an ordinary key while a line is edited and a signal again from the moment Enter is
// pressed. remember() saves the whole history after each input it adds, and the next constructor
// loads it.
constexpr int HISTORY_SIZE = 1000;

// Where Enter goes after it has let Ctrl+C become a signal again: libedit's
// own end of the line, bound to a sequence no key sends.
constexpr char ACCEPT_SEQUENCE[] = "\033[zfet-accept]";

// Bytes from 0x80 up count, so a name in UTF-8 is never split inside a character; the backslash
// counts because a name may be typed with one.
bool is_word_byte(unsigned char c) {
    return c >= 0x80 || c == '_' || c == '\\' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

bool make_folders(const std::string& path) {
    // The search starts at 1 to skip the root's slash, and the part after the last slash is never
    // made: "/a/b/history" makes "/a" and "/a/b".
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Candidates laid out in columns under the line.
void list_candidates(const std::vector<std::string>& candidates) {
    std::size_t width = 0;
    for (const std::string& c : candidates)
        width = std::max(width, c.size());
    width += 2;
    // A longest candidate of 10 bytes gives a width of 12 and so 6 columns; one wider than the
    // line still gets a column of its own.
    std::size_t columns = std::max<std::size_t>(1, 80 / width);
    std::fputc('\n', stdout);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The last entry of a row gets a line feed instead of padding, and so does the final entry
        // when its row is not full.
        bool last = (i + 1) % columns == 0 || i + 1 == candidates.size();
        if (last) {
            std::fprintf(stdout, "%s\n", candidates[i].c_str());
        } else {
            std::fprintf(stdout, "%-*s", int(width), candidates[i].c_str());
        }
    }
    std::fflush(stdout);
}

} // namespace

LineRead PlainLines::read(const char*, std::string* line) {
    line->clear();
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c == '\n') return LineRead::LINE;
        *line += char(c);
    }
    // A last line without a line feed is still a line; END comes only when nothing was read before
    // the end of the input. An empty line has already returned LINE above.
    return line->empty() ? LineRead::END : LineRead::LINE;
}

std::string history_path() {
    std::string folder;
    // A relative folder is passed over as if the variable were not set, so the history never
    // depends on the current folder.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        folder = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    std::string path = folder + "/zfet/history";
    return make_folders(path) ? path : std::string();
}

LineEditor::LineEditor(std::string history_file, Names names, std::vector<std::string> commands)
    : history_file_(std::move(history_file)), names_(std::move(names)),
      commands_(std::move(commands)) {
    editor_ = el_init("zfet", stdin, stdout, stderr);
    // history_ stays null as well, so ready() has to be checked before read() or remember() is
    // called.
    if (editor_ == nullptr) return;
    history_ = history_init();
    HistEvent event;
    history(history_, &event, H_SETSIZE, HISTORY_SIZE);
    history(history_, &event, H_SETUNIQUE, 1);
    if (!history_file_.empty()) history(history_, &event, H_LOAD, history_file_.c_str());

    el_set(editor_, EL_CLIENTDATA, this);
    // Choosing the key map resets the bindings, so it has to come before the EL_BIND calls below.
    el_set(editor_, EL_EDITOR, "emacs");
    el_set(editor_, EL_PROMPT, &LineEditor::prompt_of);
    el_set(editor_, EL_HIST, history, history_);
    el_set(editor_, EL_SIGNAL, 1);
    // While a line is edited, Ctrl+C is a key that abandons it; Enter makes
    // it a signal again before the line is echoed, so that a Ctrl+C pressed
    // once the input shows as accepted reaches the evaluation.
    el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
    // The functions have to be registered under their names before EL_BIND can refer to them.
    el_set(editor_, EL_ADDFN, "zfet-complete", "Complete the name before the cursor",
           &LineEditor::on_tab);
    el_set(editor_, EL_ADDFN, "zfet-abandon", "Abandon the input", &LineEditor::on_interrupt);
    el_set(editor_, EL_ADDFN, "zfet-enter", "Accept the line", &LineEditor::on_enter);
    el_set(editor_, EL_BIND, "^I", "zfet-complete", nullptr);
    el_set(editor_, EL_BIND, "^C", "zfet-abandon", nullptr);
    el_set(editor_, EL_BIND, "^M", "zfet-enter", nullptr);
    el_set(editor_, EL_BIND, "^J", "zfet-enter", nullptr);
    el_set(editor_, EL_BIND, ACCEPT_SEQUENCE, "ed-newline", nullptr);
    el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
    // The user's own ~/.editrc has the last word.
    el_source(editor_, nullptr);
}

LineEditor::~LineEditor() {
    // The editor goes first because it was given history_ through EL_HIST.
    if (editor_ != nullptr) el_end(editor_);
    if (history_ != nullptr) history_end(history_);
}

char* LineEditor::prompt_of(EditLine* e) {
    LineEditor* self = nullptr;
    el_get(e, EL_CLIENTDATA, &self);
    // libedit gets a pointer into prompt_ itself, which therefore must not change while el_gets
    // runs; read() sets it beforehand.
    return self->prompt_.data();
}

unsigned char LineEditor::on_interrupt(EditLine* e, int) {
    LineEditor* self = nullptr;
    el_get(e, EL_CLIENTDATA, &self);
    self->abandoned_ = true;
    // Ends el_gets as Enter would, so only the flag tells read() that the text is to be dropped.
    return CC_NEWLINE;
}

unsigned char LineEditor::on_enter(EditLine* e, int) {
    termios mode;
    // When the mode cannot be read or signals are already on, the terminal is left alone and the
    // line is accepted all the same.
    if (tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ISIG) == 0) {
        mode.c_lflag |= ISIG;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    // The pushed sequence is read as the next keys and runs ed-newline, so the line ends only
    // after the mode above has changed.
    el_push(e, ACCEPT_SEQUENCE);
    return CC_NORM;
}

unsigned char LineEditor::on_tab(EditLine* e, int) {
    LineEditor* self = nullptr;
    el_get(e, EL_CLIENTDATA, &self);
    const LineInfo* li = el_line(e);
    Completion c = self->complete(std::string(li->buffer, li->cursor));
    if (!c.insert.empty()) {
        el_insertstr(e, c.insert.c_str());
        return CC_REFRESH;
    }
    if (c.candidates.size() > 1) {
        list_candidates(c.candidates);
        // The list has moved the cursor below the line, so the prompt and the text have to be
        // drawn afresh.
        return CC_REDISPLAY;
    }
    // A single candidate that is already typed in full is no failure and does not beep.
    return c.candidates.empty() ? CC_REFRESH_BEEP : CC_REFRESH;
}

// With the names "sin" and "sinh", "si" inserts "n"; a second Tab at "sin" finds nothing more in
// common and leaves both to be listed. "sinh" then has one candidate and nothing to insert.
LineEditor::Completion LineEditor::complete(const std::string& before_cursor) const {
    std::size_t start = before_cursor.size();
    while (start > 0 && is_word_byte(static_cast<unsigned char>(before_cursor[start - 1])))
        --start;
    std::string word = before_cursor.substr(start);
    std::size_t first = before_cursor.find_first_not_of(" \t");
    // Only the word directly after a leading ':' is a command: ":lo" is one, while in ":load ab"
    // the word "ab" is completed from the names.
    bool command = first != std::string::npos && before_cursor[first] == ':' && start == first + 1;
    // A member name after a '.' is no name of these.
    if (word.empty() || (!command && start > 0 && before_cursor[start - 1] == '.')) return {};

    // The set sorts the candidates and drops a name that is given twice.
    std::set<std::string> found;
    // The names are asked for at each Tab, so the list can follow definitions made during the
    // session.
    for (const std::string& n : command ? commands_ : names_())
        if (n.compare(0, word.size(), word) == 0) found.insert(n);
    Completion c;
    c.candidates.assign(found.begin(), found.end());
    if (c.candidates.empty()) return c;
    // The longest prefix that every candidate shares.
    std::string common = c.candidates.front();
    for (const std::string& n : c.candidates) {
        std::size_t k = 0;
        while (k < common.size() && k < n.size() && common[k] == n[k])
            ++k;
        common.resize(k);
    }
    if (common.size() > word.size()) c.insert = common.substr(word.size());
    // A completed command gets a space, ready for its argument; a name gets none, as anything may
    // follow it.
    if (c.candidates.size() == 1) c.insert += command ? " " : "";
    return c;
}

LineRead LineEditor::read(const char* prompt, std::string* line) {
    prompt_ = prompt;
    abandoned_ = false;
    int count = 0;
    // Cleared so that an EINTR left from an earlier call is not taken for an interrupted read
    // below.
    errno = 0;
    const char* text = el_gets(editor_, &count);
    // Checked before the text, since an abandoned line comes back from el_gets like an accepted
    // one. The caller's line is left unchanged.
    if (abandoned_) {
        std::fputs("^C\n", stdout);
        std::fflush(stdout);
        return LineRead::ABANDONED;
    }
    if (text == nullptr) {
        // A signal that breaks off the read drops the input rather than ending the session.
        if (count < 0 && errno == EINTR) return LineRead::ABANDONED;
        return LineRead::END;
    }
    line->assign(text, std::size_t(count));
    if (!line->empty() && line->back() == '\n') line->pop_back();
    return LineRead::LINE;
}

void LineEditor::remember(const std::string& input) {
    if (input.find_first_not_of(" \t\n") == std::string::npos) return;
    HistEvent event;
    history(history_, &event, H_ENTER, input.c_str());
    if (history_file_.empty()) return;
    // Written beside the old file and renamed over it: a failed write keeps
    // the history that was there.
    std::string temporary = history_file_ + ".tmp";
    if (history(history_, &event, H_SAVE, temporary.c_str()) < 0 ||
        std::rename(temporary.c_str(), history_file_.c_str()) != 0)
        std::remove(temporary.c_str());
}

} // namespace zfet::cli
