// Wide and narrow text: copies, comparisons, UTF-8, shared buffers, the
// number text slots and path parts.
#include "support/text.h"

#include "support/memory.h"

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zfet {

namespace {

constexpr std::size_t UNLIMITED = std::numeric_limits<std::size_t>::max();

// A growable shared result; it only grows, so repeated calls do not allocate.
template <typename T> struct SharedBuffer {
    T* data = nullptr;
    std::size_t room = 0; // characters, terminator not counted
    const char* tag;

    // Room for n characters; false when memory ran out (the old room stays).
    bool reserve(std::size_t n) {
        if (data != nullptr && n <= room) return true;
        void* p = mem_resize(data, static_cast<long long>((n + 1) * sizeof(T)), tag);
        if (p == nullptr) return false;
        data = static_cast<T*>(p);
        room = n;
        return true;
    }
    void release() {
        data = static_cast<T*>(mem_resize(data, 0, tag));
        room = 0;
    }
};

SharedBuffer<char> utf8_buffer{nullptr, 0, " char"};
SharedBuffer<char16_t> wide_from_utf8_buffer{nullptr, 0, "wchar"};
SharedBuffer<char16_t> file_name_buffer{nullptr, 0, "wchar"};
SharedBuffer<char16_t> directory_buffer{nullptr, 0, "wchar"};
SharedBuffer<char16_t> extension_buffer{nullptr, 0, "wchar"};

char empty_narrow[1] = {0};
char16_t empty_wide[1] = {0};

constexpr int NUMBER_SLOTS = 21;
constexpr int NUMBER_SLOT_UNITS = 64;
char16_t number_slots[NUMBER_SLOTS][NUMBER_SLOT_UNITS] = {};

// Encodes into at most room bytes (terminator not counted); a character whose
// bytes do not all fit is left out, so a cut text is still whole characters.
std::size_t encode(char* out, std::size_t room, const char16_t* text) {
    std::size_t n = 0;
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        unsigned u = *p;
        unsigned char bytes[3];
        std::size_t k;
        if (u < 0x80) {
            bytes[0] = static_cast<unsigned char>(u);
            k = 1;
        } else if (u < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            k = 2;
        } else {
            bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            k = 3;
        }
        if (room - n < k) break;
        if (out != nullptr)
            for (std::size_t i = 0; i < k; ++i)
                out[n + i] = static_cast<char>(bytes[i]);
        n += k;
    }
    if (out != nullptr) out[n] = 0;
    return n;
}

// Decodes into at most room units. The bytes a lead byte claims are read one
// by one and the walk stops at a zero byte, so a sequence that the end of the
// text cuts off yields nothing and nothing past the terminator is read.
std::size_t decode(char16_t* out, std::size_t room, const char* text) {
    std::size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Eight ASCII bytes at once where eight lie before the terminator: the
    // common case.
    const unsigned char* ascii_end = p != nullptr ? p + std::strlen(text) : nullptr;
    while (p != nullptr && *p != 0 && n < room) {
        if (ascii_end - p >= 8 && room - n >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            if ((w & 0x8080808080808080u) == 0) {
                if (out != nullptr)
                    for (int i = 0; i < 8; ++i)
                        out[n + i] = static_cast<char16_t>(p[i]);
                n += 8;
                p += 8;
                continue;
            }
        }
        unsigned b = *p;
        if (b < 0x80) { // the common case, a sequence of one byte
            if (out != nullptr) out[n] = static_cast<char16_t>(b);
            ++n;
            ++p;
            continue;
        }
        unsigned need; // bytes the sequence takes, lead included
        if (b < 0xC0) {
            need = 1;
        } else if (b < 0xE0) {
            need = 2;
        } else if (b < 0xF0) {
            need = 3;
        } else {
            need = 0;
            for (unsigned bit = 0x80; bit != 0 && (b & bit) != 0; bit >>= 1)
                ++need;
        }
        unsigned next[2] = {0, 0};
        unsigned got = 1;
        while (got < need && p[got] != 0) {
            if (got <= 2) next[got - 1] = p[got];
            ++got;
        }
        if (got < need) break; // cut off by the terminator
        unsigned ch;
        if (b < 0xC0)
            ch = b;
        else if (b < 0xE0)
            ch = ((b << 6) & 0x7FF) | (next[0] & 0x3F);
        else if (b < 0xF0)
            ch = (((next[0] << 6) & 0xFFF) | (next[1] & 0x3F) | (b << 12)) & 0xFFFF;
        else
            ch = b;
        if (out != nullptr) out[n] = static_cast<char16_t>(ch);
        ++n;
        p += need;
    }
    if (out != nullptr) out[n] = 0;
    return n;
}

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/' || c == u'|';
}

// Copies n characters of text into the buffer; the empty text when memory ran
// out, never a part of it: a path cut short could name another file.
const char16_t* into(SharedBuffer<char16_t>& buffer, const char16_t* text, std::size_t n) {
    if (!buffer.reserve(n)) return empty_wide;
    wide_copy_n(buffer.data, text, n);
    return buffer.data;
}

} // namespace

std::size_t wide_length(const char16_t* text) {
    std::size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

std::size_t wide_find(const char16_t* text, std::size_t n, char16_t u) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time in two vectors of eight, whose lanes that
    // hold u compare all ones.
    const __m128i pattern = _mm_set1_epi16(static_cast<short>(u));
    for (; i + 16 <= n; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(a, pattern), _mm_cmpeq_epi16(b, pattern));
        if (_mm_movemask_epi8(hits) != 0) break;
    }
