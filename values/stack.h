// The evaluation stack stackArray: one word array allocated once, in which
// compile scratch, call frames, operands and results live. Every write above
// the stack top checks its room with stack_fits first; what would pass the end
// becomes the stack-full error instead. A small reserve at the end always
// leaves room for that error.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "support/words.h"

namespace zfet {

// Words kept free at the end of the stack for the stack-full error.
constexpr std::size_t STACK_RESERVE = 64;
constexpr std::size_t STACK_MIN_WORDS = 10000;

// (Re)allocates the stack with max(n, 10000) words under the tag
// "stackArray"; on failure the previous array and size stay. False on failure.
bool stack_allocate(std::size_t n);
void stack_release();

Word* stack_array();
std::size_t stack_words();

namespace detail {
extern Word* stack_begin;
extern Word* stack_limit; // stack end minus the reserve
// The limit a call checks its frame against: stack_limit, or null while
// calls are held. A signal handler may write it.
extern std::atomic<Word*> call_limit;
} // namespace detail

// The first position that an ordinary write may not reach.
inline Word* stack_limit() {
    return detail::stack_limit;
}
inline bool in_stack(const Word* p) {
    return p >= detail::stack_begin && p < detail::stack_limit + STACK_RESERVE;
}
// True when n words may be written from pos. Positions outside the stack
// (component storage, sized by its owner) always fit.
inline bool stack_fits(const Word* pos, std::size_t n) {
    // The common case first: room below the limit. Otherwise it fits only
    // outside the stack.
    auto p = reinterpret_cast<std::uintptr_t>(pos);
    auto limit = reinterpret_cast<std::uintptr_t>(detail::stack_limit);
    if (p <= limit && n <= (limit - p) / sizeof(Word)) return true;
    return !in_stack(pos);
}
// True when n words (far fewer than the stack holds) may be written from pos,
// which lies in the stack: the room check of a call's frame. While calls are held it is false for
// every position, so that each call takes its slow side, which sees why.
inline bool call_fits(const Word* pos, std::size_t n) {
    // n is small: the sum cannot wrap.
    auto end = reinterpret_cast<std::uintptr_t>(pos) + n * sizeof(Word);
    return end <=
           reinterpret_cast<std::uintptr_t>(detail::call_limit.load(std::memory_order_relaxed));
}
// Holds every call at its room check (on) or lets calls go on (off). Safe to
// call from a signal handler and from another thread.
void hold_calls(bool on);

// The request that the running evaluation stop: written by a signal handler
// or by a host's other thread (lock-free, so both may), read by the
// interpreter at every call and general step, and by the long built-ins
// that make no calls every CANCEL_CHECK_EVERY members.
namespace detail {
extern std::atomic<bool> cancel_flag;
}
inline bool cancel_pending() {
    return detail::cancel_flag.load(std::memory_order_relaxed);
}
constexpr std::uint64_t CANCEL_CHECK_EVERY = 4096;
// True when member i of a long loop is one that checks, and a cancel stands.
inline bool cancel_due(std::uint64_t i) {
    return i % CANCEL_CHECK_EVERY == 0 && cancel_pending();
}
// The error that ends a cancelled run; no try alternative catches it.
inline constexpr char16_t CANCELLED[] = u"Evaluation cancelled.";

// Writes the error "Evaluation stack is full." with its trailer at out and
// returns the position after it.
Word* stack_full_error(Word* out);

} // namespace zfet
