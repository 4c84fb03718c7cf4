#include "components/entry.h"

#include "interpreter/interpret.h"
#include "interpreter/machine.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet {

namespace {

// Entry frame, the call and end instructions, and the argument (an absolute
// pointer with its trailer, or the empty tuple with its trailer).
constexpr Word CALL_PROGRAM_WORDS = 8;
constexpr Word ENTRY_WORDS = FRAME_WORDS + CALL_PROGRAM_WORDS + 4;

} // namespace

Word* evaluate_component(Word* out, component* context, component* k, Word* argument) {
    if (out == nullptr) return nullptr;
    if (k == nullptr) return out + value_size(out) + 1;
    if (k->state == NOFOUND) return error_make_text(out, u"Error: component->state==NOFOUND.");
    if (!stack_fits(out, ENTRY_WORDS)) return stack_full_error(out);

    Word* frame = out;
    Word placed = CALL_PROGRAM_WORDS + (argument != nullptr ? 4 : 3);
    frame[FRAME_HEADER] = placed << FRAME_DEPTH_SHIFT;
    frame[FRAME_RESULT] = 0;
    frame[FRAME_CALLER] = 0;
    frame[FRAME_TRY] = 0;
    store_address(frame + FRAME_RETURN, nullptr);
    store_address(frame + FRAME_CONTEXT, context);

    Word* code = frame + FRAME_WORDS;
    const lstring& name = effective_name(k);
    code[0] = instruction_word(OP_CALL, 6);
    store_address(code + 1, name.start);
    store_address(code + 3, name.end);
    store_address(code + 5, k);
    code[7] = instruction_word(OP_END, 0);

    Word* arg = code + CALL_PROGRAM_WORDS;
    if (argument != nullptr) {
        write_absolute_pointer(arg, argument);
    } else {
        push_empty_tuple(arg);
    }
    return interpret(frame, code);
}

} // namespace zfet
