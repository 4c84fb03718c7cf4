// The records' diagnostics: the consistency check of the record invariants
// and the dump to standard output.
#include "components/check.h"

#include <cstdio>
#include <initializer_list>

#include "components/layout.h"
#include "components/name_index.h"
#include "support/avl.h"
#include "support/text.h"
#include "values/convert.h"

namespace zfet {

namespace {

// Works on one container record and, through its inners, on the tree below it, taking each record
// as const. The dump prints a field per line and mostly leaves out those that are empty. The check
// answers with a bare false at the first broken rule, without saying which. It tests a record's
// own ranges and sets first, because the later steps read names and walk those sets to compare
// links with other records, and it goes down into the inners last.
const char* narrow_name(const component* c) {
    const lstring& n = effective_name(c);
    return to_utf8(lchar_to_wide(n.start, n.end));
}

// A chain walk from start must reach end (or, without an end, a terminator)
// with every link mirrored; a loop in the chain is caught by Brent's method.
bool range_well_formed(const lstring& s) {
    if (s.start == nullptr) return s.end == nullptr;
    const lchar* slow = s.start;
    unsigned steps = 0, power = 1;
    for (const lchar* c = s.start;;) {
        // Tested before c is read, so a given end is exclusive and its character never looked at.
        // Without an end, a null link matches here too, so the next test only fails a bounded
        // range that runs out early.
        if (c == s.end) return true;
        if (c == nullptr) return false;
        // A terminator met before a given end means that the end is not on this chain.
        if (c->ch == 0) return s.end == nullptr;
        if (c->next != nullptr && c->next->prev != c) return false;
        c = c->next;
        // Slow jumps to c after 1, 2, 4 and so on steps, so it rests on elements 0, 1, 3, 7. In a
        // ring of three it moves to 1, then back to 0, and c meets it there three steps later.
        if (c == slow) return false;
        if (++steps == power) {
            slow = c;
            power <<= 1;
            steps = 0;
        }
    }
}

void put_prefix(const char* prefix, int times) {
    for (int i = 0; i < times; ++i)
        std::fputs(prefix, stdout);
}

void dump_range(const char* prefix, int times, const char* field, const lstring& s) {
    if (s.start == nullptr) return;
    put_prefix(prefix, times);
    // The marker !str.end shows a range without an end, which runs to its terminator.
    std::printf(" component->%s     = '%s' %d:%d %s\n", field,
                to_utf8(lchar_to_wide(s.start, s.end)), s.start->line, s.start->column,
                s.end == nullptr ? "!str.end" : "");
}

// The field is given with the padding that aligns its '='.
void dump_count(const char* prefix, int times, const char* field, const avl_tree& set) {
    if (set.count == 0) return;
    put_prefix(prefix, times);
    std::printf(" component->%s= %ld\n", field, static_cast<long>(set.count));
}

} // namespace

// Depth is also the number of prefixes before each line: 0 prints none, and each level of inners
// gets one more. A negative depth prints one.
void component_dump(const char* prefix, int depth, const component* c) {
    if (c == nullptr) return;
    if (prefix == nullptr) prefix = "";
    int times = depth < 0 ? 1 : depth;
    put_prefix(prefix, times);
    std::printf(" component            = %p\n", static_cast<const void*>(c));
    if (c->type1 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->type1     = '%s'\n", narrow_name(c->type1));
    }
    if (c->type2 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->type2     = '%s'\n", narrow_name(c->type2));
    }
    dump_range(prefix, times, "name1", c->name1);
    dump_range(prefix, times, "name2", c->name2);
    dump_range(prefix, times, "text1", c->text1);
    dump_range(prefix, times, "text2", c->text2);
    if (c->zfet1.start != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->zfet1     = true, end=%d\n", c->zfet1.end != nullptr ? 1 : 0);
    }
    if (c->zfet2.start != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->zfet2     = true, end=%d\n", c->zfet2.end != nullptr ? 1 : 0);
    }
    if (c->para1.count != 0) {
        put_prefix(prefix, times);
        std::printf(" component->para1     = true\n");
    }
    if (c->para2.count != 0) {
        put_prefix(prefix, times);
        std::printf(" component->para2     = true\n");
    }
    put_prefix(prefix, times);
    std::printf(" component->access    = %s\n", access_name(effective_access(c)));
    put_prefix(prefix, times);
    std::printf(" component->state     = %s\n", state_name(c->state));
    put_prefix(prefix, times);
    std::printf(" component->parent    = %p\n", static_cast<const void*>(c->parent));
    if (c->oper1 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->oper1     = %p\n", static_cast<const void*>(c->oper1));
    }
    if (c->oper2 != nullptr) {
        put_prefix(prefix, times);
        std::printf(" component->oper2     = %p\n", static_cast<const void*>(c->oper2));
    }
    if (c->replace != 0) {
        put_prefix(prefix, times);
        std::printf(" component->replace   = %d\n", c->replace);
    }
    dump_count(prefix, times, "depOnMe   ", c->depOnMe);
    dump_count(prefix, times, "depend1   ", c->depend1);
    dump_count(prefix, times, "depend2   ", c->depend2);
    dump_count(prefix, times, "replacement ", c->replacement);
    dump_count(prefix, times, "inherits  ", c->inherits);
    dump_count(prefix, times, "inners    ", c->inners);
    std::printf("\n");
    // From 0 upwards the whole tree is printed. With -1 the inners get -2, which fails this test,
    // so the output stops after the record and its direct inners.
    if (depth == -1 || depth >= 0) {
        int inner_depth = depth == -1 ? -2 : depth + 1;
        for (component* inner : elements_of<component>(c->inners))
            component_dump(prefix, inner_depth, inner);
    }
}

bool component_check(const component* c, bool recursive, bool committed_only) {
    if (c == nullptr) return false;
    for (const lstring* s : {&c->name1, &c->name2, &c->text1, &c->text2, &c->zfet1, &c->zfet2})
        if (!range_well_formed(*s)) return false;
    for (const avl_tree* t : {&c->replacement, &c->inners})
        if (!avl_check(t)) return false;
    for (const avl_tree* t : {&c->depOnMe, &c->depend1, &c->depend2, &c->inherits})
        if (!keyed_set_check(t)) return false;
    // Holds in one direction only: a listed record without a zfet1 does not fail here.
    if (c->zfet1.start != nullptr && !in_container_list(c)) return false;
    // Dependencies must be recorded on both sides, since component_delete uses each side to find
    // and clear the other. A one-sided link would leave a pointer to a deleted record.
    for (component* x : pointers_of<component>(c->depOnMe))
        if (!record_set_contains(&x->depend1, c)) return false;
    for (component* x : pointers_of<component>(c->depend1))
        if (!record_set_contains(&x->depOnMe, c)) return false;
    // Looking the name up must lead back to this very record, not to none or to another of the
    // same name. The root has no parent and skips this.
    if (c->parent != nullptr && inner_by_name(c->parent, effective_name(c)) != c) return false;
    // The key fields are copies taken from the name when the record is made, so a name changed
    // without them fails here.
    name_key key = key_of(effective_name(c));
    if (key.prefix != c->name_prefix || key.prefix2 != c->name_prefix2 ||
        key.length != c->name_short)
        return false;
    if (c->type1 != nullptr && !record_set_contains(&c->type1->inherits, c)) return false;
    for (component* x : pointers_of<component>(c->inherits))
        if (x->type1 != c) return false;
    if (committed_only && !layout_check(c)) return false;
    // A pending type2 or para2 is not among the conditions.
    if (committed_only &&
        (c->name2.start != nullptr || c->text2.start != nullptr || c->zfet2.start != nullptr ||
         c->oper2 != nullptr || c->depend2.count != 0))
        return false;
    const component* previous = nullptr;
    for (const component* inner : elements_of<const component>(c->inners)) {
        if (inner->parent != c) return false;
        // Neighbours must strictly ascend, so two inners that compare equal fail as well as two in
        // the wrong order.
        if (previous != nullptr && compare_components(previous, inner, 0) >= 0) return false;
        previous = inner;
        if (recursive && !component_check(inner, true, committed_only)) return false;
    }
    return true;
}

} // namespace zfet
