// The 32-bit word, the unit of every value, code block and stack position.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zfet {

using Word = std::uint32_t;

// Texts are packed two UTF-16 units to a word, the first unit in the low half,
// and complex parts are stored low word first: on a little-endian host both
// read directly as char16_t arrays and doubles. The engine relies on that.
static_assert(std::endian::native == std::endian::little,
              "the word format assumes a little-endian host");
static_assert(sizeof(void*) == 8, "the 64-bit word mapping assumes 64-bit addresses");

// An address split into the (high, low) word pair that pointer values, call
// frames and code operands store.
inline Word address_high(const void* p) {
    return Word(reinterpret_cast<std::uintptr_t>(p) >> 32);
}
inline Word address_low(const void* p) {
    return Word(reinterpret_cast<std::uintptr_t>(p));
}
inline void* address_join(Word high, Word low) {
    return reinterpret_cast<void*>((std::uintptr_t(high) << 32) | low);
}
// A 64-bit number kept as a (high, low) word pair, read and written whole:
// on a little-endian host the pair is the number with its halves swapped.
inline std::uint64_t load_pair(const Word* at) {
    std::uint64_t x;
    std::memcpy(&x, at, sizeof x);
    return std::rotl(x, 32);
}
inline void store_pair(Word* at, std::uint64_t x) {
    x = std::rotl(x, 32);
    std::memcpy(at, &x, sizeof x);
}
inline void store_address(Word* at, const void* p) {
    store_pair(at, reinterpret_cast<std::uintptr_t>(p));
}
template <typename T> inline T* load_address(const Word* at) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(load_pair(at)));
}
// An address in two words in the machine's own order, for the words that
// only the interpreter reads (a call frame's): no rotation either way.
inline void store_frame_address(Word* at, const void* p) {
    std::memcpy(at, &p, sizeof p);
}
template <typename T> inline T* load_frame_address(const Word* at) {
    T* p;
    std::memcpy(&p, at, sizeof p);
    return p;
}

} // namespace zfet
