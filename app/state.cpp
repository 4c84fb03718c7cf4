// The application's life: start, resize, key events, the refresh cycle and
// shut-down; the field operations; the command-line splitter.
#include "app/state.h"

#include <cstring>
#include <new>

#include "app/document.h"
#include "app/evaluate.h"
#include "app/timer.h"
#include "app/uidt.h"
#include "engine/api.h"
#include "support/textfile.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// The size is in words, not bytes; app_shutdown and a failed app_create pass 0 to engine_setup
// instead.
constexpr std::size_t ENGINE_STACK_WORDS = 10000000;

bool is_separator(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void set_time_zero(AppState& app) {
    // The trailer word makes the number a complete stack value. app_timer_tick uses this store as
    // a small stack and steps back over the time from the end, which needs the trailer.
    Word* end = write_integer(app.time, 0);
    *end = trailer_word(3);
}

bool newly_pressed(const Mouse& m, int key) {
    return m.key_now[key] != 0 && m.key_before[key] == 0;
}

} // namespace

Operation::~Operation() {
    if (--app_.busy > 0) return;
    if (app_.started) update_title(app_);
    while (app_.busy == 0 && !app_.queued.empty()) {
        std::function<void()> action = std::move(app_.queued.front());
        app_.queued.pop_front();
        action();
    }
}

bool app_create(AppState& app, HostUi& ui) {
    app.ui = &ui;
    app.input = new (std::nothrow) Mouse{};
    if (app.input == nullptr || !engine::start(ENGINE_STACK_WORDS)) {
        delete app.input;
        app.input = nullptr;
        return false;
    }
    set_engine_host(&app.engine_host);
    // The file state of a previous run in this process does not carry over.
    set_base_directory(u"");
    set_text_encoding(ENCODING_UTF8);
    app.started = true;
    set_time_zero(app);
    Operation op(app);
    load_base_uidt(app);
    apply_layout_if_sized(app);
    update_title(app);
    return true;
}

void app_start(AppState& app, const std::vector<std::u16string>& documents) {
    if (!app.started) return;
    Operation op(app);
    set_time_zero(app);
    int refreshes = app.refreshes;
    for (const std::u16string& d : documents)
        doc_open_by_name(app, d);
    // A document evaluated on opening has had its refresh: another would
    // count its := values twice.
    if (app.refreshes == refreshes) app_refresh(app);
}

// Leading separators are skipped. An unquoted argument ends at a separator or a quote, a quoted
// one at the next quote or at the end of the text. For `a "b c" d`, three calls give `a`, `b c`
// and `d`.
std::u16string split_argument(std::u16string_view text, std::u16string_view* rest) {
    enum { BEFORE, UNQUOTED, QUOTED } state = BEFORE;
    bool escaped = false;
    std::u16string arg;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (!escaped && is_separator(c)) {
            if (state == BEFORE) continue;
            if (state == UNQUOTED) {
                *rest = text.substr(i);
                return arg;
            }
            arg += c;
            continue;
        }
        if (!escaped && c == u'"') {
            if (state == BEFORE) {
                state = QUOTED;
                continue;
            }
            *rest = text.substr(i + 1);
            return arg;
        }
        // A backslash makes the next quote or separator an ordinary character, and a second
        // backslash cancels the first. The backslashes stay in the argument: `"x\"y"` gives
        // `x\"y`.
        escaped = !escaped && c == u'\\';
        arg += c;
        if (state == BEFORE) state = UNQUOTED;
    }
    *rest = text.substr(text.size());
    return arg;
}

std::vector<std::u16string> command_line_arguments(std::u16string_view command_line) {
    std::vector<std::u16string> arguments;
    std::u16string_view rest = command_line;
    split_argument(rest, &rest); // the program path
    // The view is passed by value as well as by address, so the call can overwrite rest while it
    // still reads the old text.
    for (std::u16string a; !(a = split_argument(rest, &rest)).empty();)
        arguments.push_back(std::move(a));
    return arguments;
}

void app_resize(AppState& app, std::int32_t width, std::int32_t height) {
    // The layout is computed by the engine: a resize while an operation runs
    // waits for its end (the last size of several counts), and the window
    // size an evaluation reads stays as it was.
    if (app.busy > 0) {
        bool waiting = app.resize_waiting;
        app.resize_waiting = true;
        app.waiting_width = width;
        app.waiting_height = height;
        if (!waiting)
            app.queued.push_back([&app] {
                app.resize_waiting = false;
                app_resize(app, app.waiting_width, app.waiting_height);
            });
        return;
    }
    app.width = width;
    app.height = height;
    if (!app.started) return;
    Operation op(app);
    apply_layout_if_sized(app);
}

void app_font_height(AppState& app, std::int32_t pixels) {
    if (pixels < 1 || pixels == app.font_height) return;
    if (app.busy > 0) {
        app.queued.push_back([&app, pixels] { app_font_height(app, pixels); });
        return;
    }
    app.font_height = pixels;
    if (!app.started) return;
    Operation op(app);
    apply_layout_if_sized(app);
}

void app_key(AppState& app, int key, bool down) {
    if (app.busy > 0) {
        app.queued.push_back([&app, key, down] { app_key(app, key, down); });
        return;
    }
    if (!app.started || key < 0 || key >= KEY_COUNT) return;
    app.input->key_now[key] = down ? 1 : 0;
    derive_keys(app.input->key_now);
    app.keys_visible = true;
    app_refresh(app);
}

