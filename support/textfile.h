// Text files: reading a whole file into a string value on the evaluation
// stack with its encoding detected, and writing a string value back in the
// encoding of the last file read. Also the UTF-8 writer of console text.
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

// Reads the file at full_path(path) into a string value at top; returns the
// new top (or the position after an error value). A file whose text would not
// fit into the free part of the stack is refused before it is read.
Word* load_text_file(const char16_t* path, Word* top);
// Saves the string value on top of the stack to full_path(path); the string
// is replaced by a true bool, or by an error value. Returns the new top.
Word* save_text_file(const char16_t* path, Word* top);

// The raw file operations under the two above (UTF-8 paths). read_bytes
// writes a byte string value of the whole file at top; what is not a
// regular file (a folder, a FIFO, a device) cannot be opened, and a file
// whose size changes while it is read gives the read error. write_bytes writes the
// bytes of the byte string value at `bytes` to a temporary file beside the
// target and renames it over the target, so that a failed save leaves the
// old file as it was; the byte string is replaced by a true bool or an error.
// Both return the position after the value they leave.
Word* read_bytes(const char* path, Word* top);
Word* write_bytes(const char* path, Word* bytes);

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
// The system's own calls.
const file_calls& system_file_calls();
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
