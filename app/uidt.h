// The interface definition: the built-in text that computes the rectangle
// of every control from the window size, the reading and applying of the
// layout, and the user containers that inherit from it and replace it.
#pragma once

#include "app/host_ui.h"
#include "engine/api.h"
#include "support/words.h"

namespace zfet::app {

struct AppState;

// The built-in text, app/base_uidt.zfet embedded at build time: 2251
// characters in 81 lines ended by CR LF, giving the rectangles of the 18
// controls in layout order for the size that MainWindowWidthHeight gives,
// the period formulas of the lower and higher buttons and the smallest size
// of the window. Its source name is "BASE_UIDT".
extern const char16_t BASE_UIDT[];

// The client size as the layout counts it, in pixels of a font of
// LAYOUT_FONT_HEIGHT: the value of MainWindowWidthHeight. With that font it
// is the client size itself.
Size layout_size(const AppState& app);

// Builds the built-in container at start, committed only once its layout
// reads; on failure prints "-----BASE_UIDT_FAIL-----" and the error and
// leaves base_uidt none.
void load_base_uidt(AppState& app);

// Reads the 18 rectangles and minimum_size (two numbers: a width and a
// height) from the given container, else (none) from current_uidt, scaled
// from the layout's pixels to the window's, into app.layout and
// app.minimum. With a container given, lower_period and higher_period must
// be single values too, and the container becomes current_uidt. False with
// the error value at out.
bool read_layout(AppState& app, Word* out, engine::handle c);
// Reads the layout of current_uidt, moves the controls and gives the host
// the smallest size; shows the error.
void apply_layout(AppState& app);
void apply_layout_if_sized(AppState& app);

enum ContainerKind { KIND_OTHER = 0, KIND_UIDT = 1, KIND_GLOBAL = 6 };
// 0 for none and for a component that is no container, 6 for GLOBAL.ZFET,
// 1 for the built-in container and the containers whose type chain reaches
// it.
int container_kind(AppState& app, engine::handle c);

// After an Evaluate: a container of the UIDT type becomes the interface
// container and the layout is applied. False with the error at out.
bool use_if_uidt(AppState& app, Word* out, engine::handle c);
// Back to the built-in container's layout.
void revert_to_base_uidt(AppState& app, Word* out);

// The value of lower_period or higher_period of current_uidt at out; returns
// the stack top after it.
Word* evaluate_uidt_component(AppState& app, Word* out, const char* name);

} // namespace zfet::app
