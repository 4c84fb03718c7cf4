// Every example of the manual (docs/*.md) runs the built zfet and must print
// what the manual shows.
//
// A fenced block of the manual is one of three things:
//
//   ```console            commands and their output: each line "$ zfet ..."
//   $ zfet -e '1 + 1'     is run, and the lines up to the next "$ " line
//   2                     (or the end of the block) are what it must print,
//   ```                   standard output then standard error
//
//   <!-- file: NAME -->   a file that the commands after it, in the same
//   ```zfet               Markdown file, find in their working folder
//   ...
//   ```
//
//   <!-- shown: WHY -->   shown, not run: it needs the window, the clock,
//   ```...                a terminal or a question
//
// and any other block is a fault of the manual. A command takes its
// arguments as a POSIX shell does (single and double quotes, backslashes,
// a quote that goes on over lines), standard input from "< FILE" or from a
// here-document "<<'END'" whose lines follow the command (taken as they
// are), and nothing else:
// no pipes, no variables. Each command runs in a fresh folder that holds the
// files defined before it and the link examples/ to the tree's examples.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

const std::string SOURCE_DIR = ZFET_SOURCE_DIR;
const std::string DOCS_DIR = SOURCE_DIR + "/docs";

struct File {
    std::string name;
    std::string text;
};

struct Example {
    std::string name;  // for the test's name
    std::string where; // file:line
    std::string fault; // a fault of the manual itself; empty when none
    std::vector<std::string> args;
    bool has_input = false;
    std::string input;      // standard input
    std::string input_file; // or the file it comes from
    std::string expected;
    std::vector<File> files;
};

void PrintTo(const Example& e, std::ostream* os) {
    *os << e.where;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return lines;
}

bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The words of a command as a POSIX shell splits them. Returns false while
// a quote is still open at the end of the text. Words that were an
// unquoted < or << are kept as "\x01<" and "\x01<<", so that quoting tells
// them apart.
bool shell_words(const std::string& text, std::vector<std::string>& words, std::string& fault) {
    words.clear();
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            if (end == std::string::npos) return false;
            word += text.substr(i + 1, end - i - 1);
            in_word = true;
            i = end;
        } else if (c == '"') {
            in_word = true;
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::strchr("\"\\$`\n", text[i + 1]) != nullptr) {
                    ++i;
                } else if (text[i] == '$' || text[i] == '`') {
                    fault = "a command uses $ or ` inside double quotes";
                }
                word += text[i];
            }
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return false;
            word += text[++i];
            in_word = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (std::strchr("|&;()$`*?[", c) != nullptr) {
            fault = std::string("a command uses the shell's ") + c;
            word += c;
            in_word = true;
        } else if (c == '<' && !in_word) {
            bool here = i + 1 < text.size() && text[i + 1] == '<';
            words.push_back(here ? "\x01<<" : "\x01<");
            i += here ? 1 : 0;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return true;
}

std::string identifier(const std::string& s) {
    std::string out;
    for (char c : s)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The commands of one console block, which starts after line number first.
void read_console(const std::string& md, std::size_t first, const std::vector<std::string>& lines,
                  const std::vector<File>& files, std::vector<Example>& examples) {
    std::size_t i = 0;
    while (i < lines.size()) {
        Example e;
        e.where = md + ":" + std::to_string(first + i + 1);
        e.name = identifier(md.substr(0, md.rfind('.')) + "_" + std::to_string(first + i + 1));
        e.files = files;
        if (!starts_with(lines[i], "$ ")) {
            e.fault = "a console block whose line is no \"$ \" command: " + lines[i];
            examples.push_back(e);
            return;
        }
        std::string command = lines[i].substr(2);
        std::vector<std::string> words;
        ++i;
        while (!shell_words(command, words, e.fault)) {
            if (i >= lines.size()) {
                e.fault = "a quote of the command is not closed";
                break;
            }
            command += "\n" + lines[i++];
        }
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (words[w] == "\x01<" || words[w] == "\x01<<") {
                if (w + 1 >= words.size()) {
                    e.fault = "a redirection without its file or end marker";
                    break;
                }
                if (words[w] == "\x01<") {
                    e.input_file = words[++w];
                    continue;
                }
                // The here-document's lines follow the command.
                const std::string end = words[++w];
                e.has_input = true;
                while (i < lines.size() && lines[i] != end)
                    e.input += lines[i++] + "\n";
                if (i == lines.size()) e.fault = "the here-document has no line " + end;
                ++i;
            } else {
                e.args.push_back(words[w]);
            }
        }
        if (e.args.empty() || e.args[0] != "zfet")
            e.fault = "a command that is no zfet: " + command;
        if (!e.args.empty()) e.args.erase(e.args.begin());
        std::vector<std::string> out;
        while (i < lines.size() && !starts_with(lines[i], "$ "))
            out.push_back(lines[i++]);
        for (const std::string& l : out)
            e.expected += l + "\n";
        examples.push_back(e);
    }
}

