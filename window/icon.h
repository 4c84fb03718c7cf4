// The program's icon, drawn at run time so that the window needs no image
// plugin; install/zfet-calc.svg is the same picture for the desktop.
#pragma once

#include <QIcon>

namespace zfet::window {

QIcon window_icon();

} // namespace zfet::window
