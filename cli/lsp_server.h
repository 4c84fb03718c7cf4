// zfet --lsp: the language server. It speaks the Language Server Protocol
// on standard input and output and evaluates each open document in a worker
// process of its own (zfet --lsp-worker) under a time and a memory limit, so
// that no document can hang or break the server, and documents of one name
// in different folders never meet in one engine. From the workers'
// analyses it gives diagnostics at the engine's positioned errors,
// completion, hover and go-to-definition.
//
// initializationOptions: {"evaluationTimeLimit": milliseconds (2000),
// "evaluationMemoryLimit": MiB of address space beyond the engine's own
// stacks (1024)}.
#pragma once

namespace zfet::lsp {

// Serves on standard input and output until exit; the exit status is 0
// after a shutdown request, else 1 (2 for a wrong argument). The arguments
// are those after --lsp: --stdio, which clients may add, says what holds
// anyway.
int server_main(const char* program, int argc, const char* const* argv);

} // namespace zfet::lsp
