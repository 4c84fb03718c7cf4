// The lexer: reads one token at a time from positioned text and says which
// token record it is, resolving words against the component being compiled;
// and parse_constant, which turns the text of a number, character or string
// constant into a value.
#pragma once

#include "support/lchar.h"
#include "support/words.h"
#include "tables/tokens.h"

namespace zfet {

struct component;

// Whether the unit may stand in a word: a word is the longest run of them
// from where it begins.
bool is_word_char(char16_t c);

// Longest word the lexer accepts.
constexpr int MAX_WORD_LENGTH = 255;

// Reads the token at input.start (input.end: the end of the text, or null for
// up to the lchar whose code is 0) and advances input.start past it. range is
// set to the token's text. previous is the node of the token before (null:
// kind 0); its kind flags decide between prefix and binary operators and
// where implicit multiplication stands, and its ancestors whether LHS is
// meant. context is the component being compiled, or null.
//
// Returns a table record or one of the internal records, whose variable
// fields this call has just filled (copy it before the next call). Null with
// an empty range and input.start at the end means the text is finished; any
// other null is a failure, with an error value written at out.
TokenRecord* next_token(Word* out, lstring& input, lstring& range, const TokenRecord* previous,
                        component* context);

// Reads tokens from input.start as next_token(out, input, range, nullptr,
// nullptr) reads them one after the other, up to the first ';' token, and
// returns its character with input.start after it: where the expression of
// a definition statement ends. Null when the text ends first (input.start
// at its end) or a token fails to read (*failed, with its error at out):
// the definition splitter's reading, without the lookups that only the
// compiler needs.
lchar* statement_end(Word* out, lstring& input, bool* failed);

// Past a comment that starts at p (a '#'): a block comment #{ ... }#, which
// nests, or the rest of the line up to its line feed.
lchar* skip_comment(lchar* p, const lchar* end);

// Converts the zero-terminated text of a constant into a value with its
// trailer at out and returns the position after it; on failure writes an
// error value with inline text there instead. A text that is neither a
// quoted constant nor a number becomes a string value holding the text.
Word* parse_constant(Word* out, const char16_t* text);

} // namespace zfet
