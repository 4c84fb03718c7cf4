// Evaluate, Calc, the display of a container and the approval of
// containers.
#include "app/evaluate.h"

#include <optional>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/history.h"
#include "app/result_text.h"
#include "app/state.h"
#include "app/uidt.h"
#include "engine/api.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Turns the main text and the calc line into containers and shows their results or errors in the
// output fields. display does the parsing and evaluating for both commands, while app_evaluate
// adds the choice of a name, the UIDT handling and the refresh around it. During a build the
// engine asks approve_container, which depends on the confirm_new_container flag that app_evaluate
// sets just before. Values and errors travel on one shared stack, so a text needed later is copied
// out before a call that may reuse the stack.
constexpr char16_t ENTRY[] = u"entry";

std::u16string error_string(const Word* v) {
    const char16_t* text = error_text(v);
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The calc line is read with its own `ans` for as long as the display runs.
class ReadingCalc {
  public:
    ReadingCalc(AppState& app, int input_field) : app_(app), before_(app.reading_calc) {
        app_.reading_calc = input_field == CALC_INPUT;
    }
    ~ReadingCalc() { app_.reading_calc = before_; }
    ReadingCalc(const ReadingCalc&) = delete;
    ReadingCalc& operator=(const ReadingCalc&) = delete;

  private:
    AppState& app_;
    bool before_;
};

void shown_error(ShownResult* shown, const std::u16string& text) {
    if (shown == nullptr) return;
    shown->shown = true;
    shown->error = true;
    shown->text = text;
    shown->value.reset();
}

} // namespace

Word* display(AppState& app, Word* stack, std::u16string_view name, engine::handle* slot,
              int input_field, int output_field, ShownResult* shown, const Along& along) {
    std::u16string& known = input_field == MAIN_TEXTFIELD ? app.known_main : app.known_calc;
    ReadingCalc reading(app, input_field);
    engine::handle c = *slot;
    if (!name.empty()) {
        std::u16string text = get_field(app, input_field);
        engine::handle existing = *slot;
        run_engine(app, [&] { c = engine::define(stack, existing, text, name); });
        (input_field == MAIN_TEXTFIELD ? app.main_source : app.calc_source) = name;
        if (!engine::exists(c)) {
            std::u16string error = error_string(stack);
            set_field(app, output_field, error);
            shown_error(shown, error);
            app.ui->error_shown(output_field);
            return after_value(stack);
        }
        *slot = c;
        // What was typed meanwhile is not evaluated.
        known = text;
        Word* top = push_bool(stack, true);
        if (input_field == MAIN_TEXTFIELD) return top;
    } else if (!engine::exists(c)) {
        return stack;
    }
    // The engine's part, which may take long: the evaluation, the write-back
    // of the := values and the result's text.
    Word* top = nullptr;
    std::u16string failure; // the error that ends it, shown in place of a result
    bool failed = false;
    std::optional<std::u16string> definition;
    std::u16string result;
    bool shown_as_error = false;
    std::optional<std::vector<Word>> kept;
    bool keep = shown != nullptr && app.view.history;
    int digits = app.view.digits;
    run_engine(app, [&] {
        top = engine::evaluate(stack, c, nullptr);
        // With the results the evaluation cached, and before the := values
        // are written back, so that the text holds what was read.
        if (along) along(c, top);
        if (is_error_header(stack[0])) {
            failed = true;
            failure = error_string(stack);
            return;
        }
        // A write-back that runs out of memory keeps its values for the next
        // evaluation; the result is shown all the same.
        if (engine::write_back(top, c) == engine::written::some) {
            definition = engine::definition(top, c);
            if (!definition) {
                // The field keeps its text rather than lose it to an empty one.
                failed = true;
                failure = error_string(top);
                top = after_value(top);
                return;
            }
        }
        // Kept before the text is made, which may take the value's place.
        if (keep) kept = engine::keep_value(stack, top);
        shown_as_error = !result_text(stack, top, digits, &result);
    });
    if (failed) {
        set_field(app, output_field, failure);
        shown_error(shown, failure);
        app.ui->error_shown(output_field);
        return top;
    }
    // The values go into the text only while it holds nothing the user typed
    // since it was evaluated; else they wait for the next evaluation after the
    // user's. The document stays what it is.
    if (definition && !has_unevaluated_changes(app, input_field)) {
        app.ui->revise_text(input_field, *definition);
        known = app.ui->get_text(input_field);
    }
    set_field(app, output_field, result);
    if (shown != nullptr) {
        shown->shown = true;
        shown->error = shown_as_error;
        shown->text = std::move(result);
        shown->value = std::move(kept);
    }
    return top;
}

