// Starting the engine (the stack, then the tables) and releasing all it holds.
#include "components/engine.h"

#include "components/component.h"
#include "support/memory.h"
#include "tables/tables.h"
#include "values/stack.h"

namespace zfet {

void engine_setup(std::size_t n) {
    if (n > 0) {
        stack_allocate(n);
        // A load error lands at the start of the stack; the start goes on.
        load_tables(stack_array());
        return;
    }
    release_components();
    stack_release();
    release_text_storage();
}

} // namespace zfet
