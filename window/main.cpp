// zfet-calc: the desktop calculator.
#include "window/calc_main.h"

int main(int argc, char** argv) {
    return zfet::window::run_calc(argc, argv);
}
