// Text files below the value format: the encoding of the last file read and
// its detection, the base directory of relative paths, the save that replaces
// a file as a whole, and the UTF-8 writer of console text. Reading a file
// into a string value and saving one are in values/file_text.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include "support/words.h"

namespace zfet {

enum : int { ENCODING_UTF8 = 1, ENCODING_UTF16LE = 2, ENCODING_UTF16BE = 3 };

// The encoding of the last file read (UTF-8 at start); every save uses it.
int text_encoding();
void set_text_encoding(int encoding);

// The directory of the last document opened by name ("" at start), put in
// front of relative paths.
const char16_t* base_directory();
void set_base_directory(const char16_t* directory);

// The path itself when it is absolute, else base_directory followed by it
// (shared buffer, valid until the next call). A path is absolute when the
// character after its first ':' (or its first character, without a ':') is
// \, / or |.
const char16_t* full_path(const char16_t* path);

// The encoding of a file's first bytes and the length of its byte-order
// mark, by the encoding table (UTF-8 when nothing else fits).
struct DetectedEncoding {
    int encoding;
    std::size_t skip;
};
DetectedEncoding detect_encoding(const unsigned char* bytes, std::size_t n);

// Writes the n bytes to a new file beside the target path (UTF-8) and renames
// it over the target, so that a failed save leaves the old file as it was; a
// symbolic link is followed to the file it names. False when anything fails.
bool save_replacing(const char* path, const char* bytes, std::size_t n);

// The system calls of loading and saving, as a seam: a test puts in calls of
// its own to make any step fail. Each has the meaning and the result of the
// system call of its name.
struct file_calls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t n);
    ssize_t (*write)(int fd, const void* buffer, std::size_t n);
    int (*fstat)(int fd, struct stat* st);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};
// The system's own calls, and those in use.
const file_calls& system_file_calls();
const file_calls& current_file_calls();
// Makes the file code use these calls (null: the system's own again).
void set_file_calls(const file_calls* calls);

// A trace line on standard output: the text as UTF-8, then a line feed.
void print_line(const char16_t* text);
void print_line(const char* text);

// Writes the wide text to the stream as UTF-8: a surrogate pair becomes one
// four-byte sequence, a lone surrogate U+FFFD. With unix_lines every "\r\n"
// is written as "\n".
void write_console_text(std::FILE* stream, const char16_t* text, bool unix_lines);
// The same for a text of the given length, which may hold the character 0
// (a string value does when it holds a character of code 0).
void write_console_text(std::FILE* stream, const char16_t* text, std::size_t length,
                        bool unix_lines);

} // namespace zfet
