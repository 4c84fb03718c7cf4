// Text files: loading with encoding detection into the evaluation stack,
// saving through a temporary file, path resolution and console output.
#include "support/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

int encoding = ENCODING_UTF8;
std::u16string base_dir;
std::u16string full_path_buffer;

int system_open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const file_calls system_calls = {system_open, ::read,  ::write,  ::fstat, ::fchmod,
                                 ::fsync,     ::close, ::rename, ::unlink};
const file_calls* calls = &system_calls;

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

struct Detected {
    int encoding;
    std::size_t skip;
};

bool has_utf8_mark(const unsigned char* b, std::size_t n) {
    return n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

// The encoding table: the first matching row wins.
Detected detect(const unsigned char* b, std::size_t n) {
    if (n <= 1) return {ENCODING_UTF8, 0};
    if (b[0] == 0xFF && b[1] == 0xFE) return {ENCODING_UTF16LE, 2};
    if (b[0] == 0xFE && b[1] == 0xFF) return {ENCODING_UTF16BE, 2};
    if (n <= 3) return {ENCODING_UTF8, std::size_t(has_utf8_mark(b, n) ? 3 : 0)};
    if (b[0] == 0 || b[2] == 0) return {ENCODING_UTF16BE, 0};
    if (b[1] != 0 && b[3] != 0) return {ENCODING_UTF8, std::size_t(has_utf8_mark(b, n) ? 3 : 0)};
    return {ENCODING_UTF16LE, 0};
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

// Writes all n bytes to the descriptor; false on any failure.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = calls->write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

// Where a save really goes: through a symbolic link to the file it names, so
// that renaming over the target replaces the file and keeps the link.
std::string save_target(const char* path) {
    struct stat st;
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path, nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// Writes the bytes to a new file beside the target and renames it over the
// target. Until the rename the old file is untouched.
bool save_replacing(const char* path, const char* bytes, std::size_t n) {
    std::string target = save_target(path);
    struct stat old_state;
    bool existed = ::stat(target.c_str(), &old_state) == 0;

    static unsigned serial = 0;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        fd = calls->open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = write_all(fd, bytes, n);
    if (ok && existed) ok = calls->fchmod(fd, old_state.st_mode & 07777) == 0;
    if (ok) ok = calls->fsync(fd) == 0;
    if (calls->close(fd) != 0) ok = false;
    if (ok) ok = calls->rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) calls->unlink(temp.c_str());
    return ok;
}

} // namespace

const file_calls& system_file_calls() {
    return system_calls;
}

void set_file_calls(const file_calls* c) {
    calls = c != nullptr ? c : &system_calls;
}

int text_encoding() {
    return encoding;
}
void set_text_encoding(int e) {
    encoding = e;
}

const char16_t* base_directory() {
    return base_dir.c_str();
}
void set_base_directory(const char16_t* directory) {
    base_dir = directory ? directory : u"";
}

const char16_t* full_path(const char16_t* path) {
    if (path == nullptr) path = u"";
    const char16_t* deciding = path;
    for (const char16_t* p = path; *p != 0; ++p) {
        if (*p == u':') {
            deciding = p + 1;
            break;
        }
    }
    bool absolute = path[0] != 0 && (*deciding == u'\\' || *deciding == u'/' || *deciding == u'|');
    full_path_buffer = absolute ? std::u16string(path) : base_dir + path;
    return full_path_buffer.c_str();
}

Word* read_bytes(const char* path, Word* top) {
    // Without waiting for a writer, so that a FIFO is refused instead of
    // blocking; only a regular file has a size that can be read whole.
    int fd = calls->open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    struct stat st;
    if (fd >= 0 && (calls->fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        calls->close(fd);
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
            ssize_t k = calls->read(fd, into, got < n ? n - got : 1);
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
    calls->close(fd);
    return after;
}

Word* load_text_file(const char16_t* path, Word* top) {
    const char* path8 = to_utf8(full_path(path));
    std::string path_copy = path8; // the shared buffer may be reused below
    Word* after = read_bytes(path_copy.c_str(), top);
    if (is_error_header(top[0])) return after;

    std::size_t n = low_field(top[0]) - 1;
    auto* bytes = reinterpret_cast<unsigned char*>(byte_area(top));
    Detected d = detect(bytes, n);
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
    encoding = d.encoding;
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
    if (encoding == ENCODING_UTF8) {
        n = save_utf8(nullptr, chars, length);
    } else {
        n = 2 + 2 * length; // the byte-order mark and the units, no closing zero
    }
    if (n + 1 > MAX_COUNT || !stack_fits(top, byte_string_words(n))) {
        return stack_full_error(start);
    }
    char* bytes = byte_area(top);
    if (encoding == ENCODING_UTF8) {
        save_utf8(bytes, chars, length);
    } else {
        char16_t mark = u'\xFEFF';
        std::memcpy(bytes, &mark, 2);
        std::memcpy(bytes + 2, chars, 2 * length);
        if (encoding == ENCODING_UTF16BE) {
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

void write_console_text(std::FILE* stream, const char16_t* text, bool unix_lines) {
    if (text == nullptr) return;
    write_console_text(stream, text, wide_length(text), unix_lines);
}

void write_console_text(std::FILE* stream, const char16_t* text, std::size_t length,
                        bool unix_lines) {
    if (text == nullptr) return;
    const char16_t* end = text + length;
    char buffer[1024];
    std::size_t used = 0;
    auto put = [&](unsigned code) {
        if (used + 4 > sizeof buffer) {
            std::fwrite(buffer, 1, used, stream);
            used = 0;
        }
        if (code < 0x80) {
            buffer[used++] = char(code);
        } else if (code < 0x800) {
            buffer[used++] = char(0xC0 | (code >> 6));
            buffer[used++] = char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            buffer[used++] = char(0xE0 | (code >> 12));
            buffer[used++] = char(0x80 | ((code >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (code & 0x3F));
        } else {
            buffer[used++] = char(0xF0 | (code >> 18));
            buffer[used++] = char(0x80 | ((code >> 12) & 0x3F));
            buffer[used++] = char(0x80 | ((code >> 6) & 0x3F));
            buffer[used++] = char(0x80 | (code & 0x3F));
        }
    };
    for (const char16_t* p = text; p != end; ++p) {
        unsigned u = *p;
        bool has_next = p + 1 != end;
        if (unix_lines && u == u'\r' && has_next && p[1] == u'\n') continue;
        if (u >= 0xD800 && u <= 0xDBFF && has_next && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            put(0x10000 + ((u - 0xD800) << 10) + (unsigned(p[1]) - 0xDC00));
            ++p;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    std::fwrite(buffer, 1, used, stream);
}

void print_line(const char16_t* text) {
    write_console_text(stdout, text, false);
    std::fputc('\n', stdout);
}

void print_line(const char* text) {
    if (text != nullptr) std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

} // namespace zfet
