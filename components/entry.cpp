// The engine entry points: building, evaluating, reading back, writing back
// and removing containers, and the throw-away container of a text.
#include "components/entry.h"

#include "components/check.h"
#include "components/layout.h"
#include "components/removal.h"
#include "components/replacement.h"
#include "components/update.h"
#include "interpreter/interpret.h"
#include "interpreter/machine.h"
#include "support/text.h"
#include "values/code.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// Entry frame, the call and end instructions, and the argument (an absolute
// pointer with its trailer, or the empty tuple with its trailer).
constexpr Word CALL_PROGRAM_WORDS = 1 + CALL_OPERANDS + 1;
constexpr Word ENTRY_WORDS = FRAME_WORDS + CALL_PROGRAM_WORDS + 4;

constexpr char16_t NOT_FOUND[] = u"ZFET Error: container cannot be found.";
constexpr char16_t EMPTY_INPUT[] = u"Empty input.";

int evaluations = 0;

// The containers with a definition text under c, c included.
int containers_below(const component* c) {
    int n = c->zfet1.start != nullptr ? 1 : 0;
    for (const component* inner : elements_of<const component>(c->inners))
        n += containers_below(inner);
    return n;
}

// The handle check of the entry points that must leave a value at out: a
// null handle is refused with the same error.
bool valid_handle(Word* out, component* c) {
    if (is_container(out, c)) return true;
    if (c == nullptr) error_make_text(out, NOT_FOUND);
    return false;
}

} // namespace

bool records_consistent() {
    component* root = root_container();
    // Every record checks itself against its relations; the container list
    // holds exactly the containers of the tree (each of those is in it).
    return component_check(root, true, true) &&
           container_list().count == containers_below(root) - (root->zfet1.start != nullptr);
}

int evaluation_depth() {
    return evaluations;
}

bool is_container(Word* out, component* c) {
    if (c == nullptr) return false;
    if (in_container_list(c)) return true;
    error_make_text(out, NOT_FOUND);
    return false;
}

component* parse_container(Word* out, component* c, lstring text) {
    return parse_container(out, c, text, nullptr, nullptr);
}

component* parse_container(Word* out, component* c, lstring text, container_check check,
                           const void* context) {
    if (c != nullptr && !is_container(out, c)) {
        lchar_free(text.start, text.end);
        return nullptr;
    }
    // Every text that was made has at least its terminator: none at all
    // means that memory ran out while it was made.
    if (text.start == nullptr) {
        error_out_of_memory(out);
        return nullptr;
    }
    if (lchar_is_blank(text.start, text.end, 0)) {
        error_make_text(out, EMPTY_INPUT);
        lchar_free(text.start, text.end);
        return nullptr;
    }
    const char16_t* source = source_name(text.start);
    lstring name = source != nullptr && source[0] != 0
                       ? lchar_from_wide(nullptr, nullptr, source, source)
                       : lstring{};
    if (source != nullptr && source[0] != 0 && name.start == nullptr) {
        error_out_of_memory(out);
        lchar_free(text.start, text.end);
        return nullptr;
    }
    component* parent = c != nullptr ? c->parent : root_container();
    component* k = build_container(out, parent, name, text);
    if (k != nullptr && prepare_all(out) && (check == nullptr || check(out, k, context))) {
        finish(true);
        return k;
    }
    finish(false);
    return nullptr;
}

component* parse_container_text(Word* out, component* c, const char16_t* text,
                                const char16_t* source) {
    return parse_container_text(out, c, text, wide_length(text), source);
}

