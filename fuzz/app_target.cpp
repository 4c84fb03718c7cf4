// Fuzz target: each input is a command script of `zfet --app`, run on the
// whole calculator started for it: typing into fields, evaluating, the
// clock, container browsing, documents, find and replace, conversions and
// the answers to questions and dialogs. Every path in a command names a file
// in a folder of the fuzzer's own, so that no input reads or writes a file
// elsewhere.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/memory_host.h"
#include "app/script_host.h"
#include "app/state.h"
#include "fuzz/fuzz_engine.h"
#include "support/text.h"

namespace {

// A path argument made into a file of the folder: letters, digits, '.', '_'
// and '-' of its last part only, never "." or "..".
std::string confined(const std::string& path) {
    std::string name;
    for (char c : path.substr(path.find_last_of("/\\\\") + 1))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')
            name += c;
    if (name.size() > 24) name.resize(24);
    if (name.empty() || name == "." || name == "..") name = "file";
    return zfet::fuzz::scratch_folder() + "/" + name;
}

// The script line with its paths confined: the argument of open, save-as and
// drop, and the PATH of each file:PATH answer. The line is read as the
// script reader reads it (the same decoding, splitting and escapes), so that
// no quoting or spacing can hide a path from the confinement.
std::string confine_line(const std::string& line) {
    using zfet::app::split_argument;
    using zfet::app::unescape_text;
    using zfet::app::utf8_text;
    std::u16string wide = zfet::from_utf8(line.c_str());
    std::u16string_view rest = wide;
    std::string command = utf8_text(unescape_text(split_argument(rest, &rest)));
    if (command == "open" || command == "save-as" || command == "drop") {
        std::u16string_view t = rest;
        if (!t.empty() && (t[0] == u' ' || t[0] == u'\t')) t.remove_prefix(1);
        std::string path = utf8_text(unescape_text(t));
        return path.empty() ? command : command + " " + confined(path);
    }
    if (command != "answer") return line;
    std::string out = command;
    for (;;) {
        std::string word = utf8_text(unescape_text(split_argument(rest, &rest)));
        if (word.empty()) break;
        if (word.compare(0, 5, "file:") == 0) {
            word = "file:" + confined(word.substr(5));
        } else if (word != "ok" && word != "cancel" && word != "yes" && word != "no") {
            word = "wrong"; // refused as the original word is
        }
        out += " " + word;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script;
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != '\n') {
            line += char(data[i]);
            continue;
        }
        script += confine_line(line) + "\n";
        line.clear();
    }
    std::FILE* in = fmemopen(script.data(), script.size(), "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    zfet::fuzz::require(in != nullptr && out != nullptr, "the script streams open");
    zfet::fuzz::begin_input();
    int status = zfet::app::run_script({}, in, out);
    zfet::fuzz::end_input();
    std::fclose(in);
    std::fclose(out);
    zfet::fuzz::require(status == 0, "the calculator starts");
    return 0;
}
