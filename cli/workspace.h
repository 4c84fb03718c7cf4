// The definitions of a session: one container that every input updates. An
// input of definitions adds its statements, replacing those of the same
// name; any other input becomes the container's own expression and is
// evaluated, so that it sees the container's components. Each input is one
// update of the engine: a failed one leaves everything as it was.
#pragma once

#include <string>
#include <vector>

#include "engine/api.h"
#include "support/words.h"

namespace zfet::cli {

class ConsoleHost;

// One statement of the session's text.
struct Definition {
    std::u16string name; // the component's or inner container's name; may be empty
    std::u16string text; // as it stands in the text, with its ';' (a \zfet block without)
};

struct Reply {
    bool ok = false;        // no error
    bool evaluated = false; // an expression ran: its value (or error) is at out
    Word* out = nullptr;    // the value or the error
    Word* end = nullptr;    // the position after it
};

class Workspace {
  public:
    // The source names of positions in messages: the input just given, and
    // the definitions as definitions_text() shows them.
    static constexpr const char16_t* INPUT = u"input";
    static constexpr const char16_t* DEFINITIONS = u"session";

    explicit Workspace(ConsoleHost* host) : host_(host) {}

    // Runs one input (its trailing ';' is optional). Whatever the input, the
    // reply's error or value is at stack_array(). A blank input does nothing.
    Reply enter(const std::u16string& input);

    const std::vector<Definition>& definitions() const { return definitions_; }
    // The definitions, one statement after the other, each on its own lines.
    std::u16string definitions_text() const;
    // A definition file that evaluates to the same components, its own
    // expression the last one evaluated (with the value `ans` had then).
    std::u16string file_text() const;
    // Forgets every definition and the last expression; the container goes.
    void reset();

    // The line (from 1) of the text that a message's source name refers to,
    // as it stood in the last update; empty when there is none.
    std::u16string source_line(const std::u16string& source, int line) const;

    // The container of the definitions; none before the first update.
    engine::handle container() const { return container_; }

  private:
    // One statement to be put in the text: where it came from in the input
    // (line 0: from the definitions in force).
    struct Piece {
        Definition definition;
        int line = 0;
        int column = 0;
    };
    // Builds the container from its own expression and the pieces, with the
    // expression's positions those of the input.
    bool update(const std::u16string& expression, const std::vector<Piece>& pieces, Word* out);
    // Reads the definitions back from the container's text after := wrote
    // values into it.
    void read_back(Word* out);
    // The statements of an input of definitions; false when the input is
    // not one.
    bool split_definitions(const std::u16string& input, std::vector<Piece>* pieces);

    ConsoleHost* host_;
    engine::handle container_;
    std::vector<Definition> definitions_;
    std::u16string last_expression_; // with `ans` as the value it had
    std::u16string input_;           // the last input, for source_line
    std::u16string shown_;           // the definitions as in the last update
    int expression_lines_ = 0;       // lines of the own expression in the text
};

} // namespace zfet::cli
