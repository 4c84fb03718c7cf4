// Whether the plot keeps up with a fast clock in zfet-calc: four series of
// numbers against time (each holding a full window of samples once the
// clock has run its span) while the clock ticks every 10 ms. The clock runs
// for a while with the plot off and then with it on; each time the ticks
// that came are set against those that the wall clock asked for. Then the
// parts on their own: one tick's refresh with the four series read, and one
// drawing of the dock with its full windows. Runs on the offscreen platform
// unless another is named; the settings are a temporary file's.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/command_table.h"
#include "app/plot.h"
#include "app/timer.h"
#include "app/view.h"
#include "support/host_stack.h"
#include "window/main_window.h"
#include "window/plot_dock.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PERIOD_MS = 10;
constexpr int RUN_MS = 12000; // beyond the window's span of time at this period
constexpr int TIME_TEXTFIELD_INDEX = 13;

const char* const TEXT = "a; a = sin(time); b = cos(3 * time); c = sin(time) * cos(time / 2); "
                         "d = sin(5 * time) / 2;";

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Live {
    double ticks = 0, asked = 0;
    int frames = 0;
};

// The clock runs for RUN_MS from time 0 at the period; the ticks are read
// from the time it reached.
Live run_clock(zfet::window::MainWindow& w) {
    zfet::app::AppState& app = w.state();
    auto* time_field = qobject_cast<QLineEdit*>(w.control(TIME_TEXTFIELD_INDEX));
    time_field->setText(QString("%1, 0").arg(PERIOD_MS));
    zfet::app::app_set_time(app);
    int frames = w.plot_dock() != nullptr ? w.plot_dock()->redraws() : 0;
    Clock::time_point start = Clock::now();
    w.command(zfet::app::CMD_PAUSE);
    wait(RUN_MS);
    w.command(zfet::app::CMD_PAUSE);
    double elapsed = ms(Clock::now() - start);
    Live l;
    l.ticks = zfet::app::time_number(app.time) * 1000.0 / PERIOD_MS;
    l.asked = elapsed / PERIOD_MS;
    if (w.plot_dock() != nullptr) l.frames = w.plot_dock()->redraws() - frames;
    return l;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        QApplication qt(argc, argv);
        QTemporaryDir dir;
        auto settings =
            std::make_unique<QSettings>(dir.filePath("zfet-calc.ini"), QSettings::IniFormat);
        settings->setValue("view/history", false);
        settings->setValue("view/plot", false);
        settings->setValue("plot/components", "a, b, c, d");
        zfet::window::MainWindow w(std::move(settings));
        if (!w.create_application()) {
            status = 1;
            return;
        }
        w.show();
        w.start({});
        qobject_cast<QPlainTextEdit*>(w.control(0))->setPlainText(QString::fromLatin1(TEXT));
        w.command(zfet::app::CMD_EVALUATE);

        std::printf("== zfet-calc: the plot at a %d ms clock, 4 series of numbers against time "
                    "(%d ms of clock each)\n",
                    PERIOD_MS, RUN_MS);
        Live off = run_clock(w);
        w.action(zfet::app::CMD_PLOT)->trigger();
        Live on = run_clock(w);
        std::printf("%-34s %10s %10s %8s %14s\n", "", "ticks", "asked for", "kept", "frames drawn");
        std::printf("%-34s %10.0f %10.0f %7.1f%% %14s\n", "plot off", off.ticks, off.asked,
                    100 * off.ticks / off.asked, "-");
        std::printf("%-34s %10.0f %10.0f %7.1f%% %14d\n", "plot on", on.ticks, on.asked,
                    100 * on.ticks / on.asked, on.frames);

        // The parts: a tick with the series read, a drawing of full windows.
        zfet::app::AppState& app = w.state();
        std::size_t samples = app.plot.series.empty() ? 0 : app.plot.series[0].points.size();
        std::vector<double> ticks, draws;
        w.command(zfet::app::CMD_PAUSE);
        for (int i = 0; i < 300; ++i) {
            Clock::time_point t = Clock::now();
            zfet::app::app_timer_tick(app);
            ticks.push_back(ms(Clock::now() - t));
        }
        w.command(zfet::app::CMD_PAUSE);
        for (int i = 0; i < 100; ++i) {
            Clock::time_point t = Clock::now();
            w.plot_dock()->redraw();
            w.plot_dock()->charts()->repaint();
            draws.push_back(ms(Clock::now() - t));
        }
        std::printf("one tick, its refresh reading the 4 series: median %.3f ms, largest %.3f ms\n",
                    median(ticks), *std::max_element(ticks.begin(), ticks.end()));
        std::printf("one drawing of 4 series of %zu points: median %.3f ms, largest %.3f ms\n",
                    samples, median(draws), *std::max_element(draws.begin(), draws.end()));
        if (on.ticks < 0.95 * on.asked) status = 1;
        // Nothing to save: the window closes without a question.
        qobject_cast<QPlainTextEdit*>(w.control(0))->clear();
    });
    return status;
}
