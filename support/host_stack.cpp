// The bound on host recursion: how much of the thread's stack is left.
#include "support/host_stack.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdint>

#include "support/memory.h" // ZFET_ADDRESS_SANITIZER

namespace zfet {

namespace {

// Lowest usable address of the current thread's stack, found once per thread.
thread_local std::uintptr_t stack_low = 0;

std::uintptr_t find_stack_low() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 1;
    void* addr = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    return reinterpret_cast<std::uintptr_t>(addr);
}

struct ThreadStart {
    const std::function<void()>* fn;
};

void* thread_main(void* arg) {
    (*static_cast<ThreadStart*>(arg)->fn)();
    return nullptr;
}

} // namespace

std::size_t host_stack_margin() {
    // Sanitizer builds use much larger frames; leave them more room.
#if defined(ZFET_ADDRESS_SANITIZER)
    return std::size_t(2) << 20;
#else
    return std::size_t(512) << 10;
#endif
}

bool host_stack_exhausted() {
    if (stack_low == 0) stack_low = find_stack_low();
    char here;
    auto pos = reinterpret_cast<std::uintptr_t>(&here);
    return pos < stack_low + host_stack_margin();
}

std::size_t host_stack_left() {
    if (stack_low == 0) stack_low = find_stack_low();
    char here;
    auto pos = reinterpret_cast<std::uintptr_t>(&here);
    std::uintptr_t floor = stack_low + host_stack_margin();
    return pos > floor ? std::size_t(pos - floor) : 0;
}

bool run_with_stack(std::size_t bytes, const std::function<void()>& fn) {
#if defined(__GLIBC__)
    // The engine thread allocates from the process's main heap, which grows
    // in large steps, rather than from a thread arena of its own, which grows
    // by one mprotect call per page.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    ThreadStart start{&fn};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_main, &start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        fn();
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

} // namespace zfet
