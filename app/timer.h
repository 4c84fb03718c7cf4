// The clock of the definitions: `time` advances by the period on every tick
// while the timer runs; pause, reverse, the lower and higher buttons and the
// time field change it.
#pragma once

#include "support/words.h"

namespace zfet::app {

struct AppState;

void app_timer_tick(AppState& app);
void app_toggle_pause(AppState& app);
void app_reverse(AppState& app);
void app_lower_period(AppState& app);
void app_higher_period(AppState& app);
// Enter in time_textfield: its text evaluated as (period, time).
void app_set_time(AppState& app);

// The value on top of the stack as the new period, or as the new time; it is
// replaced by a true bool or by the error. Each returns the new stack top.
Word* set_period(AppState& app, Word* top);
Word* store_time(AppState& app, Word* top);

// time_textfield shows (period, time); forward_button the direction.
void show_time(AppState& app);
void show_direction(AppState& app);

} // namespace zfet::app
