// The time from Esc to the stop of a long evaluation in zfet-calc, and how
// well the window answers meanwhile. For each evaluation that would run for
// long (component calls, matrix products in a built-in that makes no
// calls), the window evaluates it as Shift+Enter does; once it has run for a
// while Esc is pressed, and the time until the evaluation has ended (the
// cancel shown, the window idle again) is taken. A timer of the window ticks
// every 5 ms meanwhile: the largest gap between its ticks is how long the
// window went without answering. Runs on the offscreen platform unless
// another is named.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/host_stack.h"
#include "window/main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Case {
    const char* name;
    const char* text;
};

const Case CASES[] = {
    {"component calls: fib(60)", "fib(60); fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);"},
    {"matrix products: 500 by 500 floats, ten times",
     "size((m * m, m * m, m * m, m * m, m * m, m * m, m * m, m * m, m * m, m * m));\n"
     "m = vector(vector(0.5, 1, 500), 0, 500);"},
    {"sums: sum over 100000 members, 5000 times",
     "s(5000); s(k) = k == 0 ? 0 : sum(v) + s(k - 1); v = vector(1, 1, 100000);"},
};

constexpr int RUNS = 10;
// Esc comes this long after the evaluation starts, a little later each run.
constexpr int FIRST_DELAY_MS = 300, DELAY_STEP_MS = 17;

struct Run {
    double stop_ms = 0;   // Esc to the evaluation's end
    double gap_ms = 0;    // the largest gap between the window's timer ticks
    bool stopped = false; // the cancel was shown
};

Run run_once(zfet::window::MainWindow& w, const Case& c, int delay) {
    auto* editor = qobject_cast<QPlainTextEdit*>(w.control(0));
    editor->setPlainText(QString::fromUtf8(c.text));
    editor->setFocus();
    Run r;
    Clock::time_point esc{}, last = Clock::now();
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        Clock::time_point now = Clock::now();
        r.gap_ms = std::max(r.gap_ms, ms(now - last));
        last = now;
    });
    ticks.start(5);
    QTimer::singleShot(delay, [&] {
        esc = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    });
    w.command(zfet::app::CMD_EVALUATE);
    Clock::time_point end = Clock::now();
    ticks.stop();
    r.stop_ms = esc == Clock::time_point{} ? -1 : ms(end - esc);
    r.stopped = w.get_text(zfet::app::MESG_TEXTFIELD).ends_with(u"Evaluation cancelled.");
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        QApplication qt(argc, argv);
        // Settings of its own, as a new user's: every feature of the editor on.
        QTemporaryDir settings;
        zfet::window::MainWindow w(
            std::make_unique<QSettings>(settings.filePath("zfet-calc.ini"), QSettings::IniFormat));
        if (!w.create_application()) {
            status = 1;
            return;
        }
        w.show();
        w.start({});
        std::printf("== zfet-calc: Esc to the stop of a long evaluation (%d runs each, Esc after "
                    "%d to %d ms)\n",
                    RUNS, FIRST_DELAY_MS, FIRST_DELAY_MS + (RUNS - 1) * DELAY_STEP_MS);
        std::printf("%-48s %12s %12s %18s\n", "evaluation", "median ms", "largest ms",
                    "window's gap ms");
        for (const Case& c : CASES) {
            std::vector<double> stops;
            double gap = 0;
            int stopped = 0;
            for (int i = 0; i < RUNS; ++i) {
                Run r = run_once(w, c, FIRST_DELAY_MS + i * DELAY_STEP_MS);
                if (r.stop_ms >= 0) stops.push_back(r.stop_ms);
                gap = std::max(gap, r.gap_ms);
                stopped += r.stopped;
            }
            if (stopped != RUNS || stops.size() != std::size_t(RUNS)) {
                std::printf("%-48s ended by itself in %d of %d runs\n", c.name, RUNS - stopped,
                            RUNS);
                status = 1;
                continue;
            }
            std::printf("%-48s %12.1f %12.1f %18.1f\n", c.name, median(stops),
                        *std::max_element(stops.begin(), stops.end()), gap);
        }
        // Nothing to save: the window closes without a question.
        qobject_cast<QPlainTextEdit*>(w.control(0))->clear();
    });
    return status;
}
