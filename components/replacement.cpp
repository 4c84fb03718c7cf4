#include "components/replacement.h"

#include "components/component.h"
#include "support/avl.h"

namespace zfet {

void register_replacement(Word* instruction) {
    if (instruction == nullptr) return;
    auto* owner = load_address<component>(instruction + 5);
    if (owner == nullptr) return;
    component* container = container_of(owner);
    if (container == nullptr) return;
    pointer_set_add(&container->replacement, instruction);
}

} // namespace zfet
