// Registering a := instruction whose stored value changed.
#include "components/replacement.h"

#include "components/component.h"
#include "support/avl.h"
#include "values/code.h"

namespace zfet {

void register_replacement(Word* instruction) {
    if (instruction == nullptr) return;
    auto* owner = operand_address<component>(instruction, REPLACEMENT_OWNER);
    if (owner == nullptr) return;
    component* container = container_of(owner);
    if (container == nullptr) return;
    pointer_set_add(&container->replacement, instruction);
}

} // namespace zfet
