// The reference's source as the build found it, kept in the program, so that
// a program that shows the reference (the language server's hover) needs no
// source tree or installed copy: the same text that the manual is made from.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "docs/tools/reference_reader.h"

namespace zfet::reference {

struct SourceText {
    std::string_view file; // docs/reference/NAME.txt
    std::string_view text; // UTF-8, as the file holds it
};

// The files in their order.
std::span<const SourceText> built_in_sources();

// The groups read from them; faults of the format (which the build's check
// has already reported) are left out.
std::vector<Group> built_in_groups();

} // namespace zfet::reference
