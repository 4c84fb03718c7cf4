// The key table of the window.
#include "window/key_translation.h"

namespace zfet::window {

namespace {

// X11 key symbols of the sides of Shift and Ctrl.
constexpr quint32 XK_SHIFT_R = 0xffe2;
constexpr quint32 XK_CONTROL_R = 0xffe4;

// X11 key codes (evdev) of the digit row 1 to 9 and 0: a digit key reports
// its digit when Shift gives it another symbol.
constexpr quint32 SCAN_DIGIT_1 = 10;
constexpr quint32 SCAN_DIGIT_0 = 19;

int keypad_index(int key) {
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return 97 + (key - Qt::Key_1);
    switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Comma: return 108; // the separator
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period: return 110;
        case Qt::Key_Slash: return 111;
        case Qt::Key_Enter: return 10;
        default: return 0; // keypad 0 and the rest
    }
}

} // namespace

int key_index(int key, Qt::KeyboardModifiers modifiers, quint32 native_key,
              quint32 native_scan_code) {
    if (modifiers & Qt::KeypadModifier) {
        // Arrows and Home or End of a keypad without Num Lock come as keypad
        // keys too; they are their ordinary keys.
        int k = keypad_index(key);
        if (k != 0 || (key >= Qt::Key_0 && key <= Qt::Key_9)) return k;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 289 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 10;
        case Qt::Key_Shift: return native_key == XK_SHIFT_R ? 312 : 311;
        case Qt::Key_Control: return native_key == XK_CONTROL_R ? 306 : 305;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Pause: return 19;
        case Qt::Key_CapsLock: return 274;
        case Qt::Key_Escape: return 27;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 308;
        case Qt::Key_PageDown: return 309;
        case Qt::Key_End: return 35;
        case Qt::Key_Home: return 36;
        case Qt::Key_Left: return 258;
        case Qt::Key_Up: return 256;
        case Qt::Key_Right: return 259;
        case Qt::Key_Down: return 257;
        case Qt::Key_Print: return 44;
        case Qt::Key_Insert: return 45;
        case Qt::Key_Delete: return 127;
        default: break;
    }
    if (native_scan_code >= SCAN_DIGIT_1 && native_scan_code <= SCAN_DIGIT_0)
        return native_scan_code == SCAN_DIGIT_0 ? '0'
                                                : int('1' + (native_scan_code - SCAN_DIGIT_1));
    return 0;
}

} // namespace zfet::window
