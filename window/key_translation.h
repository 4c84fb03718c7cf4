// Key events of the window as the key indexes that the application records
// (Key_... outsiders): letters, digits, arrows, F1 to F12 and the keypad as
// their codes say, left and right Shift and Ctrl told apart by the X11 key
// symbol, and keys that no outsider names (Tab, Alt, Pause, Print Screen,
// Insert, Home, End) under indexes that no outsider reads.
#pragma once

#include <Qt>

namespace zfet::window {

// The key index of a key press or release: `key` as Qt gives it, the
// modifiers (the keypad modifier marks keypad keys), and the native key
// symbol (0 when the platform gives none). 0 for every other key.
int key_index(int key, Qt::KeyboardModifiers modifiers, quint32 native_key,
              quint32 native_scan_code);

} // namespace zfet::window
