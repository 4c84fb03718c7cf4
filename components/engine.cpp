#include "components/engine.h"

#include "components/component.h"
#include "support/memory.h"
#include "values/stack.h"

namespace zfet {

void engine_setup(std::size_t n) {
    if (n > 0) {
        stack_allocate(n);
        return;
    }
    release_components();
    stack_release();
    release_text_storage();
}

} // namespace zfet
