// The update transaction: the insertion steps of a container build, the
// change set with mark, prepare-all and finish, committing and rolling back
// one record, the replace counters, and := write-back.
#include "components/update.h"

#include <cstring>

#include "components/definition.h"
#include "components/entry.h"
#include "components/lookup.h"
#include "components/prepare.h"
#include "support/assert.h"
#include "support/avl.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/code.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t EMPTY_INPUT[] = u"Empty input.";
constexpr auto TOO_DEEP = at_place(u"Inner container is too deep down the lineage.");
constexpr auto NEEDS_NAME = at_place(u"Non-top-level container must have a name.");
constexpr auto TYPE_NOT_NAME = on_token(u"The type must be same as the name so to override.");
constexpr auto TYPE_HAS_PARAMETERS = on_token(u"Cannot inherit a sibling that takes parameters.");
constexpr char16_t NO_SIBLING[] = u"%s\r\nSo cannot access the sibling container.";
constexpr auto TYPE_REMOVED =
    on_token(u"The type of this container is removed by the same update.");
constexpr auto IN_USE = on_token(u"An existing container cannot "
                                 u"be updated while an evaluation runs.");

// The change set: the records an update touched, in creation order (a keyed
// set, support/avl.h), which is the order in which they are compiled.
struct change {
    keyed_pointer record;
    std::int32_t counter;
    component* c() const { return static_cast<component*>(const_cast<void*>(record.pointer)); }
};

avl_tree change_set;
bool change_set_short = false; // a record could not be added: the update must fail
bool containers_deleted = false;

// c must be alive: its serial is the key.
change* find_change(const component* c) {
    keyed_pointer key{c, c->serial};
    return static_cast<change*>(
        avl_do(AVL_FIND, &change_set, &key, sizeof(change), 0, compare_keyed_pointers));
}

// A growable stack of pointers for the walks that must not recurse; the
// first few live in the stack object itself, the common case.
struct pointer_stack {
    static constexpr std::size_t INLINE = 16;
    void* inline_items[INLINE];
    void** items = inline_items;
    std::size_t count = 0, capacity = INLINE;
    pointer_stack() = default;
    pointer_stack(const pointer_stack&) = delete;
    pointer_stack& operator=(const pointer_stack&) = delete;
    ~pointer_stack() {
        if (items != inline_items) mem_resize(items, 0, "pointers");
    }
    bool push(void* p) {
        if (count == capacity) {
            std::size_t n = capacity * 2;
            void* old = items != inline_items ? items : nullptr;
            void* grown = mem_resize(old, static_cast<long long>(n * sizeof(void*)), "pointers");
            if (grown == nullptr) return false;
            if (old == nullptr) std::memcpy(grown, inline_items, sizeof inline_items);
            items = static_cast<void**>(grown);
            capacity = n;
        }
        items[count++] = p;
        return true;
    }
    void* pop() { return count == 0 ? nullptr : items[--count]; }
};

// The nodes a commit links in, made before it begins: once the first record
// is committed the others must follow, so nothing in a commit may need
// memory. Each spare is a pointer-set element (for a depOnMe or inherits
// set) or a container-list element.
pointer_stack spare_set_nodes;
pointer_stack spare_list_nodes;

void release_spares() {
    while (void* e = spare_set_nodes.pop())
        avl_free_node(e);
    while (void* e = spare_list_nodes.pop())
        list_delete(nullptr, e);
}

// Makes spares until there are `set_nodes` and `list_nodes` of them; false
// (with the spares released) when memory runs out.
bool reserve_spares(std::size_t set_nodes, std::size_t list_nodes) {
    while (spare_set_nodes.count < set_nodes) {
        void* e = avl_new_node(nullptr, sizeof(keyed_pointer));
        if (e == nullptr || !spare_set_nodes.push(e)) {
            avl_free_node(e);
            release_spares();
            return false;
        }
    }
    while (spare_list_nodes.count < list_nodes) {
        void* e = list_new_node(nullptr, sizeof(component*));
        if (e == nullptr || !spare_list_nodes.push(e)) {
            if (e != nullptr) list_delete(nullptr, e);
            release_spares();
            return false;
        }
    }
    return true;
}

