// What the View menu turns on beyond the calculator's own window: the
// result history (with `ans`), the plot, and the digits of the results
// shown. With everything off the calculator is as it always was; the window
// keeps the choices in its settings.
#pragma once

#include <optional>
#include <string_view>

#include "app/result_text.h"

namespace zfet::app {

struct AppState;

struct ViewOptions {
    bool history = false;
    bool plot = false;
    // How the output fields show floats: DIGITS_MESSAGE (six decimals),
    // DIGITS_FULL or 1 to 17 significant digits. tostr, print and the :=
    // values written back keep the language's own forms.
    int digits = DIGITS_MESSAGE;
    // The N of the significant digits last chosen.
    int significant = 10;
};

// The history, with the outsider `ans`, on or off; the host hears of the
// change (HostUi::view_changed). A text read while it was on keeps its
// `ans` until it is read again.
void app_show_history(AppState& app, bool on);
void app_toggle_history(AppState& app);
// The plot on or off: while it is off the refresh evaluates no series.
void app_show_plot(AppState& app, bool on);
void app_toggle_plot(AppState& app);
// The digits of the results shown from the next evaluation on.
void app_set_digits(AppState& app, int digits);

// The N of "significant N": 1 to 17, else none.
std::optional<int> significant_digits(std::u16string_view text);

} // namespace zfet::app
