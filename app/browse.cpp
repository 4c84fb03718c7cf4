// Container browsing over the engine's container list.
#include "app/browse.h"

#include <optional>
#include <string>

#include "app/evaluate.h"
#include "app/state.h"
#include "app/uidt.h"
#include "engine/api.h"
#include "values/stack.h"

namespace zfet::app {

namespace {

// Prev moves the first container of the list to its end, Next the last to
// the front; the one that is then first is shown.
void rotate_and_show(AppState& app, bool backwards) {
    Operation op(app);
    engine::handle first = engine::rotate_containers(backwards);
    if (!engine::exists(first) || show_container(app, first)) return;
    // The user kept the editor's text: the list is as it was.
    engine::rotate_containers(!backwards);
}

} // namespace

void app_show_path(AppState& app) {
    if (wait_for_operation(app, [&app] { app_show_path(app); })) return;
    Operation op(app);
    engine::handle c = path_container(app, stack_array());
    if (!engine::exists(c)) return;
    if (engine::has_definition(c)) {
        show_container(app, c);
        return;
    }
    if (!ask_and_replace_main_text(app, u"")) return;
    set_field(app, PATH_TEXTFIELD, u"");
}

void app_prev_container(AppState& app) {
    rotate_and_show(app, true);
}

void app_next_container(AppState& app) {
    rotate_and_show(app, false);
}

void app_delete_container(AppState& app) {
    Operation op(app);
    Word* stack = stack_array();
    engine::handle c = path_container(app, stack);
    if (!engine::exists(c)) return;
    if (c == app.base_uidt || engine::is_root(c)) {
        show_message(app, u"This container cannot be deleted.");
        return;
    }
    // The main text gets the definition of what goes: one that cannot be
    // read stops the removal.
    std::optional<std::u16string> definition = engine::definition(stack, c);
    if (!definition) {
        show_error(app, stack);
        return;
    }
    // Asked before anything goes: the editor's text is what the removal
    // would replace.
    if (!may_replace_main_text(app, *definition)) return;
    if (c == app.current_uidt) {
        if (!app.ui->message_box(u"Warning",
                                 u"Container of type UIDT will be deleted. The used UIDT will "
                                 u"change back to the original. Is that OK?",
                                 true))
            return;
        revert_to_base_uidt(app, stack);
    }
    engine::removal removed = engine::remove(stack, c);
    if (removed == engine::removal::failed) show_error(app, stack);
    if (removed != engine::removal::removed) return;
    // The main text is now the text of no container.
    app.current_container = {};
    set_field(app, MESG_TEXTFIELD, u"");
    replace_main_text(app, *definition);
    set_field(app, PATH_TEXTFIELD, u"");
    if (!app.running) app_refresh(app);
}

void app_clear_path(AppState& app) {
    app.current_container = {};
    set_field(app, MESG_TEXTFIELD, u"");
    set_field(app, PATH_TEXTFIELD, u"");
}

} // namespace zfet::app
