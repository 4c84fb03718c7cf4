// The application's refresh at real size: a document of N definitions (1,000
// and 10,000) evaluated in the calculator through the application and its
// in-memory host, first as a whole, then after one-line edits: one
// definition changed, a line inserted above every definition, a definition
// added. Prints the processor time of the evaluations (the engine's thread,
// median of several), and the wall time of whole processes that start the
// calculator and evaluate the document (the first evaluation alone, and
// with one edit after it). Every result is checked before it counts. The
// exit status is 1 when a goal is missed: at 10,000 definitions the edit of
// one definition under 2 ms and the first evaluation under 15 ms.
//
//   zfet_refresh [ROUNDS]     (default 15)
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
#include "support/host_stack.h"

namespace {

using namespace zfet;
using namespace zfet::app;

constexpr double EDIT_GOAL_MS = 2.0;
constexpr double FIRST_GOAL_MS = 15.0;
constexpr int GOAL_SIZE = 10000;

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// c0 + c(n/2) + c(n-1); c0 = 0 * 2 + 1; ... with `edit` in the line of
// c(n/2), `above` lines of a comment before the definitions and `extra`
// definitions d0 ... after them. Its value is 3 * (n - 1) + 3 + edit - 1
// whatever the lines above and the extra definitions.
std::u16string document(int n, int edit, int above = 0, int extra = 0) {
    int middle = n / 2;
    std::string t = "c0 + c" + std::to_string(middle) + " + c" + std::to_string(n - 1) + ";\n";
    for (int i = 0; i < above; ++i)
        t += "# a line above\n";
    for (int i = 0; i < n; ++i)
        t += "c" + std::to_string(i) + " = " + std::to_string(i) + " * 2 + " +
             std::to_string(i == middle ? edit : 1) + ";\n";
    for (int i = 0; i < extra; ++i)
        t += "d" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    return wide(t);
}

std::u16string expected(int n, int edit) {
    long long middle = n / 2;
    return wide(std::to_string(1 + (2 * middle + edit) + (2 * (n - 1) + 1)));
}

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wall_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What one process measured, written to the parent through a pipe.
struct Measured {
    bool right;
    double first_ms;
    double edit_ms;   // median of the edits of one definition
    double insert_ms; // median of lines inserted above
    double add_ms;    // median of definitions added
};

// One calculator: the document evaluated, then `rounds` edits of one
// definition and, when `every_kind`, as many of the other kinds.
Measured session(int n, int rounds, bool every_kind) {
    Measured m{true, 0, 0, 0, 0};
    MemoryHost host(stdout);
    AppState app;
    if (!app_create(app, host)) return {false, 0, 0, 0, 0};
    app_start(app, {});
    auto evaluate = [&](const std::u16string& text, int edit) {
        host.type_text(MAIN_TEXTFIELD, text);
        double start = thread_ms();
        app_evaluate(app);
        double ms = thread_ms() - start;
        if (host.get_text(MESG_TEXTFIELD) != expected(n, edit)) m.right = false;
        return ms;
    };
    m.first_ms = evaluate(document(n, 1), 1);
    std::vector<double> edits, inserts, adds;
    for (int i = 0; i < rounds; ++i)
        edits.push_back(evaluate(document(n, i + 2), i + 2));
    for (int i = 0; every_kind && i < rounds; ++i)
        inserts.push_back(evaluate(document(n, 1, i + 1), 1));
    for (int i = 0; every_kind && i < rounds; ++i)
        adds.push_back(evaluate(document(n, 1, 0, i + 1), 1));
    m.edit_ms = median(edits);
    m.insert_ms = median(inserts);
    m.add_ms = median(adds);
    app_shutdown(app);
    return m;
}

// Runs a session in a process of its own, on the engine's stack; the wall
// time of the whole process in *process_ms.
bool in_child(int n, int rounds, bool every_kind, Measured* m, double* process_ms) {
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return false;
    double start = wall_ms();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        Measured r{};
        run_with_stack(ENGINE_STACK_BYTES, [&] { r = session(n, rounds, every_kind); });
        bool sent = write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        std::fflush(stdout);
        std::_Exit(sent ? 0 : 1);
    }
    close(fds[1]);
    bool got = read(fds[0], m, sizeof *m) == ssize_t(sizeof *m);
    close(fds[0]);
    int status = 0;
    bool ended = waitpid(pid, &status, 0) == pid;
    *process_ms = wall_ms() - start;
    return got && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1) {
        std::fputs("usage: zfet_refresh [ROUNDS]\n", stderr);
        return 2;
    }
    bool met = true;
    std::printf("== Refresh: a document of N definitions evaluated in the calculator, first as a "
                "whole, then after one-line edits\n");
    std::printf("(CPU ms of the engine's thread per evaluation, medians of %d; process: wall ms of "
                "a whole process)\n",
                rounds);
    std::printf("%8s %8s %8s %8s %8s %14s %14s\n", "N", "first", "edit", "insert", "add",
                "process first", "process +edit");
    for (int n : {1000, GOAL_SIZE}) {
        // The first evaluation, each in a fresh process, taking turns with
        // processes that add one edit.
        std::vector<double> firsts, process_first, process_edit, edits, inserts, adds;
        bool right = true;
        for (int r = 0; r < rounds; ++r) {
            Measured m{};
            double ms = 0;
            right = in_child(n, 0, false, &m, &ms) && m.right && right;
            firsts.push_back(m.first_ms);
            process_first.push_back(ms);
            right = in_child(n, 1, false, &m, &ms) && m.right && right;
            process_edit.push_back(ms);
        }
        Measured m{};
        double ms = 0;
        right = in_child(n, rounds, true, &m, &ms) && m.right && right;
        if (!right) {
            std::printf("%8d: an evaluation gave a wrong result\n", n);
            met = false;
            continue;
        }
        double first = median(firsts);
        std::printf("%8d %8.2f %8.2f %8.2f %8.2f %14.2f %14.2f\n", n, first, m.edit_ms, m.insert_ms,
                    m.add_ms, median(process_first), median(process_edit));
        if (n == GOAL_SIZE) {
            bool edit_met = m.edit_ms < EDIT_GOAL_MS, first_met = first < FIRST_GOAL_MS;
            std::printf("at %d: the edit of one definition %.2f ms (goal under %.0f): %s; the "
                        "first evaluation %.2f ms (goal under %.0f): %s\n",
                        n, m.edit_ms, EDIT_GOAL_MS, edit_met ? "met" : "MISSED", first,
                        FIRST_GOAL_MS, first_met ? "met" : "MISSED");
            met = met && edit_met && first_met;
        }
    }
    return met ? 0 : 1;
}
