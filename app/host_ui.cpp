// The controls of the main window in layout order.
#include "app/host_ui.h"

namespace zfet::app {

// Ties each control's layout index, which is its row here, to a name, a starting text and a field
// index, and searches back from field to row; move_control takes the row number, so the order
// matters.
const std::array<ControlInfo, CONTROL_COUNT> CONTROLS = {{
    {"main_textfield", u"", MAIN_TEXTFIELD},
    {"eval_button", u"=", -1},
    {"mesg_textfield", u"", MESG_TEXTFIELD},
    {"lock_button", u"", -1},
    {"prev_button", u"Prev", -1},
    {"next_button", u"Next", -1},
    {"delete_button", u"Dele", -1},
    {"clear_button", u"Clear", -1},
    {"path_textfield", u"", PATH_TEXTFIELD},
    {"pause_button", u"\u25BA", PAUSE_BUTTON},
    {"forward_button", u"<--", FORWARD_BUTTON},
    {"lower_button", u"[ ]", -1},
    {"higher_button", u"[   ]", -1},
    {"time_textfield", u"", TIME_TEXTFIELD},
    {"calc_button", u"Calc", -1},
    {"calc_input", u" 1+1 ", CALC_INPUT},
    {"calc_result", u"", CALC_RESULT},
    {"status_bar", u"", -1},
}};

// Gives the row, not the field: CALC_INPUT is field 6 but row 15.
int control_of_field(int field) {
    // Without the test for field >= 0, -1 would match eval_button, the first row that has no
    // field.
    for (int i = 0; i < CONTROL_COUNT; ++i)
        if (CONTROLS[i].field == field && field >= 0) return i;
    return -1;
}

} // namespace zfet::app
