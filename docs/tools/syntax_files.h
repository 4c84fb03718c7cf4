// The editors' syntax definitions of the language, made from its
// vocabulary and the lexer's token rules: a Vim syntax file and its file
// type detection, a KSyntaxHighlighting definition (Kate, KWrite, Qt
// Creator) and a TextMate grammar.
#pragma once

#include <string>

#include "docs/tools/vocabulary.h"

namespace zfet::reference {

std::string vim_syntax(const Vocabulary& v);
std::string vim_ftdetect();
std::string ksyntax_definition(const Vocabulary& v);
std::string textmate_grammar(const Vocabulary& v);

} // namespace zfet::reference
