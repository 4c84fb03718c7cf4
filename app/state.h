// The calculator application's state and its life: start, resize, the
// refresh cycle, key events, shut-down, and the field operations that every
// command uses. One AppState exists while the program runs; it drives the
// engine through its front door and its host through HostUi.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/code_numbers.h"
#include "app/document.h"
#include "app/find.h"
#include "app/host_ui.h"
#include "app/outsiders.h"
#include "engine/api.h"
#include "support/words.h"

namespace zfet::app {

constexpr int KEY_COUNT = 512;

// The input state: one byte per key index, now and at the end of the last
// refresh.
struct Mouse {
    std::uint8_t key_now[KEY_COUNT];
    std::uint8_t key_before[KEY_COUNT];
};

// Words of the store of `time`: the value, then the work area of a tick.
constexpr int TIME_STORE_WORDS = 104;

// An event that arrived while an operation was running, kept for after it.
struct QueuedEvent {
    enum Kind { TICK, KEY } kind;
    int key;
    bool down;
};

struct AppState {
    AppState() = default;
    AppState(const AppState&) = delete; // the engine host refers to it
    AppState& operator=(const AppState&) = delete;

    HostUi* ui = nullptr;
    AppEngineHost engine_host{*this};

    std::int32_t width = 600, height = 500;
    std::int32_t period = 100; // ms; the sign is the direction of time
    bool running = false;
    Word time[TIME_STORE_WORDS] = {};

    // The containers of the main text and of the calc line, the built-in
    // interface definition and the one in use. A handle whose container has
    // gone names none.
    engine::handle current_container;
    engine::handle calc_container;
    engine::handle base_uidt;
    engine::handle current_uidt;

    std::array<Rect, CONTROL_COUNT> layout{};
    bool confirm_new_container = false;
    Mouse* input = nullptr;
    bool keys_visible = false;
    std::u16string field_buffer;
    bool setting_main_text = false;

    Document document;
    FindOptions find_options;
    CodeFlags code_flags;

    // Operations in progress (nested ones count), and the key events and
    // the tick (one at most) that came meanwhile: the engine is never
    // re-entered.
    int busy = 0;
    std::deque<QueuedEvent> queued;
    bool started = false; // the engine is set up and not yet shut down
};

// Marks one application operation for its lifetime; when the outermost ends,
// the queued events run.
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
void app_key(AppState& app, int key, bool down);
void app_refresh(AppState& app);
// Empties the fields, frees the state and shuts the engine down; a second
// call does nothing.
void app_shutdown(AppState& app);

// Splits one argument off a command-line text (quotes and backslashes as on
// a Windows command line): the argument, and in *rest what follows it. An
// empty argument at the end means there are no more.
std::u16string split_argument(std::u16string_view text, std::u16string_view* rest);

// The text of a field, read into field_buffer.
const std::u16string& get_field(AppState& app, int field);
// Sets a field; main_textfield with the main-text rule (a loaded document is
// closed first, with the save question).
void set_field(AppState& app, int field, std::u16string_view text);
// Prints a message and shows it in mesg_textfield; null empties the field.
void show_message(AppState& app, const char16_t* text);
// Shows the text of the error value at v.
void show_error(AppState& app, const Word* v);

} // namespace zfet::app
