// Benchmarks of the zfet session: the reply to a one-line input in a
// session that holds 1000 definitions, for an expression (evaluated with
// them, its result made text) and for a definition that replaces another.
// They run in the engine benchmarks' program.
#include <benchmark/benchmark.h>

#include <string>

#include "app/result_text.h"
#include "cli/console_host.h"
#include "cli/options.h"
#include "cli/workspace.h"
#include "values/error.h"
#include "values/host.h"

namespace {

using namespace zfet;

constexpr int DEFINITIONS = 1000;

// f0(x) = x * 0 + 1; ... one definition per line, as typed in one input.
std::u16string definitions() {
    std::string t;
    for (int i = 0; i < DEFINITIONS; ++i)
        t += "f" + std::to_string(i) + "(x) = x * " + std::to_string(i) + " + 1;\n";
    return std::u16string(t.begin(), t.end());
}

void reply(benchmark::State& state, const std::u16string& input) {
    cli::ConsoleHost host(false, false);
    set_engine_host(&host);
    cli::Workspace session(&host);
    if (!session.enter(definitions()).ok) {
        state.SkipWithError("the definitions were refused");
        return;
    }
    for (auto _ : state) {
        cli::Reply r = session.enter(input);
        std::u16string text;
        if (!r.ok || (r.evaluated && !app::result_text(r.out, r.end, app::DIGITS_MESSAGE, &text))) {
            state.SkipWithError("the input gave an error");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    session.reset();
    set_engine_host(nullptr);
}

void BM_SessionExpressionReply(benchmark::State& state) {
    reply(state, u"f999(3) + f500(2)");
}
BENCHMARK(BM_SessionExpressionReply)->Unit(benchmark::kMillisecond);

void BM_SessionDefinitionReply(benchmark::State& state) {
    reply(state, u"f7(x) = x * 7 + 2");
}
BENCHMARK(BM_SessionDefinitionReply)->Unit(benchmark::kMillisecond);

} // namespace
