// End-to-end tests of the zfet command: every case of the files in
// tests/cli/cases/*.txt runs the built zfet binary and compares its standard
// output, standard error and exit status.
//
// Case file format (one file per subject, any number of cases per file):
//
//   Lines before the first "===" line are free text (a description).
//
//   === NAME            starts a case; NAME names the test (other characters
//                       than letters and digits become _)
//   TEXT                the lines up to the next "---" or "===" line, joined
//                       by line feeds: the text of one -e argument (none when
//                       there are no such lines)
//   --- args            the command-line arguments, one per line; the -e TEXT
//                       of the case, if any, follows them
//   --- stdin           standard input (default: empty, never a terminal)
//   --- out             expected standard output
//   --- err             expected standard error
//   --- out+err         expected output when standard output and standard
//                       error are one file (in place of out and err): the
//                       order in which results and errors were written
//   --- status N        expected exit status (default 1 when the case has an
//                       "--- err" section, else 0)
//
// A case without "--- out" or "--- err" expects that stream to be empty.
// Every line of a stdin, out or err section ends with a line feed; trailing
// blank lines of a section are ignored, and a line "<blank>" stands for an
// empty line that counts. A last line "..." in an out or err section lets the
// stream go on with anything after the lines before it. Everywhere, {data} is replaced by the
// absolute path of tests/cli/data and {examples} by that of examples/. zfet runs with
// tests/cli/data as its working directory.
//
// The smallest case is three lines:
//
//   === addition
//   1+1
//   --- out
//   2
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

const std::string SOURCE_DIR = ZFET_SOURCE_DIR;
const std::string CASES_DIR = SOURCE_DIR + "/tests/cli/cases";
const std::string DATA_DIR = SOURCE_DIR + "/tests/cli/data";
const std::string EXAMPLES_DIR = SOURCE_DIR + "/examples";

struct Case {
    std::string name;   // file_case, for the test's name
    std::string where;  // file:line, for failure messages
    std::string format; // a fault in the case file itself; empty when none
    bool has_text = false;
    std::string text;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
    bool merged = false;     // out holds both streams written to one file
    bool out_prefix = false; // out and err: only how the stream begins
    bool err_prefix = false;
    int status = -1;
};

// Test names show the case's place instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.where;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string substitute(std::string s) {
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"{data}", DATA_DIR}, {"{examples}", EXAMPLES_DIR}}) {
        for (std::size_t at; (at = s.find(key)) != std::string::npos;)
            s.replace(at, key.size(), value);
    }
    return s;
}

std::string identifier(const std::string& s) {
    std::string out;
    for (char c : s)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The lines of a section as a stream's text: each line ended by a line feed.
// A last line "..." is taken off and reported through prefix.
std::string stream_text(std::vector<std::string> lines, bool* prefix = nullptr) {
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (prefix != nullptr && !lines.empty() && lines.back() == "...") {
        *prefix = true;
        lines.pop_back();
    }
    std::string s;
    for (const std::string& l : lines)
        s += (l == "<blank>" ? "" : substitute(l)) + "\n";
    return s;
}

void finish_section(Case& c, const std::string& section, std::vector<std::string>& lines) {
    if (section == "text") {
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        c.has_text = !lines.empty();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            c.text += (i ? "\n" : "") + (lines[i] == "<blank>" ? "" : substitute(lines[i]));
        }
    } else if (section == "args") {
        for (const std::string& l : lines) {
            if (!l.empty()) c.args.push_back(substitute(l));
        }
    } else if (section == "stdin") {
        c.input = stream_text(lines);
    } else if (section == "out") {
        c.out = stream_text(lines, &c.out_prefix);
    } else if (section == "err") {
        c.err = stream_text(lines, &c.err_prefix);
        if (c.status < 0) c.status = 1;
    } else if (section == "out+err") {
        c.out = stream_text(lines, &c.out_prefix);
        c.merged = true;
    }
    lines.clear();
}