#endif
    while (i < n && text[i] != u)
        ++i;
    return i;
}

char16_t* wide_copy(char16_t* destination, const char16_t* text) {
    if (destination == nullptr) return nullptr;
    return wide_copy_n(destination, text, wide_length(text));
}

std::size_t wide_copy_bytes(const char16_t* text) {
    return 2 * wide_length(text);
}

char16_t* wide_copy_n(char16_t* destination, const char16_t* source, std::size_t n) {
    if (destination == nullptr) return nullptr;
    if (source != nullptr && n > 0)
        std::memmove(destination, source, n * sizeof(char16_t));
    else
        n = 0;
    destination[n] = 0;
    return destination + n;
}

void wide_reverse(char16_t* text) {
    std::size_t n = wide_length(text);
    for (std::size_t i = 0; i < n / 2; ++i) {
        char16_t t = text[i];
        text[i] = text[n - 1 - i];
        text[n - 1 - i] = t;
    }
}

int wide_compare(const char16_t* a, const char16_t* b) {
    if (a == nullptr) return -1;
    if (b == nullptr) b = u"";
    for (;; ++a, ++b) {
        if (*a == 0) return *b != 0 ? -1 : 0;
        if (*b == 0) return 1;
        if (*a != *b) return *a < *b ? -1 : 1;
    }
}

int wide_compare_narrow(const char16_t* a, const char* b) {
    if (a == nullptr) return -1;
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        char16_t u = static_cast<unsigned char>(*b);
        if (*a == 0) return u != 0 ? -1 : 0;
        if (u == 0) return 1;
        if (*a != u) return *a < u ? -1 : 1;
    }
}

char16_t* wide_resize(char16_t* buffer, std::size_t n) {
    if (n == 0) return static_cast<char16_t*>(mem_resize(buffer, 0, "wchar"));
    void* p = mem_resize(buffer, static_cast<long long>((n + 1) * sizeof(char16_t)), "wchar");
    return p != nullptr ? static_cast<char16_t*>(p) : buffer;
}

char* narrow_resize(char* buffer, std::size_t n) {
    if (n == 0) return static_cast<char*>(mem_resize(buffer, 0, " char"));
    void* p = mem_resize(buffer, static_cast<long long>(n + 1), " char");
    return p != nullptr ? static_cast<char*>(p) : buffer;
}

std::size_t utf8_encode(char* destination, const char16_t* text) {
    return encode(destination, UNLIMITED, text);
}

std::size_t utf8_decode(char16_t* destination, const char* text) {
    return decode(destination, UNLIMITED, text);
}

char32_t next_code_point(const char16_t*& p, const char16_t* end) {
    char32_t u = *p++;
    if (u >= 0xD800 && u <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF)
        return 0x10000 + ((u - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
    return u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u;
}

std::size_t utf8_code_point(char* out, char32_t code) {
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

const char* to_utf8(const char16_t* text) {
    std::size_t n = encode(nullptr, UNLIMITED, text);
    // The empty text when memory ran out, never a part of it.
    if (!utf8_buffer.reserve(n)) return empty_narrow;
    encode(utf8_buffer.data, utf8_buffer.room, text);
    return utf8_buffer.data;
}

const char16_t* from_utf8(const char* text) {
    std::size_t n = decode(nullptr, UNLIMITED, text);
    if (!wide_from_utf8_buffer.reserve(n)) return empty_wide;
    decode(wide_from_utf8_buffer.data, wide_from_utf8_buffer.room, text);
    return wide_from_utf8_buffer.data;
}

const char16_t* number_text(unsigned slot, std::int32_t value) {
    if (slot >= NUMBER_SLOTS) slot = NUMBER_SLOTS - 1;
    char16_t* out = number_slots[slot];
    // Digits last to first through the unsigned magnitude, so that the most
    // negative value needs no special case.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    int n = 0;
    do {
        out[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out[n++] = u'-';
    out[n] = 0;
    wide_reverse(out);
    return out;
}

const char16_t* path_file_name(const char16_t* path) {
    std::size_t n = wide_length(path);
    std::size_t start = n;
    while (start > 0 && !is_separator(path[start - 1]))
        --start;
    return into(file_name_buffer, path != nullptr ? path + start : nullptr, n - start);
}

const char16_t* path_directory(const char16_t* path) {
    std::size_t n = wide_length(path);
    while (n > 0 && !is_separator(path[n - 1]))
        --n;
    return into(directory_buffer, path, n);
}

const char16_t* path_extension(const char16_t* path) {
    std::size_t n = wide_length(path);
    if (n == 0) return nullptr;
    if (path[n - 1] == u'.' || is_separator(path[n - 1])) return into(extension_buffer, path, 0);
    // At most 10 characters after the dot or separator.
    for (std::size_t i = n; i > 0 && n - i < 11; --i) {
        char16_t c = path[i - 1];
        if (c == u'.' || is_separator(c)) return into(extension_buffer, path + i, n - i);
    }
    return nullptr;
}

void release_text_buffers() {
    utf8_buffer.release();
    wide_from_utf8_buffer.release();
    file_name_buffer.release();
    directory_buffer.release();
    extension_buffer.release();
}

} // namespace zfet
