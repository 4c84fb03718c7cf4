// Compiling a component on first use. The code is built on the evaluation
// stack and then copied into a block of the component's own. While it is
// being compiled its pending code is COMPILING, so that names that lead back
// to it end the recursion.
#include "components/prepare.h"

#include <cstring>

#include "compiler/compile.h"
#include "components/lookup.h"
#include "support/avl.h"
#include "support/host_stack.h"
#include "support/memory.h"
#include "values/error.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr auto TOO_DEEP = on_token(u"Components refer to each "
                                   u"other too deeply to be compiled.");
constexpr auto NO_MEMORY = on_token(u"Out of memory.");

component* fail(Word* out, const char16_t* format, const lstring& name) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, name.start, name.end);
    return nullptr;
}

bool needs_compiling(const component* c) {
    if (c->state == ISPARSE || c->state == NOPARSE || c->state == NOFOUND) return false;
    return c->oper2 == nullptr;
}

bool deferred_references = false;

} // namespace

void set_deferred_references(bool deferred) {
    deferred_references = deferred;
}

component* prepare_reference(Word* out, component* m) {
    return deferred_references ? m : prepare_component(out, m);
}

bool nesting_fits(std::size_t count) {
    return count < host_stack_left() / NESTED_COMPILE_BYTES;
}

void undo_compilation(component* c) {
    release_decoded(c);
    if (c->oper2 != nullptr && c->oper2 != COMPILING) mem_resize(c->oper2, 0, "code");
    c->oper2 = nullptr;
    avl_clear(&c->depend2);
}

component* prepare_component(Word* out, component* c) {
    if (c == nullptr || !needs_compiling(c)) return c;
    const lstring& name = effective_name(c);
    // Each component named in an expression is compiled inside the compilation
    // of that expression; a chain of them must not run the host out of stack.
    if (host_stack_exhausted()) return fail(out, TOO_DEEP, name);

    // The component that c overrides: the same name, from the type of c's
    // container on.
    // Most components override nothing: the lookup writes its error only
    // where it is kept, for a Replace component.
    bool named = c->parent != nullptr && !lstring_empty(name);
    // The search passes over c's own container and goes on along its type:
    // without a type it finds nothing, unless the name is "main", which
    // names the container itself.
    bool searched = named && (effective_type(c->parent) != nullptr ||
                              lchar_is_narrow(name.start, name.end, "main"));
    component* inherited = searched ? find_by_path(nullptr, c, name, FIND_SKIP_OWN) : nullptr;
    if (inherited != nullptr) {
        if (record_set_add(&c->depend2, inherited) < 0) return fail(out, NO_MEMORY, name);
        if (!access_downgrade_check(out, effective_access(inherited), effective_access(c), name))
            return nullptr;
    } else if (effective_access(c) == ACCESS_REPLACE) {
        // Nothing to replace: the lookup's "Cannot find component" stays.
        if (named) {
            find_by_path(out, c, name, FIND_SKIP_OWN);
        } else {
            const char16_t* args[] = {u"Replace component has nothing to replace."};
            error_make(out, 0, args, 1);
        }
        return nullptr;
    }

    const lstring& text = has_pending_name(c) ? c->text2 : c->text1;
    c->oper2 = COMPILING;
    Word* end = compile_expression(out, text.start, text.end, c);
    if (end == out) {
        c->oper2 = nullptr; // no expression, no code
        return c;
    }
    if (is_error_header(*out)) {
        c->oper2 = nullptr;
        return nullptr;
    }
    Word size = value_size(out);
    Word* block = words_resize(nullptr, size);
    if (block == nullptr) {
        c->oper2 = nullptr;
        return fail(out, NO_MEMORY, name);
    }
    std::memcpy(block, out, std::size_t(size) * sizeof(Word));
    release_decoded(c);
    c->oper2 = block;
    return c;
}

} // namespace zfet
