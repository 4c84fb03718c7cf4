// Component calls: by name, by path string, the call setup, the parameter
// match and its error, and the recursion question.
#include "interpreter/call.h"

#include <algorithm>
#include <cstring>

#include "components/lookup.h"
#include "components/path_cache.h"
#include "components/update.h"
#include "support/memory.h"
#include "tables/tables.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

constexpr char16_t NO_COMPONENT[] = u"Error: the instruction names no component.";
constexpr char16_t NO_CODE[] = u"Error: the component has no compiled code.";
constexpr char16_t TOO_MANY_RECURSIONS[] = u"Found too many recursive calls.";
constexpr auto RECURSION_QUESTION = warning_on_token(u"Found too many recursive calls. Continue?");
constexpr char16_t NOT_A_STRING[] = u"Left to operation must evaluate to a string.";
constexpr char16_t EXPECTED_FUNCTION[] = u"Expected a function not a variable.";
constexpr char16_t EXPECTED_VARIABLE[] = u"Expected a variable not a function.";

// The question is formatted in the free stack space above s.top, which itself does not move, so
// nothing has to be released afterwards. Without a token, or without room for the text, the plain
// message is shown instead.
bool recursion_may_go_on(const run_state& s, const Word* instruction) {
    const char16_t* args[] = {RECURSION_QUESTION};
    lchar* first = token_first(instruction);
    lchar* end = token_end(instruction);
    const char16_t* text = TOO_MANY_RECURSIONS;
    if (first != nullptr) {
        // The division rounds down, so the two added words cover the remainder.
        std::size_t words = format_message_at_size(args, 1, first, end) / sizeof(Word) + 2;
        if (stack_fits(s.top, words)) {
            auto* buffer = reinterpret_cast<char16_t*>(s.top);
            format_message_at(buffer, args, 1, first, end);
            text = buffer;
        }
    }
    return engine_host().message_box(u"Warning", text, true);
}

// Walks structure and argument together, depth first, and gives each name the next index k: for
// (a, (b, c)) a is 0, b is 1 and c is 2. A false result may come after some parameters are already
// set, so the caller must not use them then.
bool match(Word* argument, const Word* structure, Word* pointers, Word capacity, Word& k) {
    const Word* st = value_resolve(structure);
    Word* arg = value_resolve(argument);
    if (st == nullptr || arg == nullptr) return false;
    if (is_tuple_header(*st)) {
        Word n = tuple_count(st);
        if (!is_tuple_header(*arg) || tuple_count(arg) != n) return false;
        // The members begin after two words, the tuple's header and its size.
        const Word* s_slot = st + 2;
        Word* a_slot = arg + 2;
        for (Word i = 0; i < n; ++i) {
            if (!match(a_slot, s_slot, pointers, capacity, k)) return false;
            s_slot = value_next(s_slot);
            a_slot = value_next(a_slot);
        }
        return true;
    }
    // A name takes the whole argument at its place, whatever its inner structure, as long as
    // name_takes accepts it. The capacity is tested before the write, so a structure with more
    // names than expected fails instead of writing past the slots.
    if (!name_takes(arg) || k >= capacity) return false;
    set_frame_parameter(pointers, k, arg);
    ++k;
    return true;
}

// A parameter list of n names, each a plain name (no inner structure).
bool plain_names(const parameter_list& parameters, Word n) {
    const Word* v = parameters.value;
    // The count is one more than the number of names, so two names need a count of 3 and a tuple
    // of two members.
    if (parameters.count != n + 1 || v == nullptr || !is_tuple_header(*v) || tuple_count(v) != n)
        return false;
    const Word* slot = v + 2;
    for (Word i = 0; i < n; ++i, slot = value_next(slot))
        if (!is_string(slot)) return false;
    return true;
}

// "|name" with one valid container name after the bar.
bool names_top_level_container(const char16_t* chars, Word n) {
    if (n < 2 || chars[0] != u'|') return false;
    for (Word i = 1; i < n; ++i)
        if (chars[i] == u'|') return false;
    // "|." and "|.." are refused here, so that call_member does not try to build a container from
    // them.
    if (n == 2 && chars[1] == u'.') return false;
    if (n == 3 && chars[1] == u'.' && chars[2] == u'.') return false;
    return true;
}

