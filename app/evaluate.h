// The main text and the calc line as containers: Evaluate and Calc, the
// display of a container's result in its output field, the approval of new
// and updated containers, and the container that the path field names.
#pragma once

#include <functional>
#include <string_view>

#include "engine/api.h"
#include "support/words.h"

namespace zfet {
struct component;
}

namespace zfet::app {

struct AppState;
struct ShownResult;

// Parses the input field into the container of the slot when a name is
// given (the parse step: for main_textfield nothing is evaluated), else
// evaluates the slot's container and shows its result in the output field;
// `:=` values written back replace the input field (when the text written
// cannot be read back, the field stays and the output field shows why).
// Returns the stack top after the result (an error, or true after a parse).
// The text of the result is in the digits of the View menu; `shown`, when
// given, receives what the output field showed (with the value kept for the
// result history while it is on). `along`, when given, runs on the engine's
// thread after the container's evaluation (given the container and the
// free stack above its result) and before the write-back.
using Along = std::function<void(engine::handle container, Word* top)>;
Word* display(AppState& app, Word* stack, std::u16string_view name, engine::handle* slot,
              int input_field, int output_field, ShownResult* shown = nullptr,
              const Along& along = {});

// The Evaluate command; an empty name chooses the selected container's, the
// document's file name, or "entry", and may ask before making a container.
void app_evaluate(AppState& app, std::u16string_view name = {});
// The Calc command: calc_input as the container "Calc".
void app_calc(AppState& app);

// The host service: approval of building (creating under `target`, or
// updating `target`) the container of that name; a refusal writes its error
// at out.
bool approve_container(AppState& app, Word* out, component* target, const char16_t* name,
                       bool has_type, bool creating);

// The record named by path_textfield (the root for an empty field), or none
// after showing the error.
engine::handle path_container(AppState& app, Word* stack);
// Puts the container first in the container list and its definition text
// (unless with_text is false) and path into the fields. False, with nothing
// changed, when the user keeps the editor's text (may_replace_main_text) or
// the texts cannot be read (the error is then in mesg_textfield).
bool show_container(AppState& app, engine::handle c, bool with_text = true);

} // namespace zfet::app
