// Reading the reference's source kept in the program.
#include "docs/tools/reference_text.h"

#include <string>

namespace zfet::reference {

std::vector<Group> built_in_groups() {
    std::vector<Group> groups;
    std::vector<Problem> problems;
    for (const SourceText& s : built_in_sources())
        groups.push_back(read_group(s.text, std::string(s.file), problems));
    return groups;
}

} // namespace zfet::reference
