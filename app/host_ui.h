// What the calculator application needs of a window system: field texts,
// questions, one periodic timer, moving controls, and the editor operations
// that documents, find and the text conversions use. The desktop window
// implements it with widgets, `zfet --app` with texts in memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zfet::app {

// The field indexes of the editable controls.
enum Field : int {
    MAIN_TEXTFIELD = 0,
    MESG_TEXTFIELD = 1,
    PATH_TEXTFIELD = 2,
    TIME_TEXTFIELD = 3,
    PAUSE_BUTTON = 4,
    FORWARD_BUTTON = 5,
    CALC_INPUT = 6,
    CALC_RESULT = 7,
    FIELD_COUNT = 8,
};

// Edit controls of the window that are not fields: the find-what and
// replace-with texts of the Find and Replace dialogs. The text conversions
// act on them when they are the active edit control.
enum : int { FIND_WHAT_CONTROL = 8, REPLACE_WITH_CONTROL = 9 };

constexpr int CONTROL_COUNT = 18;

// A control's place in client pixels.
struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A client size in pixels.
struct Size {
    std::int32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// Every control of the main window in layout order: its name in the
// interface definition, the text it starts with, and its field index (-1
// when it has none).
struct ControlInfo {
    const char* name;
    const char16_t* initial_text;
    int field;
};
extern const std::array<ControlInfo, CONTROL_COUNT> CONTROLS;

// The layout index of a field's control.
int control_of_field(int field);

// The answers to a question of three buttons: the first (Yes), the second
// (No), or Cancel.
enum class Answer { yes, no, cancel };

// The two filter lists of the file dialogs.
enum class FilterList { definition, image };

// A selection as character positions (UTF-16 units), start <= end.
struct Selection {
    int start = 0, end = 0;
};

class HostUi {
  public:
    virtual ~HostUi() = default;

    // The whole current text of a field or of a dialog control (empty for an
    // index with no control).
    virtual std::u16string get_text(int field) = 0;
    // Replaces the whole text of a field, with the caret at its start; in
    // main_textfield as an edit that Undo takes back. An index with no
    // control is ignored.
    virtual void set_text(int field, std::u16string_view text) = 0;
    // Puts the text that an evaluation wrote back (its := values) in place
    // of the field's text, leaving the caret, the selection and the scroll
    // position where they are.
    virtual void revise_text(int field, std::u16string_view text) = 0;
    // A modal question; without Cancel it has one OK button. True for OK. It
    // may be asked from the thread that run_engine runs its work on.
    virtual bool message_box(std::u16string_view caption, std::u16string_view text,
                             bool with_cancel) = 0;
    // A question with the two buttons named and Cancel, the first the
    // default.
    virtual Answer ask(std::u16string_view caption, std::u16string_view text,
                       std::u16string_view first, std::u16string_view second) = 0;
    // The trace of every shown message.
    virtual void print_line(std::u16string_view text) = 0;
    // One periodic timer calling app_timer_tick; starting it again replaces
    // the running one.
    virtual void start_timer(int milliseconds) = 0;
    virtual void stop_timer() = 0;
    // Places control `index` of the layout order.
    virtual void move_control(int index, const Rect& rect) = 0;
    // The smallest client size the layout in use allows: the window is not
    // made smaller. A host without a window size takes no notice.
    virtual void set_minimum_size(const Size&) {}

    // The Open (save false) or Save As file dialog, starting with the file
    // buffer (a folder when it ends with a separator: the dialog starts
    // there) and the initial filter index (from 1) of the list; the Save
    // dialog asks before overwriting. The chosen path, or none when
    // cancelled.
    virtual std::optional<std::u16string> file_dialog(bool save, std::u16string_view buffer,
                                                      FilterList list, int filter_index) = 0;
    // The window title.
    virtual void set_title(std::u16string_view title) = 0;

    // Selections of the edit controls (fields or the dialog controls).
    virtual Selection selection(int control) = 0;
    // Selects and scrolls the caret into view; -1 is the end of the text.
    virtual void select(int control, int start, int end) = 0;
    // Replaces the selection as the user would (undoable; sets the modified
    // flag) and selects the inserted text.
    virtual void replace_selection(int control, std::u16string_view text) = 0;
    // The edit control that the Edit menu acts on, and the keyboard focus.
    virtual int active_edit() = 0;
    virtual void focus(int control) = 0;
    // The line of the Find and Replace dialogs that tells how the last
    // search went: that it wrapped around, or nothing (empty).
    virtual void show_find_notice(std::u16string_view text) = 0;
    // The text just set in the field (mesg_textfield or calc_result) is the
    // error of a definition or an evaluation: a window may point at the
    // places it names (app/error_place.h).
    virtual void error_shown(int /*field*/) {}

    // Runs work that calls the engine and may take long (an evaluation, a
    // definition with its questions) and returns when it is done. A window
    // runs it on a thread of its own and keeps answering meanwhile: events
    // that come then reach the application, which keeps or drops what needs
    // the engine (see AppState::busy). Without threads it just runs.
    virtual void run_engine(const std::function<void()>& work) { work(); }

    // What the View menu turns on (AppState::view) changed; an entry came
    // into the result history or it was cleared; the plot's series were
    // named or sampled. A host without those views ignores them.
    virtual void view_changed() {}
    virtual void history_changed() {}
    virtual void plot_changed() {}
};

} // namespace zfet::app
