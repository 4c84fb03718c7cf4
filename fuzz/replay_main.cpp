// Replays inputs through a fuzz target without fuzzing: every file named on
// the command line, or found in a folder named there, is given to the
// target twice in a row, in name order, on a thread with the engine's stack;
// the second run meets the memory that the first one freed. A target that
// finds a fault ends the process; otherwise the replay reports how many
// inputs it ran.
//
// The inputs run in a child process whose working folder and TMPDIR are a
// temporary folder of the replay's own, so that the files an input writes
// stay there; the folder goes away when the child ends, whether or not it
// found a fault.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "support/host_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    char absolute[PATH_MAX];
    if (stat(path.c_str(), &st) != 0 || realpath(path.c_str(), absolute) == nullptr) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(absolute);
        return;
    }
    DIR* dir = opendir(path.c_str());
    std::vector<std::string> names;
    while (dirent* e = dir != nullptr ? readdir(dir) : nullptr)
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        collect(std::string(absolute) + "/" + n, files);
}

int replay(const std::vector<std::string>& files) {
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            for (const char* run : {"", " (again)"}) {
                std::fprintf(stderr, "replay: %s%s\n", f.c_str(), run);
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
            }
        }
    });
    std::printf("replay: %zu inputs ran twice without a finding\n", files.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        collect(argv[i], files);
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zfet-replay-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "replay: cannot make a folder in %s\n", pattern.c_str());
        return 2;
    }
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(pattern.c_str()) != 0 || setenv("TMPDIR", pattern.c_str(), 1) != 0) _exit(2);
        std::exit(replay(files));
    }
    int status = 0;
    bool waited = child > 0 && waitpid(child, &status, 0) == child;
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    if (!waited) {
        std::fprintf(stderr, "replay: the inputs could not run: %s\n", std::strerror(errno));
        return 2;
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "replay: ended by signal %d (%s)\n", WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
        return 1;
    }
    return WEXITSTATUS(status);
}
