// The evaluation stack: its one allocation, its limit and the stack-full error.
#include "values/stack.h"

#include <algorithm>

#include "support/memory.h"
#include "values/value.h"

namespace zfet {

namespace detail {
Word* stack_begin = nullptr;
Word* stack_limit = nullptr;
std::atomic<Word*> call_limit{nullptr};
std::atomic<bool> cancel_flag{false};
} // namespace detail

namespace {
std::size_t words = 0;
std::atomic<bool> calls_held{false};

void set_call_limit() {
    detail::call_limit.store(calls_held.load(std::memory_order_relaxed) ? nullptr
                                                                        : detail::stack_limit,
                             std::memory_order_relaxed);
}
} // namespace

// A signal handler writes them.
static_assert(std::atomic<Word*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void hold_calls(bool on) {
    calls_held.store(on, std::memory_order_relaxed);
    set_call_limit();
}

bool stack_allocate(std::size_t n) {
    std::size_t want = std::max(n, STACK_MIN_WORDS);
    void* p =
        mem_resize(detail::stack_begin, static_cast<long long>(want * sizeof(Word)), "stackArray");
    if (p == nullptr) return false;
    detail::stack_begin = static_cast<Word*>(p);
    words = want;
    detail::stack_limit = detail::stack_begin + (want - STACK_RESERVE);
    set_call_limit();
    return true;
}

void stack_release() {
    mem_resize(detail::stack_begin, 0, "stackArray");
    detail::stack_begin = nullptr;
    detail::stack_limit = nullptr;
    set_call_limit();
    words = 0;
}

Word* stack_array() {
    return detail::stack_begin;
}
std::size_t stack_words() {
    return words;
}

Word* stack_full_error(Word* out) {
    // The reserve holds this error once. A write that already stands in the
    // reserve (a second failure after a first) starts at its beginning again,
    // so that repeated failures never pass the end of the array.
    if (detail::stack_begin != nullptr && out > detail::stack_limit &&
        out <= detail::stack_limit + STACK_RESERVE)
        out = detail::stack_limit;
    static const char16_t text[] = u"Evaluation stack is full.";
    constexpr Word units = sizeof(text) / sizeof(char16_t); // with the terminating 0
    constexpr Word length = (units + 1) / 2;                // words of text
    out[0] = length;                                        // message ID 0, L words
    out[length] = 0;                                        // padding of an odd unit count
    std::copy(text, text + units, reinterpret_cast<char16_t*>(out + 1));
    out[length + 1] = OFFSET_WORD | (length + 1);
    return out + length + 2;
}

} // namespace zfet
