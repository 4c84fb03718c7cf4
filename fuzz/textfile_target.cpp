// Fuzz target: each input is the content of a file. Loading it gives a text
// or an error; a text saved again (in the encoding detected) and loaded back
// is the same text in the same encoding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_engine.h"
#include "support/textfile.h"
#include "values/error.h"
#include "values/file_text.h"
#include "values/stack.h"
#include "values/value.h"

using namespace zfet;

namespace {

std::u16string folder() {
    const std::string& path = fuzz::scratch_folder();
    return std::u16string(path.begin(), path.end());
}

void write_file(const std::u16string& path, const std::uint8_t* data, std::size_t size) {
    std::string narrow(path.begin(), path.end());
    std::FILE* f = std::fopen(narrow.c_str(), "wb");
    fuzz::require(f != nullptr, "the input file is written");
    fuzz::require(std::fwrite(data, 1, size, f) == size, "the input file is written whole");
    std::fclose(f);
}

std::u16string text_at(const Word* v) {
    return std::u16string(string_chars(v), string_length(v));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    const std::u16string in = folder() + u"/in.txt";
    const std::u16string out = folder() + u"/out.txt";
    write_file(in, data, size);

    Word* base = stack_array();
    set_text_encoding(ENCODING_UTF8);
    Word* top = load_text_file(in.c_str(), base);
    fuzz::require(value_back(top) == base, "the load leaves one value");
    if (is_error_header(base[0])) return 0;
    fuzz::require(is_string(base), "a load gives a string");
    const std::u16string loaded = text_at(base);
    const int encoding = text_encoding();

    top = save_text_file(out.c_str(), top);
    fuzz::require(value_back(top) == base, "the save leaves one value");
    if (is_error_header(base[0])) return 0; // a text too large for the stack
    fuzz::require(base[0] == HDR_TRUE, "a save gives true");

    top = load_text_file(out.c_str(), base);
    fuzz::require(is_string(base), "the saved file loads");
    fuzz::require(text_at(base) == loaded, "the saved file loads as the same text");
    fuzz::require(text_encoding() == encoding, "the saved file loads in the same encoding");
    return 0;
}
