// Registering a := instruction whose stored value changed.
#include "components/replacement.h"

#include "components/component.h"
#include "support/avl.h"
#include "values/code.h"

namespace zfet {

bool register_replacement(Word* instruction) {
    if (instruction == nullptr) return true;
    auto* owner = operand_address<component>(instruction, REPLACEMENT_OWNER);
    // Without an owner there is no set to join, which does not count as a failure.
    if (owner == nullptr) return true;
    component* container = container_of(owner);
    if (container == nullptr) return true;
    // Adding an instruction that is already in the set gives 0, so registering it twice succeeds.
    return pointer_set_add(&container->replacement, instruction) >= 0;
}

} // namespace zfet
