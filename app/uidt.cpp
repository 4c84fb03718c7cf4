// The built-in interface definition and the layout it computes.
#include "app/uidt.h"

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

// 2129 characters: the rectangles of the 18 controls, in layout order, for
// the size that MainWindowWidthHeight gives, and the period formulas of the
// lower and higher buttons.
const char16_t BASE_UIDT[] = u"result;\r\n"
                             u"\r\n"
                             u"name = \"User_Interface_Definition_Text\";\r\n"
                             u"\r\n"
                             u"\r\n"
                             u"wh = MainWindowWidthHeight;\r\n"
                             u"w = wh[0];\r\n"
                             u"h = wh[1];\r\n"
                             u"\r\n"
                             u"h1 =100;    # height of 1st layer\r\n"
                             u"h2 =  0;    # height of 2nd layer\r\n"
                             u"h3 = 30;    # height of 3rd layer\r\n"
                             u"h4 =  0;    # height of 4th layer\r\n"
                             u"h5 = 20;    # height of 5th layer\r\n"
                             u"\r\n"
                             u"y5 = h -h5; # y_start of 5th layer\r\n"
                             u"y4 = y5-h4; # y_start of 4th layer\r\n"
                             u"y3 = y4-h3; # y_start of 3rd layer\r\n"
                             u"y2 = y3-h2; # y_start of 2nd layer\r\n"
                             u"y1 = y2-h1; # y_start of 1st layer\r\n"
                             u"\r\n"
                             u"a = 60;\r\n"
                             u"\r\n"
                             u"\r\n"
                             u"main_textfield  = {0, 0, w, y1};\r\n"
                             u"\r\n"
                             u"eval_button     = {   0, y1,   30   , h1};\r\n"
                             u"mesg_textfield  = {  30, y1, w-30-20, h1};\r\n"
                             u"lock_button     = {w-20, y1,      20, h1};\r\n"
                             u"\r\n"
                             u"prev_button     = { 0a, y2,  a , h2};\r\n"
                             u"next_button     = { 1a, y2,  a , h2};\r\n"
                             u"delete_button   = { 2a, y2,  a , h2};\r\n"
                             u"clear_button    = { 3a, y2,  a , h2};\r\n"
                             u"path_textfield  = { 4a, y2,w-4a, h2};\r\n"
                             u"\r\n"
                             u"pause_button    = { 0a, y3,  a , h3};\r\n"
                             u"forward_button  = { 1a, y3,  a , h3};\r\n"
                             u"lower_button    = { 2a, y3,  a , h3};\r\n"
                             u"higher_button   = { 3a, y3,  a , h3};\r\n"
                             u"time_textfield  = { 4a, y3,w-4a, h3};\r\n"
                             u"\r\n"
                             u"calc_button     = { 0, y4,    a     , h4};\r\n"
                             u"calc_input      = { a, y4, (w-a)*3/5, h4};\r\n"
                             u"calc_result     = { b, y4, (w-a)*2/5, h4};\r\n"
                             u"  private b = a+(w-a)*3/5;\r\n"
                             u"\r\n"
                             u"status_bar      = {0, y5, w, h5};\r\n"
                             u"\r\n"
                             u"\r\n"
                             u"private result =\r\n"
                             u"    (\"main_textfield\" , main_textfield) ,\r\n"
                             u"\r\n"
                             u"    (\"eval_button   \" , eval_button   ) ,\r\n"
                             u"    (\"mesg_textfield\" , mesg_textfield) ,\r\n"
                             u"    (\"lock_button   \" , lock_button   ) ,\r\n"
                             u"\r\n"
                             u"    (\"prev_button   \" , prev_button   ) ,\r\n"
                             u"    (\"next_button   \" , next_button   ) ,\r\n"
                             u"    (\"delete_button \" , delete_button ) ,\r\n"
                             u"    (\"clear_button  \" , clear_button  ) ,\r\n"
                             u"    (\"path_textfield\" , path_textfield) ,\r\n"
                             u"\r\n"
                             u"    (\"pause_button  \" , pause_button  ) ,\r\n"
                             u"    (\"forward_button\" , forward_button) ,\r\n"
                             u"    (\"lower_button  \" , lower_button  ) ,\r\n"
                             u"    (\"higher_button \" , higher_button ) ,\r\n"
                             u"    (\"time_textfield\" , time_textfield) ,\r\n"
                             u"\r\n"
                             u"    (\"calc_button   \" , calc_button   ) ,\r\n"
                             u"    (\"calc_input    \" , calc_input    ) ,\r\n"
                             u"    (\"calc_result   \" , calc_result   ) ,\r\n"
                             u"\r\n"
                             u"    (\"status_bar    \" , status_bar    ) ;\r\n"
                             u"\r\n"
                             u"\r\n"
                             u"lower_period  =  TimerPeriod - 25;\r\n"
                             u"higher_period =  TimerPeriod + 25;\r\n"
                             u"\r\n";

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
    if (!read_layout(app, out, {})) {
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
    if (!read_layout(app, out, c)) return false;
    apply_layout_if_sized(app);
    return true;
}

void revert_to_base_uidt(AppState& app, Word* out) {
    if (!engine::exists(app.base_uidt)) return;
    if (read_layout(app, out, app.base_uidt)) apply_layout_if_sized(app);
}

Word* evaluate_uidt_component(AppState& app, Word* out, const char* name) {
    if (!engine::exists(app.current_uidt)) app.current_uidt = app.base_uidt;
    if (!engine::exists(app.current_uidt)) return error_make_text(out, NOT_FOUND);
    engine::forget_cached_results();
    return engine::evaluate_member(out, app.current_uidt, wide(name));
}

} // namespace zfet::app
