// ZFET_ASSERT: an invariant checked where the code relies on it. On in the
// debug and sanitizer builds, where a broken invariant stops the program with
// its place; the release build compiles the check away (the condition is
// still type-checked, never evaluated).
#pragma once

namespace zfet {

// Writes "zfet: invariant broken at FILE:LINE: CONDITION" to standard error
// and aborts.
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

} // namespace zfet

#if !defined(NDEBUG) || defined(ZFET_CHECKS)
#define ZFET_ASSERTIONS_ON 1
#define ZFET_ASSERT(condition)                                                                     \
    ((condition) ? void(0) : ::zfet::assertion_failed(#condition, __FILE__, __LINE__))
#else
#define ZFET_ASSERTIONS_ON 0
#define ZFET_ASSERT(condition) void(sizeof(!(condition)))
#endif
