// Guarding the host's own call stack. Recursive work on user data (compiling
// a component that names another, converting a deeply nested tuple, deep
// copies) asks host_stack_exhausted() before going one level deeper and turns
// a true answer into an error value, so that no input can crash the process.
#pragma once

#include <cstddef>
#include <functional>

namespace zfet {

// True when less than host_stack_margin() bytes of the current thread's stack
// remain below the caller.
bool host_stack_exhausted();
std::size_t host_stack_margin();
// The bytes of the current thread's stack that remain below the caller
// before host_stack_exhausted() turns true.
std::size_t host_stack_left();

// Runs fn on a new thread whose stack has the given size and waits for it.
// The engine's hosts run the engine this way so that deep but legitimate
// inputs (a chain of ten thousand components) have room. Returns false when
// the thread could not be started (fn then runs on the calling thread).
bool run_with_stack(std::size_t bytes, const std::function<void()>& fn);

// The stack size the hosts give the engine thread.
constexpr std::size_t ENGINE_STACK_BYTES = std::size_t(1) << 30;

} // namespace zfet
