// Fuzz target: each input is a sequence of definition texts, separated by 0
// bytes, applied one after the other to the same container, as a user edits
// and evaluates the main text: an update that fails leaves the container as
// it was; after a successful one the container is evaluated, and when its :=
// values changed they are written back and the written text is applied as
// the next update. After every step each record passes its check (the
// layout of the container's text among them: its units, tiles and
// positions those of the chain) and the change set is empty.
#include <cstddef>
#include <cstdint>

#include "components/entry.h"
#include "fuzz/fuzz_engine.h"
#include "support/lchar.h"
#include "values/stack.h"
#include "values/value.h"

using namespace zfet;

namespace {

// Applies the text to c (null: a new container named "fuzz" unless the text
// names it); returns the container in force afterwards.
component* apply(component* c, const char16_t* text) {
    Word* out = stack_array();
    // As the calculator gives its texts: an update of a container defined
    // this way before reads again only what the change touches.
    component* k = parse_container_text(out, c, text, u"fuzz");
    fuzz::check_engine("an update");
    if (k == nullptr) {
        fuzz::require(c == nullptr || is_container(out, c), "a failed update keeps the container");
        return c;
    }
    Word* end = evaluate_container(out, k, nullptr);
    fuzz::show(out, end);
    fuzz::check_engine("an evaluation");
    return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::begin_input();
    component* c = nullptr;
    for (const std::u16string& text : fuzz::texts_of(data, size)) {
        c = apply(c, text.c_str());
        if (c == nullptr) continue;
        // The := values that changed go back into the text, which the user
        // then evaluates again.
        Word* out = stack_array();
        if (!apply_replacements(out, c)) continue;
        fuzz::check_engine("a write-back");
        definition_text(out, c);
        fuzz::require(is_string(out), "the definition text reads back");
        std::u16string written(string_chars(out), string_length(out));
        c = apply(c, written.c_str());
    }
    fuzz::remove_containers();
    fuzz::end_input();
    return 0;
}
