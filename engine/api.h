// The engine's front door: the one engine header that the application, the
// console and the window include. Everything a host does with the engine is
// here: starting and stopping it, defining, evaluating, reading back, writing
// back and removing containers, the container list, the members of a
// container with their places in the text, cancelling, the names for
// completion, the tokens of a line for showing it, and the record check.
//
// A host names a record by a handle, its creation serial, which the engine
// looks up in its table of living records on every use: a handle whose record
// has gone names none, whatever was made at its address since, and looking it
// up never reads the record. A host keeps handles as long as it likes and
// clears none of them when containers go.
//
// Results go where the engine's entry points put them: a value or an error
// value at out (a position on the evaluation stack, or scratch words outside
// it), and what can fail says so in its result (a none handle, an empty
// optional, false) with the error at out, never an empty text in its place.
//
// Beside this header a host may include only these value and support headers
// (tests/layering/allowed_edges.txt holds the same list):
//   values/value.h        reading and writing values on the stack
//   values/convert.h      values as text, numbers as values
//   values/error.h        error values and their texts
//   values/stack.h        the evaluation stack and its room
//   values/file_text.h    text files loaded and saved as values
//   values/host.h         EngineHost: what the engine asks of its host
//   support/words.h       Word
//   support/lchar.h       positioned characters, which EngineHost passes
//   support/text.h        wide text, UTF-8 and number texts
//   support/textfile.h    paths, encodings, the base directory and console output
//   support/host_stack.h  the large stack the engine's thread runs on
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/tokenize.h"
#include "support/words.h"

namespace zfet {
struct component;
}