// Adds the record to the record set with a spare node (one was reserved for
// it).
void add_with_spare(avl_tree* set, const component* c) {
    if (record_set_contains(set, c)) return;
    void* e = spare_set_nodes.pop();
    if (e == nullptr) {
        record_set_add(set, c); // not reserved: a fault of the count
        return;
    }
    keyed_pointer entry{c, c->serial};
    std::memcpy(e, &entry, sizeof entry);
    keyed_set_add_node(set, e);
}

// Puts c at the front of the container list with a spare node.
void list_with_spare(component* c) {
    if (in_container_list(c)) return;
    void* e = spare_list_nodes.pop();
    if (e == nullptr) {
        container_list_add(c); // not reserved: a fault of the count
        return;
    }
    std::memcpy(e, &c, sizeof c);
    list_push_front(&container_list(), e);
}

// Whether committing c makes it a container of the container list.
bool becomes_container(const component* c) {
    return has_pending_name(c) && (c->state == CREATED || c->zfet1.start == nullptr) &&
           c->zfet2.start != nullptr;
}

// The spares that committing c takes at most.
std::size_t set_nodes_for(const component* c) {
    if (c->parent == nullptr || c->state == NOFOUND) return 0;
    std::size_t n = c->depend2.count;
    if (has_pending_name(c) && c->type2 != nullptr && c->type1 != c->type2) ++n;
    return n;
}

bool fail_at(Word* out, const char16_t* format, const lchar* first, const lchar* end) {
    const char16_t* args[] = {format};
    error_make_at(out, 0, args, 1, first, end);
    return false;
}

void release(lstring& s) {
    lchar_free(s.start, s.end);
    s = lstring{};
}

