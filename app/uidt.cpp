// The built-in interface definition and the layout it computes.
#include "app/uidt.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Reported when neither a current nor a built-in definition exists.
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

std::int32_t clamped(double v) {
    constexpr double LOW = std::numeric_limits<std::int32_t>::min();
    constexpr double HIGH = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::clamp(v, LOW, HIGH));
}

// From the layout's pixels to the window's along one axis: the window is
// `window` pixels long there and the layout counts `counted` (the window's
// extent makes the ratio, so that the layout's far edge is the window's);
// for an axis without a length, the fonts' ratio. A shared edge stays
// shared: each edge is rounded, not each length.
struct Axis {
    double window, counted;
};

Axis axis(const AppState& app, std::int32_t window, std::int32_t counted) {
    if (window > 0 && counted > 0) return {double(window), double(counted)};
    return {double(app.font_height), double(LAYOUT_FONT_HEIGHT)};
}

std::int32_t to_window(double v, const Axis& a) {
    return clamped(std::floor(v * a.window / a.counted + 0.5));
}

Rect to_window(const AppState& app, const Rect& r) {
    if (app.font_height == LAYOUT_FONT_HEIGHT) return r;
    Size counted = layout_size(app);
    Axis across = axis(app, app.width, counted.width), down = axis(app, app.height, counted.height);
    std::int32_t x = to_window(r.x, across), y = to_window(r.y, down);
    return Rect{x, y, clamped(double(to_window(double(r.x) + r.width, across)) - x),
                clamped(double(to_window(double(r.y) + r.height, down)) - y)};
}

// The smallest size, rounded up: the layout's own fits in it.
Size to_window(const AppState& app, const Size& s) {
    double ratio = double(app.font_height) / LAYOUT_FONT_HEIGHT;
    return Size{clamped(std::ceil(s.width * ratio)), clamped(std::ceil(s.height * ratio))};
}

// read_layout through the host's engine runner: a user's interface
// definition may take long.
bool run_read_layout(AppState& app, Word* out, engine::handle c) {
    bool ok = false;
    run_engine(app, [&] { ok = read_layout(app, out, c); });
    return ok;
}

} // namespace

Size layout_size(const AppState& app) {
    if (app.font_height == LAYOUT_FONT_HEIGHT) return Size{app.width, app.height};
    auto counted = [&app](std::int32_t window) {
        std::int32_t n =
            clamped(std::floor(double(window) * LAYOUT_FONT_HEIGHT / app.font_height + 0.5));
        // A window of a few pixels is not counted as none.
        return window > 0 ? std::max(n, 1) : n;
    };
    return Size{counted(app.width), counted(app.height)};
}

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
        app.layout[i] = to_window(app, Rect{r[0], r[1], r[2], r[3]});
    }
    Word* top = evaluate_named(out, k, "minimum_size");
    std::int32_t m[2];
    if (top == nullptr || !engine::read_integers(top, 2, 1, m, "minimum_size")) return false;
    app.minimum = to_window(app, Size{m[0], m[1]});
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
    app.ui->set_minimum_size(app.minimum);
}

void apply_layout_if_sized(AppState& app) {
    // A zero size means there is nothing to lay out. With h = 0 the built-in formulas would give
    // y1 = 0 - 20 - 30 - 100 = -150.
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
