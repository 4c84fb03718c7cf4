// The 32-bit word, the unit of every value, code block and stack position.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zfet {

using Word = std::uint32_t;

// Texts are packed two UTF-16 units to a word, the first unit in the low half,
// and complex parts are stored low word first: on a little-endian host both
// read directly as char16_t arrays and doubles. The engine relies on that.
static_assert(std::endian::native == std::endian::little, "the word format assumes a little-endian host");
static_assert(sizeof(void*) == 8, "the 64-bit word mapping assumes 64-bit addresses");

// An address split into the (high, low) word pair that pointer values, call
// frames and code operands store.
inline Word address_high(const void* p) { return Word(reinterpret_cast<std::uintptr_t>(p) >> 32); }
inline Word address_low(const void* p) { return Word(reinterpret_cast<std::uintptr_t>(p)); }
inline void* address_join(Word high, Word low) {
    return reinterpret_cast<void*>((std::uintptr_t(high) << 32) | low);
}
inline void store_address(Word* at, const void* p) {
    at[0] = address_high(p);
    at[1] = address_low(p);
}
template <typename T> inline T* load_address(const Word* at) {
    return static_cast<T*>(address_join(at[0], at[1]));
}

} // namespace zfet
