// The front door over the engine's entry points (components/entry.h): handles
// resolved through the living records, texts in and out as host strings.
//
// The process-wide state of the engine and where it lives (one thread owns
// the engine; none of this is shared with another):
//   the evaluation stack stackArray, its size and limit    values/stack.cpp
//   the name and message tables, and what was loaded      tables/tables.cpp
//   the token records (the lexer rewrites the internal    tables/tokens.cpp
//     ones per token)
//   the dispatch table from IDs to operations (constant)  operations/dispatch.cpp
//   the root container and everything below it, the       components/component.cpp
//     container list and the change counter
//   the change set of the update in progress, and its     components/update.cpp
//     failure and removal flags
//   the number of evaluations running (eval, call)        components/entry.cpp
//   the depth a nested run of eval or call() counts from  interpreter/interpret.cpp
//   the current host (EngineHost) and the minimal host    values/host.cpp
//   the source-name table, the scratch lchar string and   support/lchar.cpp
//     the shared conversion buffers of positioned text
//   the shared text buffers and number text slots         support/text.cpp
//   the encoding of the last file read, the base          support/textfile.cpp
//     directory and the full-path buffer
//   the low end of the engine thread's stack (per thread) support/host_stack.cpp
//   the path |GLOBAL.ZFET as positioned text (constant)   compiler/lexer.cpp
//   the operators by first unit, keywords and words by    tables/tokens.cpp
//     hash (made at engine start from the loaded names)
//   the index of inner records by parent and name, and    components/component.cpp
//     the count of records made (their creation order)
//   the living records by creation serial                 components/living.cpp
//   whether an update compiles without nesting           components/prepare.cpp
//   where the caller of every frame goes on (decoded)     interpreter/interpret.cpp
//   the cancel request and whether the common loop runs   interpreter/interpret.cpp
//   the limit a call checks its frame against (null     values/stack.cpp
//     while calls are held for a cancel)
//   the generation of the records' call rules             components/component.cpp
//   whether the kernels of plain members are used          operations/operand.cpp
//   the pools of small nodes (chunks kept for the process) support/memory.cpp
#include "engine/api.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "compiler/compile.h"
#include "components/component.h"
#include "components/definition.h"
#include "components/entry.h"
#include "components/layout.h"
#include "components/living.h"
#include "components/lookup.h"
#include "components/prepare.h"
#include "interpreter/control.h"
#include "interpreter/interpret.h"
#include "operations/operations.h"
#include "operations/read_numbers.h"
#include "support/lchar.h"
#include "support/list.h"
#include "support/memory.h"
#include "support/text.h"
#include "tables/tables.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::engine {

namespace {

constexpr char16_t NOT_FOUND[] = u"ZFET Error: container cannot be found.";

component* record_of(handle h) {
    return living_record(h.serial);
}

handle handle_for(const component* c) {
    return handle{c != nullptr ? c->serial : 0};
}

// The units of a host text up to its first 0 (the engine's texts end there).
std::size_t units_of(std::u16string_view text) {
    return wide_find(text.data(), text.size(), 0);
}

// A host text as positioned characters of its own, up to its first 0 unit;
// {null, null} when memory ran out.
lstring chain_of(std::u16string_view text, const char16_t* source) {
    return lchar_from_units(text.data(), units_of(text), source);
}

// A host text up to its first 0 unit, terminated, in a block of the
// engine's memory (tag "wchar"): what the engine reads as a name or a text
// comes through the engine's allocator, whose failure is an error value.
char16_t* terminated_copy(std::u16string_view text) {
    std::size_t n = units_of(text);
    auto* copy = static_cast<char16_t*>(
        mem_resize(nullptr, static_cast<long long>((n + 1) * sizeof(char16_t)), "wchar"));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), n * sizeof(char16_t));
    copy[n] = 0;
    return copy;
}

