// Fuzz target: each input is a command script of `zfet --app`, run on the
// whole calculator started for it: typing into fields, evaluating, the
// clock, container browsing, documents, find and replace, conversions and
// the answers to questions and dialogs. Every path in a command names a file
// in a folder of the fuzzer's own, so that no input reads or writes a file
// elsewhere.
#include <stdlib.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/script_host.h"
#include "fuzz/fuzz_engine.h"

namespace {

const std::string& folder() {
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/zfet-fuzz-app-XXXXXX";
        zfet::fuzz::require(mkdtemp(pattern) != nullptr, "a folder for the files is made");
        path = pattern;
    }
    return path;
}

// A path argument made into a file of the folder: letters, digits, '.', '_'
// and '-' of its last part only, never "." or "..".
std::string confined(const std::string& path) {
    std::string name;
    for (char c : path.substr(path.find_last_of("/\\\\") + 1))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')
            name += c;
    if (name.size() > 24) name.resize(24);
    if (name.empty() || name == "." || name == "..") name = "file";
    return folder() + "/" + name;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The script line with its paths confined: the argument of open, save-as and
// drop, and the PATH of each file:PATH answer.
std::string confine_line(const std::string& line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return line;
    std::size_t end = line.find_first_of(" \t", start);
    std::string command = line.substr(start, end == std::string::npos ? end : end - start);
    std::string rest = end == std::string::npos ? "" : line.substr(end + 1);
    if (command == "open" || command == "save-as" || command == "drop")
        return rest.find_first_not_of(" \t") == std::string::npos ? command
                                                                  : command + " " + confined(rest);
    if (command != "answer") return line;
    std::string out = command;
    std::size_t p = 0;
    while (p < rest.size()) {
        std::size_t q = rest.find_first_of(" \t", p);
        std::string word = rest.substr(p, q == std::string::npos ? q : q - p);
        if (!word.empty())
            out += " " + (starts_with(word, "file:") ? "file:" + confined(word.substr(5)) : word);
        p = q == std::string::npos ? rest.size() : q + 1;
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