void release_code(Word*& code) {
    if (code != nullptr && code != COMPILING) mem_resize(code, 0, "code");
    code = nullptr;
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

// The := instructions in a code block that is about to be released leave
// the replacement set of its container.
void purge_replacements(component* container, const Word* block) {
    if (container == nullptr || block == nullptr || block == COMPILING ||
        container->replacement.count == 0)
        return;
    const Word* end = code_end(block);
    for (;;) {
        const Word* stale = nullptr;
        for (const Word* p : pointers_of<const Word>(container->replacement)) {
            if (p >= block && p < end) {
                stale = p;
                break;
            }
        }
        if (stale == nullptr) return;
        pointer_set_remove(&container->replacement, stale);
    }
}

void delete_record(component* c) {
    if (c->zfet1.start != nullptr) containers_deleted = true;
    if (!is_container_record(c)) purge_replacements(c->parent, c->oper1);
    component_delete(c);
}

// A text spliced into the enclosing one loses its terminator: every range of
// the container's records that ended there, and every token range of their
// code, ends at the closing brace instead. Nesting is bounded by the
// container depth.
void retarget_ends(component* c, const lchar* terminator, lchar* close) {
    for (lstring* s : {&c->name1, &c->text1, &c->zfet1, &c->name2, &c->text2})
        if (s->start != nullptr && s->end == terminator) s->end = close;
    for (Word* block : {c->oper1, c->oper2}) {
        if (block == nullptr || block == COMPILING || !is_tuple_header(*block)) continue;
        const Word* end = code_end(block);
        for (Word* p = code_start(block); p < end; p = next_instruction(p)) {
            if (kind_of(*p) != KIND_INSTRUCTION) break;
            if (carries_token(*p) && token_end(p) == terminator)
                set_token(p, token_first(p), close);
        }
    }
    for (component* inner : elements_of<component>(c->inners))
        retarget_ends(inner, terminator, close);
}

// Links the separate chain `text` of container c into the enclosing text in
// place of the characters of the view `old`, which are released. Returns the
// view of the new characters.
lstring splice_text(component* c, lstring old, lstring text) {
    lchar* close = old.end; // the '}' of the block
    lchar* before = close->prev;
    lchar* old_first = old.start;
    if (old_first != close) before = old_first->prev;
    lchar* terminator = text.start;
    lchar* last = nullptr;
    while (terminator->ch != 0 && terminator->next != nullptr) {
        last = terminator;
        terminator = terminator->next;
    }
    // Release the old characters.
    for (lchar* p = old_first; p != close;) {
        lchar* next = p->next;
        node_give(p, sizeof(lchar), "lchar");
        p = next;
    }
    lstring view{close, close};
    if (last != nullptr) {
        before->next = text.start;
        text.start->prev = before;
        last->next = close;
        close->prev = last;
        view.start = text.start;
    } else {
        before->next = close;
        close->prev = before;
    }
    retarget_ends(c, terminator, close);
    node_give(terminator, sizeof(lchar), "lchar");
    return view;
}

void commit_component(component* c) {
    if (c->parent == nullptr) return; // the root
    c->cache_stamp = 0;
    if (c->state == NOFOUND) {
        if (c->access1 == ACCESS_REPLACE) adjust_replace_counter(c, -1);
        delete_record(c);
        return;
    }
    if (has_pending_name(c)) {
        bool had_text = c->zfet1.start != nullptr;
        if (becomes_container(c)) list_with_spare(c);
        if (c->state == DOPARSE && had_text && c->zfet2.start == nullptr) {
            // No longer a container.
            container_list_remove(c);
            while (void* inner = avl_first(&c->inners))
                delete_record(static_cast<component*>(inner));
            containers_deleted = true;
        }
        if (c->access2 == ACCESS_REPLACE && c->access1 != ACCESS_REPLACE)
            adjust_replace_counter(c, 1);
        if (c->access1 == ACCESS_REPLACE && c->access2 != ACCESS_REPLACE)
            adjust_replace_counter(c, -1);

        release(c->name1);
        c->name1 = c->name2;
        c->name2 = lstring{};
        release_parameters(c->para1);
        c->para1 = c->para2;
        c->para2 = parameter_list{};
        release(c->text1);
        c->text1 = c->text2;
        c->text2 = lstring{};

        if (c->zfet1.start != nullptr && c->zfet1.end != nullptr && c->zfet2.start != nullptr &&
            c->zfet2.end == nullptr) {
            // A new text for an inner container: the enclosing text shows it.
            c->zfet1 = splice_text(c, c->zfet1, c->zfet2);
        } else {
            release(c->zfet1);
            c->zfet1 = c->zfet2;
        }
        c->zfet2 = lstring{};

        if (c->type1 != c->type2) {
            if (c->type1 != nullptr) record_set_remove(&c->type1->inherits, c);
            if (c->type2 != nullptr) add_with_spare(&c->type2->inherits, c);
        }
        c->type1 = c->type2;
        c->type2 = nullptr;
        c->access1 = c->access2;
    }
    avl_clear(&c->replacement);
    for (component* x : pointers_of<component>(c->depend1))
        record_set_remove(&x->depOnMe, c);
    for (component* x : pointers_of<component>(c->depend2))
        add_with_spare(&x->depOnMe, c);
    avl_clear(&c->depend1);
    c->depend1 = c->depend2;
    c->depend2 = avl_tree{};
    if (!is_container_record(c)) purge_replacements(c->parent, c->oper1);
    release_decoded(c);
    release_code(c->oper1);
    c->oper1 = c->oper2 == COMPILING ? nullptr : c->oper2;
    c->oper2 = nullptr;
    c->state = ISPARSE;
}

void rollback_component(component* c) {
    if (c->parent == nullptr) return; // the root
    c->cache_stamp = 0;
    if (c->state == CREATED) {
        component_delete(c);
        return;
    }
    release(c->name2);
    release(c->zfet2);
    release_decoded(c);
    release_code(c->oper2);
    c->text2 = lstring{};
    release_parameters(c->para2);
    avl_clear(&c->replacement);
    avl_clear(&c->depend2);
    c->type2 = nullptr;
    c->state = ISPARSE;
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

    ~build() { list_clear(&statements); }

    component* give_up() {
        release(name);
        release(text);
        return nullptr;
    }
    const lchar* position() const { return text.start != nullptr ? text.start : name.start; }

    component* run();
    bool set_type(component* k, bool inherited, const lstring& record_name);
    bool insert(component* k);
};

// The type of k from its `type` statement.
bool build::set_type(component* k, bool inherited, const lstring& record_name) {
    k->type2 = nullptr;
    if (type_statement == nullptr) return true;
    lstring type;
    if (!direct_string_check(out, type_statement->value, &type)) return false;
    bool same = same_text(type, record_name);
    if (inherited && !same) return fail_at(out, TYPE_NOT_NAME, type.start, type.end);
    component* found;
    if (same) {
        // The container of that name that this one overrides: skip the
        // parent's own inners.
        component blank{};
        blank.parent = parent;
        found = find_by_path(out, &blank, type, FIND_SKIP_OWN);
    } else {
        found = find_by_path(out, k, type, 0); // a sibling
    }
    if (found == nullptr) {
        const char16_t* text_of_error = error_text(out);
        const char16_t* args[] = {NO_SIBLING, text_of_error != nullptr ? text_of_error : u""};
        error_make(out, 0, args, 2);
        return false;
    }
    if (effective_parameters(found).count != 0)
        return fail_at(out, TYPE_HAS_PARAMETERS, type.start, type.end);
    k->type2 = found;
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

component* build::run() {
    component* root = root_container();
    // The record is named without a leading bar, which only says "from the
    // root" in the lookup.
    bool from_root = name.start != nullptr && name.start->ch == u'|';

    // 1. An existing container of that name.
    component blank{};
    blank.parent = parent;
    component* found =
        lstring_empty(name) ? nullptr : find_by_path(nullptr, &blank, name, FIND_QUIET);
    if (found == root) found = nullptr;
    component* existing = found != nullptr && found->parent == parent ? found : nullptr;
    bool inherited = found != nullptr && existing == nullptr;

    // 2. Without a text: the file named after the bar, as a new top-level
    // container.
    if (text.start == nullptr) {
        if (found != nullptr) {
            release(name);
            return found;
        }
        if (!from_root) {
            error_make_text(out, EMPTY_INPUT);
            return give_up();
        }
        // The source name is the name as given; the file name follows the bar.
        owned_block<char16_t> wide(lchar_to_wide_copy(name.start, name.end), "wchar");
        if (!wide) {
            error_out_of_memory(out);
            return give_up();
        }
        if (!load_definition_file(out, wide.get() + 1, wide.get(), &text)) return give_up();
        parent = root;
        if (!split_statements(out, text, &statements)) return give_up();
    }

    if (from_root) {
        // An owned name: drop its first character, the bar.
        lchar* bar = name.start;
        name.start = bar->next;
        if (name.end == nullptr) {
            if (name.start != nullptr) name.start->prev = nullptr;
            node_give(bar, sizeof(lchar), "lchar");
        }
    }

    // 3. Only a top-level container may go without a `name` statement.
    if (!named && parent != root) {
        fail_at(out, NEEDS_NAME, position(), nullptr);
        return give_up();
    }
    if (!name_check(name)) {
        name_check_error(out, name.start != nullptr ? name : lstring{text.start, text.start});
        return give_up();
    }
    if (existing != nullptr) {
        if (evaluation_depth() > 0) {
            // Its code, or code that depends on it, may be running.
            fail_at(out, IN_USE, name.start, name.end);
            return give_up();
        }
        if (has_pending_name(existing)) {
            const char16_t* args[] = {message_text(Component_Already_Defined)};
            error_make_at(out, Component_Already_Defined, args, 1, name.start, name.end);
            return give_up();
        }
    }

    // 4. Approval.
    {
        owned_block<char16_t> wide(lchar_to_wide_copy(name.start, name.end), "wchar");
        if (!wide) {
            error_out_of_memory(out);
            return give_up();
        }
        bool has_type = type_statement != nullptr &&
                        !lchar_is_blank(type_statement->value.start, type_statement->value.end, 0);
        if (!engine_host().approve_container(out, existing != nullptr ? existing : parent,
                                             wide.get(), has_type, existing == nullptr))
            return give_up();
    }

    // 5. The record; from here on it owns the name and the text, and it is
    // in the change set, so that a failure rolls it back.
    component* k = existing;
    if (k != nullptr) {
        k->state = DOPARSE;
        k->name2 = name;
        k->access2 = k->access1;
    } else {
        k = component_create(parent, name);
        if (k == nullptr) {
            error_out_of_memory(out);
            return give_up();
        }
    }
    k->zfet2 = text;
    name = lstring{};
    text = lstring{};
    mark(k);

    // 6. The type.
    if (!set_type(k, inherited, k->name2)) return nullptr;

    // 8. The records of the old text are not yet named by the new one.
    for (component* inner : elements_of<component>(k->inners)) {
        if (inner->state == ISPARSE) {
            inner->state = ISFOUND;
        } else if (inner->state == DOPARSE) {
            inner->state = DOFOUND;
        } else {
            component_dump("component_insert ", -1, inner);
        }
    }

    // 9. The statements.
    bool completed = insert(k);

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
    if (!completed) return nullptr;
    if (parent == root) k->access2 = ACCESS_PUBLIC;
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
            release(b.name);
            b.name = given;
            b.named = true;
        }
    }
    return b.run();
}

