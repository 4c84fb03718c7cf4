// Text files: reading a whole file into a string value on the evaluation
// stack with its encoding detected, and writing a string value back in the
// encoding of the last file read.
#pragma once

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
// (shared buffer, valid until the next call).
const char16_t* full_path(const char16_t* path);

// Reads the file at full_path(path) into a string value at top; returns the
// new top (or the position after an error value).
Word* load_text_file(const char16_t* path, Word* top);
// Saves the string value on top of the stack to full_path(path); the string
// is replaced by a true bool, or by an error value. Returns the new top.
Word* save_text_file(const char16_t* path, Word* top);

// The raw file operations under the two above (UTF-8 paths).
Word* read_bytes(const char* path, Word* top);
Word* write_bytes(const char* path, Word* bytes);

// A trace line on standard output: the text as UTF-8, then a line feed.
void print_line(const char16_t* text);
void print_line(const char* text);

} // namespace zfet
