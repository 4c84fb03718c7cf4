// `zfet --app`: the whole calculator over a host whose fields, controls,
// timer and editor live in memory, driven by commands read one per line.
// Each question, dialog and trace line is written as one output line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zfet::app {

// Runs the commands of `in` on the application started with the documents
// (UTF-8 paths, opened by name in order), writing to `out`. Returns the exit
// status: 0, or 1 when the engine could not start.
int run_script(const std::vector<std::string>& documents, std::FILE* in, std::FILE* out);

// The command line after --app: documents, `--` before documents that begin
// with '-', --help. Returns the exit status (2 for a usage error).
int app_main(int argc, const char* const* argv);

} // namespace zfet::app
