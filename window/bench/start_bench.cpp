// zfet-calc as it starts, ending once its window has been painted: the
// program that the start-up timing runs.
#include "window/calc_main.h"

int main(int argc, char** argv) {
    return zfet::window::run_calc(argc, argv, true);
}
