// Benchmarks of the engine through its entry points: a matrix product, sums
// over long vectors, recursive component calls and a large definition text
// built, compiled and evaluated.
#include <benchmark/benchmark.h>

#include <string>

#include "components/entry.h"
#include "engine/api.h"
#include "support/host_stack.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace {

using namespace zfet;

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += *s < 128 ? char(*s) : '?';
    return out;
}

// A 60 by 60 integer matrix as a literal: element (i, j) is (i + 2j) mod 7.
std::string matrix_text() {
    std::string m = "(";
    for (int i = 0; i < 60; ++i) {
        m += i ? ", (" : "(";
        for (int j = 0; j < 60; ++j)
            m += (j ? ", " : "") + std::to_string((i + 2 * j) % 7);
        m += ")";
    }
    return m + ")";
}

// 2000 components, each one more than the one before it.
std::string definitions_text() {
    std::string t = "c1999;\n";
    t += "c0 = 1;\n";
    for (int i = 1; i < 2000; ++i) {
        t += "c" + std::to_string(i) + " = c" + std::to_string(i - 1) + " + 1;\n";
    }
    return t;
}

// Builds the container once; every iteration evaluates it again (each
// evaluation moves the change counter, so nothing cached is reused).
void evaluate_container_of(benchmark::State& state, const std::string& text) {
    Word* out = stack_array();
    std::u16string source = wide(text);
    component* c =
        parse_container(out, nullptr, lchar_from_wide(nullptr, nullptr, source.c_str(), u"bench"));
    if (c == nullptr) {
        state.SkipWithError(narrow(error_text(out)).c_str());
        return;
    }
    for (auto _ : state) {
        evaluate_container(out, c, nullptr);
        if (is_error_header(out[0])) {
            state.SkipWithError(narrow(error_text(out)).c_str());
            break;
        }
        benchmark::DoNotOptimize(out[0]);
    }
    remove_container(out, c);
}

void BM_MatrixProduct60(benchmark::State& state) {
    evaluate_container_of(state, "A * A;\nA = " + matrix_text() + ";");
}
BENCHMARK(BM_MatrixProduct60)->Unit(benchmark::kMillisecond);

void BM_SumVector(benchmark::State& state) {
    evaluate_container_of(state, "sum(vector(1, 1, 100000))");
}
BENCHMARK(BM_SumVector)->Unit(benchmark::kMillisecond);

void BM_SumSin(benchmark::State& state) {
    evaluate_container_of(state, "sum(sin(vector(0, 0.001, 100000)))");
}
BENCHMARK(BM_SumSin)->Unit(benchmark::kMillisecond);

void BM_Fibonacci25(benchmark::State& state) {
    evaluate_container_of(state, "fib(25);\nfib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);");
}
BENCHMARK(BM_Fibonacci25)->Unit(benchmark::kMillisecond);

// Build, compile, evaluate and remove the whole text in every iteration.
void BM_Definitions2000(benchmark::State& state) {
    std::u16string text = wide(definitions_text());
    Word* out = stack_array();
    for (auto _ : state) {
        evaluate_text(out, text.c_str(), u"bench", nullptr);
        if (is_error_header(out[0])) {
            state.SkipWithError(narrow(error_text(out)).c_str());
            break;
        }
        benchmark::DoNotOptimize(out[0]);
    }
}
BENCHMARK(BM_Definitions2000)->Unit(benchmark::kMillisecond);

} // namespace

// The engine runs on a thread with the large stack its hosts give it.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    run_with_stack(ENGINE_STACK_BYTES, [] {
        engine::start(10000000);
        benchmark::RunSpecifiedBenchmarks();
        engine::stop();
    });
    benchmark::Shutdown();
    return 0;
}
