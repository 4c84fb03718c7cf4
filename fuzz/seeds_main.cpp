// Writes the seed corpus of every fuzz target, one folder per target, from
// the examples and the end-to-end cases of the source tree; `make fuzz`
// starts from it and `make test` replays it in the checked builds.
//
//   fuzz_seeds SOURCE_DIR OUT_DIR
//
// OUT_DIR/expression  each example; the texts of each case (its -e
//                     arguments, its own text and, unless it runs --app, its
//                     standard input), separated by 0 bytes
// OUT_DIR/updates     each example alone, then as edit sequences: broken and
//                     mended, extended, emptied and made again; the texts
//                     of each case as one sequence
// OUT_DIR/textfile    each example in UTF-8 with and without a byte order
//                     mark and in UTF-16 (little-endian, big-endian, with a
//                     mark); every file of the cases' data folder as it is
// OUT_DIR/app         the script of each `zfet --app` case
//
// Each folder is emptied first. Files are named after their source, so that
// a replay's report says which seed broke.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/text.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Sorted, so that the seeds are the same on every run.
std::vector<fs::path> files_in(const fs::path& dir, std::string_view extension, bool recursive) {
    std::vector<fs::path> files;
    std::error_code error;
    auto add = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension))
            files.push_back(e.path());
    };
    if (recursive) {
        for (const auto& e : fs::recursive_directory_iterator(dir, error))
            add(e);
    } else {
        for (const auto& e : fs::directory_iterator(dir, error))
            add(e);
    }
    if (error) {
        std::fprintf(stderr, "fuzz_seeds: cannot read %s\n", dir.c_str());
        std::exit(1);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string identifier(std::string_view s) {
    std::string out;
    for (char c : s)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// A relative path as one file name: its parts joined by '-'.
std::string flat_name(const fs::path& relative) {
    std::string out;
    for (const fs::path& part : relative)
        out += (out.empty() ? "" : "-") + part.string();
    return out;
}

// One end-to-end case as the seeds need it (the format is described in
// tests/cli/cli_test.cpp): each section's lines joined by line feeds.
struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> args;
    std::string input;
    bool app = false;

    // The texts a run of zfet evaluates: the -e arguments, then the case's
    // own text, then standard input read whole.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-e") all.push_back(args[i + 1]);
        if (!text.empty()) all.push_back(text);
        if (!app && !input.empty()) all.push_back(input);
        return all;
    }
};

// Every line ends with a line feed, as in the cases' streams; "<blank>"
// stands for an empty line.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += (l == "<blank>" ? "" : l) + "\n";
    return s;
}

std::vector<Case> cases_of(const fs::path& file) {
    std::vector<Case> cases;
    std::vector<std::string> lines;
    std::string section;
    auto finish = [&] {
        if (cases.empty()) {
            lines.clear();
            return;
        }
        Case& c = cases.back();
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        if (section.empty()) {
            c.text = joined(lines);
        } else if (section == "args") {
            c.args = lines;
            for (const std::string& a : lines)
                if (a == "--app") c.app = true;
        } else if (section == "stdin") {
            c.input = joined(lines);
        }
        lines.clear();
    };
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "=== ") == 0) {
            finish();
            cases.push_back({file.stem().string() + "-" + identifier(line.substr(4)), {}, {}, {}});
            section.clear();
        } else if (line.compare(0, 4, "--- ") == 0) {
            finish();
            section = line.substr(4, line.find(' ', 4) - 4);
        } else {
            lines.push_back(line);
        }
    }
    finish();
    return cases;
}

std::string with_zeros(const std::vector<std::string>& texts) {
    std::string s;
    for (std::size_t i = 0; i < texts.size(); ++i)
        s += (i == 0 ? "" : std::string(1, '\0')) + texts[i];
    return s;
}

// UTF-16 by the engine's own decoding, in either byte order.
std::string utf16(const std::string& text, bool big_endian) {
    std::u16string wide(zfet::utf8_decode(nullptr, text.c_str()), u'\0');
    zfet::utf8_decode(wide.data(), text.c_str());
    std::string bytes;
    for (char16_t u : wide) {
        char high = char(u >> 8), low = char(u & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path out = argv[2];
    const fs::path expression = out / "expression", updates = out / "updates",
                   textfile = out / "textfile", app = out / "app";
    for (const fs::path& dir : {expression, updates, textfile, app}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    for (const fs::path& f : files_in(source / "examples", ".zfet", false)) {
        const std::string name = f.filename().string();
        const std::string text = read_file(f);
        write_file(expression / ("example-" + name), text);
        write_file(updates / ("example-" + name), text);
        write_file(updates / ("broken-" + name), with_zeros({text, text + "broken = (;\n", text}));
        write_file(updates / ("extended-" + name), with_zeros({text, text + "extra = 1;\n"}));
        write_file(updates / ("emptied-" + name), with_zeros({text, "1;\n", text}));
        write_file(textfile / ("utf8-" + name), text);
        write_file(textfile / ("utf8-mark-" + name), "\xEF\xBB\xBF" + text);
        write_file(textfile / ("utf16le-" + name), utf16(text, false));
        write_file(textfile / ("utf16be-" + name), utf16(text, true));
        write_file(textfile / ("utf16-mark-" + name), "\xFF\xFE" + utf16(text, false));
    }

    const fs::path data = source / "tests/cli/data";
    for (const fs::path& f : files_in(data, "", true))
        write_file(textfile / ("data-" + flat_name(fs::relative(f, data))), read_file(f));

    for (const fs::path& f : files_in(source / "tests/cli/cases", ".txt", false)) {
        for (const Case& c : cases_of(f)) {
            if (c.app) {
                if (!c.input.empty()) write_file(app / c.name, c.input);
                continue;
            }
            const std::vector<std::string> texts = c.texts();
            if (texts.empty()) continue;
            write_file(expression / c.name, with_zeros(texts));
            write_file(updates / c.name, with_zeros(texts));
        }
    }
    return 0;
}
