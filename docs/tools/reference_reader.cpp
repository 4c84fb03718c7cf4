// The reader of the reference's source, a line at a time.
#include "docs/tools/reference_reader.h"

#include <cctype>

namespace zfet::reference {

namespace {

// True for an empty line as well; read_line has already removed a carriage return.
bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// The result is a view into the same text, so it lives no longer than the text it was cut from.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// An empty text does not count as a number, which keeps expand_range from converting nothing.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// One "A..B" of a list of names; empty when it is no range.
std::vector<std::string> expand_range(std::string_view word) {
    std::size_t dots = word.find("..");
    if (dots == std::string_view::npos || dots == 0) return {};
    std::string_view a = word.substr(0, dots), b = word.substr(dots + 2);
    // For Key_F1..Key_F12 the common start is first "Key_F1"; backing up over the digit makes it
    // "Key_F", leaving 1 and 12 to count between.
    std::size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    // A number's digits all vary together: back up to the start of it.
    while (common > 0 && std::isdigit(static_cast<unsigned char>(a[common - 1])))
        --common;
    std::string prefix(a.substr(0, common));
    std::string_view x = a.substr(common), y = b.substr(common);
    std::vector<std::string> names;
    // Numbers with a leading zero are not counted, since to_string would drop the zero.
    // Key_0..Key_9 still works, through the branch for single characters. A range that runs
    // backwards yields no names.
    if (all_digits(x) && all_digits(y) && x[0] != '0') {
        for (int n = std::stoi(std::string(x)), last = std::stoi(std::string(y)); n <= last; ++n)
            names.push_back(prefix + std::to_string(n));
    } else if (x.size() == 1 && y.size() == 1 && x[0] <= y[0]) {
        // The end is tested after adding the name, so the last character is included and c is not
        // stepped beyond it.
        for (char c = x[0];; ++c) {
            names.push_back(prefix + c);
            if (c == y[0]) break;
        }
    }
    return names;
}

// Says which field an indented line continues; None means that such a line is a fault.
enum class Context { None, Prose, List, Example, Names };

// Builds the group while the lines come in. The pointers lead into the vectors of group, which may
// move their elements when they grow. That is harmless because field() resets the context first,
// and prose and list are followed only in a context that has just set them.
struct Reader {
    Group group;
    std::vector<Problem>& problems;
    // The entry that fields go to, null until the first one starts; it must be set again after
    // every addition to group.entries.
    Entry* entry = nullptr;
    Context context = Context::None;
    std::string* prose = nullptr;
    std::vector<Item>* list = nullptr;
    int line = 0;

    Reader(const std::string& file, std::vector<Problem>& p) : problems(p) { group.file = file; }

    // Records the problem and lets reading go on, so one run reports as many faults as it can.
    // Without a line given it uses the current one.
    void fault(const std::string& text, int at = 0) {
        problems.push_back({group.file, at != 0 ? at : line, text});
    }

    void add_names(std::string_view list_text) {
        for (std::string& n : expand_names(list_text))
            entry->names.push_back(n);
    }

    // The text still has its indentation. Whether it is deeper matters only for lists: prose and
    // names ignore it, and example output keeps it.
    void indented(std::string_view text, bool deeper) {
        switch (context) {
            case Context::Prose:
                *prose += " ";
                *prose += trim(text);
                return;
            case Context::Names: add_names(text); return;
            case Context::Example: {
                // Drops exactly two blanks, so output indented by four keeps two of them.
                std::string_view out = text.substr(2);
                // An empty output line needs this mark, because a truly blank line would end the
                // example.
                entry->examples.back().output.emplace_back(out == "<blank>" ? "" : out);
                return;
            }
            case Context::List: {
                if (deeper) {
                    // A deeper line before the first item has nothing to continue and falls out to
                    // the fault below.
                    if (list->empty()) break;
                    list->back().text += " ";
                    list->back().text += trim(text);
                    return;
                }
                std::string_view item = trim(text);
                // Splits at the first colon and blank, so "x: a: b" has the label "x" and the text
                // "a: b".
                std::size_t colon = item.find(": ");
                if (colon == std::string_view::npos) {
                    fault("a list item needs \"LABEL: TEXT\"");
                    return;
                }
                list->push_back({std::string(item.substr(0, colon)),
                                 std::string(trim(item.substr(colon + 2)))});
                return;
            }
            case Context::None: break;
        }
        fault("an indented line that continues no field");
    }

    // After a false result the caller leaves with the context at None, so indented lines below the
    // misplaced field are reported as well.
    bool need_entry(std::string_view key) {
        if (entry != nullptr) return true;
        fault("\"" + std::string(key) + ":\" outside an entry");
        return false;
    }

