// The build of a container from its definition text, as pending changes of
// the change set: the container's record, its type, and a record for each
// statement, along the numbered steps of build::run.
#include "components/build.h"

#include "components/check.h"
#include "components/definition.h"
#include "components/entry.h"
#include "components/layout.h"
#include "components/lookup.h"
#include "components/name_index.h"
#include "components/update.h"

#include <cstring>

#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/pointer_stack.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/code.h"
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

bool is_global_name(const component* k) {
    const lstring& n = effective_name(k);
    return lchar_compare_wide(n.start, n.end, u"GLOBAL.ZFET") == 0;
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

// A name that find_component takes as one inner's name: no path, ".", ".."
// or "main".
bool one_plain_name(lstring name) {
    if (lchar_is_narrow(name.start, name.end, "main") ||
        lchar_is_narrow(name.start, name.end, ".") || lchar_is_narrow(name.start, name.end, ".."))
        return false;
    for (const lchar* c = name.start; !at_end(c, name.end); c = c->next)
        if (c->ch == u'|') return false;
    return true;
}

// The last `type` and the last `name` statement, in one walk.
void find_type_and_name(const linked_list& statements, const statement** type,
                        const statement** name) {
    *type = *name = nullptr;
    for (void* it = list_first(&statements); it != nullptr; it = list_next(it)) {
        auto* s = static_cast<const statement*>(it);
        if (s->block) continue;
        if (is_word(s->name, "type")) *type = s;
        if (is_word(s->name, "name")) *name = s;
    }
}

// An update that reads again only some statements of a container's text
// (edit_container): the old layout, the tiles [a, j) that it reads from the
// edited chain, and while the statements are inserted, where the one being
// inserted stands among the tiles it keeps. A statement that names the
// record of a kept tile defines the name twice: the later of the two is the
// error, as when the whole text is read, so one after the current statement
// is remembered and reported once every statement read again is in.
struct edit_context {
    component* k;
    const text_layout* old;
    std::uint32_t a, j;
    std::uint32_t current = 0;
    std::uint32_t duplicate = UINT32_MAX; // the first kept tile defined twice

    // Whether r is the record of a tile that the update keeps.
    bool kept(const component* r) const {
        return r->parent == k && !has_pending_name(r) && r->state != ISFOUND &&
               r->state != DOFOUND && r->state != NOFOUND && r->state != CREATED;
    }
    std::uint32_t tile_of(const component* r) const {
        for (std::uint32_t i = 1; i < old->count; ++i)
            if ((i < a || i >= j) && old->tiles[i].record == r) return i;
        return 0;
    }
    // A statement defines the kept record r again: true when that is the
    // error now (r's tile comes first), else r's tile is remembered.
    bool defined_before(const component* r) {
        std::uint32_t t = tile_of(r);
        if (t < current) return true;
        if (t < duplicate) duplicate = t;
        return false;
    }
};
edit_context* editing = nullptr;

// Whether the record r of the container being built stands in its text
// before the statement being inserted, or the container is not being built:
// a record set aside is not (yet) named by the new text, and a kept one of
// an update that reads some statements again only when its tile comes first.
bool defined_so_far(const component* r, const component* parent) {
    if (r->parent != parent || has_pending_name(r)) return true;
    if (r->state == ISFOUND || r->state == DOFOUND || r->state == NOFOUND) return false;
    if (editing != nullptr && editing->k == parent && editing->kept(r))
        return editing->tile_of(r) < editing->current;
    return true;
}

bool defined_twice(Word* out, const lstring& name) {
    const char16_t* args[] = {message_text(Component_Already_Defined)};
    error_make_at(out, Component_Already_Defined, args, 1, name.start, name.end);
    return false;
}

// A statement that an update reads again, as an element of the build's
// list (the statement first, so that the build reads it as one): where it
// stands among the old tiles, where its tile ends in the new text, and its
// first character.
struct read_again {
    statement s;
    std::uint32_t order; // the old tile read in place, or for the region a
    std::uint32_t end;
    lchar* first;
    bool region;
};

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
    // For an update that reads some statements again: the statements are
    // read_again elements, which say where each stands among the tiles it
    // keeps (edit_context::current).
    bool read_again_list = false;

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
    void note_changes(component* k, bool partly);
    // For an update that reads some statements again: the records it set
    // aside or gave statements, whose names may have come or gone.
    pointer_stack touched{};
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
        // One that the text defines only further on (or no more) is not
        // there yet, as when the text is read afresh: the search goes on
        // along the parent's type.
        if (base != nullptr && !defined_so_far(base, parent))
            base = find_by_path(out, k, type, FIND_SKIP_OWN);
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
    note_pending_type();
    return true;
}

