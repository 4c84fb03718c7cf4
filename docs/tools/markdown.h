// The manual's reference in Markdown, made from the reference's groups.
#pragma once

#include <string>
#include <vector>

#include "docs/tools/reference_reader.h"

namespace zfet::reference {

// The whole of docs/reference.md.
std::string markdown(const std::vector<Group>& groups);

// The command that runs an example's input: zfet -e and the input quoted
// for a POSIX shell.
std::string zfet_command(const std::string& input);

// The heading of an entry: its forms, as the reader meets them.
std::string entry_title(const Entry& e);

// The short name of an entry for lists: the row's symbol, the words or the
// names, else its first form.
std::string entry_name(const Entry& e);

// The precedence levels of the operators, tightest first: for each, the
// operators (their symbols, or their entry's first form when they have
// none), whether they group from the right, and whether they are prefixes.
struct LevelOperator {
    std::string text;
    bool right_to_left = false;
    bool prefix = false;
};
struct Level {
    int precedence = 0;
    std::vector<LevelOperator> operators;
};
std::vector<Level> precedence_levels(const std::vector<Group>& groups);

} // namespace zfet::reference
