// Text files as values: a whole file read into a string value on the
// evaluation stack with its encoding detected, and a string value saved in
// the encoding of the last file read.
#include "values/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "support/text.h"
#include "support/textfile.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// A string or byte string count lives in the 28-bit low field of the header.
constexpr std::size_t MAX_COUNT = 0x0FFFFFFF;

Word* file_error(Word* out, const char16_t* format, const char* path) {
    std::u16string wide = from_utf8(path);
    const char16_t* args[] = {format, wide.c_str()};
    return error_make(out, 0, args, 2);
}

// Words of a byte string value of n bytes, header and trailer included.
std::size_t byte_string_words(std::size_t n) {
    return (n + 4) / 4 + 3;
}

char* byte_area(Word* v) {
    return reinterpret_cast<char*>(v + 2);
}

void swap_units(char16_t* units, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        units[i] = char16_t((units[i] >> 8) | (units[i] << 8));
}

// The bytes of a text saved as UTF-8 (only counted when out is null), such
// that loading them gives the same text again. There is no byte-order mark,
// unless the text begins with the character U+FEFF itself: loading would
// take that for the mark and drop it, so a mark goes in front. The character
// 0 (which loading reads from C0 80, and a zero byte would end the text) is
// written as C0 80.
std::size_t save_utf8(char* out, const char16_t* chars, std::size_t length) {
    std::size_t n = 0;
    auto put = [&](const char* bytes, std::size_t k) {
        if (out != nullptr) std::memcpy(out + n, bytes, k);
        n += k;
    };
    if (length > 0 && chars[0] == u'\xFEFF') put("\xEF\xBB\xBF", 3);
    for (std::size_t i = 0; i < length;) {
        if (chars[i] == 0) {
            put("\xC0\x80", 2);
            ++i;
            continue;
        }
        // Up to the next character 0, or the string's terminating one.
        n += utf8_encode(out != nullptr ? out + n : nullptr, chars + i);
        while (i < length && chars[i] != 0)
            ++i;
    }
    return n;
}

} // namespace

Word* read_bytes(const char* path, Word* top) {
    const file_calls& calls = current_file_calls();
    // Without waiting for a writer, so that a FIFO is refused instead of
    // blocking; only a regular file has a size that can be read whole.
    int fd = calls.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    struct stat st;
    if (fd >= 0 && (calls.fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        calls.close(fd);
        fd = -1;
    }
    if (fd < 0) return file_error(top, u"Error: cannot open the file \"%s\".", path);

    Word* after = nullptr;
    if (st.st_size < 0 || st.st_size >= 0x7FFFFFFF) {
        after = file_error(top, u"Error: invalid size of the file \"%s\".", path);
    } else if (std::size_t n = std::size_t(st.st_size);
               n + 1 > MAX_COUNT || !stack_fits(top, byte_string_words(n))) {
        // Refused before reading: the whole file has to fit above the stack top.
        after = file_error(top, u"Error: the file \"%s\" is too large to load.", path);
    } else {
        char* bytes = byte_area(top);
        // All n bytes, and then the end of the file: a file that grew or
        // shrank while it was read is not taken for its text.
        std::size_t got = 0;
        bool failed = false;
        char beyond;
        for (;;) {
            char* into = got < n ? bytes + got : &beyond;
            ssize_t k = calls.read(fd, into, got < n ? n - got : 1);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                failed = k < 0 || got != n;
                break;
            }
            got += std::size_t(k);
            if (got > n) {
                failed = true;
                break;
            }
        }
        after = failed ? file_error(top, u"Error while reading the file \"%s\".", path)
                       : bytes_finish(top, bytes + n);
    }
    calls.close(fd);
    return after;
}

Word* load_text_file(const char16_t* path, Word* top) {
    const char* path8 = to_utf8(full_path(path));
    std::string path_copy = path8; // the shared buffer may be reused below
    Word* after = read_bytes(path_copy.c_str(), top);
    if (is_error_header(top[0])) return after;

    std::size_t n = low_field(top[0]) - 1;
    auto* bytes = reinterpret_cast<unsigned char*>(byte_area(top));
    DetectedEncoding d = detect_encoding(bytes, n);
    char16_t* chars = string_chars(top);
    std::size_t units = 0;
    if (d.encoding == ENCODING_UTF8) {
        // Decode above the byte string, then move the text down over it.
        const char* from = byte_area(top) + d.skip;
        units = utf8_decode(nullptr, from);
        if (!stack_fits(after, (units + 2) / 2)) {
            return file_error(top, u"Error: the file \"%s\" is too large to load.",
                              path_copy.c_str());
        }
        auto* decoded = reinterpret_cast<char16_t*>(after);
        utf8_decode(decoded, from);
        std::memmove(chars, decoded, units * sizeof(char16_t));
    } else {
        units = (n - d.skip) / 2;
        std::memmove(chars, bytes + d.skip, units * sizeof(char16_t));
        if (d.encoding == ENCODING_UTF16BE) swap_units(chars, units);
    }
    set_text_encoding(d.encoding);
    return string_finish(top, chars + units);
}

Word* save_text_file(const char16_t* path, Word* top) {
    Word* start = value_back(top);
    const Word* v = value_resolve(start);
    if (v == nullptr || !is_string(v)) {
        return error_make_text(start, u"Error: only a text string can be saved.");
    }
    const char16_t* chars = string_chars(v);
    std::size_t length = string_length(v);

    std::size_t n = 0;
    if (text_encoding() == ENCODING_UTF8) {
        n = save_utf8(nullptr, chars, length);
    } else {
        n = 2 + 2 * length; // the byte-order mark and the units, no closing zero
    }
    if (n + 1 > MAX_COUNT || !stack_fits(top, byte_string_words(n))) {
        return stack_full_error(start);
    }
    char* bytes = byte_area(top);
    if (text_encoding() == ENCODING_UTF8) {
        save_utf8(bytes, chars, length);
    } else {
        char16_t mark = u'\xFEFF';
        std::memcpy(bytes, &mark, 2);
        std::memcpy(bytes + 2, chars, 2 * length);
        if (text_encoding() == ENCODING_UTF16BE) {
            for (std::size_t i = 0; i < n; i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        }
    }
    bytes_finish(top, bytes + n);

    std::string path8 = to_utf8(full_path(path));
    Word* after = write_bytes(path8.c_str(), top);
    return value_copy(start, value_back(after)); // the bool or the error
}

Word* write_bytes(const char* path, Word* bytes) {
    std::size_t n = low_field(bytes[0]) - 1;
    if (!save_replacing(path, byte_area(bytes), n)) {
        return file_error(bytes, u"Error: cannot save the file \"%s\".", path);
    }
    return push_bool(bytes, true);
}

} // namespace zfet
