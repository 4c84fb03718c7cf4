// The reference in Markdown: a list of the groups, then each group with its
// paragraphs and its entries; the examples as console blocks that the
// manual's test runs.
#include "docs/tools/markdown.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "docs/tools/vocabulary.h"
#include "tables/ids.h"

namespace zfet::reference {

namespace {

// The anchor GitHub gives a heading: lower case, blanks as hyphens, no
// other punctuation.
std::string slug(const std::string& title) {
    // Dropped punctuation leaves its surrounding blanks behind, so "Sets & maps" becomes
    // "sets--maps". Group headings get no id of their own, so the links in markdown() work only if
    // this matches GitHub's result.
    std::string s;
    for (char c : title) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || u >= 0x80 || c == '-' || c == '_') {
            s += char(std::tolower(u));
        } else if (c == ' ') {
            s += '-';
        }
    }
    return s;
}

// A code span that holds any text, backticks included.
std::string code(const std::string& s) {
    // The fence must be longer than the longest run of backticks inside, or that run would close
    // the span: "a``b" has a run of 2 and gets a fence of 3.
    std::size_t run = 0, longest = 0;
    for (char c : s) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::string fence(longest + 1, '`');
    // A backtick at either end would merge with the fence, so both ends get a blank, which
    // Markdown strips again when it renders the span.
    bool pad = !s.empty() && (s.front() == '`' || s.back() == '`');
    return fence + (pad ? " " : "") + s + (pad ? " " : "") + fence;
}

// In a table cell a bar ends the cell, inside a code span too.
std::string cell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

// A paragraph filled to 78 columns, broken only at blanks outside code
// spans; the lines after the first start with indent.
std::string wrap(const std::string& text, const std::string& indent = "") {
    std::string out, line;
    std::size_t pos = 0;
    bool in_code = false;
    std::string word;
    // Puts the finished word on the current line, or starts a new line with it. A line of 60 takes
    // a word of 17 (60 + 1 + 17 = 78), while one of 18 goes to the next line. A word too long for
    // any line stands unbroken on its own.
    auto flush_word = [&] {
        if (word.empty()) return;
        std::size_t width = line.size() + (line.empty() ? 0 : 1) + word.size();
        if (!line.empty() && width > 78) {
            out += line + "\n";
            line = indent;
            line += word;
        } else {
            if (!line.empty() && line != indent) line += ' ';
            line += word;
        }
        word.clear();
    };
    for (; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '`') in_code = !in_code;
        // Blanks inside a code span become part of the word, so the span moves to the next line as
        // a whole. Runs of blanks outside code shrink to one, because flush_word ignores an empty
        // word.
        if (c == ' ' && !in_code) {
            flush_word();
        } else {
            word += c;
        }
    }
    flush_word();
    return out + line + "\n";
}

// The id that write_entry sets and the list of groups links to, so both must take it from here. It
// needs at least one name. The prefixes keep a word or outsider apart from a row of the same name.
std::string anchor(const Entry& e) {
    std::string a;
    for (char c : e.names.front()) {
        unsigned char u = static_cast<unsigned char>(c);
        a += std::isalnum(u) || c == '_' ? c : '-';
    }
    return e.kind == EntryKind::Row ? a : (e.kind == EntryKind::Word ? "word-" : "outsider-") + a;
}

// Writes the examples to be run first and the shown ones after them, whatever their order in the
// source. Shown ones go into a text block, so that they stay out of the console blocks that the
// test runs.
void write_examples(std::string& md, const Entry& e) {
    bool run = false, shown = false;
    for (const Example& x : e.examples)
        (x.shown ? shown : run) = true;
    if (run) {
        md += "```console\n";
        for (const Example& x : e.examples) {
            if (x.shown) continue;
            md += "$ " + zfet_command(x.input) + "\n";
            for (const std::string& l : x.output)
                md += l + "\n";
        }
        md += "```\n\n";
    }
    if (shown) {
        md += "<!-- shown: it needs the window -->\n```text\n";
        for (const Example& x : e.examples) {
            if (!x.shown) continue;
            // The labels and the nine blanks of later output lines have the same width, so input
            // and messages line up.
            md += "editor:  " + x.input + "\n";
            for (std::size_t i = 0; i < x.output.size(); ++i)
                md += (i == 0 ? "message: " : "         ") + x.output[i] + "\n";
        }
        md += "```\n\n";
    }
}

