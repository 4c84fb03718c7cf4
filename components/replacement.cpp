#include "components/replacement.h"

#include "components/component.h"
#include "support/avl.h"

namespace zfet {

bool register_replacement(Word* instruction) {
    if (instruction == nullptr) return true;
    auto* owner = load_address<component>(instruction + 5);
    if (owner == nullptr) return true;
    component* container = container_of(owner);
    if (container == nullptr) return true;
    return pointer_set_add(&container->replacement, instruction) >= 0;
}

} // namespace zfet