void mark(component* c) {
    pointer_stack pending;
    if (c == nullptr || !pending.push(c)) {
        change_set_short = c != nullptr;
        return;
    }
    while (auto* x = static_cast<component*>(pending.pop())) {
        change element{{x, x->serial}, 0};
        bool inserted = false;
        change_set.compare = compare_keyed_pointers;
        if (avl_insert_copy(&change_set, &element, sizeof element, 0, compare_keyed_pointers,
                            &inserted) == nullptr) {
            change_set_short = true;
            continue;
        }
        if (!inserted || x->state == CREATED) continue;
        if (x->state != ISFOUND && x->state != DOFOUND && x->state != NOFOUND) x->state = DOPARSE;
        for (component* user : pointers_of<component>(x->depOnMe))
            if (!pending.push(user)) change_set_short = true;
    }
}

bool prepare_all(Word* out) {
    if (change_set_short) {
        error_out_of_memory(out);
        return false;
    }
    // A container must not keep a type that this update removes.
    for (change* e : elements_of<change>(change_set)) {
        component* c = e->c();
        if (has_pending_name(c) && c->type2 != nullptr && c->type2->state == NOFOUND)
            return fail_at(out, TYPE_REMOVED, c->name2.start, c->name2.end);
    }
    if (!compile_each(out, std::size_t(change_set.count), [](auto&& compile) {
            for (change* e : elements_of<change>(change_set))
                if (!compile(e->c())) return false;
            return true;
        }))
        return false;
    // From here the update can only be committed: what the commit links in
    // is made now.
    std::size_t set_nodes = 0, list_nodes = 0;
    for (change* e : elements_of<change>(change_set)) {
        const component* c = e->c();
        set_nodes += set_nodes_for(c);
        if (c->parent != nullptr && c->state != NOFOUND && becomes_container(c)) ++list_nodes;
    }
    if (!reserve_spares(set_nodes, list_nodes)) {
        error_out_of_memory(out);
        return false;
    }
    return true;
}

