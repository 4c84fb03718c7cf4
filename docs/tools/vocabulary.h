// The language's words as the engine's ID table holds them, set against the
// reference's entries: the check that every operator, keyword and built-in
// word has its entry (and that no entry names what the engine lacks), and
// the word lists that the editors' syntax definitions are made from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "docs/tools/reference_reader.h"

namespace zfet::reference {

struct Vocabulary {
    std::vector<std::string> keywords;   // or, and, not, mod, this, and the word entries
    std::vector<std::string> constants;  // true, false, e, pi, i
    std::vector<std::string> functions;  // the built-in functions
    std::vector<std::string> operators;  // every operator symbol, the longest first
    std::vector<std::string> delimiters; // brackets and separators
    std::vector<std::string> outsiders;  // the outsider entries' names
};

// The faults of the entries against the ID table and the outsiders: a row
// of the operator, keyword or word table without an entry, a row with two,
// an entry naming a row the table lacks, a form of an entry that does not
// show the row's symbol, a word entry for a word that is a row's symbol, an
// outsider entry for a name that is no outsider, and a Key_ outsider without
// an entry.
std::vector<Problem> check(const std::vector<Group>& groups);

Vocabulary vocabulary(const std::vector<Group>& groups);

// The symbol of the row of that name (UTF-8), empty when it has none.
std::string row_symbol(std::string_view row_name);

// Whether the application knows the name as an outsider.
bool is_outsider(std::string_view name);

} // namespace zfet::reference
