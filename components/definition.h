// Definition texts: cutting a text into statement records, the checks of
// container names and of the values of `name` and `type` statements,
// turning a parameter list into its stored value, and reading a container's
// text from a file.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/lchar.h"
#include "support/list.h"
#include "support/words.h"

namespace zfet {

// One statement of a definition text. All ranges are views into the text.
struct statement {
    lstring name;       // empty for the first statement and for \zfet blocks
    lstring value;      // the expression; for a block the text between its braces
    lstring parameters; // from the ( to just after its matching ); empty when none
    std::int32_t access;
    bool block; // a \zfet{ } block
    // Where the statement stops: just after its ';' or its block's '}', or
    // at the text's end (its terminator, or null) when nothing closes it.
    lchar* after;
    // The record that the build gave it.
    component* record;
};

// Names of the `name` statement are shorter than this.
constexpr int MAX_CONTAINER_NAME = 256;
// A container lies at most this many levels below the root.
constexpr int MAX_CONTAINER_DEPTH = 15;

// Cuts the text into statements, appended in text order to `statements` (list
// elements of type statement). False with an error value at out when the
// text is blank or malformed; the list then holds what was read so far.
bool split_statements(Word* out, lstring text, linked_list* statements);

// One step of the cut: the statement that begins at input->start (the text's
// start for the container's own statement, `first`; else just after the
// statement before), after which input->start is its `after`. `end` when
// nothing but blanks, comments or a dropped trailing token follows; `failed`
// with an error value at out. The reading of a statement depends on nothing
// before where it begins, so a text whose statements did not change from
// there on cuts the same from there on.
enum class statement_step { read, end, failed };
statement_step read_statement(Word* out, lstring* input, bool first, statement* s);

// True when the name may name a container: not empty, not "." nor "..", and
// without '|'.
bool name_check(lstring name);
// The message of a failed name check, positioned at the name.
void name_check_error(Word* out, lstring name);

// The value of a `name` or `type` statement must be a single string constant:
// on success *string is the range of the characters between its quotes
// (escapes are not decoded). False with an error value at out otherwise.
bool direct_string_check(Word* out, lstring value, lstring* string);

// Compiles the parameter text (from its '(' to after its ')') without a
// context and runs it once: the value (a name as a string, or nested tuples
// of them) and 1 + the number of names become *list. out must be a position
// on the evaluation stack. False with an error value at out on failure.
bool compile_parameters(Word* out, lstring parameters, parameter_list* list);

// Reads the file as a container's definition text, its characters carrying
// the source name. False with the load error at out.
bool load_definition_file(Word* out, const char16_t* file, const char16_t* source, lstring* text);

} // namespace zfet
