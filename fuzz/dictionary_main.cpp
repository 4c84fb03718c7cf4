// Writes the fuzzing dictionary of the language to standard output: every
// name of the operator and function table, as the engine loads it, and the
// words and symbols of definition texts.
#include <cstdio>
#include <string>

#include "engine/api.h"
#include "support/text.h"
#include "tables/tables.h"

namespace {

void entry(const std::string& word) {
    std::string escaped;
    for (unsigned char c : word) {
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += hex;
        } else {
            escaped += char(c);
        }
    }
    std::printf("\"%s\"\n", escaped.c_str());
}

} // namespace

int main() {
    using namespace zfet;
    engine::start(10000);
    for (Word id = 0; id < NAME_IDS; ++id)
        if (name_id_valid(id) && id_name(id)[0] != 0) entry(to_utf8(id_name(id)));
    for (const char* word : {"private",   "enclosed",
                             "protected", "public",
                             "replace",   "name",
                             "type",      "\\zfet{",
                             "}",         "LHS",
                             "|",         "..",
                             "main",      "\\(",
                             ")=",        "\"|",
                             "'",         "\r\n",
                             "#",         "#{",
                             "}#",        "0x",
                             "0b",        "0o",
                             "1e308",     "9223372036854775807",
                             "100001",    "GLOBAL.ZFET"})
        entry(word);
    engine::stop();
    return 0;
}
