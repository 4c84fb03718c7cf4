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

constexpr std::size_t ENGINE_STACK_WORDS = 10000000;

bool is_separator(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

void set_time_zero(AppState& app) {
    Word* end = write_integer(app.time, 0);
    *end = trailer_word(3);
}

bool newly_pressed(const Mouse& m, int key) {
    return m.key_now[key] != 0 && m.key_before[key] == 0;
}

} // namespace

Operation::~Operation() {
    if (--app_.busy > 0) return;
    while (app_.busy == 0 && !app_.queued.empty()) {
        QueuedEvent e = app_.queued.front();
        app_.queued.pop_front();
        if (e.kind == QueuedEvent::TICK) {
            app_timer_tick(app_);
        } else {
            app_key(app_, e.key, e.down);
        }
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
    ui.set_title(document_title(u""));
    return true;
}

void app_start(AppState& app, const std::vector<std::u16string>& documents) {
    if (!app.started) return;
    Operation op(app);
    set_time_zero(app);
    for (const std::u16string& d : documents)
        doc_open_by_name(app, d);
    app_refresh(app);
}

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
    for (std::u16string a; !(a = split_argument(rest, &rest)).empty();)
        arguments.push_back(std::move(a));
    return arguments;
}

void app_resize(AppState& app, std::int32_t width, std::int32_t height) {
    app.width = width;
    app.height = height;
    if (!app.started) return;
    Operation op(app);
    apply_layout_if_sized(app);
}

void app_key(AppState& app, int key, bool down) {
    if (app.busy > 0) {
        app.queued.push_back({QueuedEvent::KEY, key, down});
        return;
    }
    if (!app.started || key < 0 || key >= KEY_COUNT) return;
    app.input->key_now[key] = down ? 1 : 0;
    derive_keys(app.input->key_now);
    app.keys_visible = true;
    app_refresh(app);
}

void app_refresh(AppState& app) {
    if (!app.started) return;
    Operation op(app);
    engine::forget_cached_results();
    display(app, stack_array(), {}, &app.current_container, MAIN_TEXTFIELD, MESG_TEXTFIELD);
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

const std::u16string& get_field(AppState& app, int field) {
    app.field_buffer = app.ui->get_text(field);
    return app.field_buffer;
}

void set_field(AppState& app, int field, std::u16string_view text) {
    HostUi& ui = *app.ui;
    if (field != MAIN_TEXTFIELD || document_path(app).empty()) {
        ui.set_text(field, text);
        return;
    }
    if (text == ui.get_text(MAIN_TEXTFIELD) || app.setting_main_text) return;
    // The text may live in field_buffer, which closing the document reuses.
    std::u16string kept(text);
    app.setting_main_text = true;
    bool closed = close_document(app);
    app.setting_main_text = false;
    if (closed) ui.set_text(MAIN_TEXTFIELD, kept);
}

void show_message(AppState& app, const char16_t* text) {
    if (text != nullptr) app.ui->print_line(text);
    set_field(app, MESG_TEXTFIELD, text != nullptr ? text : u"");
}

void show_error(AppState& app, const Word* v) {
    show_message(app, error_text(v));
}

} // namespace zfet::app
