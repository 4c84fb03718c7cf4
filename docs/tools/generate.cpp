// zfet-docgen: reads the reference's source, checks it against the engine's
// ID table and the application's outsiders, and writes what is made from
// them (the reference in Markdown, the man page zfet-language(7) and the
// editors' syntax definitions), or compares them with the copies kept in
// the source tree.
//
//   zfet-docgen [--version V] [--root DIR] --out DIR FILE...
//   zfet-docgen [--version V] [--root DIR] --compare DIR FILE...
//
// FILEs are the group files in their order; --root is cut from their names
// in messages. Any fault of the source is written to standard error and
// the exit status is 1, so the build stops on it.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "docs/tools/manpage.h"
#include "docs/tools/markdown.h"
#include "docs/tools/reference_reader.h"
#include "docs/tools/syntax_files.h"
#include "docs/tools/vocabulary.h"

namespace {

using namespace zfet::reference;
namespace fs = std::filesystem;

struct Output {
    std::string path; // relative to the output folder
    std::string text;
    bool kept_in_tree; // a copy is committed beside the source
};

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int usage() {
    std::cerr
        << "usage: zfet-docgen [--version V] [--root DIR] (--out DIR | --compare DIR) FILE...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string version = "0", root, out, compare;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--version" || a == "--root" || a == "--out" || a == "--compare") &&
            i + 1 < argc) {
            std::string& target = a == "--version" ? version
                                  : a == "--root"  ? root
                                  : a == "--out"   ? out
                                                   : compare;
            target = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.empty() || out.empty() == compare.empty()) return usage();

    std::vector<Problem> problems;
    std::vector<Group> groups;
    for (const std::string& f : files) {
        std::string text;
        std::string name = f;
        if (!root.empty() && name.compare(0, root.size() + 1, root + "/") == 0)
            name = name.substr(root.size() + 1);
        if (!read_file(f, text)) {
            problems.push_back({name, 0, "cannot be read"});
            continue;
        }
        groups.push_back(read_group(text, name, problems));
    }
    for (const Problem& p : check(groups))
        problems.push_back(p);
    for (const Problem& p : problems)
        std::cerr << describe(p) << "\n";
    if (!problems.empty()) {
        std::cerr << "zfet-docgen: " << problems.size() << " faults in the reference\n";
        return 1;
    }

    Vocabulary words = vocabulary(groups);
    const std::vector<Output> outputs = {
        {"reference.md", markdown(groups), true},
        {"zfet-language.7", manpage(groups, version), false},
        {"editors/vim/syntax/zfet.vim", vim_syntax(words), true},
        {"editors/vim/ftdetect/zfet.vim", vim_ftdetect(), true},
        {"editors/kate/zfet.xml", ksyntax_definition(words), true},
        {"editors/textmate/zfet.tmLanguage.json", textmate_grammar(words), true},
    };

    if (!out.empty()) {
        for (const Output& o : outputs) {
            fs::path p = fs::path(out) / o.path;
            fs::create_directories(p.parent_path());
            std::ofstream f(p, std::ios::binary);
            f << o.text;
            if (!f) {
                std::cerr << "zfet-docgen: cannot write " << p.string() << "\n";
                return 1;
            }
        }
        return 0;
    }

    int differ = 0;
    for (const Output& o : outputs) {
        if (!o.kept_in_tree) continue;
        std::string kept;
        fs::path p = fs::path(compare) / o.path;
        if (!read_file(p.string(), kept) || kept != o.text) {
            std::cerr << p.string() << " differs from what zfet-docgen makes now\n";
            ++differ;
        }
    }
    if (differ > 0)
        std::cerr << "zfet-docgen: run `cmake --build BUILD --target docs-update` and commit the "
                     "files\n";
    return differ > 0 ? 1 : 0;
}
