// Replays kept inputs through a fuzz target without fuzzing: every file
// named on the command line, or found in a folder named there, is given to
// the target once, in name order, on a thread with the engine's stack. A
// target that finds a fault ends the process; otherwise the replay reports
// how many inputs it ran.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/host_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    std::vector<std::string> names;
    while (dirent* e = dir != nullptr ? readdir(dir) : nullptr)
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    if (dir != nullptr) closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
        collect(path + "/" + n, files);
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
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        for (const std::string& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::string bytes(std::istreambuf_iterator<char>(in), {});
            std::fprintf(stderr, "replay: %s\n", f.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
        }
    });
    std::printf("replay: %zu inputs ran without a finding\n", files.size());
    return 0;
}
