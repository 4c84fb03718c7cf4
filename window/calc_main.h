// The program zfet-calc: the application of Qt and the main window, on a
// thread with the engine's large stack.
#pragma once

namespace zfet::window {

// Runs the window with the documents of the command line; returns the exit
// status. With quit_when_shown the program ends as soon as the window has
// been painted once (the start-up benchmark).
int run_calc(int argc, char** argv, bool quit_when_shown = false);

} // namespace zfet::window
