// The reader of the language reference's source (docs/reference/*.txt): one
// group of entries per file, one entry per operator, built-in function,
// keyword or outsider. It needs neither the engine nor Qt, so every program
// that shows the reference (the generator of the manual, the window's help)
// reads the same text the same way.
//
// The format, line by line (texts are UTF-8):
//
//   # ...                    a remark of the source (column 1), read by no one
//   group: TITLE             the group's title; the first field of a file
//   about: TEXT              a paragraph about the group (repeatable)
//   insert: WHAT             a table the generator makes from the engine's
//                            tables at this place (repeatable)
//
//   entry: ROW [ROW...]      an entry for rows of the ID table, by their
//                            names in ids.h (Func_sqrt, Oper_add)
//   word: WORD [WORD...]     an entry for keywords that have no row
//   outsider: NAME [NAME...] an entry for values the application supplies
//
// and then the fields of the entry:
//
//   syntax: FORM             how it is written (repeatable; at least one)
//   summary: TEXT            what it does, in one line
//   names: NAME...           more names the entry covers
//   kinds:                   what it does to each kind of value, one item
//     LABEL: TEXT            per line below it
//   errors:                  its errors, one item per line below it:
//     WHEN: MESSAGE          when it happens, then the message
//   details: TEXT            a paragraph (repeatable)
//   example: INPUT           a text for zfet -e, with the lines of its output
//     OUTPUT                 below it (repeatable)
//   shown: INPUT             the same for an example that needs the window,
//     OUTPUT                 the clock or a question: shown, not run
//
// A line indented by two spaces continues the field above it (a paragraph
// goes on, a list gets an item, an example gets an output line); a line
// indented by four spaces continues the item above it. Output lines keep
// what follows the two spaces, and "<blank>" stands for an empty one. In
// texts, `code` is set as code. In lists of names, Key_A..Key_Z stands for
// the names from the one to the other, the part after their common start
// being one character or a decimal number (Key_F1..Key_F12).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zfet::reference {

struct Item {
    std::string label;
    std::string text;
};

struct Example {
    std::string input;
    std::vector<std::string> output;
    bool shown = false; // needs the window, the clock or a question
    int line = 0;
};

enum class EntryKind { Row, Word, Outsider };

struct Entry {
    EntryKind kind = EntryKind::Row;
    std::vector<std::string> names; // row names, words or outsider names
    std::vector<std::string> syntax;
    std::string summary;
    std::vector<Item> kinds;
    std::vector<Item> errors;
    std::vector<std::string> details;
    std::vector<Example> examples;
    int line = 0;
};

struct Group {
    std::string file;
    std::string title;
    std::vector<std::string> about;
    // Where a generated table goes: its name and the number of entries
    // before it.
    struct Insert {
        std::string what;
        std::size_t before = 0;
    };
    std::vector<Insert> inserts;
    std::vector<Entry> entries;
};

struct Problem {
    std::string file;
    int line = 0;
    std::string text;
};

// Reads one file's text. Faults of the format are added to problems (with
// the file name given and the line); what could be read is returned.
Group read_group(std::string_view text, const std::string& file, std::vector<Problem>& problems);

// The names of "names:" with their ranges expanded.
std::vector<std::string> expand_names(std::string_view list);

// "file:line: text".
std::string describe(const Problem& p);

} // namespace zfet::reference
