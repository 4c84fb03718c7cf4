// The entries against the ID table and the application's outsiders.
#include "docs/tools/vocabulary.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/outsiders.h"
#include "support/lchar.h"
#include "support/text.h"
#include "tables/ids.h"

namespace zfet::reference {

namespace {

// The result is built in UTF-8 because the entries' names and forms, which it is compared with,
// are narrow strings.
std::string utf8(const char16_t* s) {
    std::string out;
    char bytes[4];
    // The loop has no step of its own: next_code_point moves s past what it read. The four bytes
    // hold the longest UTF-8 form and are not terminated, so the length utf8_code_point returns is
    // what append relies on.
    for (const char16_t* end = s + wide_length(s); s != end;)
        out.append(bytes, utf8_code_point(bytes, next_code_point(s, end)));
    return out;
}

// Compares the text of the names, not their addresses. The pointer leads into ID_ROWS itself, so
// callers neither free nor copy it.
const IdRow* row_named(std::string_view name) {
    for (const IdRow& r : ID_ROWS)
        if (name == r.name) return &r;
    return nullptr;
}

// The rows a user writes: the operators, keywords and built-in words.
bool needs_entry(const IdRow& r) {
    return r.table == OPERATOR_TABLE || r.table == KEYWORD_TABLE || r.table == WORD_TABLE;
}

// The Key_ names that could be outsiders: one character, F and a number, and
// the names of the keys that have no character. The application's other
// outsiders are single names that no pattern finds; their entries are
// checked one by one.
std::vector<std::string> key_candidates() {
    std::vector<std::string> names;
    // 33 to 126 is printable ASCII without the space. Stopping before 127 also keeps a signed char
    // from overflowing.
    for (char c = 33; c < 127; ++c)
        names.push_back(std::string("Key_") + c);
    // Both spellings of a number are tried: 7 gives Key_F7 and Key_F07, 12 gives Key_F12 and
    // Key_F012. Names that do not exist do no harm, since check() asks is_outsider about each
    // candidate.
    for (int n = 0; n < 100; ++n) {
        names.push_back("Key_F" + std::to_string(n));
        names.push_back("Key_F0" + std::to_string(n));
    }
    for (const char* k :
         {"Ctrl",      "Shift",  "Alt",    "Meta",      "Super",  "Up",       "Down",
          "Left",      "Right",  "Home",   "End",       "PageUp", "PageDown", "Page_Up",
          "Page_Down", "Insert", "Delete", "Backspace", "Enter",  "Return",   "Tab",
          "Space",     "Escape", "Esc",    "Pause",     "Print",  "CapsLock", "Caps_Lock"}) {
        // The empty side keeps the bare name, so Ctrl gives Key_Ctrl, Key_Ctrl_Left and
        // Key_Ctrl_Right.
        for (const char* side : {"", "_Left", "_Right"})
            names.push_back(std::string("Key_") + k + side);
    }
    return names;
}

} // namespace

// An unknown row and a row whose symbol is empty give the same empty string, so a caller cannot
// tell them apart.
std::string row_symbol(std::string_view row_name) {
    const IdRow* r = row_named(row_name);
    return r != nullptr ? utf8(r->symbol) : std::string();
}

bool is_outsider(std::string_view name) {
    // The loop below makes one character of each byte, which is right only for ASCII.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return false; // no outsider has such a name
    // The name as positioned text, as the lexer hands a word over.
    std::vector<lchar> chars(name.size() + 1);
    // The vector has one element more than the name, so the last character's next is a valid end
    // marker. It must not be resized once linked, or the next pointers would dangle.
    for (std::size_t i = 0; i < name.size(); ++i) {
        chars[i].ch = static_cast<unsigned char>(name[i]);
        chars[i].next = &chars[i + 1];
    }
    return app::outsider_id(chars.data(), &chars[name.size()]) != 0;
}

// Works in two passes: the entries are checked one by one and their names collected, then the ID
// table and the key candidates are searched for names not collected. A misspelt row name can thus
// be reported twice, as an unknown name and as a row without an entry.
std::vector<Problem> check(const std::vector<Group>& groups) {
    std::vector<Problem> problems;
    std::map<std::string, const Entry*> row_entry;
    std::set<std::string> outsiders;
    for (const Group& g : groups) {
        for (const Group::Insert& in : g.inserts)
            if (in.what != "precedence")
                problems.push_back({g.file, 0, "no table \"" + in.what + "\" to insert"});
        for (const Entry& e : g.entries) {
            auto fault = [&](const std::string& text) {
                problems.push_back({g.file, e.line, text});
            };
            for (const std::string& n : e.names) {
                switch (e.kind) {
                    case EntryKind::Row: {
                        const IdRow* r = row_named(n);
                        if (r == nullptr) {
                            fault("the entry names " + n + ", which the ID table does not hold");
                            break;
                        }
                        // emplace keeps the first entry, so the later one is reported at its own
                        // line. A name repeated within one entry counts as a second too.
                        if (!row_entry.emplace(n, &e).second) fault("a second entry for " + n);
                        std::string symbol = utf8(r->symbol);
                        // A row without a symbol has nothing to show, so it passes even when the
                        // entry has no forms.
                        bool shown = symbol.empty();
                        for (const std::string& s : e.syntax)
                            shown = shown || s.find(symbol) != std::string::npos;
                        if (!shown) fault("no form of the entry for " + n + " shows " + symbol);
                        break;
                    }
                    case EntryKind::Word:
                        // The search goes on after a match, so a word that is the symbol of
                        // several rows gets a problem for each.
                        for (const IdRow& r : ID_ROWS)
                            if (n == utf8(r.symbol))
                                fault("the word " + n + " is the symbol of " + r.name +
                                      ": give it an \"entry: " + r.name + "\"");
                        break;
                    case EntryKind::Outsider:
                        if (!is_outsider(n)) fault(n + " is no outsider of the application");
                        if (!outsiders.insert(n).second) fault("a second entry for " + n);
                        break;
                }
            }
        }
    }
    // What no entry has is found in no file.
    const std::string all = "docs/reference";
    for (const IdRow& r : ID_ROWS) {
        if (needs_entry(r) && row_entry.count(r.name) == 0) {
            std::string symbol = utf8(r.symbol);
            problems.push_back({all, 0,
                                std::string(r.name) +
                                    (symbol.empty() ? "" : " \"" + symbol + "\"") +
                                    " has no entry in the reference"});
        }
    }
    for (const std::string& n : key_candidates())
        if (is_outsider(n) && outsiders.count(n) == 0)
            problems.push_back({all, 0, "the outsider " + n + " has no entry"});
    return problems;
}

Vocabulary vocabulary(const std::vector<Group>& groups) {
    Vocabulary v;
    // Keeps the order of first appearance, and drops empty symbols and those that several rows
    // share.
    auto add = [](std::vector<std::string>& list, const std::string& s) {
        if (!s.empty() && std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
    };
    for (const IdRow& r : ID_ROWS) {
        std::string symbol = utf8(r.symbol);
        // Tested before the other tables, so the row of Reference_this lands among the keywords
        // whichever table holds it.
        if (r.table == KEYWORD_TABLE || r.id == Reference_this) {
            add(v.keywords, symbol);
        } else if (r.table == WORD_TABLE) {
            add((r.kind & FUNCTION) ? v.functions : v.constants, symbol);
        } else if (r.table == OPERATOR_TABLE) {
            // kind is a set of flags; one of the three bits is enough to make the symbol a
            // delimiter.
            bool delimiter = r.kind & (OPEN_BRACKET | CLOSE_BRACKET | SEPARATOR);
            add(delimiter ? v.delimiters : v.operators, symbol);
        }
    }
    for (const Group& g : groups) {
        for (const Entry& e : g.entries) {
            // \zfet is no word of its own: the editors match it with its
            // brace, as the definition texts take it.
            if (e.kind == EntryKind::Word)
                for (const std::string& n : e.names)
                    if (n[0] != '\\') add(v.keywords, n);
            if (e.kind == EntryKind::Outsider)
                for (const std::string& n : e.names)
                    add(v.outsiders, n);
        }
    }
    // The longest symbol first, as the lexer takes it.
    std::stable_sort(
        v.operators.begin(), v.operators.end(),
        [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return v;
}

} // namespace zfet::reference