void app_refresh(AppState& app, ShownResult* main) {
    if (!app.started) return;
    Operation op(app);
    ++app.refreshes;
    engine::forget_cached_results();
    // The plot's series are read with the main container, in its evaluation.
    PlotReading plot = plot_reading(app);
    Along read_plot;
    if (plot.active) read_plot = [&plot](engine::handle c, Word* top) { plot_read(plot, c, top); };
    display(app, stack_array(), {}, &app.current_container, MAIN_TEXTFIELD, MESG_TEXTFIELD, main,
            read_plot);
    plot_take(app, plot);
    display(app, stack_array(), {}, &app.calc_container, CALC_INPUT, CALC_RESULT);
    show_time(app);

    Mouse& m = *app.input;
    if (newly_pressed(m, KEY_SPACE)) app_toggle_pause(app);
    if (m.key_now[KEY_CTRL] != 0 && m.key_now[KEY_SHIFT] != 0) {
        if (newly_pressed(m, KEY_R)) {
            app_reverse(app);
        } else if (newly_pressed(m, KEY_F)) {
            app_lower_period(app);
        } else if (newly_pressed(m, KEY_S)) {
            app_higher_period(app);
        }
    }
    app.keys_visible = false;
    std::memcpy(m.key_before, m.key_now, sizeof m.key_now);
}

void app_shutdown(AppState& app) {
    if (!app.started) return;
    // Emptied directly, so that no save question comes.
    app.ui->set_text(MAIN_TEXTFIELD, u"");
    set_field(app, MAIN_TEXTFIELD, u"");
    set_field(app, PATH_TEXTFIELD, u"");
    show_message(app, nullptr);
    app.started = false;
    app.queued.clear();
    app.field_buffer = std::u16string();
    delete app.input;
    app.input = nullptr;
    set_engine_host(nullptr);
    engine::stop();
    // Their records went with the engine; cleared, so that none reads as held.
    app.current_container = app.calc_container = app.base_uidt = app.current_uidt = {};
}

void app_text_edited(AppState& app) {
    if (app.started) update_title(app);
}

void app_stop(AppState& app) {
    if (app.engine_running) engine::request_cancel(true);
}

bool wait_for_operation(AppState& app, std::function<void()> action) {
    if (app.busy == 0) return false;
    app.queued.push_back(std::move(action));
    return true;
}

void run_engine(AppState& app, const std::function<void()>& work) {
    engine::request_cancel(false);
    app.engine_running = true;
    app.ui->run_engine(work);
    app.engine_running = false;
    // A Stop that came as the work ended stops nothing after it.
    engine::request_cancel(false);
}

// The reference is to the one shared buffer, and the next get_field overwrites it. Copy the text
// if it must last longer.
const std::u16string& get_field(AppState& app, int field) {
    app.field_buffer = app.ui->get_text(field);
    return app.field_buffer;
}

void set_field(AppState& app, int field, std::u16string_view text) {
    if (field == MAIN_TEXTFIELD) {
        ask_and_replace_main_text(app, text);
        return;
    }
    app.ui->set_text(field, text);
}

bool has_unevaluated_changes(AppState& app, int field) {
    if (field == MAIN_TEXTFIELD) return app.ui->get_text(field) != app.known_main;
    if (field == CALC_INPUT) return app.ui->get_text(field) != app.known_calc;
    return false;
}

bool may_replace_main_text(AppState& app, std::u16string_view text) {
    HostUi& ui = *app.ui;
    std::u16string current = ui.get_text(MAIN_TEXTFIELD);
    if (text == current) return true;
    // Saved, the text is not lost: the save question is the only one.
    if (!app.document.path.empty() && document_modified(app)) return ask_save_changes(app);
    // An empty editor loses nothing.
    if (current == app.known_main || current.empty()) return true;
    Answer a = ui.ask(u"Evaluate changes?",
                      u"Do you want to evaluate the changes to the text before it is replaced ?",
                      u"Evaluate", u"Discard");
    if (a == Answer::no) return true;
    // A text that does not evaluate stays, with its error shown.
    if (a == Answer::yes) {
        app_evaluate(app);
        if (!has_unevaluated_changes(app, MAIN_TEXTFIELD)) return true;
    }
    ui.focus(ui.active_edit());
    return false;
}

void replace_main_text(AppState& app, std::u16string_view text) {
    HostUi& ui = *app.ui;
    // The text may live in field_buffer, which the reads below reuse.
    std::u16string kept(text);
    if (kept == ui.get_text(MAIN_TEXTFIELD)) return;
    // The loaded document closes: its text is not the editor's any more.
    if (!app.document.path.empty()) app.document = Document{};
    ui.set_text(MAIN_TEXTFIELD, kept);
    app.known_main = ui.get_text(MAIN_TEXTFIELD);
    app.main_source.clear();
    update_title(app);
}

bool ask_and_replace_main_text(AppState& app, std::u16string_view text) {
    std::u16string kept(text);
    if (!may_replace_main_text(app, kept)) return false;
    replace_main_text(app, kept);
    return true;
}

void show_message(AppState& app, const char16_t* text) {
    if (text != nullptr) app.ui->print_line(text);
    set_field(app, MESG_TEXTFIELD, text != nullptr ? text : u"");
}

void show_error(AppState& app, const Word* v) {
    show_message(app, error_text(v));
    app.ui->error_shown(MESG_TEXTFIELD);
}

} // namespace zfet::app