// wrap() ends its text with one newline; the extra one after a paragraph makes the blank line that
// Markdown needs between blocks. List items go without it and get a single blank line after the
// last.
void write_entry(std::string& md, const Entry& e) {
    md += "<a id=\"" + anchor(e) + "\"></a>\n\n### " + entry_title(e) + "\n\n";
    md += wrap(e.summary) + "\n";
    for (const Item& k : e.kinds)
        md += wrap("- **" + k.label + "**: " + k.text, "  ");
    if (!e.kinds.empty()) md += "\n";
    for (const std::string& p : e.details)
        md += wrap(p) + "\n";
    if (!e.errors.empty()) {
        md += "Errors:\n\n";
        for (const Item& x : e.errors)
            md += wrap("- " + x.label + ": " + code(x.text), "  ");
        md += "\n";
    }
    write_examples(md, e);
}

// One row per level. When all its operators group the same way, the second column says so once; a
// mixed level names the direction operator by operator.
void write_precedence(std::string& md, const std::vector<Group>& groups) {
    md += "From the tightest binding to the loosest:\n\n| operators | group |\n|---|---|\n";
    for (const Level& l : precedence_levels(groups)) {
        std::string ops;
        bool all_right = true, all_left = true;
        for (const LevelOperator& o : l.operators) {
            if (!ops.empty()) ops += " ";
            ops += cell(code(o.text)) + (o.prefix ? " (prefix)" : "");
            (o.right_to_left ? all_left : all_right) = false;
        }
        // Both flags end up false only for a mixed level: one operator from the left clears
        // all_right, one from the right clears all_left. The empty text then asks for the list
        // below.
        std::string groups_text = all_right ? "from the right" : all_left ? "from the left" : "";
        if (groups_text.empty()) {
            for (const LevelOperator& o : l.operators) {
                if (!groups_text.empty()) groups_text += ", ";
                groups_text +=
                    cell(code(o.text)) + (o.right_to_left ? " from the right" : " from the left");
            }
        }
        // A lone prefix operator has nothing to group with, so its cell stays empty.
        if (l.operators.size() == 1 && l.operators[0].prefix) groups_text = "";
        md += "| " + ops + " | " + groups_text + " |\n";
    }
    md += "\n";
}

} // namespace

// Takes the most readable quoting that keeps the input intact: single quotes for 2+3, double
// quotes for it's, and single quotes with escapes when the input has an apostrophe and also a
// character that is special within double quotes.
std::string zfet_command(const std::string& input) {
    std::string quoted;
    if (input.find('\'') == std::string::npos) {
        quoted = "'" + input + "'";
    } else if (input.find_first_of("\"$`\\!") == std::string::npos) {
        quoted = "\"" + input + "\"";
    } else {
        quoted = "'";
        // Nothing can be escaped within single quotes, so each apostrophe closes the quotes, adds
        // an escaped one and opens them again.
        for (char c : input)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
    }
    return "zfet -e " + quoted;
}

std::string entry_title(const Entry& e) {
    std::string t;
    for (const std::string& s : e.syntax)
        t += (t.empty() ? "" : ", ") + code(s);
    return t;
}

// A row entry collects the symbols of its rows; the other kinds list their names. The entry needs
// a first form in syntax, which serves whenever symbols are missing or ambiguous.
std::string entry_name(const Entry& e) {
    std::string n;
    if (e.kind == EntryKind::Row) {
        for (const std::string& row : e.names) {
            std::string symbol = row_symbol(row);
            // + and - are prefixes and operators: the form tells them apart.
            int rows = 0;
            for (const IdRow& r : ID_ROWS)
                rows += !symbol.empty() && symbol == row_symbol(r.name);
            // One ambiguous symbol decides for the entire entry: the symbols gathered so far are
            // dropped in favour of the first form.
            if (rows > 1) return e.syntax.front();
            if (!symbol.empty() && n.find(symbol) == std::string::npos)
                n += (n.empty() ? "" : " ") + symbol;
        }
        return n.empty() ? e.syntax.front() : n;
    }
    // Long series are cut to their ends, so the 26 names of Key_A..Key_Z read "Key_A ... Key_Z".
    if (e.kind == EntryKind::Outsider && e.names.size() > 4)
        return e.names.front() + " ... " + e.names.back();
    for (const std::string& w : e.names)
        n += (n.empty() ? "" : " ") + w;
    return n;
}

