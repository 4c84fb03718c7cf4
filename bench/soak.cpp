// The calculator kept at work in one process, through the application and
// its in-memory host so that the whole refresh cycle runs: one line of a
// document of 10,000 definitions edited and the document evaluated again
// and again, and a document of `:=` counters with the clock ticking. Prints
// the processor time of single evaluations and the peak resident memory
// along the way, then whether memory stayed flat and the late evaluations
// kept the speed of the early ones. The exit status is 1 when a goal was
// missed.
//
//   zfet_soak [EDITS [TICKS]]     (default 200 and 2000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/evaluate.h"
#include "app/memory_host.h"
#include "app/state.h"
#include "app/timer.h"
#include "support/host_stack.h"
#include "support/memory.h"

namespace {

using namespace zfet;
using namespace zfet::app;

constexpr int DEFINITIONS = 10000;
constexpr int EDITED = 5000;

// The goals, for n evaluations: the peak memory after the last within this
// factor of the peak after the (n/20)th, and the median time of the last
// quarter within this factor of that of the (n/20)th to the (n/4)th (for 200:
// at 200 against 10, of 150-200 against 10-50).
constexpr double MEMORY_GOAL = 1.5;
constexpr double TIME_GOAL = 1.2;

double max_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// c0 + c5000 + c9999; c0 = 0 * 2 + 1; ... with `edit` in the line of c5000:
// its value is 30000 + edit.
std::u16string edited_document(int edit) {
    std::string t =
        "c0 + c" + std::to_string(EDITED) + " + c" + std::to_string(DEFINITIONS - 1) + ";\n";
    for (int i = 0; i < DEFINITIONS; ++i)
        t += "c" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + " +
             std::to_string(i == EDITED ? edit : 1) + ";\n";
    return wide(t);
}

// Two counters that every evaluation writes back into the text, beside
// plain definitions that they do not need.
std::u16string counter_document() {
    std::string t = "(n, s, c0 + c" + std::to_string(DEFINITIONS - 1) + ");\n";
    t += "n = 0 := LHS + 1;\ns = 0 := LHS + c1;\n";
    for (int i = 0; i < DEFINITIONS; ++i)
        t += "c" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + 1;\n";
    return wide(t);
}

struct Sample {
    double ms;
    double rss_mb;
    long long blocks; // live blocks of the engine's allocator
    double pool_mb;   // node space of the pools
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time of the evaluations first to last (from 1, both included).
double median_of(const std::vector<Sample>& s, std::size_t first, std::size_t last) {
    std::vector<double> v;
    for (std::size_t i = first; i <= last && i <= s.size(); ++i)
        v.push_back(s[i - 1].ms);
    return median(v);
}

// The report of one workload of n evaluations; the points are at 1, n/20,
// n/4 and n (1, 10, 50, 200 for 200). True when both goals are met.
bool report(const char* what, const std::vector<Sample>& s) {
    std::size_t n = s.size();
    std::size_t tenth = std::max<std::size_t>(1, n / 20), quarter = std::max<std::size_t>(1, n / 4);
    std::printf("%s\n%12s %10s %14s %12s %14s\n", what, "evaluation", "CPU ms", "max RSS (MB)",
                "live blocks", "node pools (MB)");
    for (std::size_t at : {std::size_t(1), tenth, quarter, n})
        std::printf("%12zu %10.2f %14.1f %12lld %14.1f\n", at, s[at - 1].ms, s[at - 1].rss_mb,
                    s[at - 1].blocks, s[at - 1].pool_mb);
    std::size_t late = n - n / 4;
    double early_ms = median_of(s, tenth, quarter), late_ms = median_of(s, late, n);
    double time_ratio = late_ms / early_ms;
    double memory_ratio = s[n - 1].rss_mb / s[tenth - 1].rss_mb;
    bool met = time_ratio <= TIME_GOAL && memory_ratio <= MEMORY_GOAL;
    std::printf(
        "median CPU ms of evaluations %zu-%zu: %.2f, of %zu-%zu: %.2f (%.2fx, goal %.1fx)\n", tenth,
        quarter, early_ms, late, n, late_ms, time_ratio, TIME_GOAL);
    std::printf("max RSS at %zu against %zu: %.2fx (goal %.1fx): %s\n\n", n, tenth, memory_ratio,
                MEMORY_GOAL, met ? "goals met" : "GOAL MISSED");
    return met;
}

// The processor time of this thread in milliseconds, the kernel's work for
// it (the page faults) included: on a shared machine the time while other
// processes run is no part of it.
double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <typename F> Sample timed(F&& f) {
    double start = thread_ms();
    f();
    return {thread_ms() - start, max_rss_mb(), mem_live_blocks(),
            double(node_chunk_bytes()) / (1 << 20)};
}

bool edits(int count) {
    MemoryHost host(stdout);
    AppState app;
    if (!app_create(app, host)) return false;
    app_start(app, {});
    // Made whole before the clock starts, so that the soak's own memory does
    // not grow while it measures.
    std::vector<Sample> samples(static_cast<std::size_t>(count));
    bool right = true;
    for (int i = 0; i < count; ++i) {
        host.type_text(MAIN_TEXTFIELD, edited_document(i));
        samples[std::size_t(i)] = timed([&] { app_evaluate(app); });
        right = right && host.get_text(MESG_TEXTFIELD) == wide(std::to_string(30000 + i));
    }
    app_shutdown(app);
    if (!right) std::printf("an evaluation of the edited document gave a wrong result\n");
    char what[128];
    std::snprintf(what, sizeof what,
                  "== Soak: one line of %d definitions edited and evaluated %d times", DEFINITIONS,
                  count);
    return report(what, samples) && right;
}

bool ticks(int count) {
    MemoryHost host(stdout);
    AppState app;
    if (!app_create(app, host)) return false;
    app_start(app, {});
    host.type_text(MAIN_TEXTFIELD, counter_document());
    app_evaluate(app);
    app_toggle_pause(app);
    // Made whole before the clock starts, so that the soak's own memory does
    // not grow while it measures.
    std::vector<Sample> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[std::size_t(i)] = timed([&] { app_timer_tick(app); });
    // The first evaluation and every tick counted one more in n and added
    // c1 = 3 to s.
    std::string n = std::to_string(count + 1), s = std::to_string(3 * (count + 1));
    bool right = host.get_text(MESG_TEXTFIELD).rfind(wide("(" + n + ", " + s + ", "), 0) == 0;
    app_shutdown(app);
    if (!right) std::printf("the counters did not count every tick\n");
    char what[128];
    std::snprintf(what, sizeof what,
                  "== Soak: a document of %d definitions and two := counters, %d clock ticks",
                  DEFINITIONS + 2, count);
    return report(what, samples) && right;
}

// Runs one workload in a process of its own, so that its peak memory is its
// own; true when it met the goals.
bool in_child(bool (*workload)(int), int count) {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        bool met = false;
        run_with_stack(ENGINE_STACK_BYTES, [&] { met = workload(count); });
        std::fflush(stdout);
        std::_Exit(met ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int edit_count = argc > 1 ? std::atoi(argv[1]) : 200;
    int tick_count = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (edit_count < 1 || tick_count < 1) {
        std::fputs("usage: zfet_soak [EDITS [TICKS]]\n", stderr);
        return 2;
    }
    bool met = in_child(edits, edit_count);
    met = in_child(ticks, tick_count) && met;
    return met ? 0 : 1;
}