// The statements of the text, in order, as pending changes of k and its
// inners.
bool build::insert(component* k) {
    // In a container that held no inners before, a statement's name can only
    // meet a record made by this build: one name without a type to search
    // (as find_component takes it) needs no lookup before its record is made.
    const bool fresh = k->inners.count == 0;
    for (void* it = list_first(&statements); it != nullptr; it = list_next(it)) {
        statement& s = *static_cast<statement*>(it);
        if (read_again_list) editing->current = static_cast<const read_again*>(it)->order;
        if (s.block) {
            component* inner = build_container(out, k, lstring{}, s.value);
            if (inner == nullptr) return false;
            inner->access2 = s.access;
            s.record = inner;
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
            component* made = nullptr;
            if (fresh && effective_type(k) == nullptr && one_plain_name(s.name)) {
                component* existing = nullptr;
                made = component_create_new(k, s.name, &existing);
                if (made == nullptr && existing == nullptr) {
                    error_out_of_memory(out);
                    return false;
                }
                // A name met again takes the lookup's way below.
            }
            // A failed lookup only means the statement defines a new
            // component, so it writes no error text.
            component* found = made != nullptr ? nullptr : find_component(nullptr, k, s.name);
            if (made != nullptr) {
                receiver = made;
            } else if (found != nullptr && found->parent == k) {
                if (has_pending_name(found)) return defined_twice(out, s.name);
                if (editing != nullptr && editing->k == k && editing->kept(found) &&
                    editing->defined_before(found))
                    return defined_twice(out, s.name);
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
        s.record = receiver;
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
        if (has_pending_name(existing)) return defined_twice(out, name);
        if (editing != nullptr && editing->k == parent && editing->kept(existing) &&
            editing->defined_before(existing))
            return defined_twice(out, name);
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
    note_changes(k, false);
    return k;
}

// What the update changed for the records that it does not read again:
// those of the containers that inherit from k, of every container when k is
// GLOBAL.ZFET, and for an update that reads only some statements again, k's
// own kept ones.
void build::note_changes(component* k, bool partly) {
    if (k->state != CREATED && k->type2 != k->type1) {
        // Every name of k and of its heirs is looked up along another chain.
        if (partly) {
            for (component* r : elements_of<component>(k->inners))
                if (r->state != NOFOUND && r->state != CREATED && !is_container_record(r)) mark(r);
        }
        mark_inheritors(k);
    }
    changed_names names;
    auto note = [&](component* r) {
        if (r->state == CREATED || r->state == NOFOUND) {
            names.add(effective_name(r));
        } else if (has_pending_name(r) && r->access2 != r->access1) {
            names.add(r->name2);
        }
    };
    if (partly) {
        for (std::size_t i = 0; i < touched.count; ++i)
            note(static_cast<component*>(touched.items[i]));
    } else {
        if (k->inherits.count == 0 && (k->parent != root_container() || !is_global_name(k))) return;
        for (component* r : elements_of<component>(k->inners))
            note(r);
    }
    mark_name_users(k, names);
}

// Whether a statement runs to the text's end: no ';' closes it.
bool runs_to_end(const statement& s) {
    return !s.block && at_end(s.value.end, nullptr);
}

text_layout* new_layout(const char16_t* units, std::uint32_t length, std::uint32_t tiles) {
    auto* l = static_cast<text_layout*>(mem_resize(nullptr, sizeof(text_layout), "layout"));
    if (l == nullptr) return nullptr;
    *l = text_layout{};
    l->text = static_cast<char16_t*>(
        mem_resize(nullptr, (static_cast<long long>(length) + 1) * 2, "layout text"));
    l->tiles = static_cast<text_tile*>(
        mem_resize(nullptr, static_cast<long long>(tiles) * sizeof(text_tile), "layout tiles"));
    if (l->text == nullptr || l->tiles == nullptr) {
        layout_free(l);
        return nullptr;
    }
    std::memcpy(l->text, units, std::size_t(length) * 2);
    l->text[length] = 0;
    l->length = length;
    return l;
}

// The offsets of the characters where the statements stop. A chain whose
// positions are those of a fresh chain of the units (line 1, column 1 on)
// gives them from the positions: the offset where a character's line
// begins, found by going on along the units from the line before, and its
// column; else (or where a character does not stand where its position
// says) the chain is walked.
struct stop_offsets {
    const char16_t* units;
    std::uint32_t length;
    std::int32_t line = 1;
    std::uint32_t line_start = 0;

    bool of(const lchar* q, std::uint32_t* offset) {
        if (q->line < line || q->column < 1) return false;
        while (line < q->line) {
            auto i = std::uint32_t(line_start +
                                   wide_find(units + line_start, length - line_start, u'\n'));
            if (i == length) return false;
            line_start = i + 1;
            ++line;
        }
        std::uint64_t at = std::uint64_t(line_start) + std::uint64_t(q->column) - 1;
        if (at > length || (at == length ? q->ch != 0 : units[at] != q->ch)) return false;
        *offset = std::uint32_t(at);
        return true;
    }
};

// The layout of a whole chain from its statements as the build inserted
// them; null when memory ran out.
text_layout* make_layout(const linked_list& statements, lstring chain, const char16_t* units,
                         std::uint32_t length) {
    text_layout* l = new_layout(units, length, std::uint32_t(statements.count));
    if (l == nullptr) return nullptr;
    stop_offsets offsets{units, length};
    bool positioned = chain.start->line == 1 && chain.start->column == 1;
    for (int pass = positioned ? 0 : 1; pass < 2; ++pass) {
        lchar* p = chain.start;
        std::uint32_t offset = 0;
        l->count = 0;
        bool held = true;
        for (void* it = list_first(&statements); it != nullptr && held; it = list_next(it)) {
            const statement& s = *static_cast<const statement*>(it);
            text_tile& t = l->tiles[l->count++];
            t.first = p;
            t.record = s.record;
            t.flags = s.block ? std::uint32_t(TILE_BLOCK) : 0u;
            if (pass == 0 && s.after != nullptr) {
                held = offsets.of(s.after, &offset);
                p = s.after;
            } else {
                while (p != s.after && p->ch != 0) {
                    p = p->next;
                    ++offset;
                }
            }
            t.end = offset;
            l->open_end = runs_to_end(s);
        }
        if (!held) continue;
        l->tail = p;
        while (p->ch != 0)
            p = p->next;
        l->terminator = p;
        break;
    }
    l->source = chain.start->source;
    return l;
}

} // namespace

component* build_container(Word* out, component* parent, lstring name, lstring text,
                           const char16_t* units, std::uint32_t length) {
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
        const statement* n = nullptr;
        find_type_and_name(b.statements, &b.type_statement, &n);
        if (n != nullptr) {
            lstring given;
            if (!direct_string_check(out, n->value, &given)) return b.give_up();
            release_range(b.name);
            b.name = given;
            b.named = true;
        }
    }
    component* k = b.run();
    if (k != nullptr && units != nullptr && k->parent == root && k->zfet2.end == nullptr &&
        k->zfet2.start != nullptr) {
        // The layout that the next update of this text compares with; an
        // update that cannot make it goes without (its next update reads the
        // text whole).
        chain_edit& edit = pending_edit();
        if (edit.container == nullptr) {
            edit.container = k;
            edit.layout = make_layout(b.statements, k->zfet2, units, length);
        }
    }
    return k;
}

} // namespace zfet

