// The build of a container from its definition text, as pending changes of
// the change set: the container's record, its type, and a record for each
// statement, along the numbered steps of build::run.
#include "components/build.h"

#include "components/check.h"
#include "components/definition.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/update.h"
#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "tables/tables.h"
#include "values/error.h"
#include "values/host.h"

namespace zfet {

namespace {

constexpr char16_t EMPTY_INPUT[] = u"Empty input.";
constexpr auto TOO_DEEP = at_place(u"Inner container is too deep down the lineage.");
constexpr auto NEEDS_NAME = at_place(u"Non-top-level container must have a name.");
constexpr auto TYPE_NOT_NAME = on_token(u"The type must be same as the name so to override.");
constexpr auto TYPE_HAS_PARAMETERS = on_token(u"Cannot inherit a sibling that takes parameters.");
constexpr char16_t NO_SIBLING[] = u"%s\r\nSo cannot access the sibling container.";
constexpr auto IN_USE = on_token(u"An existing container cannot "
                                 u"be updated while an evaluation runs.");

bool fail_at(Word* out, const char16_t* format, const lchar* first, const lchar* end) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, first, end);
    return false;
}

bool same_text(const lstring& a, const lstring& b) {
    return lchar_compare(a.start, a.end, b.start, b.end) == 0;
}

bool is_word(const lstring& s, const char* text) {
    return lchar_is_narrow(s.start, s.end, text);
}

// Every record below c is going away with it (c is absent from the new text,
// or no longer a container): each becomes NOFOUND and is marked, so that
// whatever was compiled against one of them is compiled again and cannot
// keep calling a deleted record. Nesting is bounded by the container depth.
void drop_inners(component* c) {
    for (component* inner : elements_of<component>(c->inners)) {
        inner->state = NOFOUND;
        mark(inner);
        if (inner->inners.count != 0) drop_inners(inner);
    }
}

int container_depth(const component* c) {
    int depth = 0;
    for (const component* k = c; k->parent != nullptr; k = k->parent)
        ++depth;
    return depth;
}

const statement* find_statement(const linked_list& statements, const char* name) {
    const statement* found = nullptr;
    for (void* it = list_first(&statements); it != nullptr; it = list_next(it)) {
        auto* s = static_cast<const statement*>(it);
        if (!s->block && is_word(s->name, name)) found = s;
    }
    return found;
}

// The steps of a build from the lookup of the container on. The build owns
// name and text until they are handed to the container.
struct build {
    Word* out;
    component* parent;
    lstring name; // as given or from the `name` statement
    lstring text;
    linked_list statements;
    const statement* type_statement = nullptr;
    bool named = false; // the text has a `name` statement
    // Of the lookup of step 1.
    component* looked_up = nullptr;
    component* existing = nullptr;
    bool inherited = false;
    bool from_root = false; // the name began with a bar

    ~build() { list_clear(&statements); }

    component* give_up() {
        release_range(name);
        release_range(text);
        return nullptr;
    }
    const lchar* position() const { return text.start != nullptr ? text.start : name.start; }

    component* run();
    void find_existing();
    bool read_file();
    void drop_bar();
    bool check_name();
    bool approve();
    component* make_record();
    bool set_type(component* k);
    void set_aside_inners(component* k);
    bool insert(component* k);
    void settle_inners(component* k, bool completed);
};

// The type of k from its `type` statement.
bool build::set_type(component* k) {
    k->type2 = nullptr;
    if (type_statement == nullptr) return true;
    lstring type;
    if (!direct_string_check(out, type_statement->value, &type)) return false;
    bool same = same_text(type, k->name2);
    if (inherited && !same) return fail_at(out, TYPE_NOT_NAME, type.start, type.end);
    component* base;
    if (same) {
        // The container of that name that this one overrides: skip the
        // parent's own inners.
        component blank{};
        blank.parent = parent;
        base = find_by_path(out, &blank, type, FIND_SKIP_OWN);
    } else {
        base = find_by_path(out, k, type, 0); // a sibling
    }
    if (base == nullptr) {
        const char16_t* text_of_error = error_text(out);
        const char16_t* args[] = {NO_SIBLING, text_of_error != nullptr ? text_of_error : u""};
        error_make(out, 0, args, 2);
        return false;
    }
    if (effective_parameters(base).count != 0)
        return fail_at(out, TYPE_HAS_PARAMETERS, type.start, type.end);
    k->type2 = base;
    return true;
}

