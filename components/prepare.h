// Compiling a component on first use: its pending code is made from its
// expression, with the checks against the component it overrides.
#pragma once

#include "components/component.h"
#include "support/words.h"

namespace zfet {

// Compiles c into its pending code unless it is up to date, never compiled
// on purpose, removed, or already compiled or being compiled. The component
// that c overrides (same name, found from the type of c's container) becomes
// a dependency and must not have a higher access; a Replace component must
// override something. Returns c, or null with an error value at out (which
// must be a position on the evaluation stack; the code is built there first).
component* prepare_component(Word* out, component* c);

// The component that an expression names, prepared as that expression is
// compiled: prepare_component, or, while the change set is compiled one
// component after the other (compile_each), M as it is.
component* prepare_reference(Word* out, component* m);

// Compiles the `count` components that `each` walks, in its order, each
// compiling the components it names inside its own compilation. When the
// host stack surely holds that nesting (no deeper than `count` levels of at
// most NESTED_COMPILE_BYTES), the same is done without the nesting: each on
// its own, so that a chain of definitions never nests deeply in the host;
// when one of them fails, the error that counts is the one that the nested
// order meets first: every compilation is undone and made again in that
// order. False with that error at out.
constexpr std::size_t NESTED_COMPILE_BYTES = std::size_t(16) << 10;
template <typename Each> bool compile_each(Word* out, std::size_t count, Each each);
void set_deferred_references(bool deferred);
void undo_compilation(component* c);
bool nesting_fits(std::size_t count);

template <typename Each> bool compile_each(Word* out, std::size_t count, Each each) {
    return compile_each(out, count, each, each);
}
// The same where the order that decides which error counts (`ordered`) may
// cost more to walk than another (`each`): the walk without nesting takes
// `each`, the nested one `ordered`.
template <typename Each, typename Ordered>
bool compile_each(Word* out, std::size_t count, Each each, Ordered ordered) {
    if (!nesting_fits(count))
        return ordered([&](component* c) { return prepare_component(out, c) != nullptr; });
    set_deferred_references(true);
    bool done = each([&](component* c) { return prepare_component(out, c) != nullptr; });
    set_deferred_references(false);
    if (done) return true;
    each([](component* c) {
        undo_compilation(c);
        return true;
    });
    return ordered([&](component* c) { return prepare_component(out, c) != nullptr; });
}

} // namespace zfet
