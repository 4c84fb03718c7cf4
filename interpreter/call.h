// Component calls: by name (with the result cache and the lookup of replacing
// components), by path string (member access and member call), the call
// setup that pushes a frame with parameter pointers, the matching of an
// argument against a parameter list and its error, and the recursion
// question.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "interpreter/decoded.h"
#include "interpreter/machine.h"
#include "operations/operand.h"
#include "support/words.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

// Token_call at s.pc: the cached result, or a call of the component.
Step call_by_name(run_state& s);

// The rule of a single parameter name: it takes any argument part but the
// empty tuple (and nothing, when the part designates no value).
inline bool name_takes(const Word* part) {
    return part != nullptr && !(is_tuple_header(*part) && tuple_count(part) == 0);
}

// Reads again what the call at op may do at once from the records it names
// (the call record's rules, below).
void read_call_record(const decoded_op& op);
// The same for a call of c: with `members` members of a bracket as its
// parameters (2 or more), or with one argument (0).
void read_call_target(call_record& record, component* c, Word members);

// The common call by name (Token_call at s.pc, decoded as op), done
// completely or not begun (null): a committed component that nothing
// replaces, with no cached result and runnable code, below the depth of the
// recursion question, with no parameter list or one of a single name that
// takes the argument, and room for the frame and for what the callee's first
// steps write. call_by_name takes every other call, by the same rules; so
// does every call while calls are held (the room check fails then). Returns
// the record of the callee's first instruction. `integer` is the argument's
// start when the step before wrote it there, an integer in the frame (null
// when not known).
[[gnu::always_inline]] inline const decoded_op* call_plain(run_state& s, const decoded_op& op,
                                                           Word* integer) {
    call_record& record = op.record;
    if (record.generation != record_generation()) {
        read_call_record(op);
        if (!record.plain) return nullptr;
    }
    const Word above = call_header(s);
    if (above >> FRAME_DEPTH_SHIFT == RECURSION_QUESTION_DEPTH) return nullptr;
    // Read once: the frame's words may alias the record's.
    const Word names = record.names;
    const Word room = record.room;
    Word* frame = s.top;
    std::int32_t result = 0;
    Word* part = nullptr;
    if (names != 0) {
        Word* argument;
        if (integer != nullptr) {
            argument = part = integer;
        } else if (s.top[-1] == trailer_word(3) && s.top[-4] == HDR_INTEGER &&
                   s.top - 4 >= s.frame + FRAME_WORDS) {
            argument = part = s.top - 4; // an integer, the common argument
        } else {
            if (!frame_has_value(s)) return nullptr;
            argument = value_back(s.top);
            part = value_resolve(argument);
            if (!name_takes(part)) return nullptr;
        }
        frame = s.top + 2;
        result = static_cast<std::int32_t>(frame - argument);
        if (!call_fits(frame, FRAME_WORDS + std::size_t(room))) return nullptr;
        set_frame_parameter(frame, 0, part);
    } else if (!call_fits(frame, FRAME_WORDS + std::size_t(room))) {
        return nullptr;
    }
    Word* start = record.start;
    const decoded_block* block = record.block;
    // A plain record has a first record (decoded_op::unknown at least): the
    // call's callers test the null of a call not begun alone.
    const decoded_op* first = record.first;
    if (first == nullptr) __builtin_unreachable();
    Word* ret = op.next;
    const decoded_op* after = op.next_op;
    push_frame(s, frame, above, names, result, ret, frame_context(s.frame), start, block, after);
    return first;
}

// The common call of one integer argument (Token_call at s.pc, decoded as
// op, the argument at `integer` on top) to a callee whose code is the shape
// of its record's leaf and its end, by the rules of call_plain, done
// completely or not begun (false): the shape's result written in place of
// the argument, as the callee's steps and its return would write it, the
// token theirs. Not begun where the shape's rule gives no result.
[[gnu::always_inline]] inline bool call_leaf(run_state& s, const decoded_op& op, Word* integer) {
    call_record& record = op.record;
    if (record.generation != record_generation()) {
        read_call_record(op);
        if (!record.plain) return false;
    }
    const decoded_op* shape = record.leaf;
    if (shape == nullptr || call_depth(s) == RECURSION_QUESTION_DEPTH) return false;
    // The room that the call checks for its frame and the callee's steps.
    if (!call_fits(s.top + 2, FRAME_WORDS + std::size_t(record.room))) return false;
    std::int64_t a = integer_of(integer);
    std::int64_t b = is_parameters_op(shape->kind) ? a : shape->constant;
    Word* done = integer_rule<false>(shape->id, a, b, integer);
    if (done == nullptr) return false;
    if (shape->op_token) s.token = shape->op;
    s.top = done;
    s.pc = op.next;
    return true;
}