// The member m of the member access or call `instruction`, whose path
// string begins at start.
Step member_setup(run_state& s, component* m, Word* instruction, Word* start) {
    bool member_call = instruction_id(*instruction) == Code_member_call;
    // A count of 0 means no parameter list at all, 1 a list without names, and n + 1 a list of n
    // names. A plain member access needs 0, a member call at least 1.
    Word p = effective_parameters(m).count;
    if (!member_call && p != 0) {
        s.top = error_make_text(start, EXPECTED_FUNCTION);
        return Step::check;
    }
    if (member_call && p < 1) {
        s.top = error_make_text(start, EXPECTED_VARIABLE);
        return Step::check;
    }
    // Dropping the path string makes the value below it the top one, which is where call_setup
    // looks for the argument of a member call.
    s.top = start;
    return call_setup(s, m, container_of(m), instruction);
}

} // namespace

// The caller must have reserved the parameter slots at pointers for capacity names; the parameters
// refer to the argument, which therefore has to stay on the stack during the call.
bool match_parameters(Word* argument, const Word* structure, Word* pointers, Word capacity) {
    // A single name, the common case.
    if (capacity >= 1 && structure != nullptr && is_string(structure)) {
        Word* arg = value_resolve(argument);
        if (!name_takes(arg)) return false;
        set_frame_parameter(pointers, 0, arg);
        return true;
    }
    Word k = 0;
    return match(argument, structure, pointers, capacity, k);
}

// Both structure texts and the message are built one above the other from position on, then the
// message alone is moved down to position. The result is the new stack top. If a conversion gives
// something other than a string, that value takes the message's place.
Word* structure_mismatch_error(Word* position, Word* argument, const Word* structure,
                               Word message_id) {
    Word* p = write_absolute_pointer(position, argument);
    p = value_to_string(p, VTS_STRUCTURE);
    Word* argument_text = value_back(p);
    if (!is_string(argument_text)) return value_move_down(position, p);
    p = write_absolute_pointer(p, structure);
    p = value_to_string(p, VTS_STRUCTURE);
    Word* structure_text = value_back(p);
    if (!is_string(structure_text)) return value_move_down(position, p);
    const char16_t* args[] = {message_text(message_id), string_chars(argument_text),
                              string_chars(structure_text)};
    p = error_make(p, 0, args, 3);
    return value_move_down(position, p);
}

void read_call_record(const decoded_op& op) {
    bool members = op.kind == op_kind::call_members || op.kind == op_kind::call_packed;
    // The two bracket kinds keep the call instruction in op.op and their member count in k; other
    // kinds have it in op.pc and pass 0 members.
    component* c = operand_address<component>(members ? op.op : op.pc, CALL_TARGET);
    read_call_target(op.record, c, members ? op.k : 0);
}

void read_call_target(call_record& record, component* c, Word members) {
    // A record that is not plain is read again at each call (which the
    // general call takes anyway): the generation stays 0.
    record = call_record{};
    // These cases need a decision at each call, such as the search for a replacing component or
    // the test of a cached result in call_by_name, so no record can stand for them.
    if (c == nullptr || c->replace != 0 || c->state != ISPARSE || c->cache != nullptr) return;
    bool pending = has_pending_name(c);
    Word* code = runnable_code(c, pending);
    if (code == nullptr) return;
    const parameter_list& parameters = pending ? c->para2 : c->para1;
    // A bracket's members go to as many plain names; a single argument to
    // none or to one name. Every other list is matched by the general call.
    Word names = members;
    // Two members need exactly two plain names. With 0 members the count may be 0, 1, or 2 with a
    // single name; a count of 2 whose value is a tuple needs the recursive match.
    if (members != 0
            ? !plain_names(parameters, names)
            : parameters.count >= 2 && (parameters.count != 2 || !is_string(parameters.value)))
        return;
    if (members == 0) names = parameters.count >= 2 ? 1 : 0;
    const decoded_block* block = decoded_for(c, code);
    // A callee that runs for the first time is decoded on its second call:
    // the record is read again then.
    if (block != nullptr || c->decoded == NOT_DECODED) record.generation = record_generation();
    record.plain = true;
    record.names = names;
    record.start = first_instruction(code);
    record.block = block;
    // Without a decoded block, first points to the shared unknown operation, so it can be read
    // without a null test.
    record.first = block != nullptr ? block->ops : &decoded_op::unknown;
    // The flag is set only if the callee begins with a test of parameters that this call supplies:
    // both indexes must be below the number of members, or the index must be 0 for a single name.
    record.tests_parameter = members != 0 ? record.first->kind == op_kind::parameters_if &&
                                                record.first->k < names && record.first->k2 < names
                                          : record.names == 1 &&
                                                record.first->kind == op_kind::parameter_if &&
                                                record.first->k == 0;
    record.room = std::max<Word>(1, block != nullptr ? block->ops[0].room : 0);
    const decoded_op* shape = record.first;
    // A leaf is a callee whose whole body is one operation on its only parameter, followed by the
    // end. One that caches its result is left out, since its end has more to do than return.
    if (members == 0 && names == 1 && block != nullptr &&
        (is_parameter_op(shape->kind) || is_parameters_op(shape->kind)) && shape->k == 0 &&
        (!is_parameters_op(shape->kind) || shape->k2 == 0) &&
        shape->after_op->kind == op_kind::end && !caches_result(end_owner(shape->after_op->pc)))
        record.leaf = shape;
}