component* parse_container_text(Word* out, component* c, const char16_t* text, std::size_t units,
                                const char16_t* source) {
    if (c != nullptr && !is_container(out, c)) return nullptr;
    // The blanks at the start, then the rest up to a 0.
    std::size_t length = 0;
    auto is_blank = [](char16_t u) { return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r'; };
    while (length < units && text[length] != 0 && is_blank(text[length]))
        ++length;
    bool blank = length == units || text[length] == 0;
    length += wide_find(text + length, units - length, 0);
    if (blank) {
        error_make_text(out, EMPTY_INPUT);
        return nullptr;
    }
    // A layout counts its units in 32 bits.
    if (length >= UINT32_MAX) {
        error_out_of_memory(out);
        return nullptr;
    }
    // A text like the one before, given under the same source name: only
    // what changed is read again.
    if (c != nullptr && c->layout != nullptr && c->parent == root_container() &&
        !has_pending_name(c) && evaluation_depth() == 0 && source != nullptr && source[0] != 0 &&
        c->layout->source == source_index(source)) {
        bool whole = false;
        component* k = edit_container(out, c, text, std::uint32_t(length), &whole);
        if (!whole) {
            if (k != nullptr && prepare_all(out)) {
                finish(true);
                return k;
            }
            finish(false);
            return nullptr;
        }
        finish(false);
    }
    lstring chars = lchar_from_units(text, length, source);
    if (chars.start == nullptr) {
        error_out_of_memory(out);
        return nullptr;
    }
    lstring name = source != nullptr && source[0] != 0
                       ? lchar_from_wide(nullptr, nullptr, source, source)
                       : lstring{};
    if (source != nullptr && source[0] != 0 && name.start == nullptr) {
        error_out_of_memory(out);
        lchar_free(chars.start, nullptr);
        return nullptr;
    }
    component* parent = c != nullptr ? c->parent : root_container();
    component* k = build_container(out, parent, name, chars, text, std::uint32_t(length));
    if (k != nullptr && prepare_all(out)) {
        finish(true);
        return k;
    }
    finish(false);
    return nullptr;
}

Word* evaluate_container(Word* out, component* c, Word* argument) {
    if (!valid_handle(out, c)) return after_value(out);
    change_counter(true);
    return evaluate_component(out, c, c, argument);
}

Word* definition_text(Word* out, component* c) {
    if (!valid_handle(out, c)) return after_value(out);
    if (c->layout != nullptr && !has_pending_name(c)) return string_from_wide(out, c->layout->text);
    const lstring& text = effective_definition(c);
    return string_from_lchars(out, text.start, text.end);
}

bool apply_replacements(Word* out, component* c) {
    if (!valid_handle(out, c)) return false;
    return write_back_replacements(out, c);
}

bool remove_container(Word* out, component* c) {
    if (!valid_handle(out, c)) return false;
    return remove_with_dependents(out, c);
}

Word* evaluate_text(Word* out, const char16_t* text, const char16_t* source_name, Word* argument) {
    if (source_name == nullptr || source_name[0] == 0) source_name = u"input";
    lstring chars = lchar_from_wide(nullptr, nullptr, text != nullptr ? text : u"", source_name);
    component* c = parse_container(out, nullptr, chars);
    if (c == nullptr) return after_value(out);
    Word* end = evaluate_container(out, c, argument);
    // Above the result, so that nothing said about the removal overwrites it.
    remove_container(end, c);
    return end;
}

Word* evaluate_component(Word* out, component* context, component* k, Word* argument) {
    if (out == nullptr) return nullptr;
    if (k == nullptr) return after_value(out);
    if (k->state == NOFOUND) return error_make_text(out, u"Error: component->state==NOFOUND.");
    if (!stack_fits(out, ENTRY_WORDS)) return stack_full_error(out);

    Word* frame = out;
    Word placed = CALL_PROGRAM_WORDS + (argument != nullptr ? 4 : 3);
    frame[FRAME_HEADER] = placed << FRAME_DEPTH_SHIFT;
    frame[FRAME_RESULT] = 0;
    frame[FRAME_CALLER] = 0;
    frame[FRAME_TRY] = 0;
    store_frame_address(frame + FRAME_RETURN, nullptr);
    store_frame_address(frame + FRAME_CONTEXT, context);

    Word* code = frame + FRAME_WORDS;
    const lstring& name = effective_name(k);
    Word* end = write_token_instruction(code, Token_call, CALL_OPERANDS, name.start, name.end);
    set_operand_address(code, CALL_TARGET, k);
    *end = instruction_word(Code_end, 0);

    Word* arg = code + CALL_PROGRAM_WORDS;
    if (argument != nullptr) {
        write_absolute_pointer(arg, argument);
    } else {
        push_empty_tuple(arg);
    }
    ++evaluations;
    Word* result_end = interpret(frame, code);
    --evaluations;
    return result_end;
}

} // namespace zfet