// The statements of the text, in order, as pending changes of k and its
// inners.
bool build::insert(component* k) {
    for (void* it = list_first(&statements); it != nullptr; it = list_next(it)) {
        const statement& s = *static_cast<const statement*>(it);
        if (s.block) {
            component* inner = build_container(out, k, lstring{}, s.value);
            if (inner == nullptr) return false;
            inner->access2 = s.access;
            continue;
        }
        // The statement's parameter list, until a record takes it.
        struct held_parameters {
            parameter_list list{};
            ~held_parameters() { release_parameters(list); }
        } parameters;
        if (s.parameters.start != nullptr &&
            !compile_parameters(out, s.parameters, &parameters.list))
            return false;
        component* receiver = k;
        if (!lstring_empty(s.name)) {
            std::int32_t access = is_word(s.name, "name") ? ACCESS_PRIVATE : s.access;
            // A failed lookup only means the statement defines a new
            // component, so it writes no error text.
            component* found = find_component(nullptr, k, s.name);
            if (found != nullptr && found->parent == k) {
                if (has_pending_name(found)) {
                    const char16_t* args[] = {message_text(Component_Already_Defined)};
                    error_make_at(out, Component_Already_Defined, args, 1, s.name.start,
                                  s.name.end);
                    return false;
                }
                found->state = DOPARSE;
                found->name2 = s.name;
                // A container named by a plain statement loses its text and
                // everything in it.
                if (found->zfet1.start != nullptr) drop_inners(found);
                receiver = found;
            } else {
                if (found != nullptr &&
                    !access_downgrade_check(out, effective_access(found), access, s.name))
                    return false;
                receiver = component_create(k, s.name);
                if (receiver == nullptr) {
                    error_out_of_memory(out);
                    return false;
                }
            }
            receiver->access2 = access;
        }
        release_parameters(receiver->para2);
        receiver->para2 = parameters.list;
        parameters.list = parameter_list{};
        receiver->text2 = s.value;
        if (receiver->state != NOPARSE) mark(receiver);
    }
    return true;
}

// 1. An existing container of that name: looked_up is the one a lookup from
// the parent finds, existing that one when it is among the parent's own
// inners; one found elsewhere is inherited.
void build::find_existing() {
    component blank{};
    blank.parent = parent;
    looked_up = lstring_empty(name) ? nullptr : find_by_path(nullptr, &blank, name, FIND_QUIET);
    if (looked_up == root_container()) looked_up = nullptr;
    existing = looked_up != nullptr && looked_up->parent == parent ? looked_up : nullptr;
    inherited = looked_up != nullptr && existing == nullptr;
}

// 2. Without a text: the file named after the bar, as a new top-level
// container.
bool build::read_file() {
    if (!from_root) {
        error_make_text(out, EMPTY_INPUT);
        return false;
    }
    // The source name is the name as given; the file name follows the bar.
    owned_block<char16_t> wide(lchar_to_wide_copy(name.start, name.end), "wchar");
    if (!wide) {
        error_out_of_memory(out);
        return false;
    }
    if (!load_definition_file(out, wide.get() + 1, wide.get(), &text)) return false;
    parent = root_container();
    return split_statements(out, text, &statements);
}

// An owned name: drop its first character, the bar.
void build::drop_bar() {
    lchar* bar = name.start;
    name.start = bar->next;
    if (name.end == nullptr) {
        if (name.start != nullptr) name.start->prev = nullptr;
        node_give(bar, sizeof(lchar), "lchar");
    }
}

// 3. Only a top-level container may go without a `name` statement.
bool build::check_name() {
    if (!named && parent != root_container()) return fail_at(out, NEEDS_NAME, position(), nullptr);
    if (!name_check(name)) {
        name_check_error(out, name.start != nullptr ? name : lstring{text.start, text.start});
        return false;
    }
    if (existing != nullptr) {
        if (evaluation_depth() > 0) {
            // Its code, or code that depends on it, may be running.
            return fail_at(out, IN_USE, name.start, name.end);
        }
        if (has_pending_name(existing)) {
            const char16_t* args[] = {message_text(Component_Already_Defined)};
            error_make_at(out, Component_Already_Defined, args, 1, name.start, name.end);
            return false;
        }
    }
    return true;
}

