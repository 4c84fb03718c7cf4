// Container browsing over the engine's container list.
#include "app/browse.h"

#include <string>

#include "app/evaluate.h"
#include "app/state.h"
#include "app/uidt.h"
#include "components/component.h"
#include "components/entry.h"
#include "support/list.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Steps through the containers by rotating the engine's shared list and showing whichever
// container comes first, so no separate position is kept. The commands that start from the path
// field get their container from path_container, and a null from there means that the user has
// already been told. Deleting and clearing also reset app.current_container, which Evaluate uses
// as its slot.
component* first_container() {
    void* e = list_first(&container_list());
    return e != nullptr ? *static_cast<component**>(e) : nullptr;
}

// Prev moves the first container of the list to its end, Next the last to
// the front; the one that is then first is shown.
void rotate_and_show(AppState& app, bool backwards) {
    Operation op(app);
    linked_list& list = container_list();
    if (list.count == 0) return;
    if (backwards) {
        list_push_back(&list, list_pop_front(&list));
    } else {
        list_push_front(&list, list_pop_back(&list));
    }
    show_container(app, first_container());
}

} // namespace

void app_show_path(AppState& app) {
    Operation op(app);
    component* c = path_container(app, stack_array());
    if (c == nullptr) return;
    // A container without a definition has no text to show, so both fields are emptied instead;
    // path_container reads an empty path field as the root.
    if (!lstring_empty(effective_definition(c))) {
        show_container(app, c);
        return;
    }
    set_field(app, MAIN_TEXTFIELD, u"");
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
    component* c = path_container(app, stack);
    if (c == nullptr) return;
    if (c == app.base_uidt || c->parent == nullptr) {
        show_message(app, u"This container cannot be deleted.");
        return;
    }
    // The base UIDT is put back before the removal, so that current_uidt does not go on pointing
    // at a container that is gone. Cancelling leaves everything as it was.
    if (c == app.current_uidt) {
        if (!app.ui->message_box(u"Warning",
                                 u"Container of type UIDT will be deleted. The used UIDT will "
                                 u"change back to the original. Is that OK?",
                                 true))
            return;
        revert_to_base_uidt(app, stack);
    }
    // The definition is copied into a string before the container is removed. It then goes back
    // into the main text, where it can be evaluated again.
    Word* text = definition_text(stack, c);
    const Word* kept = value_back(text);
    std::u16string definition =
        is_string(kept) ? std::u16string(string_chars(kept), string_length(kept)) : u"";
    if (!remove_container(text, c)) return;
    app.current_container = nullptr;
    set_field(app, MESG_TEXTFIELD, u"");
    set_field(app, MAIN_TEXTFIELD, definition);
    set_field(app, PATH_TEXTFIELD, u"");
    if (!app.running) app_refresh(app);
}

void app_clear_path(AppState& app) {
    app.current_container = nullptr;
    set_field(app, MESG_TEXTFIELD, u"");
    set_field(app, PATH_TEXTFIELD, u"");
}

} // namespace zfet::app