// A range as a host text, through a block of the engine's memory, so that a
// text that cannot be made is a failure (its error at out when out is
// given) rather than an empty text.
std::optional<std::u16string> text_of(Word* out, const lchar* start, const lchar* end) {
    if (at_end(start, end)) return std::u16string();
    owned_block<char16_t> copy(lchar_to_wide_copy(start, end), "wchar");
    if (!copy) {
        if (out != nullptr) error_out_of_memory(out);
        return std::nullopt;
    }
    return std::u16string(copy.get());
}

std::optional<std::u16string> text_of(Word* out, const lstring& s) {
    return text_of(out, s.start, s.end);
}

// The record of a handle that must name one: null with "cannot be found"
// at out otherwise.
component* needed(Word* out, handle h) {
    component* c = record_of(h);
    if (c == nullptr && out != nullptr) error_make_text(out, NOT_FOUND);
    return c;
}

component* first_listed() {
    return static_cast<component*>(pointer_set_value(list_first(&container_list())));
}

// The name of a \zfet block: the string of its `name` statement, empty when
// it has none or the block does not read; null when memory ran out.
std::optional<std::u16string> block_name(Word* scratch, lstring block) {
    std::optional<std::u16string> name = std::u16string();
    linked_list inner;
    if (split_statements(scratch, block, &inner)) {
        for (auto* s = static_cast<statement*>(list_first(&inner)); s != nullptr;
             s = static_cast<statement*>(list_next(s))) {
            lstring string;
            if (!s->block && lchar_compare_narrow(s->name.start, s->name.end, "name") == 0 &&
                direct_string_check(scratch, s->value, &string))
                name = text_of(scratch, string);
        }
    }
    list_clear(&inner);
    return name;
}

} // namespace

bool start(std::size_t words) {
    stack_allocate(words);
    if (stack_array() == nullptr) {
        stop();
        return false;
    }
    // A load error lands at the start of the stack; the start goes on.
    load_tables(stack_array());
    return true;
}

void stop() {
    release_components();
    stack_release();
    release_text_storage();
    release_compile_nodes();
}

handle root() {
    return handle_for(root_container());
}

handle handle_of(const component* record) {
    return handle_for(record);
}

bool exists(handle h) {
    return record_of(h) != nullptr;
}

bool is_container(Word* out, handle h) {
    component* c = record_of(h);
    if (c == nullptr) return false;
    if (in_container_list(c)) return true;
    if (out != nullptr) error_make_text(out, NOT_FOUND);
    return false;
}

bool is_root(handle h) {
    component* c = record_of(h);
    return c != nullptr && c->parent == nullptr;
}

bool has_definition(handle h) {
    component* c = record_of(h);
    return c != nullptr && is_container_record(c);
}

bool has_name(handle h, std::u16string_view name) {
    component* c = record_of(h);
    if (c == nullptr) return false;
    const lstring& n = effective_name(c);
    std::size_t units = units_of(name), i = 0;
    for (const lchar* p = n.start; !at_end(p, n.end); p = p->next, ++i)
        if (i == units || p->ch != name[i]) return false;
    return i == units;
}

bool is_of_type(handle c, handle type) {
    component* t = record_of(type);
    if (t == nullptr) return false;
    // A type chain is finite, but a broken one must not hang the host.
    component* k = record_of(c);
    for (int steps = 0; k != nullptr && steps < 100000; ++steps) {
        if (k == t) return true;
        k = effective_type(k);
    }
    return false;
}

std::optional<std::u16string> name(Word* out, handle h) {
    component* c = needed(out, h);
    if (c == nullptr) return std::nullopt;
    return text_of(out, effective_name(c));
}

std::optional<std::u16string> definition(Word* out, handle h) {
    component* c = needed(out, h);
    if (c == nullptr || !is_container(out, h)) return std::nullopt;
    // The layout holds the committed text as units; a block of the engine's
    // memory of that size is asked for all the same (and given back unused),
    // so that memory running out is a failure here as for any text.
    if (c->layout != nullptr && !has_pending_name(c)) {
        std::size_t n = c->layout->length;
        if (!owned_block<char16_t>(n + 1, "wchar")) {
            if (out != nullptr) error_out_of_memory(out);
            return std::nullopt;
        }
        return std::u16string(c->layout->text, n);
    }
    return text_of(out, effective_definition(c));
}