// Packs the bracket's members into a tuple in place and enters the callee, giving its first
// operation. Each null return comes before the first write to the value stack, so the caller can
// still make the general call with the members as they were.
const decoded_op* call_members_packed(run_state& s, const decoded_op& op) {
    const call_record& record = op.record;
    // A record that is plain but kept generation 0 serves this call and is read again at the next
    // one.
    if (record.generation != record_generation()) {
        read_call_record(op);
        if (!record.plain) return nullptr;
    }
    const Word above = call_header(s);
    // At this depth the user must be asked, which call_setup does.
    if (above >> FRAME_DEPTH_SHIFT == RECURSION_QUESTION_DEPTH) return nullptr;
    const Word names = record.names;
    Word sizes[MAX_BRACKET_MEMBERS];
    const Word* bottom = s.frame + FRAME_WORDS;
    Word* end = s.top;
    Word packed = 0;
    // The members are found from the last to the first, because a value's trailer leads from its
    // end back to its start. The walk must not go below bottom, where the frame's own words lie.
    for (Word k = names; k-- > 0;) {
        if (end <= bottom) return nullptr;
        Word* start = value_back(end);
        if (start < bottom || !is_plain_value(*start) || !name_takes(start)) return nullptr;
        sizes[k] = value_size(start);
        packed += sizes[k];
        end = start;
    }
    Word* tuple = end;
    // The 3 words are header, size and trailer. Members of 2 and 3 words give packed = 5, so the
    // tuple takes 8 words, the two names take 4, and the frame starts at tuple + 12.
    Word* frame = tuple + packed + 3 + 2 * names;
    if (!call_fits(frame, FRAME_WORDS + std::size_t(record.room))) return nullptr;
    // The members joined without their trailers, then moved up for the
    // header, as tuple_pack does.
    Word* read = tuple;
    Word* write = tuple;
    // Going upwards is needed here: write never passes read, so a member not yet moved is not
    // overwritten. With sizes 2 and 3 the second one moves from word 3 to word 2, over the first
    // one's trailer.
    for (Word k = 0; k < names; ++k) {
        std::memmove(write, read, std::size_t(sizes[k]) * sizeof(Word));
        write += sizes[k];
        read += sizes[k] + 1;
    }
    std::memmove(tuple + 2, tuple, std::size_t(packed) * sizeof(Word));
    tuple[0] = tuple_header(names);
    tuple[1] = packed;
    tuple[packed + 2] = trailer_word(packed + 2);
    // The parameters are set only now, when the members have reached their final places.
    Word* member = tuple + 2;
    for (Word k = 0; k < names; ++k) {
        set_frame_parameter(frame, k, member);
        member += sizes[k];
    }
    // The distance from the frame back to the tuple tells where the result goes: it replaces the
    // argument.
    auto result = static_cast<std::int32_t>(frame - tuple);
    push_frame(s, frame, above, names, result, op.next, frame_context(s.frame), record.start,
               record.block, op.next_op);
    return record.first;
}

