// zfet-language(7): the groups as sections, each entry a tagged paragraph
// with its forms, its kinds and errors as lists and its examples as they
// are typed at the console.
#include "docs/tools/manpage.h"

#include <cctype>
#include <cstdio>

#include "docs/tools/markdown.h"

namespace zfet::reference {

namespace {

// Text for troff: backslashes and hyphens escaped, characters beyond ASCII
// as groff's \[uXXXX] (the page reads the same whatever the encoding man
// assumes), `code` in bold.
std::string roff(const std::string& s, bool code_spans = true) {
    // Takes raw text and must run once, before the callers add their own font escapes: a second
    // pass would turn \fB into \efB, which prints as text.
    std::string out;
    bool in_code = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        unsigned char u = static_cast<unsigned char>(c);
        // A byte from 0xC0 up leads a UTF-8 sequence. The mask keeps its payload bits and each
        // following byte adds six: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, written as \[u00E9].
        // The bound on i stops a sequence cut off by the end of the string.
        if (u >= 0xC0) {
            int more = u >= 0xF0 ? 3 : u >= 0xE0 ? 2 : 1;
            char32_t code = u & (0x3F >> more);
            for (int k = 0; k < more && i + 1 < s.size(); ++k)
                code = (code << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\[u%04X]", unsigned(code));
            out += hex;
        } else if (c == '`' && code_spans) {
            out += in_code ? "\\fR" : "\\fB";
            in_code = !in_code;
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // An unpaired backtick would otherwise leave the text after this string in bold.
    if (in_code) out += "\\fR";
    return out;
}

// A line of text that troff would take for a request when it begins with a
// dot or an apostrophe.
std::string line(const std::string& text) {
    // \& prints nothing but takes the first column, so an output line such as .5 is shown instead
    // of being read as a request.
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) return "\\&" + text + "\n";
    return text + "\n";
}

std::string upper(const std::string& s) {
    std::string out;
    for (char c : s)
        out += char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The order of the requests matters: .TP takes the next line as its tag, so the first syntax form
// must follow it directly, and the summary after the forms becomes the body.
void write_entry(std::string& page, const Entry& e) {
    page += ".TP\n";
    for (std::size_t i = 0; i < e.syntax.size(); ++i) {
        // .TQ adds a further tag to the same paragraph, so alternative forms stack above one
        // summary.
        if (i > 0) page += ".TQ\n";
        page += line("\\fB" + roff(e.syntax[i], false) + "\\fR");
    }
    page += line(roff(e.summary));
    // The indentation is opened only when there is a list to hold, and .RE must close it before
    // the details.
    if (!e.kinds.empty() || !e.errors.empty()) {
        page += ".RS\n";
        for (const Item& k : e.kinds)
            page += ".IP \\(bu 2\n" + line("\\fI" + roff(k.label) + "\\fR: " + roff(k.text));
        for (const Item& x : e.errors)
            page += ".IP \\(bu 2\n" + line("Error, " + roff(x.label) + ": " + roff(x.text, false));
        page += ".RE\n";
    }
    for (const std::string& p : e.details)
        page += ".IP\n" + line(roff(p));
    // .IP keeps the examples at the entry's indentation; .EX turns filling off, so each input and
    // output line stays on its own line until .EE.
    page += ".IP\n.EX\n";
    for (const Example& x : e.examples) {
        // Code spans are off here because a backtick in an example is literal.
        page +=
            line(roff(x.shown ? "(zfet-calc) " + x.input : "$ " + zfet_command(x.input), false));
        for (const std::string& o : x.output)
            page += line(roff(o, false));
    }
    page += ".EE\n";
}

} // namespace

std::string manpage(const std::vector<Group>& groups, const std::string& version) {
    std::string page =
        ".\\\" Made by zfet-docgen from docs/reference/*.txt and the engine's ID table.\n"
        ".TH ZFET-LANGUAGE 7 \"\" \"zfet " +
        version +
        "\" \"zfet manual\"\n"
        ".SH NAME\n"
        "zfet-language \\- the language of the zfet calculator: operators, keywords, built-in\n"
        "functions and outsiders\n"
        ".SH DESCRIPTION\n"
        "A text of the language defines a container: its first statement is the container's\n"
        "result, each further statement \\fIname\\fR = \\fIexpression\\fR; or\n"
        "\\fIname\\fR(\\fIparameters\\fR) = \\fIexpression\\fR; defines a component, and\n"
        "\\fB\\ezfet{\\fR ... \\fB}\\fR holds an inner container.\n"
        "This page lists every operator, keyword, built-in function and outsider, group by\n"
        "group, with what it does to each kind of value, its errors and examples as\n"
        ".BR zfet (1)\n"
        "prints them. The manual in the source tree (docs/) holds a tour of the language.\n";
    for (const Group& g : groups) {
        page += ".SH " + upper(roff(g.title)) + "\n";
        for (const std::string& p : g.about)
            page += ".PP\n" + line(roff(p));
        // Runs one step past the last entry, so that an insert whose position equals the number of
        // entries still comes out, after all of them.
        for (std::size_t i = 0; i <= g.entries.size(); ++i) {
            for (const Group::Insert& in : g.inserts) {
                if (in.before != i || in.what != "precedence") continue;
                page += ".PP\nFrom the tightest binding to the loosest:\n.RS\n";
                // The levels are taken from all groups, not just from g, and printed in the order
                // received.
                for (const Level& l : precedence_levels(groups)) {
                    std::string ops;
                    for (const LevelOperator& o : l.operators)
                        ops += (ops.empty() ? "" : "  ") + ("\\fB" + roff(o.text, false) + "\\fR") +
                               (o.prefix          ? " (prefix)"
                                : o.right_to_left ? " (from the right)"
                                                  : "");
                    // Without .br the levels would be filled into one running paragraph.
                    page += ".br\n" + line(ops);
                }
                page += ".RE\n";
            }
            if (i < g.entries.size()) write_entry(page, g.entries[i]);
        }
    }
    page += ".SH SEE ALSO\n.BR zfet (1),\n.BR zfet\\-calc (1)\n";
    return page;
}

} // namespace zfet::reference
