// zfet: the console command of the engine. Reads the command line, starts
// the engine on a thread with a large stack and runs the actions there, then
// the interactive session when one is asked for.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/script_host.h"
#include "cli/console_host.h"
#include "cli/interactive.h"
#include "cli/lsp_server.h"
#include "cli/lsp_worker.h"
#include "cli/options.h"
#include "cli/session.h"
#include "engine/api.h"
#include "support/host_stack.h"
#include "values/host.h"

int main(int argc, char** argv) {
    using namespace zfet;
    // The calculator without a window, driven by a script.
    if (argc >= 2 && std::strcmp(argv[1], "--app") == 0) return app::app_main(argc - 2, argv + 2);
    // The language server, and the process in which it evaluates a document.
    if (argc >= 2 && std::strcmp(argv[1], "--lsp") == 0)
        return lsp::server_main(argv[0], argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "--lsp-worker") == 0) return lsp::worker_main();
    bool terminal = isatty(STDIN_FILENO) == 1;
    cli::Options options = cli::parse_options(argc - 1, argv + 1, terminal);
    if (!options.error.empty()) {
        std::fprintf(stderr, "zfet: %s\n%sTry 'zfet --help' for more.\n", options.error.c_str(),
                     cli::usage_text());
        return 2;
    }
    if (options.help) {
        std::fputs(cli::help_text(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("zfet " ZFET_VERSION);
        return 0;
    }

    int status = 0;
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        if (!engine::start(10000000)) {
            std::fputs("zfet: cannot allocate the evaluation stack\n", stderr);
            status = 1;
            return;
        }
        cli::ConsoleHost host(options.yes, terminal);
        set_engine_host(&host);
        cli::Session session(&host);
        session.run(options);
        status = options.interactive ? cli::run_interactive(session, host, terminal)
                 : session.failed()  ? 1
                                     : 0;
        set_engine_host(nullptr);
#if defined(__SANITIZE_ADDRESS__)
        // The process exit frees all the engine holds; only the sanitizer
        // build tears it down, so that a leak stays visible.
        engine::stop();
#endif
    });
    return status;
}
