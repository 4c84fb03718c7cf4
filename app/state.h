// The calculator application's state and its life: start, resize, the
// refresh cycle, key events, shut-down, and the field operations that every
// command uses. One AppState exists while the program runs; it drives the
// engine through its front door and its host through HostUi.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/code_numbers.h"
#include "app/document.h"
#include "app/find.h"
#include "app/history.h"
#include "app/host_ui.h"
#include "app/outsiders.h"
#include "app/plot.h"
#include "app/view.h"
#include "engine/api.h"
#include "support/words.h"

namespace zfet::app {

constexpr int KEY_COUNT = 512;
// The character height in pixels of the font that the built-in layout is
// written for.
constexpr std::int32_t LAYOUT_FONT_HEIGHT = 16;

// The input state: one byte per key index, now and at the end of the last
// refresh.
struct Mouse {
    std::uint8_t key_now[KEY_COUNT];
    std::uint8_t key_before[KEY_COUNT];
};

// Words of the store of `time`: the value, then the work area of a tick.
constexpr int TIME_STORE_WORDS = 104;

struct AppState {
    AppState() = default;
    AppState(const AppState&) = delete; // the engine host refers to it
    AppState& operator=(const AppState&) = delete;

    HostUi* ui = nullptr;
    AppEngineHost engine_host{*this};

    std::int32_t width = 600, height = 500;
    // Pause and reverse change them while an evaluation reads them (as
    // TimerPeriod and TimerPaused) on the engine's thread.
    std::atomic<std::int32_t> period = 100; // ms; the sign is the direction of time
    std::atomic<bool> running = false;
    Word time[TIME_STORE_WORDS] = {};

    // The containers of the main text and of the calc line, the built-in
    // interface definition and the one in use. A handle whose container has
    // gone names none.
    engine::handle current_container;
    engine::handle calc_container;
    engine::handle base_uidt;
    engine::handle current_uidt;

    // The pixel height of the controls' font. The layout is written for
    // LAYOUT_FONT_HEIGHT: with another font it is computed for the client
    // size counted in pixels of that font's size and scaled to the window,
    // so that its rows follow the font (app/uidt.h).
    std::int32_t font_height = LAYOUT_FONT_HEIGHT;
    // The controls' rectangles in client pixels, and the smallest client
    // size that the layout allows.
    std::array<Rect, CONTROL_COUNT> layout{};
    Size minimum{};
    bool confirm_new_container = false;
    Mouse* input = nullptr;
    bool keys_visible = false;
    std::u16string field_buffer;
    // A resize that came while an operation ran, for its end.
    bool resize_waiting = false;
    std::int32_t waiting_width = 0, waiting_height = 0;

    Document document;
    std::u16string shown_title;
    FindOptions find_options;
    CodeFlags code_flags;

    // The texts of main_textfield and calc_input as the engine last read
    // them or the application last set them: what the user typed since is
    // not evaluated yet, and a write-back of := values waits for it.
    std::u16string known_main, known_calc;
    // The source names the engine was last given those texts with: an
    // error placed in such a source is placed in that field's text. The
    // editor's is cleared when another text replaces it (New, Open, a
    // container's text).
    std::u16string main_source, calc_source;

    // Operations in progress (nested ones count). An event that comes
    // meanwhile (while the host runs the engine, or a question waits) must
    // not re-enter the engine: ticks are dropped, and keys and the commands
    // that need the engine wait in `queued` for the operation's end, in the
    // order they came.
    int busy = 0;
    std::deque<std::function<void()>> queued;
    // The host runs engine work (HostUi::run_engine) at this moment: Stop
    // can cancel it, and nothing else may touch the engine.
    bool engine_running = false;
    // A tick's refresh is running; a question of its evaluation answered
    // Cancel pauses the clock when the tick ends.
    bool in_tick = false;
    bool tick_question_cancelled = false;
    int refreshes = 0; // refresh cycles run
    // The calc line is being read: `ans` there is calc_answer.
    bool reading_calc = false;

    // What the View menu turns on, and what those features keep.
    ViewOptions view;
    History history;
    Plot plot;
    bool started = false; // the engine is set up and not yet shut down
};

// Marks one application operation for its lifetime; when the outermost ends,
// the title follows the document and the queued events run.
class Operation {
  public:
    explicit Operation(AppState& app) : app_(app) { ++app_.busy; }
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

  private:
    AppState& app_;
};

// The creation step, while the window is being made: the input record, the
// engine with its stack of 10,000,000 words, the built-in interface
// definition, the layout when the size is known, and an empty document. The
// engine's host becomes the application's. False when the evaluation stack
// could not be allocated.
bool app_create(AppState& app, HostUi& ui);
// After the window is shown: time 0, the command-line documents opened by
// name in order, and the first refresh.
void app_start(AppState& app, const std::vector<std::u16string>& documents);
// The arguments of a whole command-line text, without the program path.
std::vector<std::u16string> command_line_arguments(std::u16string_view command_line);

void app_resize(AppState& app, std::int32_t width, std::int32_t height);
// The controls' font has become `pixels` high: the layout follows it.
void app_font_height(AppState& app, std::int32_t pixels);
void app_key(AppState& app, int key, bool down);
// The refresh cycle: the containers evaluated and shown, the plot's series
// sampled, the refresh keys. main, when given, receives what the message
// field showed (for the result history of Evaluate).
void app_refresh(AppState& app, ShownResult* main = nullptr);
// The host's note that the user changed main_textfield: the title's mark of
// unsaved changes follows.
void app_text_edited(AppState& app);
// Esc or Stop: asks the evaluation that is running to stop; nothing when
// none runs.
void app_stop(AppState& app);

// Keeps the action for the end of the operation in progress: true when one
// is in progress (the action waits), false when the caller may go on.
bool wait_for_operation(AppState& app, std::function<void()> action);
// Runs engine work through the host (HostUi::run_engine) with the cancel
// request withdrawn before and after.
void run_engine(AppState& app, const std::function<void()>& work);
// Empties the fields, frees the state and shuts the engine down; a second
// call does nothing.
void app_shutdown(AppState& app);

// Splits one argument off a command-line text (quotes and backslashes as on
// a Windows command line): the argument, and in *rest what follows it. An
// empty argument at the end means there are no more.
std::u16string split_argument(std::u16string_view text, std::u16string_view* rest);

// The text of a field, read into field_buffer.
const std::u16string& get_field(AppState& app, int field);
// Sets a field; main_textfield with the main-text rule (replace_main_text).
void set_field(AppState& app, int field, std::u16string_view text);

// True when main_textfield or calc_input holds what the user typed since
// the engine last read it or the application last set it.
bool has_unevaluated_changes(AppState& app, int field);
// Replacing the text of main_textfield by another (a container's): false,
// with nothing changed, when the user keeps what would be lost. A loaded
// document with unsaved changes asks the save question; otherwise typing
// that is not evaluated yet asks whether to evaluate it first (Evaluate,
// Discard, Cancel). One question at most.
bool may_replace_main_text(AppState& app, std::u16string_view text);
// Then the replacement itself: a loaded document is closed (no question:
// may_replace_main_text asked it) and the text set, as an edit Undo takes
// back. A text equal to the editor's changes nothing.
void replace_main_text(AppState& app, std::u16string_view text);
// Both in one: true when the text was replaced (or already stood).
bool ask_and_replace_main_text(AppState& app, std::u16string_view text);
// Prints a message and shows it in mesg_textfield; null empties the field.
void show_message(AppState& app, const char16_t* text);
// Shows the text of the error value at v.
void show_error(AppState& app, const Word* v);

} // namespace zfet::app