namespace zfet {

namespace {

bool is_plain_named(const component* r, const char* word) {
    return r != nullptr && !is_container_record(r) && is_word(effective_name(r), word);
}

// The plain record of k of that name that a kept statement defines.
component* kept_statement(component* k, const char* word) {
    lstring name = lchar_from_narrow(word);
    component* r = inner_by_name(k, name);
    return is_plain_named(r, word) ? r : nullptr;
}

// The old tiles whose records hold := values that their text does not show:
// the owners of the instructions registered in k and in its inner containers.
void dirty_owners(component* c, text_layout* l, std::uint32_t tile) {
    for (const Word* instruction : pointers_of<const Word>(c->replacement)) {
        component* owner = operand_address<component>(instruction, REPLACEMENT_OWNER);
        if (owner == nullptr) continue;
        if (tile != 0) {
            l->tiles[tile].flags |= TILE_DIRTY;
            continue;
        }
        for (std::uint32_t i = 0; i < l->count; ++i)
            if (l->tiles[i].record == owner) l->tiles[i].flags |= TILE_DIRTY;
    }
    for (component* inner : elements_of<component>(c->inners)) {
        if (!is_container_record(inner)) continue;
        std::uint32_t t = tile;
        if (t == 0) {
            for (std::uint32_t i = 1; i < l->count; ++i)
                if (l->tiles[i].record == inner) t = i;
        }
        if (t != 0) dirty_owners(inner, l, t);
    }
}

} // namespace

component* edit_container(Word* out, component* k, const char16_t* text, std::uint32_t length,
                          bool* whole) {
    *whole = false;
    text_layout* old = k->layout;
    chain_edit& edit = pending_edit();
    if (edit.container != nullptr) {
        *whole = true;
        return nullptr;
    }
    if (old->stale_values) {
        dirty_owners(k, old, 0);
        old->stale_values = false;
    }
    const std::uint32_t count = old->count, old_length = old->length;
    const std::int64_t delta = std::int64_t(length) - std::int64_t(old_length);

    // The units that changed: [prefix, old_length - suffix) of the old text,
    // [prefix, length - suffix) of the new one.
    std::uint32_t prefix = 0, suffix = 0;
    while (prefix < old_length && prefix < length && old->text[prefix] == text[prefix])
        ++prefix;
    while (suffix < old_length - prefix && suffix < length - prefix &&
           old->text[old_length - 1 - suffix] == text[length - 1 - suffix])
        ++suffix;
    bool changed = prefix != old_length || prefix != length;

    // The old tiles [a, z] hold the change (z = count: the tail); none when
    // the text is the same.
    std::uint32_t a = count, z = count;
    std::uint32_t region_begin = old_length, region_end = old_length;
    lchar* old_first = old->terminator; // the first old character of the region
    lchar* after = old->terminator;     // the first one after it
    if (changed) {
        a = tile_after(*old, prefix);
        if (old->open_end && a == count) a = count - 1;
        std::uint32_t old_end = old_length - suffix;
        z = old_end > prefix ? tile_after(*old, old_end - 1) : a;
        if (z < a) z = a;
        region_begin = tile_begin(*old, a);
        region_end = z < count ? old->tiles[z].end : old_length;
        old_first = a < count ? old->tiles[a].first : old->tail;
        after = z + 1 < count    ? old->tiles[z + 1].first
                : z + 1 == count ? old->tail
                                 : old->terminator;
    }
    const std::uint32_t new_end = std::uint32_t(std::int64_t(region_end) + delta);
    const std::uint32_t made = new_end - region_begin;

    // The chain edited in place: the region's characters taken out and kept
    // for a rollback, the new ones linked in their place.
    lstring piece;
    if (made > 0) {
        piece = lchar_new(int(made) - 1);
        if (piece.start == nullptr) {
            error_out_of_memory(out);
            return nullptr;
        }
    }
    edit.container = k;
    edit.in_place = true;
    edit.head = k->zfet1.start;
    edit.after = after;
    edit.before = after->prev;
    if (old_first != after) {
        edit.before = old_first->prev;
        edit.old_first = old_first;
        edit.old_last = after->prev;
    }
    lchar* p = piece.start;
    for (std::uint32_t i = 0; i < made; ++i, p = p->next) {
        p->ch = text[region_begin + i];
        p->source = old->source;
        if (i + 1 == made) edit.new_last = p;
    }
    edit.new_first = made > 0 ? piece.start : nullptr;
    lchar* first_new = made > 0 ? edit.new_first : after;
    if (made > 0) {
        edit.new_first->prev = edit.before;
        edit.new_last->next = after;
        after->prev = edit.new_last;
    } else {
        after->prev = edit.before;
    }
    if (edit.before != nullptr) edit.before->next = first_new;
    lchar* head = edit.before == nullptr ? first_new : edit.head;
    reposition(first_new, after);

    // The statements read again from the region on, until one ends where a
    // kept old tile begins (the text from there on is the same).
    auto give_up_edit = [&](bool read_whole) -> component* {
        *whole = read_whole;
        edit_finish(false);
        return nullptr;
    };
    build b{out, root_container(), lstring{}, lstring{}, {}};
    b.read_again_list = true;
    // A statement read again, as an element of the build's list.
    auto element_for = [](const statement& s, std::uint32_t order, std::uint32_t end, lchar* first,
                          bool region) -> void* {
        read_again r{s, order, end, first, region};
        return list_new_node(&r, sizeof r);
    };
    auto needs_whole = [](const statement& s) {
        return !s.block && (is_word(s.name, "type") || is_word(s.name, "name"));
    };
    // The first old tile kept after the region (count: only the tail; count
    // + 1: none, the tail read again).
    std::uint32_t j = changed ? count + 1 : count;
    std::uint32_t position = region_begin;
    lchar* tail = old->tail;
    if (changed) {
        lstring input{first_new, nullptr};
        bool first = a == 0;
        std::uint32_t candidate = z + 1;
        for (;;) {
            if (!first && position >= new_end) {
                std::int64_t old_position = std::int64_t(position) - delta;
                while (candidate <= count && tile_begin(*old, candidate) < old_position)
                    ++candidate;
                if (candidate <= count && tile_begin(*old, candidate) == old_position) {
                    j = candidate;
                    break;
                }
            }
            lchar* begin = input.start;
            statement s;
            statement_step step = read_statement(out, &input, first, &s);
            if (step == statement_step::failed) return give_up_edit(false);
            if (step == statement_step::end) {
                tail = begin;
                break;
            }
            for (lchar* q = begin; q != s.after && q->ch != 0; q = q->next)
                ++position;
            if (needs_whole(s)) return give_up_edit(true);
            void* node = element_for(s, a, position, begin, true);
            if (node == nullptr) {
                error_out_of_memory(out);
                return give_up_edit(false);
            }
            list_push_back(&b.statements, node);
            first = false;
        }
    }
    const std::uint32_t kept_from = std::min(j, count);
    for (std::uint32_t i = std::max<std::uint32_t>(a, 1); i < kept_from; ++i)
        if (is_plain_named(old->tiles[i].record, "type") ||
            is_plain_named(old->tiles[i].record, "name"))
            return give_up_edit(true);

    // The kept tiles read again where they stand: the container's own
    // statement (its record is compiled in every update) and those whose
    // code holds := values that the text does not show.
    edit_context context{k, old, a, kept_from};
    auto read_in_place = [&](std::uint32_t i, bool at_front) -> bool {
        lstring input{old->tiles[i].first, nullptr};
        statement s;
        if (read_statement(out, &input, i == 0, &s) != statement_step::read || needs_whole(s))
            return false;
        std::uint32_t end =
            i < a ? old->tiles[i].end : std::uint32_t(std::int64_t(old->tiles[i].end) + delta);
        void* node = element_for(s, i, end, old->tiles[i].first, false);
        if (node == nullptr) return false;
        if (at_front) {
            list_push_front(&b.statements, node);
        } else {
            list_push_back(&b.statements, node);
        }
        return true;
    };
    for (std::uint32_t i = std::min(a, count); i-- > 0;) {
        if ((i == 0 || (old->tiles[i].flags & TILE_DIRTY) != 0) && !read_in_place(i, true)) {
            error_out_of_memory(out);
            return give_up_edit(true);
        }
    }
    for (std::uint32_t i = kept_from; i < count; ++i) {
        if ((old->tiles[i].flags & TILE_DIRTY) != 0 && !read_in_place(i, false)) {
            error_out_of_memory(out);
            return give_up_edit(true);
        }
    }

    // The steps of a build on the kept `name` and `type` statements.
    if (component* n = kept_statement(k, "name")) {
        lstring given;
        if (!direct_string_check(out, n->text1, &given)) return give_up_edit(true);
        b.name = given;
        b.named = true;
    } else {
        const char16_t* source = source_name_at(old->source);
        if (source == nullptr || source[0] == 0) return give_up_edit(true);
        b.name = lchar_from_wide(nullptr, nullptr, source, source);
        if (b.name.start == nullptr) {
            error_out_of_memory(out);
            return give_up_edit(false);
        }
    }
    statement type{};
    if (component* t = kept_statement(k, "type")) {
        type.value = t->text1;
        type.name = t->name1;
        b.type_statement = &type;
    }
    b.find_existing();
    if (b.existing != k) {
        release_range(b.name);
        return give_up_edit(true);
    }
    if (!b.check_name() || !b.approve()) {
        b.give_up();
        return give_up_edit(false);
    }
    b.text = lstring{head, nullptr};
    component* made_k = b.make_record();
    if (made_k != k) return give_up_edit(false);
    if (!b.set_type(k)) return nullptr;
    // The records of the statements read again are not yet named by them;
    // one that cannot be remembered is not set aside, and the update fails.
    bool remembered = true;
    auto set_aside = [&](component* r) {
        if (r == nullptr || r == k || (r->state != ISPARSE && r->state != DOPARSE)) return;
        if (!b.touched.push(r)) {
            remembered = false;
            return;
        }
        r->state = r->state == ISPARSE ? ISFOUND : DOFOUND;
    };
    for (std::uint32_t i = std::max<std::uint32_t>(a, 1); i < kept_from; ++i)
        set_aside(old->tiles[i].record);
    for (void* it = list_first(&b.statements); it != nullptr; it = list_next(it)) {
        const auto& r = *static_cast<const read_again*>(it);
        if (!r.region && r.order != 0) set_aside(old->tiles[r.order].record);
    }
    editing = &context;
    bool completed = remembered && b.insert(k);
    editing = nullptr;
    if (!remembered) error_out_of_memory(out);
    // The records set aside that no statement named: removed at the commit.
    for (std::size_t i = 0; i < b.touched.count; ++i) {
        auto* r = static_cast<component*>(b.touched.items[i]);
        if (r->state != ISFOUND && r->state != DOFOUND) continue;
        if (completed) {
            r->state = NOFOUND;
            mark(r);
            if (r->inners.count != 0) drop_inners(r);
        } else {
            r->state = r->state == ISFOUND ? ISPARSE : DOPARSE;
        }
    }
    if (!completed) return nullptr;
    if (context.duplicate != UINT32_MAX) {
        defined_twice(out, old->tiles[context.duplicate].record->name1);
        return nullptr;
    }
    k->access2 = ACCESS_PUBLIC;

    // The new layout: the tiles before the region, those of the region, the
    // ones after it moved by the change of length; those read in place keep
    // their places and take their records anew.
    std::size_t kept_before = std::min(a, count);
    std::size_t tiles = kept_before + (count - kept_from);
    for (void* it = list_first(&b.statements); it != nullptr; it = list_next(it))
        if (static_cast<const read_again*>(it)->region) ++tiles;
    text_layout* l = new_layout(text, length, std::uint32_t(tiles));
    if (l == nullptr) {
        error_out_of_memory(out);
        return nullptr;
    }
    edit.layout = l;
    // The next statement read again.
    auto* next = static_cast<const read_again*>(list_first(&b.statements));
    // Every record given a statement is remembered, else the update fails.
    remembered = true;
    auto add_read = [&]() {
        const statement& s = next->s;
        l->tiles[l->count++] = {next->end, s.block ? std::uint32_t(TILE_BLOCK) : 0u, next->first,
                                s.record};
        l->open_end = runs_to_end(s);
        remembered = b.touched.push(s.record) && remembered;
        next = static_cast<const read_again*>(list_next(next));
    };
    auto add_kept = [&](std::uint32_t i) {
        if (next != nullptr && !next->region && next->order == i) {
            add_read();
            return;
        }
        text_tile t = old->tiles[i];
        if (i >= kept_from) t.end = std::uint32_t(std::int64_t(t.end) + delta);
        l->tiles[l->count++] = t;
        l->open_end = i + 1 == count && old->open_end;
    };
    for (std::uint32_t i = 0; i < kept_before; ++i)
        add_kept(i);
    while (next != nullptr && next->region)
        add_read();
    for (std::uint32_t i = kept_from; i < count; ++i)
        add_kept(i);
    l->tail = j <= count ? old->tail : tail;
    l->terminator = old->terminator;
    l->source = old->source;
    if (!remembered) {
        error_out_of_memory(out);
        return nullptr;
    }
    b.note_changes(k, true);
    return k;
}

} // namespace zfet
