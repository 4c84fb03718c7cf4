// Decoding instructions for the common-instruction loop, one at a time or a
// whole code block at once.
#include "interpreter/decoded.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "operations/operand.h"
#include "operations/operations.h"
#include "support/memory.h"
#include "values/code.h"

namespace zfet {

const decoded_op decoded_op::unknown{.kind = op_kind::unknown};

namespace {

// The record every decoding starts from: copied whole, it costs a few wide
// moves, where building it field by field costs a store per field.
const decoded_op blank_op{};

// The room above the top that the loop's own step of op writes (at most what
// the general steps would check): a pushed integer; an integer pushed after
// another for a shape of small arithmetic; the result of two plain numbers
// (a float at most), written where they begin.
Word own_room(const decoded_op& op) {
    if (is_operation_shape(op.kind) || is_condition_shape(op.kind)) return 8;
    if (is_plain_binary(op.kind)) return 5;
    return op.kind == op_kind::parameter || op.kind == op_kind::integer ? 4 : 0;
}

// The most the stack top can grow by the loop's own step of op: a pushed
// integer, or a result of at most a float's 5 words (over operands of at
// least one word each, for two plain numbers); a popped condition counts as
// no growth.
Word growth(const decoded_op& op) {
    if (is_operation_shape(op.kind) || is_plain_binary(op.kind)) return 5;
    return op.kind == op_kind::parameter || op.kind == op_kind::integer ? 4 : 0;
}

// The kind of its own for the commonest operations (whose instructions carry
// their token: the loop sets it without looking).
op_kind refined(op_kind k, Word id, bool token) {
    if (!token) return k;
    if (k == op_kind::parameters_op) {
        if (id == Oper_add) return op_kind::parameters_add;
        if (id == Oper_sub) return op_kind::parameters_sub;
        return k;
    }
    if (k == op_kind::integer_op) {
        if (id == Oper_add) return op_kind::integer_add;
        if (id == Oper_sub) return op_kind::integer_sub;
        if (id == Oper_divI) return op_kind::integer_divi;
        return k;
    }
    if (id == Oper_add)
        return k == op_kind::parameter_op ? op_kind::parameter_add : op_kind::plain_add;
    if (id == Oper_sub)
        return k == op_kind::parameter_op ? op_kind::parameter_sub : op_kind::plain_sub;
    return k;
}

// Whether comparison `id` holds for x below, equal to and above y: bits 0,
// 1 and 2, read from the comparison's rule.
Word comparison_truths(Word id) {
    Word truths = 0;
    for (Word order = 0; order < 3; ++order)
        if (plain_comparison<std::int64_t>(id, std::int64_t(order), 1) > 0) truths |= 1u << order;
    return truths;
}

// The integers x for which x op c holds, op a comparison: read from the
// comparison's rule for the three orders of two integers, as one range of
// the integers (or all but one range). A range that would begin past
// INT64_MAX or end before INT64_MIN is empty: the whole range, outside.
void holding_range(Word id, decoded_op& op) {
    Word truths = comparison_truths(id); // holds when x < c, x == c, x > c: bits 0, 1, 2
    const std::int64_t c = op.constant;
    std::int64_t from = INT64_MIN, to = INT64_MAX;
    bool outside = false, empty = false;
    switch (truths) {
        case 0: empty = true; break;
        case 1: empty = c == INT64_MIN, to = c - (c != INT64_MIN); break;
        case 2: from = to = c; break;
        case 3: to = c; break;
        case 4: empty = c == INT64_MAX, from = c + (c != INT64_MAX); break;
        case 5: from = to = c, outside = true; break;
        case 6: from = c; break;
        default: break; // 7: every integer
    }
    if (empty) from = INT64_MIN, to = INT64_MAX, outside = true;
    op.low = static_cast<std::uint64_t>(from);
    op.span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    op.outside = outside;
}

// The instruction at pc and the shape it begins.
void decode_shape(Word* pc, decoded_op& op) {
    Word w = *pc;
    Word id = instruction_id(w);
    op = blank_op;
    op.pc = pc;
    op.next = next_instruction(pc);
    op.token = carries_token(w);
    switch (id) {
        case Token_name: {
            op.kind = op_kind::parameter;
            op.k = pc[PARAMETER_INDEX];
            op.slot = -2 * std::ptrdiff_t(op.k) - 2;
            // x op c, the most common shape of small arithmetic: a parameter,
            // an integer constant and an operation with a rule for two
            // integers; with a comparison that a condition tests next, the
            // branch.
            Word* c = op.next;
            if (instruction_id(*c) == Token_name) {
                // x op y of two parameters; with a comparison that a
                // condition tests next, the branch.
                Word* o = next_instruction(c);
                Word o_id = instruction_id(*o);
                if (!has_plain_rule(o_id)) return;
                Word* after = next_instruction(o);
                bool comparison = plain_comparison<std::int64_t>(o_id, 0, 0) >= 0;
                bool tested = comparison && instruction_id(*after) == ConditionAsk;
                op.kind = tested ? op_kind::parameters_if : op_kind::parameters_op;
                if (tested) op.truths = comparison_truths(o_id);
                op.kind = refined(op.kind, o_id, carries_token(*o));
                op.id = o_id;
                op.k2 = c[PARAMETER_INDEX];
                op.slot2 = -2 * std::ptrdiff_t(op.k2) - 2;
                op.op = tested ? after : o;
                op.op_token = carries_token(*op.op);
                op.after = after;
                return;
            }
            if (*c != instruction_word(Token_constant, 3) || c[CONSTANT_VALUE] != HDR_INTEGER)
                return;
            Word* o = next_instruction(c);
            Word o_id = instruction_id(*o);
            if (!has_plain_rule(o_id)) return;
            op.id = o_id;
            op.constant = integer_of(c + CONSTANT_VALUE);
            Word* after = next_instruction(o);
            bool comparison = plain_comparison<std::int64_t>(o_id, 0, 0) >= 0;
            op.kind = comparison && instruction_id(*after) == ConditionAsk ? op_kind::parameter_if
                                                                           : op_kind::parameter_op;
            op.op = op.kind == op_kind::parameter_if ? after : o;
            op.kind = refined(op.kind, o_id, carries_token(*o));
            if (op.kind == op_kind::parameter_if) holding_range(o_id, op);
            op.op_token = carries_token(*op.op);
            op.after = after;
            return;
        }
        case Token_constant: {
            if (instruction_length(w) == 3 && pc[CONSTANT_VALUE] == HDR_INTEGER) {
                op.kind = op_kind::integer;
                op.constant = integer_of(pc + CONSTANT_VALUE);
                // y op c with y the integer on top.
                Word* o = op.next;
                if (has_plain_rule(instruction_id(*o))) {
                    op.kind = refined(op_kind::integer_op, instruction_id(*o), carries_token(*o));
                    // // by a power of two up to 2^16: one more than its
                    // exponent, which the loop shifts by.
                    auto c = static_cast<std::uint64_t>(op.constant);
                    if (op.kind == op_kind::integer_divi && c != 0 && c <= 65536 &&
                        (c & (c - 1)) == 0)
                        op.k = Word(std::countr_zero(c)) + 1;
                    op.id = instruction_id(*o);
                    op.op = o;
                    op.op_token = carries_token(*o);
                    op.after = next_instruction(o);
                }
                return;
            }
            // A path string and the member access or call that takes it.
            Word* member = op.next;
            Word member_id = instruction_id(*member);
            if (is_string(pc + CONSTANT_VALUE) &&
                (member_id == Token_member || member_id == Code_member_call) &&
                carries_token(*member)) {
                op.kind = op_kind::member;
                op.op = member;
                op.next = next_instruction(member);
            }
            return;
        }
        case CommaSeparator: {
            Word n = pc[COMMA_COUNT];
            if (n == 1) op.kind = op_kind::one_member;
            if (n >= 2 && n <= MAX_BRACKET_MEMBERS) {
                op.kind = op_kind::pack;
                op.k = n;
            }
            // The members of a call's bracket, which the call's record may
            // take as its parameters where they lie. A call's instruction
            // carries its token.
            Word* call = op.next;
            if (n >= 2 && n <= MAX_BRACKET_MEMBERS && instruction_id(*call) == Token_call &&
                carries_token(*call)) {
                op.kind = n <= 3 ? op_kind::call_members : op_kind::call_packed;
                op.k = n;
                op.op = call;
                op.next = next_instruction(call);
            }
            // call() of a path string and one argument.
            if (n == 2 && instruction_id(*call) == Func_call) {
                op.kind = op_kind::call_fn;
                op.op = call;
                op.op_token = carries_token(*call);
                op.next = next_instruction(call);
            }
            return;
        }
        case Code_skip: op.kind = op_kind::skip; return;
        case ConditionAsk: op.kind = op_kind::condition; return;
        // A call's instruction carries its token: the loop sets it without looking.
        case Token_call: op.kind = op.token ? op_kind::call : op_kind::general; return;
        case Code_end: op.kind = op_kind::end; return;
        default:
            op.operation = operation_for_id(id);
            if (op.operation != nullptr)
                op.kind = has_plain_rule(id) ? refined(op_kind::plain_binary, id, op.token)
                                             : op_kind::operation;
            op.id = id;
            return;
    }
}

} // namespace

void decode_op(Word* pc, decoded_op& op) {
    decode_shape(pc, op);
    op.room = own_room(op);
}

namespace {

// The instruction after p in the order of the code words: a skip's L words
// are the instructions it jumps over (the false branch of a condition), and
// they are decoded too.
Word* following(Word* p) {
    return instruction_id(*p) == Code_skip ? p + 1 : next_instruction(p);
}

// The block's instructions, or false when one of them is := (whose code
// changes as it runs) or the walk does not end at the end instruction.
bool count_instructions(Word* first, const Word* end, std::uint32_t& count) {
    count = 0;
    for (Word* p = first; p < end; p = following(p)) {
        if (kind_of(*p) != KIND_INSTRUCTION || instruction_id(*p) == Replacement) return false;
        ++count;
        if (instruction_id(*p) == Code_end) return following(p) == end;
    }
    return false;
}

// One block of memory: the header, the records, then the index.
decoded_block* build(Word* code) {
    if (code == nullptr || !is_tuple_header(*code)) return nullptr;
    Word* first = code_start(code);
    const Word* end = code_end(code);
    std::uint32_t count = 0;
    if (!count_instructions(first, end, count)) return nullptr;
    auto words = std::uint32_t(end - first);
    std::size_t bytes = sizeof(decoded_block) + count * sizeof(decoded_op) +
                        std::size_t(words) * sizeof(std::int32_t);
    auto* memory =
        static_cast<char*>(mem_resize(nullptr, static_cast<long long>(bytes), "decoded code"));
    if (memory == nullptr) return nullptr;
    auto* block = reinterpret_cast<decoded_block*>(memory);
    auto* ops = reinterpret_cast<decoded_op*>(memory + sizeof(decoded_block));
    auto* at = reinterpret_cast<std::int32_t*>(memory + sizeof(decoded_block) +
                                               count * sizeof(decoded_op));
    for (std::uint32_t i = 0; i < words; ++i)
        at[i] = -1;
    std::uint32_t n = 0;
    for (Word* p = first; n < count; p = following(p), ++n) {
        decode_op(p, ops[n]);
        at[p - first] = std::int32_t(n);
    }
    *block = decoded_block{first, words, at, ops};
    // The successors within the block (which all lie after their
    // instruction), then the room from the last instruction back.
    auto link = [block](const Word* pc) {
        const decoded_op* o = decoded_at(block, pc);
        return o != nullptr ? o : &decoded_op::unknown;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        decoded_op& op = ops[i];
        op.block = block;
        op.next_op = link(op.next);
        if (is_operation_shape(op.kind)) op.after_op = link(op.after);
        Word* condition = is_condition_shape(op.kind)     ? op.op
                          : op.kind == op_kind::condition ? op.pc
                                                          : nullptr;
        if (condition != nullptr) {
            op.true_op = link(condition_branch(condition, true));
            op.false_op = link(condition_branch(condition, false));
        }
    }
    for (std::uint32_t i = count; i-- > 0;) {
        decoded_op& op = ops[i];
        // A skip only moves the code position: the steps before it go on
        // where it jumps to (a call returns to the skip itself).
        if (op.kind != op_kind::call && op.kind != op_kind::call_members &&
            op.kind != op_kind::call_packed && op.kind != op_kind::member &&
            op.kind != op_kind::call_fn && op.next_op->kind == op_kind::skip) {
            op.next = op.next_op->next;
            op.next_op = op.next_op->next_op;
        }
        if (op.after_op->kind == op_kind::skip) {
            op.after = op.after_op->next;
            op.after_op = op.after_op->next_op;
        }
        auto room = [](const decoded_op* o) { return o->room; };
        Word then = 0;
        if (is_operation_shape(op.kind)) {
            // Where its rule gives no result, the parameter is pushed and
            // the shape's other instructions run one by one.
            op.room =
                std::max({own_room(op), growth(op) + room(op.after_op), 4 + room(op.next_op)});
            continue;
        }
        switch (op.kind) {
            case op_kind::parameter:
            case op_kind::integer:
            case op_kind::one_member:
            case op_kind::skip:
            case op_kind::plain_binary:
            case op_kind::plain_add:
            case op_kind::plain_sub: then = room(op.next_op); break;
            case op_kind::parameter_if:
            case op_kind::parameters_if:
            case op_kind::condition: then = std::max(room(op.true_op), room(op.false_op)); break;
            default: continue; // the loop checks again after it
        }
        op.room = std::max(own_room(op), growth(op) + then);
    }
    return block;
}

} // namespace

const decoded_block* decode_for(component* c, Word* code) {
    if (c->decoded_code == code) {
        if (c->decoded == NOT_DECODED) return nullptr;
        if (c->decoded != nullptr) return static_cast<const decoded_block*>(c->decoded);
    } else {
        release_decoded(c);
        c->decoded_code = code;
    }
    // The first call runs the code as it comes; a second one decodes it.
    if (++c->calls < 2) return nullptr;
    decoded_block* block = build(code);
    c->decoded = block != nullptr ? static_cast<void*>(block) : NOT_DECODED;
    return block;
}

} // namespace zfet