std::optional<std::u16string> path(Word* out, handle h) {
    component* c = needed(out, h);
    if (c == nullptr) return std::nullopt;
    Word* end = path_text(out, c);
    if (!is_string(value_back(end))) return std::nullopt;
    return std::u16string(string_chars(out), string_length(out));
}

handle find_by_path(Word* out, std::u16string_view path) {
    lstring chars = chain_of(path, u"path name");
    if (chars.start == nullptr) {
        error_out_of_memory(out);
        return {};
    }
    component* c = zfet::find_by_path(out, nullptr, chars, FIND_QUIET);
    lchar_free(chars.start, nullptr);
    return handle_for(c);
}

handle first_container() {
    return handle_for(first_listed());
}

handle rotate_containers(bool backwards) {
    linked_list& list = container_list();
    if (list.count == 0) return {};
    if (backwards) {
        list_push_back(&list, list_pop_front(&list));
    } else {
        list_push_front(&list, list_pop_back(&list));
    }
    return first_container();
}

bool show_first(handle h) {
    component* c = record_of(h);
    if (c == nullptr) return false;
    linked_list& list = container_list();
    void* e = list_find(&list, 0, compare_pointers, &c);
    if (e == nullptr) return false;
    // Moved, not made again: the move cannot run out of memory.
    list_push_front(&list, list_unlink(&list, e));
    return true;
}

handle define(Word* out, handle existing, std::u16string_view text, std::u16string_view source_name,
              std::span<const text_span> spans) {
    owned_block<char16_t> source(terminated_copy(source_name), "wchar");
    if (!source) {
        error_out_of_memory(out);
        return {};
    }
    if (spans.empty()) {
        // The update reads the units up to a 0 among them itself.
        return handle_for(
            parse_container_text(out, record_of(existing), text.data(), text.size(), source.get()));
    }
    lstring chars = chain_of(text, source.get());
    if (chars.start != nullptr) {
        // The characters by their offsets, the terminator last.
        std::size_t n = units_of(text) + 1;
        owned_block<lchar*> at(n, "lchar offsets");
        if (!at) {
            lchar_free(chars.start, nullptr);
            error_out_of_memory(out);
            return {};
        }
        std::size_t i = 0;
        for (lchar* p = chars.start; p != nullptr && i < n; p = p->next)
            at[i++] = p;
        // A span's source name is entered before it is given, so that one
        // that cannot be entered fails the definition instead of leaving
        // its characters without a source (and a container without a name).
        for (const text_span& s : spans) {
            if (s.source != nullptr && s.source[0] != 0 && source_index(s.source) == 0) {
                lchar_free(chars.start, nullptr);
                error_out_of_memory(out);
                return {};
            }
        }
        // The terminator keeps the position it has.
        for (const text_span& s : spans)
            if (s.begin < s.end && s.end < n)
                lchar_set_positions(at[s.begin], at[s.end - 1], s.line, s.column, s.source);
    }
    return handle_for(parse_container(out, record_of(existing), chars));
}

handle define_checked(Word* out, std::u16string_view text, std::u16string_view source_name,
                      const definition_check& check) {
    owned_block<char16_t> source(terminated_copy(source_name), "wchar");
    if (!source) {
        error_out_of_memory(out);
        return {};
    }
    lstring chars = chain_of(text, source.get());
    // The check runs inside the update: what it cannot allocate fails the
    // update, which rolls back, instead of leaving it half made.
    auto run = [](Word* at, component* k, const void* context) {
        try {
            return (*static_cast<const definition_check*>(context))(at, handle_for(k));
        } catch (const std::bad_alloc&) {
            error_out_of_memory(at);
            return false;
        }
    };
    return handle_for(parse_container(out, nullptr, chars, run, &check));
}

