// The evaluation of one document for the language server, in a process of
// its own (zfet --lsp-worker, started by the server with its limits): the
// request comes whole on standard input, the analysis goes to file
// descriptor 3, and standard output, where a program's messages may land,
// is not read.
//
// The request: {"name": the document's source name, "text": its text,
// "others": [{"name", "text"}, ...] the other open documents, defined first
// (GLOBAL.ZFET before the rest) so that the document can use them,
// "timeLimit": milliseconds after which the evaluation is cancelled}.
//
// The analysis: {"container": the document container's name, "errors":
// [the text of each error, as the engine gives it], "stopped": true when the
// time ran out, "members": [member, ...]}, a member being {"name",
// "container", "parameters", "at": [line, column], "first": [line, column],
// "last": [line, column], "type": the path of a container's type, "value":
// the text of its value or "error": that of its error (for a component
// without parameters and an inner container), "members": those of an inner
// container}; lines and columns as the engine counts them.
#pragma once

namespace zfet::lsp {

int worker_main();

} // namespace zfet::lsp