// The common call of a bracket of four or more members (call_packed at
// s.pc: the CommaSeparator and the Token_call after it), done completely or
// not begun (null), by the rules of call_members_plain: the members packed
// where they lie as the general step packs them, the parameters pointed at
// in the tuple.
const decoded_op* call_members_packed(run_state& s, const decoded_op& op);

namespace detail {
// The frame of call_members_plain for `names` members (2 or 3), the depth
// checked (`above` its call_header).
template <Word names>
[[gnu::always_inline]] inline const decoded_op* members_frame(run_state& s, const decoded_op& op,
                                                              Word* integer, Word above) {
    static_assert(names == 2 || names == 3);
    const call_record& record = op.record;
    const Word room = record.room;
    // Packed, the n members would end n - 3 words below the top (their n
    // trailers dropped, a header, a size and a trailer added), and the
    // frame lies above the n parameter pointers after them; for n of 2 or 3
    // the pointers lie above the members.
    Word* frame = s.top + names + 3;
    if (!call_fits(frame, FRAME_WORDS + std::size_t(room))) return nullptr;
    const Word* bottom = s.frame + FRAME_WORDS;
    // The start of the member that ends at end, or null.
    auto member = [bottom](Word* end) -> Word* {
        if (end[-1] == trailer_word(3) && end[-4] == HDR_INTEGER && end - 4 >= bottom)
            return end - 4; // an integer, the common member
        if (end <= bottom) return nullptr;
        Word* start = value_back(end);
        if (start < bottom || !is_plain_value(*start) || !name_takes(start)) return nullptr;
        return start;
    };
    Word* last = integer != nullptr ? integer : member(s.top);
    if (last == nullptr) return nullptr;
    Word* end = member(last);
    if (end == nullptr) return nullptr;
    Word* lowest = end;
    if (names == 3) {
        lowest = member(end);
        if (lowest == nullptr) return nullptr;
        set_frame_parameter(frame, 1, end);
    }
    set_frame_parameter(frame, 0, lowest);
    set_frame_parameter(frame, names - 1, last);
    std::int32_t result = static_cast<std::int32_t>(frame - lowest);
    Word* start = record.start;
    const decoded_block* block = record.block;
    const decoded_op* first = record.first;
    if (first == nullptr) __builtin_unreachable(); // as in call_plain
    push_frame(s, frame, above, names, result, op.next, frame_context(s.frame), start, block,
               op.next_op);
    return first;
}
} // namespace detail

// The common call of a bracket's members (call_members at s.pc, decoded as
// op: the CommaSeparator of n members and the Token_call after it), done
// completely or not begun (null): by the rules of call_plain, to a callee
// whose parameter list is n plain names, each taking its member, a plain
// value. The frame lies where the general steps would put it after packing
// the members, so that the stack is used word for word as they use it; two
// or three members are not packed at all (the parameter pointers designate
// them where they lie, above which the frame then lies), more are packed in
// place. Returns the record of the callee's first instruction. `integer` is
// the last member's start when the step before wrote it there, an integer
// in the frame (null when not known).
[[gnu::always_inline]] inline const decoded_op*
call_members_plain(run_state& s, const decoded_op& op, Word* integer = nullptr) {
    call_record& record = op.record;
    if (record.generation != record_generation()) {
        read_call_record(op);
        if (!record.plain) return nullptr;
    }
    const Word above = call_header(s);
    if (above >> FRAME_DEPTH_SHIFT == RECURSION_QUESTION_DEPTH) return nullptr;
    // The record of a bracket of two or three members: the pointers' places
    // fixed by their count.
    ZFET_ASSERT(record.names == 2 || record.names == 3);
    if (record.names == 2) return detail::members_frame<2>(s, op, integer, above);
    return detail::members_frame<3>(s, op, integer, above);
}

