// Starting and stopping the engine, and the list of the process-wide state it
// keeps. One thread owns the engine; none of this is shared with another.
//
// The process-wide state and where it lives:
//   the evaluation stack stackArray, its size and limit    values/stack.cpp
//   the name and message tables, and what was loaded      tables/tables.cpp
//   the token records (the lexer rewrites the internal    tables/tokens.cpp
//     ones per token)
//   the dispatch table from IDs to operations (constant)  operations/dispatch.cpp
//   the root container and everything below it, the       components/component.cpp
//     container list and the change counter
//   the change set of the update in progress, and its     components/update.cpp
//     failure and removal flags
//   the number of evaluations running (eval, call)        components/entry.cpp
//   the depth a nested run of eval or call() counts from  interpreter/interpret.cpp
//   the current host (EngineHost) and the minimal host    values/host.cpp
//   the source-name table, the scratch lchar string and   support/lchar.cpp
//     the shared conversion buffers of positioned text
//   the shared text buffers and number text slots         support/text.cpp
//   the encoding of the last file read, the base          support/textfile.cpp
//     directory and the full-path buffer
//   the low end of the engine thread's stack (per thread) support/host_stack.cpp
//   the path |GLOBAL.ZFET as positioned text (constant)   compiler/lexer.cpp
//   the operators by first unit, keywords and words by    tables/tokens.cpp
//     hash (made at engine start from the loaded names)
//   the index of inner records by parent and name, and    components/component.cpp
//     the count of records made (their creation order)
//   the living records by creation serial                 components/living.cpp
//   whether an update compiles without nesting           components/prepare.cpp
//   where the caller of every frame goes on (decoded)     interpreter/interpret.cpp
//   the cancel request and whether the common loop runs   interpreter/interpret.cpp
//   the limit a call checks its frame against (null     values/stack.cpp
//     while calls are held for a cancel)
//   the generation of the records' call rules             components/component.cpp
//   whether the kernels of plain members are used          operations/operand.cpp
//   the pools of small nodes (chunks kept for the process) support/memory.cpp
#pragma once

#include <cstddef>

namespace zfet {

// n > 0: allocates the evaluation stack of max(n, 10000) words and loads the
// language tables. n = 0: releases everything the engine holds.
void engine_setup(std::size_t n);

} // namespace zfet
