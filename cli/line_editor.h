// Reading the lines of a session: with libedit on a terminal (Emacs keys,
// history kept across sessions, Ctrl+R search, Tab completion, Ctrl+C
// abandons the line), plainly from any other input.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct editline; // libedit's
struct history;

namespace zfet::cli {

enum class LineRead {
    LINE,      // a line was read (without its line feed)
    ABANDONED, // Ctrl+C: the input so far is dropped
    END,       // Ctrl+D or the end of the input
};

class LineSource {
  public:
    virtual ~LineSource() = default;
    virtual LineRead read(const char* prompt, std::string* line) = 0;
    // Adds a whole input, which may span lines, to the history.
    virtual void remember(const std::string& input) { (void)input; }
};

// Standard input that is not a terminal: no prompt, no history.
class PlainLines : public LineSource {
  public:
    LineRead read(const char* prompt, std::string* line) override;
};

class LineEditor : public LineSource {
  public:
    // The words that Tab completes for the word before the cursor.
    using Names = std::function<std::vector<std::string>()>;

    // history_file: where the history is read from and written to ("" for
    // nowhere); commands: the words Tab completes after a ':' at the start.
    LineEditor(std::string history_file, Names names, std::vector<std::string> commands);
    ~LineEditor() override;
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // False when libedit could not take the terminal.
    bool ready() const { return editor_ != nullptr; }

    LineRead read(const char* prompt, std::string* line) override;
    // Also writes the history file, so that nothing typed is lost when the
    // session is ended from outside.
    void remember(const std::string& input) override;

    // What Tab does with the line up to the cursor: the text to insert, or
    // the candidates to list when several remain.
    struct Completion {
        std::string insert;
        std::vector<std::string> candidates;
    };
    Completion complete(const std::string& before_cursor) const;

  private:
    static char* prompt_of(::editline* e);
    static unsigned char on_tab(::editline* e, int key);
    static unsigned char on_interrupt(::editline* e, int key);
    static unsigned char on_enter(::editline* e, int key);

    ::editline* editor_ = nullptr;
    ::history* history_ = nullptr;
    std::string history_file_;
    Names names_;
    std::vector<std::string> commands_;
    std::string prompt_;
    bool abandoned_ = false;
};

// $XDG_STATE_HOME/zfet/history, else ~/.local/state/zfet/history; the
// folders are made when missing. Empty when neither variable is set or the
// folder cannot be made.
std::string history_path();

} // namespace zfet::cli
