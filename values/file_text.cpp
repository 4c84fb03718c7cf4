// Text files as values: a whole file read into a string value on the
// evaluation stack with its encoding detected, and a string value saved in
// the encoding of the last file read.
#include "values/file_text.h"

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

} // namespace

Word* read_bytes(const char* path, Word* top) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return file_error(top, u"Error: cannot open the file \"%s\".", path);

    long long size = -1;
    if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
    if (size < 0 || size >= 0x7FFFFFFF || fseeko(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return file_error(top, u"Error: invalid size of the file \"%s\".", path);
    }
    std::size_t n = std::size_t(size);
    // Refuse before reading: the whole file has to fit above the stack top.
    if (n + 1 > MAX_COUNT || !stack_fits(top, byte_string_words(n))) {
        std::fclose(f);
        return file_error(top, u"Error: the file \"%s\" is too large to load.", path);
    }
    char* bytes = byte_area(top);
    std::size_t got = n > 0 ? std::fread(bytes, 1, n, f) : 0;
    std::fclose(f);
    if (got != n) return file_error(top, u"Error while reading the file \"%s\".", path);
    return bytes_finish(top, bytes + n);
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
        n = utf8_encode(nullptr, chars);
    } else {
        n = 2 + 2 * length; // the byte-order mark and the units, no closing zero
    }
    if (n + 1 > MAX_COUNT || !stack_fits(top, byte_string_words(n))) {
        return stack_full_error(start);
    }
    char* bytes = byte_area(top);
    if (text_encoding() == ENCODING_UTF8) {
        utf8_encode(bytes, chars);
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