namespace {

// Whether the record holds anything of an update that has not finished.
bool touched(const component* c) {
    return c->state != ISPARSE || has_pending_name(c) || c->oper2 != nullptr ||
           c->zfet2.start != nullptr || c->depend2.count != 0 || c->type2 != nullptr;
}

// After an update whose change set could not take every record it touched:
// every touched record below c is rolled back, the inner ones first. Only
// memory running out leads here, so the walk over the whole tree is rare.
void roll_back_untracked(component* c) {
    for (void* it = avl_first(&c->inners); it != nullptr;) {
        void* next = avl_next(it);
        auto* inner = static_cast<component*>(it);
        roll_back_untracked(inner);
        if (touched(inner)) rollback_component(inner);
        it = next;
    }
}

} // namespace

void finish(bool commit) {
    bool untracked = change_set_short;
    // Most records of an update share their parent: its change is looked up
    // once for a run of them (the elements stay where they are until the
    // set is cleared, whatever happens to the records).
    struct {
        const component* parent = nullptr;
        change* found = nullptr;
        change* operator()(const component* c) {
            if (c != parent) {
                parent = c;
                found = c != nullptr ? find_change(c) : nullptr;
            }
            return found;
        }
    } change_of_parent;
    for (change* e : elements_of<change>(change_set)) {
        if (change* p = change_of_parent(e->c()->parent)) ++p->counter;
    }
    for (change* e : elements_of<change>(change_set)) {
        while (e != nullptr && e->counter == 0) {
            e->counter = -1;
            component* parent = e->c()->parent; // read before the record may go
            if (commit) {
                commit_component(e->c());
            } else {
                rollback_component(e->c());
            }
            change* p = change_of_parent(parent);
            if (p == nullptr || --p->counter != 0) break;
            e = p;
        }
    }
    avl_clear(&change_set);
    change_set_short = false;
    release_spares();
    if (untracked && !commit) roll_back_untracked(root_container());
    if (containers_deleted) forget_removed_containers();
    records_changed();
    // Whatever the outcome, nothing is pending any more: every record is
    // committed and consistent with its relations.
    ZFET_ASSERT(change_set.count == 0 && change_set.root == nullptr);
    ZFET_ASSERT(component_check(root_container(), true, true));
}

