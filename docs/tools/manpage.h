// The man page zfet-language(7), made from the reference's groups.
#pragma once

#include <string>
#include <vector>

#include "docs/tools/reference_reader.h"

namespace zfet::reference {

// The page in man(7) markup; version goes into its header.
std::string manpage(const std::vector<Group>& groups, const std::string& version);

} // namespace zfet::reference