std::optional<std::vector<text_statement>> statements(Word* out, std::u16string_view text,
                                                      std::u16string_view source_name) {
    owned_block<char16_t> source(terminated_copy(source_name), "wchar");
    lstring chars = source ? chain_of(text, source.get()) : lstring{};
    if (chars.start == nullptr) {
        error_out_of_memory(out);
        return std::nullopt;
    }
    // The statements and the characters go back to the engine whatever
    // happens to the result.
    struct held {
        lstring chars;
        linked_list list;
        ~held() {
            list_clear(&list);
            lchar_free(chars.start, nullptr);
        }
    } h{chars, {}};
    linked_list& list = h.list;
    // Where a character stands in the text: the statements stop in text
    // order, so the walk goes on from the last one found.
    const lchar* cursor = chars.start;
    std::size_t cursor_offset = 0;
    auto offset = [&](const lchar* stop) -> std::size_t {
        for (int pass = 0; pass < 2; ++pass) {
            for (; cursor != nullptr; cursor = cursor->next, ++cursor_offset)
                if (cursor == stop) return cursor_offset;
            cursor = chars.start;
            cursor_offset = 0;
        }
        return 0;
    };

    std::optional<std::vector<text_statement>> result;
    if (split_statements(out, chars, &list)) {
        result.emplace();
        for (auto* s = static_cast<statement*>(list_first(&list)); s != nullptr;
             s = static_cast<statement*>(list_next(s))) {
            std::optional<std::u16string> name =
                s->block ? block_name(out, s->value) : text_of(out, s->name);
            if (!name) {
                result.reset();
                break;
            }
            const lchar* stop = s->block ? s->value.end->next : s->value.end;
            result->push_back(text_statement{std::move(*name), s->block, offset(stop)});
        }
    }
    return result;
}

namespace {

text_place place_of(const lchar* c) {
    text_place p;
    if (c == nullptr || c->ch == 0) return p;
    p.line = c->line;
    p.column = c->column;
    if (const char16_t* s = zfet::source_name(c)) p.source = s;
    return p;
}

// The last character of a range, null for an empty one.
const lchar* last_of(const lstring& s) {
    const lchar* last = nullptr;
    for (const lchar* c = s.start; !at_end(c, s.end); c = c->next)
        last = c;
    return last;
}

} // namespace

std::vector<member> members(handle container) {
    std::vector<member> list;
    component* k = record_of(container);
    if (k == nullptr || !is_container_record(k)) return list;
    for (const component* c : elements_of<const component>(k->inners)) {
        const lstring& n = effective_name(c);
        if (c->state == NOFOUND || lstring_empty(n)) continue;
        std::optional<std::u16string> text = text_of(nullptr, n);
        if (!text) continue; // a name that cannot be made is left out
        member m;
        m.record = handle_for(c);
        m.name = std::move(*text);
        m.container = is_container_record(c);
        m.parameters = effective_parameters(c).count != 0;
        m.at = place_of(n.start);
        const lstring& body = m.container           ? effective_definition(c)
                              : has_pending_name(c) ? c->text2
                                                    : c->text1;
        m.first = place_of(body.start);
        m.last = place_of(last_of(body));
        if (m.container) m.type = handle_for(effective_type(c));
        list.push_back(std::move(m));
    }
    std::sort(list.begin(), list.end(),
              [](const member& a, const member& b) { return a.record.serial < b.record.serial; });
    return list;
}

void forget_cached_results() {
    change_counter(true);
}

Word* evaluate(Word* out, handle c, Word* argument) {
    return evaluate_container(out, record_of(c), argument);
}