int change_set_count() {
    return change_set.count;
}

void adjust_replace_counter(component* c, int delta) {
    const lstring& name = effective_name(c);
    if (c->parent == nullptr || lstring_empty(name)) return;
    unsigned flags = FIND_SKIP_OWN | (delta < 0 ? FIND_COMMITTED : 0u);
    component* overridden = find_by_path(nullptr, c, name, flags);
    if (overridden == nullptr) return;
    overridden->replace += delta;
    if (overridden->replace < 0) overridden->replace = 0;
}

namespace {

// The := instructions that the code block really holds: the walk follows
// the instructions from the first, so a value stored in place of a
// left-hand side is never read as code.
// False when memory ran out before all were collected.
bool collect_replacements(const Word* block, avl_tree* found) {
    if (block == nullptr || block == COMPILING) return true;
    const Word* end = code_end(block);
    for (const Word* p = block + CODE_HEADER_WORDS; p < end; p = next_instruction(p)) {
        if (kind_of(*p) != KIND_INSTRUCTION) return true;
        if (instruction_id(*p) == Replacement && pointer_set_add(found, p) < 0) return false;
    }
    return true;
}

// Writes the value stored by the := instruction in place of the trimmed
// characters of its left-hand side. The first character is overwritten,
// never freed, so that every range that starts there stays valid; the
// characters beyond are overwritten, added after it or unlinked. False when
// memory ran out: the text is then as it was.
bool write_back(Word* out, Word* instruction) {
    lchar* first = token_first(instruction);
    lchar* end = token_end(instruction);
    while (!at_end(first, end) && is_space(first->ch))
        first = first->next;
    if (at_end(first, end)) return true;
    lchar* last = first;
    for (lchar* p = first; !at_end(p, end); p = p->next)
        if (!is_space(p->ch)) last = p;
    lchar* after = last->next;

    Word* value = replacement_area(instruction);
    Word size = value_size(value);
    if (!stack_fits(out, std::size_t(size) + 1)) return true;
    Word* top = value_copy(out, value);
    value_to_string(top, VTS_QUOTE);
    if (is_error_header(*out) || !is_string(out)) return true;
    const char16_t* chars = string_chars(out);
    Word n = string_length(out);
    if (n == 0) return true;

    // The characters that the literal needs beyond the old ones, made first.
    Word old_count = 0;
    for (lchar* q = first; q != after && old_count < n; q = q->next)
        ++old_count;
    lstring extra = n > old_count ? lchar_new(int(n - old_count) - 1) : lstring{};
    if (n > old_count && extra.start == nullptr) return false;

    lchar* p = first;
    lchar* previous = nullptr;
    Word i = 0;
    for (; i < n && p != after; ++i) {
        p->ch = chars[i];
        previous = p;
        p = p->next;
    }
    for (lchar* next_extra = extra.start; i < n; ++i) {
        lchar* added = next_extra;
        next_extra = added->next;
        *added = *previous;
        added->ch = chars[i];
        added->column = previous->column + 1;
        added->prev = previous;
        added->next = previous->next;
        if (previous->next != nullptr) previous->next->prev = added;
        previous->next = added;
        previous = added;
    }
    if (p != after) {
        previous->next = after;
        if (after != nullptr) after->prev = previous;
        while (p != after) {
            lchar* next = p->next;
            node_give(p, sizeof(lchar), "lchar");
            p = next;
        }
    }
    return true;
}

void forget_contexts(component* c, const avl_tree& live) {
    if (c->cache_context != nullptr && !pointer_set_contains(&live, c->cache_context)) {
        c->cache_context = nullptr;
        c->cache_stamp = 0;
    }
    for (component* inner : elements_of<component>(c->inners))
        forget_contexts(inner, live);
}

} // namespace

