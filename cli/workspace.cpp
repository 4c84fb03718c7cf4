// The session's container: composing its text from the definitions and the
// input, with positions that point into what the user typed, and reading
// back what := wrote into it.
#include "cli/workspace.h"

#include <unordered_map>

#include "cli/console_host.h"
#include "cli/input_text.h"
#include "components/definition.h"
#include "components/entry.h"
#include "support/lchar.h"
#include "support/list.h"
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

// The name of the inner container that a \zfet block defines: the string of
// its `name` statement; empty when it has none (the engine then says why).
std::u16string block_name(lstring block, Word* scratch) {
    std::u16string name;
    linked_list inner;
    if (split_statements(scratch, block, &inner)) {
        for (auto* s = static_cast<statement*>(list_first(&inner)); s != nullptr;
             s = static_cast<statement*>(list_next(s))) {
            lstring string;
            if (!s->block && lchar_compare_narrow(s->name.start, s->name.end, "name") == 0 &&
                direct_string_check(scratch, s->value, &string))
                name = lchar_to_wide(string.start, string.end);
        }
    }
    list_clear(&inner);
    return name;
}

} // namespace

bool Workspace::split_definitions(const std::u16string& input, std::vector<Piece>* pieces) {
    // An empty own expression in front: the input's statements are then read
    // as the further statements of a definition text.
    std::u16string text = u";" + input;
    lstring chain = lchar_from_wide(nullptr, nullptr, text.c_str(), INPUT);
    if (chain.start == nullptr) return false;
    lchar_set_positions(chain.start->next, nullptr, 1, 1, INPUT);
    std::vector<lchar*> nodes;
    std::unordered_map<const lchar*, std::size_t> index;
    for (lchar* p = chain.start; p != nullptr; p = p->next) {
        index[p] = nodes.size();
        nodes.push_back(p);
    }

    Word* out = stack_array();
    linked_list statements;
    bool ok = split_statements(out, chain, &statements) && statements.count >= 2;
    auto* s = static_cast<statement*>(list_first(&statements));
    std::size_t from = ok ? index[s->value.end] + 1 : 0;
    for (s = ok ? static_cast<statement*>(list_next(s)) : nullptr; s != nullptr;
         s = static_cast<statement*>(list_next(s))) {
        // A statement runs from the end of the one before to its ';' (a block
        // to its '}'), comments before it included.
        lchar* stop = s->block ? s->value.end->next : s->value.end;
        std::size_t to = index[stop];
        std::size_t first = from;
        while (first < to && is_space(text[first]))
            ++first;
        std::size_t last = to;
        while (last > first && is_space(text[last - 1]))
            --last;
        from = s->block || stop->next == nullptr ? to : to + 1; // past the ';'

        Piece piece;
        std::u16string statement_text = text.substr(first, last - first);
        piece.definition.text = s->block ? statement_text : terminated(statement_text);
        piece.definition.name = s->block
                                    ? block_name(s->value, out)
                                    : std::u16string(lchar_to_wide(s->name.start, s->name.end));
        piece.line = nodes[first]->line;
        piece.column = nodes[first]->column;
        pieces->push_back(std::move(piece));
    }
    list_clear(&statements);
    lchar_free(chain.start, nullptr);
    return ok;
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

    lstring chain = lchar_from_wide(nullptr, nullptr, text.c_str(), DEFINITIONS);
    std::vector<lchar*> at;
    at.reserve(text.size() + 1);
    for (lchar* p = chain.start; p != nullptr; p = p->next)
        at.push_back(p);
    if (at.size() != text.size() + 1) {
        lchar_free(chain.start, nullptr);
        error_out_of_memory(out);
        return false;
    }
    if (expression != PLACEHOLDER && !expression.empty())
        lchar_set_positions(at[1], at[terminated(expression).size()], 1, 1, INPUT);
    if (definitions_start < text.size())
        lchar_set_positions(at[definitions_start], at[text.size() - 1], 1, 1, DEFINITIONS);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (p.line == 0 || p.definition.text.empty()) continue;
        lchar_set_positions(at[starts[k]], at[starts[k] + p.definition.text.size() - 1], p.line,
                            p.column, INPUT);
    }

    if (container_ != nullptr && !in_container_list(container_)) container_ = nullptr;
    component* c = parse_container(out, container_, chain);
    if (c == nullptr) return false;
    container_ = c;
    return true;
}

void Workspace::read_back(Word* out) {
    definition_text(out, container_);
    if (!is_string(out)) return;
    std::u16string text(string_chars(out), string_length(out));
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
    reply.end = evaluate_container(reply.out, container_, nullptr);
    if (is_error_header(reply.out[0])) return reply;
    reply.ok = true;
    if (apply_replacements(reply.end, container_)) read_back(reply.end);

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
    if (container_ != nullptr && in_container_list(container_))
        remove_container(stack_array(), container_);
    container_ = nullptr;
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