namespace zfet::engine {

// A record as a host keeps it: its creation serial, unique and never reused;
// 0 names none.
struct handle {
    std::uint64_t serial = 0;
    friend bool operator==(const handle&, const handle&) = default;
};

// ---- Life

// Allocates the evaluation stack of max(words, 10000) words and loads the
// language tables. False, with nothing held, when the stack cannot be
// allocated.
bool start(std::size_t words);
// Releases everything the engine holds; every handle names none afterwards.
void stop();

// ---- Records

// The root container: made on first use, and what a path of "|" names.
handle root();
// The handle of a record that the engine hands its host (the target that
// EngineHost::approve_container is asked about); none for null.
handle handle_of(const component* record);
// True while the record of the handle lives.
bool exists(handle h);
// True when the handle names a container of the container list. Otherwise
// false, with "ZFET Error: container cannot be found." at out for a record
// that lives (nothing is written for none, a gone record, or a null out).
bool is_container(Word* out, handle h);
bool is_root(handle h);
// True when the record has a definition text of its own: a container, the
// root not among them.
bool has_definition(handle h);
// True when the record's name is exactly that text.
bool has_name(handle h, std::u16string_view name);
// True when c is `type` or the chain of types from c reaches it.
bool is_of_type(handle c, handle type);

// The record's name (empty for the root), its definition text and its
// absolute path "|a|b" (empty for the root). Null with the error at out when
// the handle names none or the text cannot be made; nothing is shown in
// place of a text that was not read.
std::optional<std::u16string> name(Word* out, handle h);
std::optional<std::u16string> definition(Word* out, handle h);
std::optional<std::u16string> path(Word* out, handle h);

// The record that the path names from the root ("|" the root, |a|b, with the
// source name "path name" in messages), access rules aside; none with the
// error at out.
handle find_by_path(Word* out, std::u16string_view path);

// ---- The container list (newest first)

// The first container of the list; none when the list is empty.
handle first_container();
// Prev moves the first container to the end (backwards), Next the last to
// the front; returns the one that is then first, none when the list is empty.
handle rotate_containers(bool backwards);
// Puts the container first in the list; false when it is none there.
bool show_first(handle c);

// ---- Defining

// A stretch of a text [begin, end) whose characters carry positions of their
// own in messages: from line and column on, with that source name.
struct text_span {
    std::size_t begin;
    std::size_t end;
    int line;
    int column;
    const char16_t* source;
};

// Builds or updates a container from the text and commits the update as one:
// the container that `existing` names (none, or a gone record: a new
// container under the root, named by the text's `name` statement or else
// by the source name). Positions in messages count from line 1, column 1 of
// the text with the source name, except in the spans given, applied in
// order. Returns the container, or none with the error at out, everything as
// it was before. The text ends at its first 0 unit.
handle define(Word* out, handle existing, std::u16string_view text, std::u16string_view source_name,
              std::span<const text_span> spans = {});
// The same with a check before the commit: once the update is built and
// compiled, `check` is given the container (whose members can be evaluated
// already) and the update is committed only when it returns true; else it
// is rolled back with the check's error at out.
using definition_check = std::function<bool(Word* out, handle container)>;
handle define_checked(Word* out, std::u16string_view text, std::u16string_view source_name,
                      const definition_check& check);

// One statement of a definition text.
struct text_statement {
    // The component's name; for a \zfet block the string of the block's own
    // `name` statement (escapes as written), empty when it has none.
    std::u16string name;
    bool block;
    // Where it stops in the text: at its ';' (the text's end when it has
    // none), for a block just after its '}'.
    std::size_t end;
};
// The statements of a definition text in order, the text's own expression
// first; null with the error at out when the text is blank or malformed.
std::optional<std::vector<text_statement>> statements(Word* out, std::u16string_view text,
                                                      std::u16string_view source_name);

// ---- Components and their places

// A place in a text as messages give it: line and column from 1 (a line ends
// at a line feed; every other UTF-16 unit is one column), and the source
// name; line 0 for none.
struct text_place {
    int line = 0;
    int column = 0;
    std::u16string source;
};

// A component or inner container as the text that made it defines it.
struct member {
    handle record;
    std::u16string name;
    bool container = false;  // an inner container, with members of its own
    bool parameters = false; // takes an argument: it has a parameter list
    text_place at;           // the first character of its name
    // Its first and last character: of the expression, for a container of
    // its definition text.
    text_place first;
    text_place last;
    handle type; // a container's type (none when it has none)
};
// The committed components and inner containers of a container, in the
// order they were made (the container's own expression and the components
// of its type aside); empty when the handle names no container.
std::vector<member> members(handle container);

// ---- Evaluating

// Results cached before are not used again: the values the host gives
// (outsiders such as time and keys) may have changed. Each evaluate below
// does this itself; evaluate_member does not.
void forget_cached_results();
// Evaluates the container with the argument (null for none: the empty tuple);
// the result or the error at out, returns the position after it.
Word* evaluate(Word* out, handle c, Word* argument);
// Evaluates the member of that name of the container (found in it and along
// its types, compiled on first use) with the container as its context; the
// result or the error at out, returns the position after it. The container
// may be one that define_checked is checking.
Word* evaluate_member(Word* out, handle container, std::u16string_view name);
// Builds a throw-away container of the text (source name "input" when empty),
// evaluates it with the argument and removes it; the result at out.
Word* evaluate_text(Word* out, std::u16string_view text, std::u16string_view source_name,
                    Word* argument);

// What the write-back of the := values did.
enum class written {
    nothing, // no := value changed
    some,    // the new values stand in the definition text
    failed,  // memory ran out: nothing written, the values kept for next time;
             // the error at out
};
// Writes the := values that changed since into the container's definition
// text, in place of their left-hand sides. out is scratch on the stack.
written write_back(Word* out, handle c);

enum class removal {
    removed,
    cancelled, // the user said no to the removal question
    failed,    // none removed; the error at out
};
// Removes the container and every container that inherits from it, asking
// first when there are such. out is scratch on the stack.
removal remove(Word* out, handle c);

// ---- Values beyond an evaluation

// The value at v and everything it reaches, as plain words that outlive
// every container (`ans` of the console), made on the scratch words; null
// with the error at scratch when it does not fit.
std::optional<std::vector<Word>> keep_value(Word* v, Word* scratch);
// Writes the kept value with its trailer at top; returns the new top (the
// stack-full error when it does not fit).
Word* push_kept(Word* top, const std::vector<Word>& kept);

// The operators + and ./ of the language on the two values before top; each
// returns the new top.
Word* add(Word* top);
Word* divide_per_value(Word* top);
// Reads the value before top as rows x columns 32-bit integers (floored),
// row by row into out (null: only the shape is checked). False when it is an
// error, which stays, or of another shape, then replaced by an error naming
// `name`.
bool read_integers(Word* top, Word rows, Word columns, std::int32_t* out, const char* name);

// ---- Cancel

// Asks the running evaluation to stop at its next step with "Evaluation
// cancelled." (async-signal-safe, and safe from a thread other than the
// engine's); false withdraws the request, which the host does before its
// next evaluation.
void request_cancel(bool on);
bool cancel_requested();

// ---- Names

// The names a console completes, beside its own: the public components of
// GLOBAL.ZFET and the built-in words (those beginning with a letter).
std::vector<std::u16string> completion_names();
// The built-in name of the imaginary unit, as a result shows it.
std::u16string_view imaginary_unit();

// ---- Tokens

// The tokens of one line of text by the lexer's rules, for showing text
// (highlighting): kinds and places only, from the constant ID table, so that
// any thread may ask while an evaluation runs. The state is what the line
// before left (an open block comment or quoted text); the one returned goes
// to the next line.
using zfet::token_kind;
using zfet::token_span;
using zfet::token_state;
token_state tokenize_line(std::u16string_view line, token_state state,
                          std::vector<token_span>* tokens);

// ---- Checks

// The consistency check of every record under the root, each committed, with
// the container list: what the checked builds assert after each update, for a
// host or a test to ask in any build.
bool records_consistent();

} // namespace zfet::engine
