// Outsider variables: the values the application gives the language (time,
// the timer settings, the window size and the key states), and the engine
// host that supplies them together with the questions and the approval of
// containers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/lchar.h"
#include "support/words.h"
#include "values/host.h"

namespace zfet::app {

struct AppState;

// IDs of the named outsiders; 1 to 511 are key indexes.
enum : Word {
    OUTSIDER_TIME = 512,
    OUTSIDER_TIMER_PERIOD = 513,
    OUTSIDER_TIMER_PAUSED = 514,
    OUTSIDER_WINDOW_SIZE = 515,
    // `ans`, the last result, while the result history is on.
    OUTSIDER_ANS = 516,
};

// Key indexes that the refresh cycle and the derived states use.
enum : int {
    KEY_SPACE = 32,
    KEY_F = 70,
    KEY_R = 82,
    KEY_S = 83,
    KEY_CTRL = 304,
    KEY_CTRL_LEFT = 305,
    KEY_CTRL_RIGHT = 306,
    KEY_307 = 307, // derived from Page Up and Page Down
    KEY_SHIFT = 310,
    KEY_SHIFT_LEFT = 311,
    KEY_SHIFT_RIGHT = 312,
};

// The outsider ID of a name, matched exactly; 0 when it is none.
Word outsider_id(const lchar* start, const lchar* end);
Word outsider_id(std::u16string_view name);
// Every outsider name, the named ones first, then the keys.
std::vector<std::u16string> outsider_names();
// Writes the outsider's value at top and returns the new top.
Word* outsider_value(AppState& app, Word* top, Word id);
// Index 304 from 305 and 306, 307 from 308 and 309, 310 from 311 and 312.
void derive_keys(std::uint8_t* key_now);

class AppEngineHost : public MinimalHost {
  public:
    explicit AppEngineHost(AppState& app) : app_(app) {}
    bool message_box(const char16_t* caption, const char16_t* text, bool with_cancel) override;
    Word outsider_id(const lchar* start, const lchar* end) override;
    Word* outsider_value(Word* top, Word id) override;
    bool approve_container(Word* out, component* target, const char16_t* name, bool has_type,
                           bool creating) override;

  private:
    AppState& app_;
};

} // namespace zfet::app
