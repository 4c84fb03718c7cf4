// zfet-calc: the desktop calculator.
#include "shell/calc_main.h"

int main(int argc, char** argv) {
    return zfet::shell::run_calc(argc, argv);
}
