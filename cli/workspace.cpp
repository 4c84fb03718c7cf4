// The session's container: composing its text from the definitions and the
// input, with positions that point into what the user typed, and reading
// back what := wrote into it.
#include "cli/workspace.h"

#include <unordered_map>

#include "cli/console_host.h"
#include "cli/input_text.h"
#include "engine/api.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::cli {

namespace {

// The container's own expression while the input is a definition: it is
// never evaluated, and it names nothing that a definition could break.
constexpr char16_t PLACEHOLDER[] = u"\"\"";
constexpr char16_t NO_RENAME[] =
    u"The session's container keeps its name: 'name' cannot be defined in it.";

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The statement's terminator: on a line of its own after a line comment,
// which would swallow it.
std::u16string terminated(const std::u16string& text) {
    return text + (scan_input(text).line_comment ? u"\n;" : u";");
}

int line_count(const std::u16string& text) {
    int n = 1;
    for (char16_t c : text)
        n += c == u'\n';
    return n;
}

std::u16string line_of(const std::u16string& text, int line) {
    std::size_t start = 0;
    for (int l = 1; l < line; ++l) {
        start = text.find(u'\n', start);
        if (start == text.npos) return {};
        ++start;
    }
    std::size_t end = text.find(u'\n', start);
    return text.substr(start, end == text.npos ? text.npos : end - start);
}

Word* after(Word* v) {
    return v + value_size(v) + 1;
}

// Line and column of a character of the input (from 1, as messages count
// them): after a line feed the line grows and the column starts again.
void position_of(const std::u16string& input, std::size_t at, int* line, int* column) {
    *line = 1;
    *column = 1;
    for (std::size_t i = 0; i < at && i < input.size(); ++i) {
        if (input[i] == u'\n') {
            ++*line;
            *column = 1;
        } else {
            ++*column;
        }
    }
}

} // namespace

bool Workspace::split_definitions(const std::u16string& input, std::vector<Piece>* pieces) {
    // An empty own expression in front: the input's statements are then read
    // as the further statements of a definition text.
    std::u16string text = u";" + input;
    std::optional<std::vector<engine::text_statement>> statements =
        engine::statements(stack_array(), text, INPUT);
    if (!statements || statements->size() < 2) return false;
    std::size_t from = (*statements)[0].end + 1;
    for (std::size_t k = 1; k < statements->size(); ++k) {
        const engine::text_statement& s = (*statements)[k];
        // A statement runs from the end of the one before to its ';' (a block
        // to its '}'), comments before it included.
        std::size_t to = s.end;
        std::size_t first = from;
        while (first < to && is_space(text[first]))
            ++first;
        std::size_t last = to;
        while (last > first && is_space(text[last - 1]))
            --last;
        from = s.block || to >= text.size() ? to : to + 1; // past the ';'

        Piece piece;
        std::u16string statement_text = text.substr(first, last - first);
        piece.definition.text = s.block ? statement_text : terminated(statement_text);
        piece.definition.name = s.name;
        // The text is the input after the ';' put in front.
        position_of(input, first - 1, &piece.line, &piece.column);
        pieces->push_back(std::move(piece));
    }
    return true;
}

bool Workspace::update(const std::u16string& expression, const std::vector<Piece>& pieces,
                       Word* out) {
    // A line feed first: the source name of the text's first character names
    // the container.
    std::u16string text = u"\n" + terminated(expression) + u"\n";
    expression_lines_ = line_count(terminated(expression));
    std::size_t definitions_start = text.size();
    std::vector<std::size_t> starts;
    shown_.clear();
    for (const Piece& p : pieces) {
        starts.push_back(text.size());
        text += p.definition.text + u"\n";
        shown_ += p.definition.text + u"\n";
    }

    // Positions of the input's own characters are those in the input.
    std::vector<engine::text_span> spans;
    if (expression != PLACEHOLDER && !expression.empty())
        spans.push_back({1, 1 + terminated(expression).size(), 1, 1, INPUT});
    if (definitions_start < text.size())
        spans.push_back({definitions_start, text.size(), 1, 1, DEFINITIONS});
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (p.line == 0 || p.definition.text.empty()) continue;
        spans.push_back({starts[k], starts[k] + p.definition.text.size(), p.line, p.column, INPUT});
    }

    engine::handle c = engine::define(out, container_, text, DEFINITIONS, spans);
    if (!engine::exists(c)) return false;
    container_ = c;
    return true;
}

