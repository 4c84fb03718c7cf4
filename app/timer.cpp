// The timer tick, the time controls and the period and time setters.
#include "app/timer.h"

#include <cstdlib>

#include "app/state.h"
#include "app/uidt.h"
#include "engine/api.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Replaces the top value (starting at v) by a true bool or an error text.
Word* result_at(Word* v, const char16_t* error) {
    return error != nullptr ? error_make_text(v, error) : push_bool(v, true);
}

void change_period(AppState& app, const char* name) {
    Operation op(app);
    Word* out = stack_array();
    Word* top = nullptr;
    run_engine(app, [&] { top = evaluate_uidt_component(app, out, name); });
    if (!is_error_header(out[0])) top = set_period(app, top);
    if (is_error_header(value_back(top)[0])) {
        show_error(app, value_back(top));
        return;
    }
    show_direction(app);
    show_time(app);
}

} // namespace

void app_timer_tick(AppState& app) {
    // A tick that falls while an operation runs (a long evaluation, an open
    // question) is dropped: the clock holds, and no burst follows.
    if (app.busy > 0 || !app.running || !app.started) return;
    Operation op(app);
    // time + period ./ 1000, worked out after the time value in its store.
    Word* top = app.time + value_size(app.time) + 1;
    top = push_integer(top, app.period);
    top = push_integer(top, 1000);
    top = engine::divide_per_value(top);
    top = engine::add(top);
    if (value_back(top) != app.time) value_copy(app.time, value_resolve(value_back(top)));
    app.in_tick = true;
    app.tick_question_cancelled = false;
    app_refresh(app);
    app.in_tick = false;
    // A question of the tick's evaluation answered Cancel would come again
    // on the next tick: the clock pauses, and the user has the window back.
    if (app.tick_question_cancelled && app.running) app_toggle_pause(app);
}

void app_toggle_pause(AppState& app) {
    if (app.running) {
        app.running = false;
        app.ui->stop_timer();
    } else {
        app.ui->start_timer(std::abs(std::int32_t(app.period)));
        app.running = true;
    }
    set_field(app, PAUSE_BUTTON, app.running ? u"||" : u"\u25BA");
}

void app_reverse(AppState& app) {
    // A change of sign alone is always accepted; it takes no engine, so that
    // it answers while an evaluation runs, and only the time display waits.
    std::int32_t p = app.period;
    if (p != 0) app.period = std::int32_t(Word(-std::int64_t(p)));
    show_direction(app);
    if (app.engine_running) {
        app.queued.push_back([&app] { show_time(app); });
    } else {
        show_time(app);
    }
}

void app_lower_period(AppState& app) {
    change_period(app, "lower_period");
}

void app_higher_period(AppState& app) {
    change_period(app, "higher_period");
}

Word* set_period(AppState& app, Word* top) {
    Word* at = value_back(top);
    Word* v = value_resolve(at);
    if (v == nullptr) return error_make_text(at, u"Error: timer period must be an integer.");
    // An error already on top is left as it is; one reached through a reference is copied over the
    // reference, so that callers find it at value_back.
    if (is_error_header(v[0])) return v == at ? top : value_copy(at, v);
    std::int32_t period;
    // Integers, characters and bools are accepted; a float is refused, although store_time takes
    // one.
    if (v[0] == HDR_INTEGER) {
        period = std::int32_t(Word(value_get_integer(v)));
    } else if (kind_of(v[0]) == KIND_WCHAR || kind_of(v[0]) == KIND_BOOL) {
        period = std::int32_t(value_get_integer(v));
    } else {
        return result_at(at, u"Error: timer period must be an integer.");
    }
    // The host's timer was started with the old length and is not restarted here, so only the sign
    // may change while it runs: 100 to -100 passes, 100 to 75 gives the error.
    if (app.running && std::abs(std::int64_t(period)) != std::abs(std::int64_t(app.period)))
        return result_at(at, u"Pause first!");
    app.period = period;
    return result_at(at, nullptr);
}

Word* store_time(AppState& app, Word* top) {
    Word* at = value_back(top);
    Word* v = value_resolve(at);
    if (v == nullptr || (v[0] != HDR_INTEGER && v[0] != HDR_FLOAT && kind_of(v[0]) != KIND_WCHAR &&
                         kind_of(v[0]) != KIND_BOOL))
        return result_at(at, u"Error: given time is not a valid number.");
    // The resolved value is stored, not a reference, because the stack it came from is soon
    // reused.
    value_copy(app.time, v);
    return result_at(at, nullptr);
}

// The text is built at the bottom of the engine's stack, so callers must be done with any values
// there.
void show_time(AppState& app) {
    Word* out = stack_array();
    Word* top = push_integer(out, app.period);
    top = value_copy(top, app.time);
    top = tuple_pack(top, 2);
    top = value_to_string(top, 0);
    const Word* text = value_back(top);
    if (is_string(text))
        set_field(app, TIME_TEXTFIELD,
                  std::u16string_view(string_chars(text), string_length(text)));
}

void show_direction(AppState& app) {
    set_field(app, FORWARD_BUTTON, app.period < 0 ? u"-->" : u"<--");
}

void app_set_time(AppState& app) {
    if (wait_for_operation(app, [&app] { app_set_time(app); })) return;
    Operation op(app);
    Word* out = stack_array();
    std::u16string text = get_field(app, TIME_TEXTFIELD);
    Word* top = nullptr;
    run_engine(app, [&] { top = engine::evaluate_text(out, text, u"set_time", nullptr); });
    Word* result = value_resolve(value_back(top));
    if (result == nullptr || is_error_header(result[0])) {
        show_error(app, value_back(top));
        return;
    }
    if (Word* count_error = check_argument_count(top, result[0], 2)) {
        show_error(app, value_back(count_error));
        return;
    }
    Word* first = value_resolve(result + 2);
    Word* second = value_resolve(value_next(result + 2));
    Word* step = set_period(app, value_copy(top, first));
    if (is_error_header(value_back(step)[0])) {
        show_error(app, value_back(step));
        return;
    }
    step = store_time(app, value_copy(top, second));
    if (is_error_header(value_back(step)[0])) {
        show_error(app, value_back(step));
        return;
    }
    show_direction(app);
    app_refresh(app);
}

} // namespace zfet::app