    void field(std::string_view key, std::string_view value) {
        // Fields of a single line, such as syntax or insert, and rejected ones leave it so; the
        // others set their own context.
        context = Context::None;
        if (key == "group") {
            if (!group.title.empty() || entry != nullptr) fault("a second \"group:\"");
            group.title = value;
        } else if (key == "about") {
            if (entry != nullptr) {
                fault("\"about:\" belongs before the first entry");
                return;
            }
            group.about.emplace_back(value);
            prose = &group.about.back();
            context = Context::Prose;
        } else if (key == "insert") {
            // The number of entries so far marks the place: after two entries it is 2, and the
            // table comes before the third.
            group.inserts.push_back({std::string(value), group.entries.size()});
        } else if (key == "entry" || key == "word" || key == "outsider") {
            if (group.title.empty()) fault("an entry before the \"group:\" line");
            group.entries.emplace_back();
            entry = &group.entries.back();
            entry->kind = key == "entry"  ? EntryKind::Row
                          : key == "word" ? EntryKind::Word
                                          : EntryKind::Outsider;
            entry->line = line;
            add_names(value);
            context = Context::Names;
        } else if (key == "names") {
            if (!need_entry(key)) return;
            add_names(value);
            context = Context::Names;
        } else if (key == "syntax") {
            if (!need_entry(key)) return;
            if (value.empty()) fault("an empty \"syntax:\"");
            entry->syntax.emplace_back(value);
        } else if (key == "summary" || key == "details") {
            if (!need_entry(key)) return;
            if (key == "summary") {
                // The repeated summary is reported but still replaces the first one, as a second
                // title does.
                if (!entry->summary.empty()) fault("a second \"summary:\"");
                entry->summary = value;
                prose = &entry->summary;
            } else {
                entry->details.emplace_back(value);
                prose = &entry->details.back();
            }
            context = Context::Prose;
        } else if (key == "kinds" || key == "errors") {
            if (!need_entry(key)) return;
            if (!value.empty()) fault("the items of \"" + std::string(key) + ":\" go below it");
            list = key == "kinds" ? &entry->kinds : &entry->errors;
            context = Context::List;
        } else if (key == "example" || key == "shown") {
            if (!need_entry(key)) return;
            if (value.empty()) fault("an example without its input");
            // The line is kept so that finish() can point to an example that got no output.
            entry->examples.push_back({std::string(value), {}, key == "shown", line});
            context = Context::Example;
        } else {
            fault("an unknown field \"" + std::string(key) + ":\"");
        }
    }

    void read_line(std::string_view text) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (blank(text)) {
            context = Context::None;
            return;
        }
        // Returns without touching the context, so a remark may stand between the lines of a
        // field. An indented # is ordinary text.
        if (text[0] == '#') return;
        // Four blanks must be tested before two, since such a line starts with two as well.
        if (starts_with(text, "    ")) return indented(text, true);
        if (starts_with(text, "  ")) return indented(text, false);
        // Only the first colon separates, so values may contain colons themselves.
        std::size_t colon = text.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            fault("a line that is no \"field: value\"");
            context = Context::None;
            return;
        }
        for (char c : text.substr(0, colon)) {
            if (!std::islower(static_cast<unsigned char>(c))) {
                fault("a line that is no \"field: value\"");
                context = Context::None;
                return;
            }
        }
        field(text.substr(0, colon), trim(text.substr(colon + 1)));
    }

    // Checks what can be known only after the last line. Incomplete entries are reported at the
    // line where they began, but they stay in the group.
    void finish() {
        if (group.title.empty()) fault("no \"group:\" line", 1);
        for (const Entry& e : group.entries) {
            if (e.names.empty()) fault("an entry without a name", e.line);
            if (e.syntax.empty()) fault("an entry without \"syntax:\"", e.line);
            if (e.summary.empty()) fault("an entry without \"summary:\"", e.line);
            if (e.examples.empty()) fault("an entry without an example", e.line);
            for (const Example& x : e.examples)
                if (x.output.empty()) fault("an example without its output", x.line);
        }
    }
};

} // namespace

// Keeps order and duplicates. "Func_sin Key_A..Key_C" gives four names; a word that is no valid
// range is taken as it stands, dots included.
std::vector<std::string> expand_names(std::string_view list) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && list[pos] == ' ')
            ++pos;
        std::size_t end = list.find(' ', pos);
        if (end == std::string_view::npos) end = list.size();
        if (end > pos) {
            std::string_view word = list.substr(pos, end - pos);
            std::vector<std::string> range = expand_range(word);
            if (range.empty()) {
                names.emplace_back(word);
            } else {
                names.insert(names.end(), range.begin(), range.end());
            }
        }
        pos = end;
    }
    return names;
}

Group read_group(std::string_view text, const std::string& file, std::vector<Problem>& problems) {
    Reader r(file, problems);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        // Counted before the line is read, so that faults carry line numbers starting at 1.
        ++r.line;
        r.read_line(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    r.finish();
    // A member is not moved implicitly on return; without std::move the entire group would be
    // copied.
    return std::move(r.group);
}

// Without a line number the result is just "file: text".
std::string describe(const Problem& p) {
    return p.file + (p.line > 0 ? ":" + std::to_string(p.line) : std::string()) + ": " + p.text;
}

} // namespace zfet::reference
