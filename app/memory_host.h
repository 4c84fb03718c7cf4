// A host without windows: fields hold texts, controls the rectangles last
// given to move_control (and the smallest size last given), the timer is an interval or off,
// main_textfield has a selection. Questions and dialogs take queued answers and each writes one
// line (texts escaped), as do the trace lines and the find notices. The
// engine runs on the caller's thread; what the user does meanwhile is given
// beforehand (during_engine).
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/host_ui.h"

namespace zfet::app {

class MemoryHost : public HostUi {
  public:
    // Lines go to out.
    explicit MemoryHost(std::FILE* out);

    std::u16string get_text(int field) override;
    void set_text(int field, std::u16string_view text) override;
    // The selection stays, within the new text.
    void revise_text(int field, std::u16string_view text) override;
    // OK/Cancel takes ok or cancel (default OK): "? CAPTION: TEXT -> OK";
    // a message with OK only takes no answer: "! CAPTION: TEXT".
    bool message_box(std::u16string_view caption, std::u16string_view text,
                     bool with_cancel) override;
    // Takes yes (or the first button's name in lower case), no (or the
    // second's) or cancel (default the second): "? CAPTION: TEXT -> BUTTON".
    Answer ask(std::u16string_view caption, std::u16string_view text, std::u16string_view first,
               std::u16string_view second) override;
    // "> TEXT".
    void print_line(std::u16string_view text) override;
    void start_timer(int milliseconds) override { timer_ = milliseconds; }
    void stop_timer() override { timer_.reset(); }
    void move_control(int index, const Rect& rect) override;
    void set_minimum_size(const Size& size) override { minimum_ = size; }
    // Takes file:PATH or cancel (default Cancel):
    // "? open dialog "BUFFER" (LIST INDEX) -> PATH".
    std::optional<std::u16string> file_dialog(bool save, std::u16string_view buffer,
                                              FilterList list, int filter_index) override;
    void set_title(std::u16string_view title) override { title_ = title; }
    // Only main_textfield has a selection.
    Selection selection(int control) override;
    void select(int control, int start, int end) override;
    void replace_selection(int control, std::u16string_view text) override;
    int active_edit() override { return MAIN_TEXTFIELD; }
    void focus(int) override {}
    // "~ TEXT", when there is one.
    void show_find_notice(std::u16string_view text) override;
    // Runs what during_engine gives first, as events that come while the
    // engine works, then the work.
    void run_engine(const std::function<void()>& work) override;

    // The user's side: typing a field's whole text (main_textfield: caret at
    // the end), answers for the next questions, and what happens while the
    // engine next runs (taken once).
    void type_text(int field, std::u16string_view text);
    void queue_answer(const std::string& answer) { answers_.push_back(answer); }
    std::function<void()> during_engine;

    const std::optional<int>& timer() const { return timer_; }
    const Rect& control(int index) const { return controls_[index]; }
    const Size& minimum() const { return minimum_; }
    const std::u16string& title() const { return title_; }
    // Writes one output line.
    void line(const std::string& text);

  private:
    // The next queued answer when it fits the question (an entry ending in
    // ':' takes a value); else the default.
    std::string take_answer(std::initializer_list<const char*> fitting, const char* fallback);

    std::FILE* out_;
    std::u16string fields_[FIELD_COUNT];
    Rect controls_[CONTROL_COUNT];
    Size minimum_;
    std::optional<int> timer_;
    Selection selection_;
    std::u16string title_;
    std::deque<std::string> answers_;
};

// The escapes of texts in scripts and their output: \n \r \t \\ (any other
// backslash stays as it is).
std::u16string unescape_text(std::u16string_view text);
std::u16string escape_text(std::u16string_view text);
// UTF-8 of a wide text.
std::string utf8_text(std::u16string_view text);

} // namespace zfet::app
