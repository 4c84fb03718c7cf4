// The component record and the container tree: the root, creating and
// deleting records, the container list, the names of records, the path text
// and the change counter.
#include "components/component.h"

#include <new>

#include "components/layout.h"
#include "components/living.h"
#include "components/name_index.h"
#include "support/memory.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

component root_record;
bool root_made = false;
std::uint64_t records_made = 0;
linked_list containers;

constexpr int PATH_LEVELS = 16;

} // namespace

int name_length(const component* c) {
    const lstring& n = effective_name(c);
    return lchar_length(n.start, n.end);
}

char16_t* write_name(char16_t* out, const component* c) {
    const lstring& n = effective_name(c);
    int length = lchar_length(n.start, n.end);
    lchar_to_wide_buffer(out, length + 1, n.start, n.end);
    return out + length;
}

component* root_container() {
    if (!root_made) {
        root_record = component{};
        root_record.state = CREATED;
        root_record.inners.compare = compare_components;
        root_record.serial = ++records_made;
        root_made = true;
    }
    return &root_record;
}

std::uint64_t detail::record_generation = 1;

void release_decoded(component* c) {
    records_changed();
    if (c->decoded != nullptr && c->decoded != NOT_DECODED)
        mem_resize(c->decoded, 0, "decoded code");
    c->decoded = nullptr;
    c->decoded_code = nullptr;
    c->calls = 0;
}

namespace {

// A new record of that name and key below the parent, among the living but
// in no tree yet; null when memory ran out.
component* new_record(component* parent, lstring name, const name_key& key) {
    void* element = avl_new_node(nullptr, sizeof(component));
    if (element == nullptr) return nullptr;
    auto* c = new (element) component();
    c->inners.compare = compare_components;
    c->serial = ++records_made;
    c->parent = parent;
    c->name2 = name;
    c->name_prefix = key.prefix;
    c->name_prefix2 = key.prefix2;
    c->name_short = key.length;
    c->state = CREATED;
    if (!living_add(c)) {
        avl_free_node(c);
        return nullptr;
    }
    return c;
}

} // namespace

component* component_create(component* parent, lstring name) {
    if (parent == nullptr) return root_container();
    component* c = new_record(parent, name, key_of(name));
    if (c == nullptr) return nullptr;
    if (inners_insert(parent, c) != nullptr) {
        living_remove(c);
        avl_free_node(c);
        return nullptr;
    }
    index_add(c);
    lookups_changed();
    return c;
}

component* component_create_new(component* parent, lstring name, component** existing) {
    *existing = nullptr;
    if (parent == nullptr) return root_container();
    name_key key = key_of(name);
    inner_place p = inner_place_for(parent, name, key);
    if (p.equal != nullptr) {
        *existing = p.equal;
        return nullptr;
    }
    // Making the record changes no tree: the place found stays.
    component* c = new_record(parent, name, key);
    if (c == nullptr) return nullptr;
    avl_attach(&parent->inners, p.parent, p.side, c);
    index_add(c);
    lookups_changed();
    return c;
}

void component_delete(component* c) {
    if (c == nullptr) return;
    // No lookup kept may give it any more.
    lookups_changed();
    // Out of the name index while its name is still there.
    index_remove(c);
    // 1. The inners, each told first that it has no parent, so that it leaves
    // the tree being walked alone; the tree then releases the records.
    for (component* inner : elements_of<component>(c->inners)) {
        index_remove(inner);
        inner->parent = nullptr;
        component_delete(inner);
    }
    avl_clear(&c->inners);
    // 2. Whoever inherits from c loses its type.
    for (component* x : pointers_of<component>(c->inherits))
        x->type1 = nullptr;
    avl_clear(&c->inherits);
    // 3. Dependencies, both directions.
    for (component* x : pointers_of<component>(c->depOnMe))
        record_set_remove(&x->depend1, c);
    for (component* x : pointers_of<component>(c->depend1))
        record_set_remove(&x->depOnMe, c);
    avl_clear(&c->depend1);
    avl_clear(&c->depend2);
    avl_clear(&c->depOnMe);
    avl_clear(&c->replacement);
    // 4. The container list.
    if (c->zfet1.start != nullptr) container_list_remove(c);
    // 5. Texts, code and the separate cache block.
    release_range(c->name1);
    release_range(c->name2);
    release_range(c->text1);
    release_range(c->text2);
    release_range(c->zfet1);
    release_range(c->zfet2);
    layout_free(c->layout);
    c->layout = nullptr;
    release_decoded(c);
    release_code(c->oper1);
    release_code(c->oper2);
    release_parameters(c->para1);
    release_parameters(c->para2);
    if (c->cache != nullptr && c->cache != c->cache_inline) mem_resize(c->cache, 0, "cache");
    c->cache = nullptr;
    c->cache_words = 0;
    // 6. The living records: a handle of it names none from now on.
    living_remove(c);
    // 7. The type's inherits.
    if (c->type1 != nullptr) record_set_remove(&c->type1->inherits, c);
    c->type1 = nullptr;
    // 8. The record itself.
    if (c == &root_record) {
        root_record = component{};
        root_made = false;
    } else if (c->parent != nullptr) {
        avl_remove_node(&c->parent->inners, c);
    }
}

Word* path_text(Word* out, const component* c) {
    if (out == nullptr) return nullptr;
    const component* levels[PATH_LEVELS];
    int n = 0;
    std::size_t units = 0;
    for (const component* k = c; k != nullptr && k->parent != nullptr && n < PATH_LEVELS;
         k = k->parent) {
        levels[n++] = k;
        units += 1 + static_cast<std::size_t>(name_length(k));
    }
    // Header, element header, the units with their terminator, the trailer.
    if (!stack_fits(out, 3 + (units + 2) / 2)) return stack_full_error(out);
    char16_t* p = string_chars(out);
    *p = 0;
    for (int i = n - 1; i >= 0; --i) {
        *p++ = u'|';
        p = write_name(p, levels[i]);
    }
    *p = 0;
    return string_finish(out, p);
}

std::uint32_t detail::change_count = 0;

linked_list& container_list() {
    return containers;
}

bool in_container_list(const component* c) {
    return list_find(&containers, 0, compare_pointers, &c) != nullptr;
}

bool container_list_add(component* c) {
    if (c == nullptr) return false;
    if (in_container_list(c)) return true;
    void* node = list_new_node(&c, sizeof c);
    if (node == nullptr) return false;
    list_push_front(&containers, node);
    return true;
}

void container_list_remove(component* c) {
    void* e = list_find(&containers, 0, compare_pointers, &c);
    if (e != nullptr) list_delete(&containers, e);
}

const char* access_name(std::int32_t access) {
    static const char* const names[] = {"Private", "Enclosed", "Protected", "Public", "Replace"};
    return access >= 0 && access <= ACCESS_REPLACE ? names[access] : "NULL_ACCESS";
}

const char16_t* access_name_wide(std::int32_t access) {
    static const char16_t* const names[] = {u"Private", u"Enclosed", u"Protected", u"Public",
                                            u"Replace"};
    return access >= 0 && access <= ACCESS_REPLACE ? names[access] : u"NULL_ACCESS";
}

const char* state_name(std::uint32_t state) {
    static const char* const names[] = {"ISPARSE", "DOPARSE", "NOPARSE", "ISFOUND",
                                        "DOFOUND", "NOFOUND", "CREATED"};
    return state <= CREATED ? names[state] : "NULL_STATE";
}

void release_components() {
    if (root_made) component_delete(&root_record);
    list_clear(&containers);
    index_release();
    living_release();
}

} // namespace zfet