// Reads again what the member access or call at op (a member record) may
// do at once: its target as the path cache has it, by the rules of the
// call record.
void read_member_record(const decoded_op& op);

// The common member access or call (a member record at s.pc: the path
// string's constant and the member instruction after it), done completely
// or not begun (null): a target that the path cache holds for the string,
// the container and the member name, with runnable code and a parameter
// list as call_plain takes it (none for an access, a list for a call),
// below the depth of the recursion question, with room for the string that
// the general step would push, the frame and the callee's first steps. The
// string is not pushed; the target runs in its own container, as the
// general step calls it. Returns the record of the callee's first
// instruction; or, for an access whose target's code is an integer constant
// (with a result cache to fill that holds an integer, or none), the record
// after the access, with `returned` set: the constant written on top and
// kept in the cache as the call and its return would. `integer` is the
// argument's start when the step before wrote it there, an integer in the
// frame (null when not known).
[[gnu::always_inline]] inline const decoded_op*
call_member_plain(run_state& s, const decoded_op& op, bool& returned, Word* integer) {
    call_record& record = op.record;
    // A change of what lookups find moves the records' generation on too.
    if (record.generation != record_generation()) {
        read_member_record(op);
        if (!record.plain) return nullptr;
    }
    const Word above = call_header(s);
    if (above >> FRAME_DEPTH_SHIFT == RECURSION_QUESTION_DEPTH) return nullptr;
    const Word names = record.names;
    // The room of the string's push and of the frame with the callee's
    // first steps, at once.
    if (!call_fits(s.top, record.member_room)) return nullptr;
    Word* frame = s.top;
    std::int32_t result = 0;
    if (names != 0) {
        Word* argument;
        Word* part;
        if (integer != nullptr) {
            argument = part = integer;
        } else {
            if (!frame_has_value(s)) return nullptr;
            argument = value_back(s.top);
            part = value_resolve(argument);
            if (!name_takes(part)) return nullptr;
        }
        frame = s.top + 2;
        result = static_cast<std::int32_t>(frame - argument);
        set_frame_parameter(frame, 0, part);
    } else if (const decoded_op* constant = record.constant) {
        component* owner = record.owner;
        if (owner == nullptr || owner->cache == owner->cache_inline) {
            // The result lies where the frame would begin.
            s.top = put_integer(frame, constant->constant);
            if (owner != nullptr) {
                copy_integer(owner->cache, frame);
                owner->cache_stamp = change_counter(false);
                owner->cache_context = record.context;
            }
            s.pc = op.next;
            returned = true;
            return op.next_op;
        }
    }
    Word* start = record.start;
    const decoded_block* block = record.block;
    const decoded_op* first = record.first;
    push_frame(s, frame, above, names, result, op.next, record.context, start, block, op.next_op);
    return first;
}

// Token_member and Code_member_call at s.pc: the string on top names a
// path; the member is read (Token_member) or called with the argument below
// the string (Code_member_call).
Step call_member(run_state& s);

// Pushes a frame for m with context x and moves the code position into m's
// code; the calling instruction gives the return position and the token of
// the recursion question. On failure the error is on top and the code
// position is after the calling instruction.
Step call_setup(run_state& s, component* m, component* x, Word* instruction);

// True when the argument matches the parameter structure; writes the address
// of each matching part (resolved) as a frame's address downward from
// `pointers`: parameter k at pointers - (2k + 2). At most `capacity`
// parameters are written; a structure with more names does not match.
bool match_parameters(Word* argument, const Word* structure, Word* pointers, Word capacity);

// Writes above position the structure texts of the argument and of the
// parameter structure and, from them, the error of the message ID ("...
// Argument structure is (v, v, v) instead of (v, v)."), which it moves down
// to position. Returns the position after the error.
Word* structure_mismatch_error(Word* position, Word* argument, const Word* structure,
                               Word message_id);

} // namespace zfet
