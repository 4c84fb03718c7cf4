// Text files: the encoding state and its detection, path resolution, saving
// through a temporary file, the seam of the file calls, and console output.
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

namespace zfet {

namespace {

// base_directory and full_path hand out pointers into these strings, so such a pointer holds only
// until the next call that assigns the string behind it.
int encoding = ENCODING_UTF8;
std::u16string base_dir;
std::u16string full_path_buffer;

// ::open is variadic, so its address does not fit a pointer to a function with three fixed
// parameters; this wrapper has the fixed form.
int system_open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

const file_calls system_calls = {system_open, ::read,  ::write,  ::fstat, ::fchmod,
                                 ::fsync,     ::close, ::rename, ::unlink};
// Never null: set_file_calls turns null into the system table. It keeps the address and copies
// nothing, so a table passed there must outlive its use.
const file_calls* calls = &system_calls;

bool has_utf8_mark(const unsigned char* b, std::size_t n) {
    return n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

} // namespace

// The encoding table: the first matching row wins.
DetectedEncoding detect_encoding(const unsigned char* b, std::size_t n) {
    if (n <= 1) return {ENCODING_UTF8, 0};
    if (b[0] == 0xFF && b[1] == 0xFE) return {ENCODING_UTF16LE, 2};
    if (b[0] == 0xFE && b[1] == 0xFF) return {ENCODING_UTF16BE, 2};
    // Two or three bytes are too few for the zero test below, which reads b[3].
    if (n <= 3) return {ENCODING_UTF8, std::size_t(has_utf8_mark(b, n) ? 3 : 0)};
    // Without a mark, the place of the zero bytes decides: 00 41 00 42 is taken as big-endian
    // here, while 41 00 42 00 passes both tests and ends as little-endian.
    if (b[0] == 0 || b[2] == 0) return {ENCODING_UTF16BE, 0};
    if (b[1] != 0 && b[3] != 0) return {ENCODING_UTF8, std::size_t(has_utf8_mark(b, n) ? 3 : 0)};
    return {ENCODING_UTF16LE, 0};
}

namespace {

// Writes all n bytes to the descriptor; false on any failure.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = calls->write(fd, p, n);
        if (k < 0) {
            // An interrupted call wrote nothing, so the same bytes are tried again; a short write
            // instead advances p by k.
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
        // When the link cannot be resolved, as when its file is missing, the path itself is the
        // target and the rename replaces the link.
        if (char* real = ::realpath(path, nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

} // namespace

// The bytes go to a new file beside the target, which stays untouched until the final rename; a
// failure before that leaves the old contents in place.
bool save_replacing(const char* path, const char* bytes, std::size_t n) {
    std::string target = save_target(path);
    struct stat old_state;
    bool existed = ::stat(target.c_str(), &old_state) == 0;

    static unsigned serial = 0;
    std::string temp;
    int fd = -1;
    // O_EXCL refuses a name that exists, and only that refusal leads to another try, with the next
    // serial.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".~" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
        fd = calls->open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = write_all(fd, bytes, n);
    // The mode given to open is cut by the umask, so an existing file's permission bits are copied
    // over explicitly.
    if (ok && existed) ok = calls->fchmod(fd, old_state.st_mode & 07777) == 0;
    // Synced before the rename, so that the target's name does not come to stand for data not yet
    // on disk.
    if (ok) ok = calls->fsync(fd) == 0;
    // Closed even after a failure, so the descriptor is not leaked; an error reported only now
    // still fails the save.
    if (calls->close(fd) != 0) ok = false;
    if (ok) ok = calls->rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) calls->unlink(temp.c_str());
    return ok;
}

const file_calls& system_file_calls() {
    return system_calls;
}

const file_calls& current_file_calls() {
    return *calls;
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

// The character after the first colon, or the first one without a colon, decides: C:\a stays as it
// is, while C:a gets the base directory in front.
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
    // No separator is inserted between base and path. The right side is a finished string before
    // the assignment, so path may be an earlier result of this function.
    full_path_buffer = absolute ? std::u16string(path) : base_dir + path;
    return full_path_buffer.c_str();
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
    for (const char16_t* p = text; p != end;) {
        // Only a carriage return directly before a line feed is dropped; a lone one is written.
        if (unix_lines && *p == u'\r' && p + 1 != end && p[1] == u'\n') {
            ++p;
            continue;
        }
        // Four bytes are the most one code point takes, so the buffer is flushed once fewer are
        // free.
        if (used + 4 > sizeof buffer) {
            std::fwrite(buffer, 1, used, stream);
            used = 0;
        }
        used += utf8_code_point(buffer + used, next_code_point(p, end));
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