void Workspace::read_back(Word* out) {
    std::optional<std::u16string> written = engine::definition(out, container_);
    if (!written) return;
    const std::u16string& text = *written;
    // Values written back never hold a line break: each statement keeps its
    // lines.
    int line = 2 + expression_lines_;
    std::vector<Definition> read = definitions_;
    for (Definition& d : read) {
        int lines = line_count(d.text);
        std::u16string t;
        for (int k = 0; k < lines; ++k)
            t += (k > 0 ? u"\n" : u"") + line_of(text, line + k);
        d.text = t;
        line += lines;
    }
    if (line_count(text) != line) return;
    definitions_ = std::move(read);
}

Reply Workspace::enter(const std::u16string& input) {
    Reply reply;
    reply.out = stack_array();
    input_ = input;
    InputScan scan = scan_input(input);
    if (scan.last == std::u16string::npos) {
        reply.ok = true;
        return reply;
    }
    // The optional ';' at the end, and the comments after it.
    std::u16string body = input.substr(0, input[scan.last] == u';' ? scan.last : input.size());

    std::vector<Piece> pieces;
    for (const Definition& d : definitions_)
        pieces.push_back({d, 0, 0});
    std::vector<Piece> given;
    if (split_definitions(body, &given)) {
        std::size_t kept = pieces.size();
        for (Piece& g : given) {
            if (g.definition.name == u"name") {
                reply.end = error_make_text(reply.out, NO_RENAME);
                return reply;
            }
            // The statement takes the place of the one of its name.
            bool replaced = false;
            for (std::size_t k = 0; k < kept && !replaced; ++k) {
                if (g.definition.name.empty() || pieces[k].definition.name != g.definition.name)
                    continue;
                pieces[k] = g;
                replaced = true;
            }
            if (!replaced) pieces.push_back(g);
        }
        if (!update(PLACEHOLDER, pieces, reply.out)) {
            reply.end = after(reply.out);
            return reply;
        }
        definitions_.clear();
        for (Piece& p : pieces)
            definitions_.push_back(std::move(p.definition));
        reply.ok = true;
        return reply;
    }

    if (!update(body, pieces, reply.out)) {
        reply.end = after(reply.out);
        return reply;
    }
    reply.evaluated = true;
    reply.end = engine::evaluate(reply.out, container_, nullptr);
    if (is_error_header(reply.out[0])) return reply;
    reply.ok = true;
    if (engine::write_back(reply.end, container_) == engine::written::some) read_back(reply.end);

    // A saved file has no `ans`: the value it had stands in its place.
    last_expression_ = body;
    bool hidden = false;
    for (const Definition& d : definitions_)
        hidden = hidden || d.name == u"ans";
    if (host_ != nullptr && !host_->answer().empty() && !hidden) {
        const Word* s = value_back(value_to_string(host_->push_answer(reply.end), VTS_QUOTE));
        if (is_string(s))
            last_expression_ = replace_word(
                body, u"ans", u"(" + std::u16string(string_chars(s), string_length(s)) + u")");
    }
    return reply;
}

std::u16string Workspace::definitions_text() const {
    std::u16string text;
    for (const Definition& d : definitions_)
        text += d.text + u"\n";
    return text;
}

std::u16string Workspace::file_text() const {
    return terminated(last_expression_.empty() ? PLACEHOLDER : last_expression_) + u"\n" +
           definitions_text();
}

void Workspace::reset() {
    if (engine::is_container(nullptr, container_)) engine::remove(stack_array(), container_);
    container_ = {};
    definitions_.clear();
    last_expression_.clear();
    shown_.clear();
}

std::u16string Workspace::source_line(const std::u16string& source, int line) const {
    if (source == INPUT) return line_of(input_, line);
    if (source == DEFINITIONS) return line_of(shown_, line);
    return {};
}

} // namespace zfet::cli