void app_evaluate(AppState& app, std::u16string_view name) {
    Operation op(app);
    Word* stack = stack_array();
    ShownResult shown;
    // What Evaluate showed goes into the history, its errors too.
    auto record = [&app, &shown] {
        std::u16string path;
        Word* scratch = stack_array();
        if (engine::exists(app.current_container))
            path = engine::path(scratch, app.current_container).value_or(u"");
        history_add(app, ResultSource::evaluate, path, shown);
    };
    auto failed = [&](const Word* error) {
        show_error(app, error);
        shown_error(&shown, error_string(error));
        record();
    };
    engine::handle selected = path_container(app, stack);
    if (!engine::exists(selected)) {
        shown_error(&shown, get_field(app, MESG_TEXTFIELD));
        record();
        return;
    }
    std::optional<std::u16string> selected_name = engine::name(stack, selected);
    if (!selected_name) {
        failed(stack);
        return;
    }
    app.current_container = selected_name->empty() ? engine::handle{} : selected;

    std::u16string chosen(name);
    if (chosen.empty()) {
        app.confirm_new_container = true;
        if (!selected_name->empty()) {
            chosen = *selected_name;
        } else if (!app.document.path.empty()) {
            chosen = document_name(app.document.path);
        } else {
            chosen = ENTRY;
        }
    }
    Word* top = display(app, stack, chosen, &app.current_container, MAIN_TEXTFIELD, MESG_TEXTFIELD);
    app.confirm_new_container = false;
    if (is_error_header(value_back(top)[0])) {
        failed(value_back(top));
        return;
    }
    if (!use_if_uidt(app, stack, app.current_container)) {
        failed(stack);
        return;
    }
    int kind = container_kind(app, app.current_container);
    if (kind == KIND_GLOBAL || kind == KIND_UIDT) {
        set_field(app, PATH_TEXTFIELD, u"");
    } else {
        // The editor holds the text just evaluated, and what was typed since.
        show_container(app, app.current_container, false);
    }
    if (engine::exists(app.current_container) && app.current_container == app.current_uidt &&
        kind != KIND_UIDT) {
        app.ui->message_box(u"Warning",
                            u"Container is no more of type UIDT. The used UIDT will change back "
                            u"to the original.",
                            false);
        revert_to_base_uidt(app, stack);
    }
    app_refresh(app, &shown);
    record();
}

void app_calc(AppState& app) {
    Operation op(app);
    // This calc line's `ans` is the result before it, on every refresh.
    app.history.calc_answer = app.history.answer;
    std::u16string input = get_field(app, CALC_INPUT);
    ShownResult shown;
    display(app, stack_array(), u"Calc", &app.calc_container, CALC_INPUT, CALC_RESULT, &shown);
    history_add(app, ResultSource::calc, input, shown);
}

bool approve_container(AppState& app, Word* out, component* record, const char16_t* name,
                       bool has_type, bool creating) {
    engine::handle target = engine::handle_of(record);
    bool entry = wide_compare(name, ENTRY) == 0;
    if (has_type && entry) {
        const char16_t* text = u"Provide a container name different from \"entry\".";
        error_make_text(out, text);
        app.ui->message_box(u"Error", text, false);
        return false;
    }
    bool approved = true;
    if (creating) {
        if (!entry && app.confirm_new_container) {
            // The parent's path, on scratch words of its own: the stack at
            // out belongs to the build that asks.
            std::vector<Word> scratch(4096);
            std::optional<std::u16string> path = engine::path(scratch.data(), target);
            if (!path) {
                value_copy(out, scratch.data());
                return false;
            }
            std::u16string question =
                u"A new container:\r\n\"" + *path + u"|" + name + u"\"\r\nwill be created.";
            approved = app.ui->message_box(u"Confirm to continue", question, true);
            if (!approved) error_make_text(out, u"Container creation cancelled.");
        }
    } else if (target == app.base_uidt || !engine::exists(target) || engine::is_root(target)) {
        error_make_text(out,
                        u"This container cannot be updated.\r\nUse one that inherits from it.");
        approved = false;
    }
    if (approved) app.confirm_new_container = false;
    return approved;
}

engine::handle path_container(AppState& app, Word* stack) {
    std::u16string path = get_field(app, PATH_TEXTFIELD);
    if (path.empty()) return engine::root();
    if (path[0] != u'|') {
        error_make_text(stack, u"Error: path name must start with a '|'.");
        show_error(app, stack);
        return {};
    }
    engine::handle c = engine::find_by_path(stack, path);
    if (!engine::exists(c)) show_error(app, stack);
    return c;
}

bool show_container(AppState& app, engine::handle c, bool with_text) {
    Word* stack = stack_array();
    if (!engine::is_container(nullptr, c)) return false;
    std::optional<std::u16string> text = engine::definition(stack, c);
    std::optional<std::u16string> path = text ? engine::path(stack, c) : std::nullopt;
    if (!path) {
        show_error(app, stack);
        return false;
    }
    if (with_text && !ask_and_replace_main_text(app, *text)) return false;
    engine::show_first(c);
    set_field(app, PATH_TEXTFIELD, *path);
    set_field(app, MESG_TEXTFIELD, u"");
    if (app.current_container != c) app.current_container = {};
    return true;
}

} // namespace zfet::app
