// The libFuzzer driver of a fuzz target, run on a thread with the stack the
// hosts give the engine, so that deep but legitimate inputs have the room
// they have in zfet.
#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "support/host_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*run)(const std::uint8_t* data, std::size_t size));

int main(int argc, char** argv) {
    // libFuzzer acts on its timer and on interrupts only in the thread that
    // runs the inputs: the signals go there, not to this waiting thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    int status = 1;
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        status = LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
    });
    return status;
}