// 4. Approval.
bool build::approve() {
    owned_block<char16_t> wide(lchar_to_wide_copy(name.start, name.end), "wchar");
    if (!wide) {
        error_out_of_memory(out);
        return false;
    }
    bool has_type = type_statement != nullptr &&
                    !lchar_is_blank(type_statement->value.start, type_statement->value.end, 0);
    return engine_host().approve_container(out, existing != nullptr ? existing : parent, wide.get(),
                                           has_type, existing == nullptr);
}

// 5. The record; from here on it owns the name and the text, and it is
// in the change set, so that a failure rolls it back.
component* build::make_record() {
    component* k = existing;
    if (k != nullptr) {
        k->state = DOPARSE;
        k->name2 = name;
        k->access2 = k->access1;
    } else {
        k = component_create(parent, name);
        if (k == nullptr) {
            error_out_of_memory(out);
            return nullptr;
        }
    }
    k->zfet2 = text;
    name = lstring{};
    text = lstring{};
    mark(k);
    return k;
}

// 8. The records of the old text are not yet named by the new one.
void build::set_aside_inners(component* k) {
    for (component* inner : elements_of<component>(k->inners)) {
        if (inner->state == ISPARSE) {
            inner->state = ISFOUND;
        } else if (inner->state == DOPARSE) {
            inner->state = DOFOUND;
        } else {
            component_dump("component_insert ", -1, inner);
        }
    }
}

// The records of the old text that the statements did not name.
void build::settle_inners(component* k, bool completed) {
    for (component* inner : elements_of<component>(k->inners)) {
        if (inner->state != ISFOUND && inner->state != DOFOUND) continue;
        if (completed) {
            // 10. Absent from the new text: removed at commit.
            inner->state = NOFOUND;
            mark(inner);
            if (inner->inners.count != 0) drop_inners(inner);
        } else {
            // 11. Back as they were.
            inner->state = inner->state == ISFOUND ? ISPARSE : DOPARSE;
        }
    }
}

// The steps in order; a step that fails has written its error at out.
component* build::run() {
    // The record is named without a leading bar, which only says "from the
    // root" in the lookup.
    from_root = name.start != nullptr && name.start->ch == u'|';
    find_existing();
    if (text.start == nullptr) {
        // Without a text a container found is the result.
        if (looked_up != nullptr) {
            release_range(name);
            return looked_up;
        }
        if (!read_file()) return give_up();
    }
    if (from_root) drop_bar();
    if (!check_name() || !approve()) return give_up();
    component* k = make_record();
    if (k == nullptr) return give_up();
    // 6. The type.
    if (!set_type(k)) return nullptr;
    set_aside_inners(k);
    // 9. The statements.
    bool completed = insert(k);
    settle_inners(k, completed);
    if (!completed) return nullptr;
    if (parent == root_container()) k->access2 = ACCESS_PUBLIC;
    return k;
}

} // namespace

component* build_container(Word* out, component* parent, lstring name, lstring text) {
    component* root = root_container();
    build b{out, parent != nullptr ? parent : root, name, text, {}};

    if (container_depth(b.parent) >= MAX_CONTAINER_DEPTH) {
        fail_at(out, TOO_DEEP, b.position(), nullptr);
        return b.give_up();
    }
    if (!lstring_empty(b.name)) {
        lstring check = b.name;
        if (check.start->ch == u'|') check.start = check.start->next;
        if (!name_check(check)) {
            name_check_error(out, b.name);
            return b.give_up();
        }
    }
    if (b.text.start != nullptr) {
        if (!split_statements(out, b.text, &b.statements)) return b.give_up();
        b.type_statement = find_statement(b.statements, "type");
        if (const statement* n = find_statement(b.statements, "name")) {
            lstring given;
            if (!direct_string_check(out, n->value, &given)) return b.give_up();
            release_range(b.name);
            b.name = given;
            b.named = true;
        }
    }
    return b.run();
}

} // namespace zfet