// Does for a member access with a constant path what read_call_target does for a named call. Each
// early return leaves the record not plain and at generation 0, so the general step handles the
// call.
void read_member_record(const decoded_op& op) {
    call_record& record = op.record;
    record = call_record{};
    Word* instruction = op.op;
    const Word* string = op.pc + CONSTANT_VALUE;
    component* owner = operand_address<component>(instruction, MEMBER_OWNER);
    component* k = owner != nullptr ? container_of(owner) : nullptr;
    if (k == nullptr) k = root_container();
    lchar* dot = token_first(instruction);
    path_key key;
    if (dot == nullptr || !make_path_key(key, path_kind::member, k, string_chars(string),
                                         string_length(string), dot->next, token_end(instruction)))
        return;
    // A target not kept yet is looked up by the general step, which keeps it.
    component* m = cached_path(key);
    if (m == nullptr) return;
    bool pending = has_pending_name(m);
    const parameter_list& parameters = pending ? m->para2 : m->para1;
    bool member_call = instruction_id(*instruction) == Code_member_call;
    // The same test as in member_setup, but without an error: the general step reports it.
    if (member_call ? parameters.count < 1 : parameters.count != 0) return;
    if (parameters.count >= 2 && (parameters.count != 2 || !is_string(parameters.value))) return;
    Word* code = runnable_code(m, pending);
    if (code == nullptr) return;
    const decoded_block* block = decoded_for(m, code);
    // The target holds while the records' generation stays, which every
    // change of what lookups find moves on.
    if (block != nullptr || m->decoded == NOT_DECODED) record.generation = record_generation();
    record.plain = true;
    record.names = parameters.count >= 2 ? 1 : 0;
    record.start = first_instruction(code);
    record.block = block;
    record.first = block != nullptr ? block->ops : &decoded_op::unknown;
    record.room = std::max<Word>(1, block != nullptr ? block->ops[0].room : 0);
    record.context = container_of(m);
    // The larger need counts, not the sum, because the callee's frame starts where the path string
    // would have stood. A string of 6 words needs 7 with its trailer.
    record.member_room =
        std::max(value_size(string) + 1, 2 * record.names + Word(FRAME_WORDS) + record.room);
    // A body that is one integer and the end has a result known in advance; the owner is noted
    // only where the result must also be cached.
    if (block != nullptr && record.names == 0 && block->ops[0].kind == op_kind::integer &&
        block->ops[0].next_op->kind == op_kind::end) {
        record.constant = &block->ops[0];
        component* owner = end_owner(block->ops[0].next_op->pc);
        if (caches_result(owner)) record.owner = owner;
    }
}

// Enters component m with x as its context. The argument, if m has names, is the top value. The pc
// moves past the call first, and each failure leaves an error value on top and returns
// Step::check.
Step call_setup(run_state& s, component* m, component* x, Word* instruction) {
    s.pc = next_instruction(instruction);
    Word* code = effective_code(m);
    if (code == nullptr || code == COMPILING) {
        s.top = error_make_text(s.top, NO_CODE);
        return Step::check;
    }
    // Code that is an error value is itself the result of the call.
    if (is_error_header(*code)) {
        push_copy(s, code);
        return Step::check;
    }

    Word depth = call_depth(s);
    // The test is for equality, so once the user agrees, deeper calls are not asked about again.
    if (depth == RECURSION_QUESTION_DEPTH && !recursion_may_go_on(s, instruction)) {
        s.top = error_make_text(s.top, TOO_MANY_RECURSIONS);
        return Step::check;
    }

    const parameter_list& parameters = effective_parameters(m);
    Word names = 0;
    Word* frame = s.top;
    std::int32_t result = 0;
    if (parameters.count >= 2) {
        names = parameters.count - 1;
        if (!frame_has_value(s)) {
            // No argument was computed: the empty tuple stands for it.
            s.top = push_empty_tuple(s.top);
            if (is_error_header(*value_back(s.top))) return Step::check;
        }
        Word* argument = value_back(s.top);
        if (!stack_fits(s.top, 2 * std::size_t(names) + FRAME_WORDS + 1)) {
            s.top = stack_full_error(s.top);
            return Step::check;
        }
        // Each name has two words between the argument and the frame: with two names and the top
        // at 100, the frame starts at 104.
        frame = s.top + 2 * names;
        // s.top has not moved yet, so on a mismatch the error is written over the parameter slots.
        if (!match_parameters(argument, parameters.value, frame, names)) {
            s.top =
                structure_mismatch_error(s.top, argument, parameters.value, Argument_vs_Parameter);
            return Step::check;
        }
        // Without names the distance stays 0 and the result goes where the frame began.
        result = static_cast<std::int32_t>(frame - argument);
    } else if (!stack_fits(s.top, FRAME_WORDS + 1)) {
        s.top = stack_full_error(s.top);
        return Step::check;
    }

    // The caller goes on at its record after the call (the loop's, or the
    // one its decoded block has there).
    const decoded_op* after = s.after_call != nullptr ? s.after_call : decoded_at(s.block, s.pc);
    push_frame(s, frame, call_header(s), names, result, s.pc, x, first_instruction(code),
               decoded_for(m, code), after);
    // It holds for one call only; left set, it would send a later call's return to the wrong
    // place.
    s.after_call = nullptr;
    return Step::next;
}

