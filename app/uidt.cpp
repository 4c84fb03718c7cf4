// The built-in interface definition and the layout it computes.
#include "app/uidt.h"

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

constexpr char16_t NOT_FOUND[] = u"ZFET Error: container cannot be found.";

std::u16string wide(const char* name) {
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

// Evaluates the component of that name in container k with k as the context
// and returns the stack top after the value at out; null after an error at
// out.
Word* evaluate_named(Word* out, engine::handle k, const char* name) {
    Word* top = engine::evaluate_member(out, k, wide(name));
    return is_error_header(out[0]) ? nullptr : top;
}

// read_layout through the host's engine runner: a user's interface
// definition may take long.
bool run_read_layout(AppState& app, Word* out, engine::handle c) {
    bool ok = false;
    run_engine(app, [&] { ok = read_layout(app, out, c); });
    return ok;
}

} // namespace

void load_base_uidt(AppState& app) {
    Word* out = stack_array();
    engine::handle c =
        engine::define_checked(out, BASE_UIDT, u"BASE_UIDT",
                               [&](Word* at, engine::handle k) { return read_layout(app, at, k); });
    app.base_uidt = c;
    if (!engine::exists(c)) {
        const char16_t* error = error_text(out);
        app.ui->print_line(u"-----BASE_UIDT_FAIL-----");
        app.ui->print_line(error != nullptr ? error : u"");
    }
}

bool read_layout(AppState& app, Word* out, engine::handle c) {
    if (!engine::exists(app.current_uidt)) app.current_uidt = app.base_uidt;
    engine::handle k = c != engine::handle{} ? c : app.current_uidt;
    engine::forget_cached_results();
    app.layout = {};
    if (!engine::exists(k)) {
        error_make_text(out, NOT_FOUND);
        return false;
    }
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        Word* top = evaluate_named(out, k, CONTROLS[i].name);
        std::int32_t r[4];
        if (top == nullptr || !engine::read_integers(top, 4, 1, r, CONTROLS[i].name)) return false;
        app.layout[i] = Rect{r[0], r[1], r[2], r[3]};
    }
    if (c == engine::handle{}) return true;
    for (const char* name : {"lower_period", "higher_period"}) {
        Word* top = evaluate_named(out, c, name);
        if (top == nullptr || !engine::read_integers(top, 1, 1, nullptr, name)) return false;
    }
    app.current_uidt = c;
    return true;
}

void apply_layout(AppState& app) {
    Word* out = stack_array();
    if (!run_read_layout(app, out, {})) {
        show_error(app, out);
        return;
    }
    for (int i = 0; i < CONTROL_COUNT; ++i)
        app.ui->move_control(i, app.layout[i]);
}

void apply_layout_if_sized(AppState& app) {
    if (app.width != 0 && app.height != 0) apply_layout(app);
}

int container_kind(AppState& app, engine::handle c) {
    if (!engine::has_definition(c)) return KIND_OTHER;
    if (engine::has_name(c, u"GLOBAL.ZFET")) return KIND_GLOBAL;
    if (!engine::exists(app.base_uidt)) return KIND_OTHER;
    return engine::is_of_type(c, app.base_uidt) ? KIND_UIDT : KIND_OTHER;
}

bool use_if_uidt(AppState& app, Word* out, engine::handle c) {
    if (container_kind(app, c) != KIND_UIDT) return true;
    if (!run_read_layout(app, out, c)) return false;
    apply_layout_if_sized(app);
    return true;
}

void revert_to_base_uidt(AppState& app, Word* out) {
    if (!engine::exists(app.base_uidt)) return;
    if (run_read_layout(app, out, app.base_uidt)) apply_layout_if_sized(app);
}

Word* evaluate_uidt_component(AppState& app, Word* out, const char* name) {
    if (!engine::exists(app.current_uidt)) app.current_uidt = app.base_uidt;
    if (!engine::exists(app.current_uidt)) return error_make_text(out, NOT_FOUND);
    engine::forget_cached_results();
    return engine::evaluate_member(out, app.current_uidt, wide(name));
}

} // namespace zfet::app