Word* evaluate_member(Word* out, handle container, std::u16string_view name) {
    component* k = record_of(container);
    if (k == nullptr || !is_container_record(k)) return error_make_text(out, NOT_FOUND);
    lstring n = chain_of(name, nullptr);
    if (n.start == nullptr) return error_out_of_memory(out);
    lchar_set_positions(n.start, nullptr, 1, 1, nullptr);
    component* c = find_component(out, k, n);
    lchar_free(n.start, nullptr);
    if (c == nullptr || prepare_component(out, c) == nullptr) return after_value(out);
    return evaluate_component(out, k, c, nullptr);
}

Word* evaluate_text(Word* out, std::u16string_view text, std::u16string_view source_name,
                    Word* argument) {
    owned_block<char16_t> t(terminated_copy(text), "wchar");
    owned_block<char16_t> source(terminated_copy(source_name), "wchar");
    if (!t || !source) return error_out_of_memory(out);
    return zfet::evaluate_text(out, t.get(), source.get(), argument);
}

written write_back(Word* out, handle c) {
    component* k = record_of(c);
    if (k == nullptr) return written::nothing;
    // The scratch starts as no error: an error there afterwards is the
    // write-back's own.
    push_bool(out, true);
    if (apply_replacements(out, k)) return written::some;
    return is_error_header(out[0]) ? written::failed : written::nothing;
}

removal remove(Word* out, handle c) {
    if (needed(out, c) == nullptr) return removal::failed;
    push_bool(out, true);
    if (remove_container(out, record_of(c))) return removal::removed;
    return is_error_header(out[0]) ? removal::failed : removal::cancelled;
}

std::optional<std::vector<Word>> keep_value(Word* v, Word* scratch) {
    Word* end = deep_copy(scratch, v);
    if (is_error_header(*scratch)) return std::nullopt;
    return std::vector<Word>(scratch, end - 1);
}

Word* push_kept(Word* top, const std::vector<Word>& kept) {
    if (!stack_fits(top, kept.size() + 1)) return stack_full_error(top);
    std::copy(kept.begin(), kept.end(), top);
    top[kept.size()] = trailer_word(Word(kept.size()));
    return top + kept.size() + 1;
}

Word* add(Word* top) {
    return op_add(top);
}

Word* divide_per_value(Word* top) {
    return op_div2(top);
}

bool read_integers(Word* top, Word rows, Word columns, std::int32_t* out, const char* name) {
    return zfet::read_integers(top, rows, columns, out, name);
}

void request_cancel(bool on) {
    zfet::request_cancel(on);
}

bool cancel_requested() {
    return zfet::cancel_requested();
}

std::vector<std::u16string> completion_names() {
    std::vector<std::u16string> names;
    lstring global = lchar_from_wide(nullptr, nullptr, u"|GLOBAL.ZFET", nullptr);
    component* g = global.start != nullptr
                       ? zfet::find_by_path(nullptr, nullptr, global, FIND_QUIET)
                       : nullptr;
    lchar_free(global.start, nullptr);
    if (g != nullptr) {
        for (const component* k : elements_of<const component>(g->inners)) {
            const lstring& n = effective_name(k);
            if (k->state == NOFOUND || effective_access(k) < ACCESS_PUBLIC || lstring_empty(n))
                continue;
            // Completion does without a name that cannot be made.
            if (std::optional<std::u16string> t = text_of(nullptr, n)) names.push_back(*t);
        }
    }
    for (Word id = 0; id < NAME_IDS; ++id) {
        const char16_t* w = id_name(id);
        if ((w[0] >= u'a' && w[0] <= u'z') || (w[0] >= u'A' && w[0] <= u'Z')) names.emplace_back(w);
    }
    return names;
}

std::u16string_view imaginary_unit() {
    return id_name(Const_i);
}

bool records_consistent() {
    return zfet::records_consistent();
}

token_state tokenize_line(std::u16string_view line, token_state state,
                          std::vector<token_span>* tokens) {
    return zfet::tokenize_line(line.data(), std::int32_t(line.size()), state,
                               [&](const token_span& span) { tokens->push_back(span); });
}

} // namespace zfet::engine