int apply_replacements(Word* out, component* c, int mode) {
    if (c == nullptr) return 0;
    int count = c->replacement.count;
    if (mode == 2) return count;
    if (mode == 0) {
        avl_clear(&c->replacement);
        return 0;
    }
    if (count == 0 || !in_container_list(c)) return 0;
    // When memory runs out the registrations stay, so that a later write-back
    // still writes every value: writing one again gives the same text.
    avl_tree live;
    bool complete = collect_replacements(c->oper1, &live);
    for (component* inner : elements_of<component>(c->inners)) {
        if (complete && !is_container_record(inner))
            complete = collect_replacements(inner->oper1, &live);
    }
    for (Word* instruction : pointers_of<Word>(c->replacement)) {
        if (complete && pointer_set_contains(&live, instruction))
            complete = write_back(out, instruction);
    }
    avl_clear(&live);
    if (!complete) {
        error_out_of_memory(out);
        return 0;
    }
    avl_clear(&c->replacement);
    return 1;
}

namespace {

// Every record of c's subtree; the nesting of containers bounds the depth.
// False when memory ran out before all were collected.
bool collect_subtree(component* c, avl_tree* records) {
    bool complete = record_set_add(records, c) >= 0;
    for (component* inner : elements_of<component>(c->inners))
        complete = collect_subtree(inner, records) && complete;
    return complete;
}

} // namespace

bool remove_with_dependents(Word* out, component* c) {
    if (c == nullptr) return false;
    // What the removal takes: c and every container whose committed type
    // is one that goes, each with everything inside it.
    // Every one of them must be known before anything goes: a survivor that
    // was missed would keep calling a deleted record.
    avl_tree doomed, seen, survivors;
    pointer_stack pending;
    bool complete = pending.push(c);
    while (auto* x = static_cast<component*>(pending.pop())) {
        int added = record_set_add(&seen, x);
        if (added != 1) {
            complete = complete && added == 0;
            continue;
        }
        complete = collect_subtree(x, &doomed) && complete;
        for (component* heir : pointers_of<component>(x->inherits))
            complete = pending.push(heir) && complete;
    }
    // What stays but was compiled against a record that goes.
    for (component* d : pointers_of<component>(doomed)) {
        for (component* u : pointers_of<component>(d->depOnMe))
            if (!record_set_contains(&doomed, u))
                complete = record_set_add(&survivors, u) >= 0 && complete;
    }
    avl_clear(&doomed);
    avl_clear(&seen);
    if (!complete) {
        avl_clear(&survivors);
        error_out_of_memory(out);
        return false;
    }
    bool removed = container_remove_confirm(c, out);
    if (removed) {
        for (component* x : pointers_of<component>(survivors))
            x->state = DOPARSE;
        for (component* x : pointers_of<component>(survivors)) {
            if (x->oper2 != nullptr || prepare_component(out, x) != nullptr) continue;
            // What no longer compiles keeps its error as its code, which
            // the interpreter gives as the result.
            Word size = value_size(out);
            release_decoded(x);
            x->oper2 = words_resize(nullptr, std::size_t(size) + 1);
            if (x->oper2 != nullptr)
                std::memcpy(x->oper2, out, (std::size_t(size) + 1) * sizeof(Word));
        }
        for (component* x : pointers_of<component>(survivors)) {
            if (!reserve_spares(set_nodes_for(x), 0)) {
                // Its dependencies cannot all be recorded, and one that is
                // not would let it call a record that goes later: it keeps
                // the error instead, which depends on nothing.
                release_code(x->oper2);
                avl_clear(&x->depend2);
                Word* end = error_out_of_memory(out);
                x->oper2 = words_resize(nullptr, std::size_t(end - out));
                if (x->oper2 != nullptr)
                    std::memcpy(x->oper2, out, std::size_t(end - out) * sizeof(Word));
            }
            commit_component(x);
            release_spares();
        }
        forget_removed_containers();
    }
    avl_clear(&survivors);
    return removed;
}

void forget_removed_containers() {
    containers_deleted = false;
    avl_tree live;
    pointer_set_add(&live, root_container());
    for (void* it = list_first(&container_list()); it != nullptr; it = list_next(it))
        pointer_set_add(&live, pointer_set_value(it));
    forget_contexts(root_container(), live);
    avl_clear(&live);
}

} // namespace zfet
