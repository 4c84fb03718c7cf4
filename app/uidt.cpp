// The built-in interface definition and the layout it computes.
#include "app/uidt.h"

#include "app/state.h"
#include "components/component.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/prepare.h"
#include "components/update.h"
#include "operations/read_numbers.h"
#include "support/lchar.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

constexpr char16_t NOT_FOUND[] = u"ZFET Error: container cannot be found.";

// A component name as a positioned text of its own, for the lookups.
struct Name {
    lchar chars[32];
    lstring range;
    explicit Name(const char* name) {
        char16_t wide[32] = {};
        for (int i = 0; name[i] != 0 && i < 31; ++i)
            wide[i] = char16_t(name[i]);
        range = lchar_in_place(chars, 32, wide, nullptr);
    }
};

// Evaluates the component of that name in container k with k as the context
// and returns the stack top after the value at out; null after an error at
// out.
Word* evaluate_named(Word* out, component* k, const char* name) {
    Name n(name);
    component* c = find_component(out, k, n.range);
    if (c == nullptr || prepare_component(out, c) == nullptr) return nullptr;
    Word* top = evaluate_component(out, k, c, nullptr);
    return is_error_header(out[0]) ? nullptr : top;
}

} // namespace

void load_base_uidt(AppState& app) {
    Word* out = stack_array();
    lstring text = lchar_from_wide(nullptr, nullptr, BASE_UIDT, u"BASE_UIDT");
    component* c = build_container(out, root_container(), lstring{}, text);
    bool ok = c != nullptr && prepare_all(out) && read_layout(app, out, c);
    std::u16string error;
    if (!ok && error_text(out) != nullptr) error = error_text(out);
    finish(ok);
    app.base_uidt = ok ? c : nullptr;
    if (!ok) {
        app.ui->print_line(u"-----BASE_UIDT_FAIL-----");
        app.ui->print_line(error);
    }
}

bool read_layout(AppState& app, Word* out, component* c) {
    if (app.current_uidt == nullptr) app.current_uidt = app.base_uidt;
    component* k = c != nullptr ? c : app.current_uidt;
    change_counter(true);
    app.layout = {};
    if (k == nullptr) {
        error_make_text(out, NOT_FOUND);
        return false;
    }
    for (int i = 0; i < CONTROL_COUNT; ++i) {
        Word* top = evaluate_named(out, k, CONTROLS[i].name);
        std::int32_t r[4];
        if (top == nullptr || !read_integers(top, 4, 1, r, CONTROLS[i].name)) return false;
        app.layout[i] = Rect{r[0], r[1], r[2], r[3]};
    }
    if (c == nullptr) return true;
    for (const char* name : {"lower_period", "higher_period"}) {
        Word* top = evaluate_named(out, c, name);
        if (top == nullptr || !read_numbers(top, 1, 1, nullptr, NumberForm::integer, name))
            return false;
    }
    app.current_uidt = c;
    c->holder = &app.current_uidt;
    return true;
}

void apply_layout(AppState& app) {
    Word* out = stack_array();
    if (!read_layout(app, out, nullptr)) {
        show_error(app, out);
        return;
    }
    for (int i = 0; i < CONTROL_COUNT; ++i)
        app.ui->move_control(i, app.layout[i]);
}

void apply_layout_if_sized(AppState& app) {
    if (app.width != 0 && app.height != 0) apply_layout(app);
}

int container_kind(AppState& app, component* c) {
    if (c == nullptr || !is_container_record(c)) return KIND_OTHER;
    const lstring& name = effective_name(c);
    if (lchar_compare_wide(name.start, name.end, u"GLOBAL.ZFET") == 0) return KIND_GLOBAL;
    if (app.base_uidt == nullptr) return KIND_OTHER;
    // A type chain is finite, but a broken one must not hang the window.
    for (int steps = 0; c != nullptr && steps < 100000; ++steps) {
        if (c == app.base_uidt) return KIND_UIDT;
        c = effective_type(c);
    }
    return KIND_OTHER;
}

bool use_if_uidt(AppState& app, Word* out, component* c) {
    if (container_kind(app, c) != KIND_UIDT) return true;
    if (!read_layout(app, out, c)) return false;
    apply_layout_if_sized(app);
    return true;
}

void revert_to_base_uidt(AppState& app, Word* out) {
    if (app.base_uidt == nullptr) return;
    if (read_layout(app, out, app.base_uidt)) apply_layout_if_sized(app);
}

Word* evaluate_uidt_component(AppState& app, Word* out, const char* name) {
    if (app.current_uidt == nullptr) app.current_uidt = app.base_uidt;
    if (app.current_uidt == nullptr) return error_make_text(out, NOT_FOUND);
    Name n(name);
    component* c = find_component(out, app.current_uidt, n.range);
    if (c == nullptr || prepare_component(out, c) == nullptr) return out + value_size(out) + 1;
    change_counter(true);
    return evaluate_component(out, app.current_uidt, c, nullptr);
}

} // namespace zfet::app
