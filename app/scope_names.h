// The names a window offers to complete in the editor and the calc line:
// the components that a bare name finds from the container the caret is
// in (its own, then those along its type chain; an enclosing container's
// are not found, name lookup not being lexical), and the public ones of the
// global container. Read from the engine in one snapshot, taken while no
// evaluation runs and used while one does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api.h"

namespace zfet::app {

struct AppState;

enum class NameKind : std::uint8_t {
    variable,  // a component without parameters
    function,  // a component with a parameter list
    container, // an inner container
    global,    // a public component of the global container
};

struct ScopeName {
    std::u16string name;
    NameKind kind;
    bool operator==(const ScopeName&) const = default;
};

// A container whose text is in the field: where its text lies (line 0 for
// the whole text) and the names seen from inside it.
struct Scope {
    engine::text_place first, last;
    std::vector<ScopeName> names;
};

struct NameSnapshot {
    // The editor's container first, then its inner containers, depth first;
    // the calc line's container.
    std::vector<Scope> main, calc;
    std::vector<ScopeName> global;
};

// Reads the engine: only while no evaluation runs.
NameSnapshot take_name_snapshot(AppState& app);

// The names seen from line and column (from 1) of the field's text, the
// innermost container there deciding, then the global ones; each name once.
std::vector<ScopeName> names_at(const NameSnapshot& snapshot, int field, int line, int column);

} // namespace zfet::app