Step call_by_name(run_state& s) {
    Word* instruction = s.pc;
    component* c = operand_address<component>(instruction, CALL_TARGET);
    component* context = frame_context(s.frame);
    if (c == nullptr) {
        s.pc = next_instruction(instruction);
        s.top = error_make_text(s.top, NO_COMPONENT);
        return Step::check;
    }
    if ((c->replace != 0 || c->state != ISPARSE) && context != nullptr) {
        // A replacing component visible from the calling container wins; a
        // failed lookup is no error here.
        lstring name{token_first(instruction), token_end(instruction)};
        component* found = find_component(nullptr, context, name);
        if (found != nullptr && effective_access(found) == ACCESS_REPLACE) c = found;
    }
    // A cached result counts only while the change counter stands where it did and the calling
    // context is the same, since the context can decide what names mean.
    if (c->cache != nullptr && c->cache_stamp == change_counter(false) &&
        c->cache_context == context) {
        s.pc = next_instruction(instruction);
        return push_copy(s, c->cache) ? Step::next : Step::check;
    }
    return call_setup(s, c, context, instruction);
}

Step call_member(run_state& s) {
    Word* instruction = s.pc;
    s.pc = next_instruction(instruction);
    Word* start = value_back(s.top);
    Word* string = value_resolve(start);
    if (string == nullptr || !is_string(string)) {
        s.top = error_make_text(start, NOT_A_STRING);
        return Step::check;
    }
    lchar* dot = token_first(instruction);
    lchar* end = token_end(instruction);
    component* owner = operand_address<component>(instruction, MEMBER_OWNER);
    component* k = owner != nullptr ? container_of(owner) : nullptr;
    if (k == nullptr) k = root_container();

    Word n = string_length(string);
    const char16_t* chars = string_chars(string);
    // A path found before, while nothing it depends on has changed.
    path_key key;
    // The key covers both halves of the path, the string and the member name after the dot, so
    // without a dot there is none.
    bool keyed =
        dot != nullptr && make_path_key(key, path_kind::member, k, chars, n, dot->next, end);
    if (keyed) {
        if (component* m = cached_path(key)) return member_setup(s, m, instruction, start);
    }

    // The path is the string's characters, a bar, then the member name of
    // the source text up to the token's end.
    owned_block<lchar> path(n + 1, "lchar");
    if (!path) {
        s.top = error_out_of_memory(start);
        return Step::check;
    }
    std::memset(path.get(), 0, sizeof(lchar) * (n + 1));
    // For the string "|ab" the cells are | a b |, and the last bar is then linked to the member
    // name. Only path[n].next points into the source text, whose own links stay as they are.
    for (Word i = 0; i <= n; ++i) {
        path[i].ch = i < n ? chars[i] : u'|';
        path[i].prev = i > 0 ? &path[i - 1] : nullptr;
        path[i].next = i < n ? &path[i + 1] : nullptr;
    }
    lchar_set_positions(path.get(), &path[n], 1, 1, u"path");
    path[n].next = dot != nullptr ? dot->next : nullptr;

    if (names_top_level_container(chars, n) &&
        find_by_path(nullptr, k, lstring{path.get(), &path[n]}, FIND_QUIET) == nullptr) {
        // A top-level container that does not exist yet is read from the
        // file of its name, as an update of its own.
        lstring name = lchar_new(int(n));
        if (name.start == nullptr) {
            s.top = error_out_of_memory(start);
            return Step::check;
        }
        lchar* c = name.start;
        // The name keeps its leading bar, and the cell without a successor is left alone as the
        // end of the list.
        for (Word i = 0; i < n && c != nullptr && c->next != nullptr; ++i, c = c->next)
            c->ch = chars[i];
        lchar_set_positions(name.start, nullptr, 1, 1, u"path");
        Word* out = s.top; // above the string, which the name was read from
        component* made = build_container(out, root_container(), name, lstring{});
        bool built = made != nullptr && prepare_all(out);
        // This runs after success and failure alike, before the error is moved down over the path
        // string.
        finish(built);
        if (!built) {
            s.top = value_move_down(start, after_value(out));
            return Step::check;
        }
    }
    // The search covers a container built just above, and writes its error at start, in place of
    // the string.
    component* m = find_by_path(start, k, lstring{path.get(), dot != nullptr ? end : &path[n]}, 0);
    if (m == nullptr) {
        s.top = after_value(start);
        return Step::check;
    }
    // Only a path that was found is kept; a failed one is searched again next time.
    if (keyed) cache_path(key, m);
    return member_setup(s, m, instruction, start);
}

} // namespace zfet
