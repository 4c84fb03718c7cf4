// Text files as values: reading a whole file into a string value on the
// evaluation stack with its encoding detected, and writing a string value
// back in the encoding of the last file read (support/textfile.h keeps that
// encoding and the base directory of relative paths).
#pragma once

#include "support/words.h"

namespace zfet {

// Reads the file at full_path(path) into a string value at top; returns the
// new top (or the position after an error value). A file whose text would not
// fit into the free part of the stack is refused before it is read.
Word* load_text_file(const char16_t* path, Word* top);
// Saves the string value on top of the stack to full_path(path); the string
// is replaced by a true bool, or by an error value. Returns the new top.
Word* save_text_file(const char16_t* path, Word* top);

// The raw file operations under the two above (UTF-8 paths). read_bytes
// writes a byte string value of the whole file at top; what is not a regular
// file (a folder, a FIFO, a device) cannot be opened, and a file whose size
// changes while it is read gives the read error. write_bytes writes the
// bytes of the byte string value at `bytes` to a temporary file beside the
// target and renames it over the target, so that a failed save leaves the
// old file as it was; the byte string is replaced by a true bool or an error.
// Both return the position after the value they leave.
Word* read_bytes(const char* path, Word* top);
Word* write_bytes(const char* path, Word* bytes);

} // namespace zfet