// Walks the ID table rather than the entries, so the precedences are the engine's own; the groups
// only supply a text for rows without a symbol.
std::vector<Level> precedence_levels(const std::vector<Group>& groups) {
    // The pointers lead into groups and are used only during this call; the result holds copies of
    // the texts.
    std::map<std::string, const Entry*> entry_of;
    for (const Group& g : groups)
        for (const Entry& e : g.entries)
            if (e.kind == EntryKind::Row)
                for (const std::string& n : e.names)
                    entry_of[n] = &e;
    // Sorted from the highest precedence down, which gives the order from tightest to loosest.
    std::map<int, Level, std::greater<int>> by_level;
    for (const IdRow& r : ID_ROWS) {
        bool operator_row = r.table == OPERATOR_TABLE || r.table == KEYWORD_TABLE ||
                            (r.table == INTERNAL_RECORD && r.precedence < LEVEL_OPERAND);
        if (!operator_row || (r.kind & (OPEN_BRACKET | CLOSE_BRACKET))) continue;
        std::string text = row_symbol(r.name);
        if (text.empty()) {
            // A row with neither a symbol nor an entry has no text to show and is left out. This
            // comes before by_level is touched, because indexing the map would create an empty
            // level.
            auto e = entry_of.find(r.name);
            if (e == entry_of.end()) continue;
            text = e->second->syntax.front();
        }
        Level& l = by_level[r.precedence];
        l.precedence = r.precedence;
        bool prefix = (r.kind & START) && (r.kind & (OPERATOR | LOGICAL));
        // Rows that share a symbol and are both prefix or both not appear once, with the direction
        // of the first such row. A symbol that is both prefix and operator stays twice.
        bool same = false;
        for (const LevelOperator& o : l.operators)
            same = same || (o.text == text && o.prefix == prefix);
        if (!same) l.operators.push_back({text, (r.kind & RIGHT_TO_LEFT) != 0, prefix});
    }
    std::vector<Level> levels;
    for (auto& [p, l] : by_level)
        levels.push_back(l);
    return levels;
}

// Makes two passes over the groups: the list of links, then the full text. The precedence table is
// built from all groups, not just the one it stands in.
std::string markdown(const std::vector<Group>& groups) {
    std::string md =
        "<!-- Made by zfet-docgen from docs/reference/*.txt and the engine's ID table:\n"
        "     edit those and run the build's docs-update, not this file. -->\n\n"
        "# Reference\n\n"
        "Every operator, keyword, built-in function and outsider of the language,\n"
        "group by group. An entry shows how it is written, what it does (to each\n"
        "kind of value, where that matters), its errors and examples. The examples\n"
        "run in `make test`: each output is what zfet prints.\n\n";
    // The list of groups: each group's entries after its name.
    for (const Group& g : groups) {
        std::string item = "- [" + g.title + "](#" + slug(g.title) + "):";
        for (const Entry& e : g.entries)
            item += " [" + code(entry_name(e)) + "](#" + anchor(e) + ")";
        md += wrap(item, "  ");
    }
    md += "\n";
    for (const Group& g : groups) {
        md += "## " + g.title + "\n\n";
        for (const std::string& p : g.about)
            md += wrap(p) + "\n";
        // Runs one step past the last entry, so that an insert after all entries is written too:
        // with three entries its position is 3, where no entry follows.
        for (std::size_t i = 0; i <= g.entries.size(); ++i) {
            for (const Group::Insert& in : g.inserts)
                if (in.before == i && in.what == "precedence") write_precedence(md, groups);
            if (i < g.entries.size()) write_entry(md, g.entries[i]);
        }
    }
    // The blocks end in a blank line; this leaves a single newline at the end of the file.
    while (md.size() >= 2 && md[md.size() - 1] == '\n' && md[md.size() - 2] == '\n')
        md.pop_back();
    return md;
}

} // namespace zfet::reference