void read_manual(const std::string& md, std::vector<Example>& examples) {
    std::vector<std::string> lines = split_lines(read_file(DOCS_DIR + "/" + md));
    std::vector<File> files;
    std::string marker; // the HTML comment before the block, if any
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::size_t ticks = 0;
        while (ticks < l.size() && l[ticks] == '`')
            ++ticks;
        if (ticks < 3) {
            if (!l.empty()) marker = starts_with(l, "<!-- ") ? l : "";
            continue;
        }
        std::string info = l.substr(ticks);
        std::size_t open = i;
        std::vector<std::string> body;
        // The block ends at a line of as many backticks or more.
        for (++i; i < lines.size() && !(lines[i].size() >= ticks &&
                                        lines[i].find_first_not_of('`') == std::string::npos);
             ++i)
            body.push_back(lines[i]);
        std::string where = md + ":" + std::to_string(open + 1);
        if (starts_with(marker, "<!-- shown: ") && marker.size() > 16) {
            // shown, not run
        } else if (starts_with(marker, "<!-- file: ")) {
            std::string name = marker.substr(11, marker.rfind(" -->") - 11);
            std::string text;
            for (const std::string& b : body)
                text += b + "\n";
            files.push_back({name, text});
        } else if (info == "console") {
            read_console(md, open + 1, body, files, examples);
        } else {
            Example e;
            e.where = where;
            e.name = identifier(md.substr(0, md.rfind('.')) + "_" + std::to_string(open + 1));
            e.fault = "a block that is neither a console block, a <!-- file: NAME --> nor "
                      "<!-- shown: WHY -->";
            examples.push_back(e);
        }
        marker.clear();
    }
}

std::vector<Example> all_examples() {
    std::vector<std::string> manuals;
    if (DIR* d = opendir(DOCS_DIR.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.compare(n.size() - 3, 3, ".md") == 0) manuals.push_back(n);
        }
        closedir(d);
    }
    std::sort(manuals.begin(), manuals.end());
    std::vector<Example> examples;
    for (const std::string& m : manuals)
        read_manual(m, examples);
    if (examples.empty()) {
        Example none;
        none.name = "no_examples";
        none.fault = "no examples in " + DOCS_DIR;
        examples.push_back(none);
    }
    return examples;
}

struct Outcome {
    std::string output; // standard output, then standard error
    std::string failure;
};

Outcome run(const Example& e) {
    Outcome r;
    char folder[] = "/tmp/zfet-manual-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        r.failure = "cannot make a temporary folder";
        return r;
    }
    const std::string dir = folder;
    for (const File& f : e.files)
        std::ofstream(dir + "/" + f.name, std::ios::binary) << f.text;
    std::string examples = dir + "/examples";
    if (symlink((SOURCE_DIR + "/examples").c_str(), examples.c_str()) != 0) {
        r.failure = "cannot link the examples";
        return r;
    }
    std::string in = e.has_input            ? dir + "/.stdin"
                     : e.input_file.empty() ? "/dev/null"
                                            : dir + "/" + e.input_file;
    if (e.has_input) std::ofstream(in, std::ios::binary) << e.input;
    std::string out = dir + "/.stdout", err = dir + "/.stderr";

    std::vector<std::string> argv_text = {ZFET_BINARY};
    argv_text.insert(argv_text.end(), e.args.begin(), e.args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The session's history goes to the folder, never to the user's.
    std::vector<std::string> env_text = {"HOME=" + dir, "XDG_STATE_HOME=" + dir};
    for (char** v = environ; *v != nullptr; ++v)
        if (!starts_with(*v, "HOME=") && !starts_with(*v, "XDG_STATE_HOME="))
            env_text.push_back(*v);
    std::vector<char*> envp;
    for (std::string& v : env_text)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, ZFET_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.failure = std::string("cannot start ") + ZFET_BINARY;
    } else {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status))
            r.failure = "zfet ended by signal " + std::to_string(WTERMSIG(status));
        r.output = read_file(out) + read_file(err);
    }
    std::string clean = "rm -rf '" + dir + "'";
    if (std::system(clean.c_str()) != 0) r.failure += " (the folder stays: " + dir + ")";
    return r;
}

class Manual : public ::testing::TestWithParam<Example> {};

TEST_P(Manual, PrintsWhatTheManualShows) {
    const Example& e = GetParam();
    SCOPED_TRACE(e.where);
    ASSERT_TRUE(e.fault.empty()) << e.fault;
    Outcome r = run(e);
    ASSERT_TRUE(r.failure.empty()) << r.failure;
    EXPECT_EQ(r.output, e.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, Manual, ::testing::ValuesIn(all_examples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return info.param.name;
                         });

} // namespace
