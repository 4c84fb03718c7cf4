// The snapshot of the names in scope, and the names at a place.
#include "app/scope_names.h"

#include <algorithm>
#include <set>

#include "app/state.h"

namespace zfet::app {

namespace {

// Inner containers nest 15 levels at most; a type chain is cut as long.
constexpr int DEPTH_LIMIT = 16;
constexpr int TYPE_CHAIN_LIMIT = 64;

void add_names(const std::vector<engine::member>& members, std::vector<ScopeName>& names) {
    for (const engine::member& m : members) {
        if (m.name.empty()) continue;
        NameKind kind = m.container    ? NameKind::container
                        : m.parameters ? NameKind::function
                                       : NameKind::variable;
        names.push_back({m.name, kind});
    }
}

// The names of c and along the type chain from the type given.
std::vector<ScopeName> seen_from(engine::handle c, engine::handle type) {
    std::vector<ScopeName> names;
    add_names(engine::members(c), names);
    for (int i = 0; i < TYPE_CHAIN_LIMIT && engine::exists(type) && type != c; ++i) {
        std::vector<engine::member> of_type = engine::members(type);
        add_names(of_type, names);
        // The type's own type is found among its parent's members; the
        // types of containers are siblings, so the root's members hold the
        // top ones.
        engine::handle next;
        for (const engine::member& m : engine::members(engine::root()))
            if (m.record == type) next = m.type;
        type = next;
    }
    return names;
}

engine::handle type_of(engine::handle c) {
    for (const engine::member& m : engine::members(engine::root()))
        if (m.record == c) return m.type;
    return {};
}

void add_inner(engine::handle c, std::vector<Scope>& scopes, int depth) {
    if (depth > DEPTH_LIMIT) return;
    for (const engine::member& m : engine::members(c)) {
        if (!m.container) continue;
        scopes.push_back({m.first, m.last, seen_from(m.record, m.type)});
        add_inner(m.record, scopes, depth + 1);
    }
}

std::vector<Scope> scopes_of(engine::handle c) {
    std::vector<Scope> scopes;
    if (!engine::exists(c)) return scopes;
    scopes.push_back({{}, {}, seen_from(c, type_of(c))});
    add_inner(c, scopes, 0);
    return scopes;
}

bool before(const engine::text_place& a, int line, int column) {
    return a.line < line || (a.line == line && a.column <= column);
}

} // namespace

NameSnapshot take_name_snapshot(AppState& app) {
    NameSnapshot s;
    s.main = scopes_of(app.current_container);
    s.calc = scopes_of(app.calc_container);
    // The global container's public components come first; the built-in
    // words after them are a window's to describe.
    for (std::u16string& n : engine::completion_names()) {
        std::vector<engine::token_span> tokens;
        engine::tokenize_line(n, {}, &tokens);
        bool built_in = tokens.size() == 1 && tokens[0].kind != engine::token_kind::name;
        if (!built_in) s.global.push_back({std::move(n), NameKind::global});
    }
    return s;
}

std::vector<ScopeName> names_at(const NameSnapshot& snapshot, int field, int line, int column) {
    const std::vector<Scope>& scopes = field == CALC_INPUT ? snapshot.calc : snapshot.main;
    const Scope* inner = scopes.empty() ? nullptr : &scopes[0];
    // The last container that holds the place is the innermost: inner ones
    // follow the one that holds them.
    for (const Scope& s : scopes)
        if (s.first.line > 0 && before(s.first, line, column) && !before(s.last, line, column - 1))
            inner = &s;
    std::vector<ScopeName> names;
    std::set<std::u16string> seen;
    auto add = [&](const ScopeName& n) {
        if (seen.insert(n.name).second) names.push_back(n);
    };
    if (inner != nullptr)
        for (const ScopeName& n : inner->names)
            add(n);
    for (const ScopeName& n : snapshot.global)
        add(n);
    return names;
}

} // namespace zfet::app