void read_cases(const std::string& file, std::vector<Case>& cases) {
    std::string base = file.substr(0, file.rfind('.'));
    std::string data = read_file(CASES_DIR + "/" + file);
    std::vector<std::string> lines;
    std::string section;
    Case* c = nullptr;
    int status = -1;
    std::size_t line_number = 0;
    auto close_case = [&] {
        if (c == nullptr) return;
        finish_section(*c, section, lines);
        if (status >= 0) c->status = status;
        if (c->status < 0) c->status = 0;
    };
    for (std::size_t pos = 0; pos < data.size();) {
        std::size_t eol = data.find('\n', pos);
        if (eol == std::string::npos) eol = data.size();
        std::string line = data.substr(pos, eol - pos);
        pos = eol + 1;
        ++line_number;
        if (line.rfind("=== ", 0) == 0) {
            close_case();
            cases.push_back({});
            c = &cases.back();
            c->name = identifier(base + "_" + line.substr(4));
            c->where = file + ":" + std::to_string(line_number);
            section = "text";
            status = -1;
        } else if (c == nullptr) {
            continue; // the description before the first case
        } else if (line.rfind("--- ", 0) == 0) {
            finish_section(*c, section, lines);
            section = line.substr(4);
            if (section.rfind("status ", 0) == 0) {
                status = std::atoi(section.c_str() + 7);
                section = "";
            } else if (section != "args" && section != "stdin" && section != "out" &&
                       section != "err" && section != "out+err") {
                c->format = "unknown section '" + line + "' at line " + std::to_string(line_number);
            }
        } else if (section.empty()) {
            if (!line.empty())
                c->format = "text after '--- status' at line " + std::to_string(line_number);
        } else {
            lines.push_back(line);
        }
    }
    close_case();
}

std::vector<Case> all_cases() {
    std::vector<std::string> files;
    if (DIR* d = opendir(CASES_DIR.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(n);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::vector<Case> cases;
    for (const std::string& f : files)
        read_cases(f, cases);
    if (cases.empty()) {
        Case none;
        none.name = "no_cases";
        none.format = "no case files in " + CASES_DIR;
        cases.push_back(none);
    }
    return cases;
}

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
    std::string failure; // the command could not be run
};

// Runs zfet with the arguments, the input on standard input and the data
// folder as working directory; merged: standard error goes where standard
// output goes.
Outcome run_zfet(const std::vector<std::string>& args, const std::string& input, bool merged) {
    Outcome r;
    char folder[] = "/tmp/zfet-cli-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        r.failure = "cannot make a temporary folder";
        return r;
    }
    std::string in_path = std::string(folder) + "/in", out_path = std::string(folder) + "/out",
                err_path = std::string(folder) + "/err";
    std::ofstream(in_path, std::ios::binary) << input;

    std::vector<std::string> argv_text = {ZFET_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (merged) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addchdir_np(&actions, DATA_DIR.c_str());
    pid_t pid = 0;
    int rc = posix_spawn(&pid, ZFET_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.failure = std::string("cannot start ") + ZFET_BINARY;
    } else {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (WIFEXITED(wstatus)) {
            r.status = WEXITSTATUS(wstatus);
        } else {
            r.failure = "zfet ended by signal " + std::to_string(WTERMSIG(wstatus));
        }
        r.out = read_file(out_path);
        r.err = read_file(err_path);
    }
    for (const std::string& p : {in_path, out_path, err_path})
        std::remove(p.c_str());
    rmdir(folder);
    return r;
}

class Zfet : public ::testing::TestWithParam<Case> {};

TEST_P(Zfet, GivesTheExpectedOutput) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(c.format.empty()) << c.format;
    std::vector<std::string> args = c.args;
    if (c.has_text) {
        args.push_back("-e");
        args.push_back(c.text);
    }
    Outcome r = run_zfet(args, c.input, c.merged);
    ASSERT_TRUE(r.failure.empty()) << r.failure << "\nstderr:\n" << r.err;
    EXPECT_EQ(c.out_prefix ? r.out.substr(0, c.out.size()) : r.out, c.out) << "standard output";
    EXPECT_EQ(c.err_prefix ? r.err.substr(0, c.err.size()) : r.err, c.err) << "standard error";
    EXPECT_EQ(r.status, c.status) << "exit status";
}

INSTANTIATE_TEST_SUITE_P(Cases, Zfet, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

} // namespace
