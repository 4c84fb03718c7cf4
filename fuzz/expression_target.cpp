// Fuzz target: each input is a text evaluated as a throw-away container, as
// `zfet -e TEXT` does; its result is converted to text. Texts after 0 bytes
// are evaluated after it in the same engine.
#include <cstddef>
#include <cstdint>

#include "components/entry.h"
#include "fuzz/fuzz_engine.h"
#include "values/stack.h"

using namespace zfet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::begin_input();
    for (const std::u16string& text : fuzz::texts_of(data, size)) {
        Word* out = stack_array();
        Word* end = evaluate_text(out, text.c_str(), u"input", nullptr);
        fuzz::show(out, end);
        fuzz::check_engine("an evaluated text");
    }
    fuzz::remove_containers();
    fuzz::end_input();
    return 0;
}
