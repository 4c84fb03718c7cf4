// What the View menu turns on, over the in-memory host: the result history
// with `ans`, the plot's reading of values and its rolling window, and the
// digits of shown results.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_table.h"
#include "app/evaluate.h"
#include "app/history.h"
#include "app/memory_host.h"
#include "app/plot.h"
#include "app/state.h"
#include "app/timer.h"
#include "app/view.h"
#include "engine/api.h"
#include "values/stack.h"

namespace zfet::app {
namespace {

std::string u8(std::u16string_view s) {
    return utf8_text(escape_text(s));
}

// A started application whose host writes into a memory buffer, and counts
// what it hears of the views.
class ViewHost : public MemoryHost {
  public:
    using MemoryHost::MemoryHost;
    int view_changes = 0, history_changes = 0, plot_changes = 0;
    void view_changed() override { ++view_changes; }
    void history_changed() override { ++history_changes; }
    void plot_changed() override { ++plot_changes; }
};

class Application {
  public:
    Application() : out_(open_memstream(&buffer_, &size_)), host(out_) {
        started = app_create(app, host);
        if (started) app_start(app, {});
    }
    ~Application() {
        app_shutdown(app);
        std::fclose(out_);
        std::free(buffer_);
    }
    std::string field(int f) { return u8(host.get_text(f)); }
    void calc(std::u16string_view text) {
        host.type_text(CALC_INPUT, text);
        app_calc(app);
    }
    void evaluate(std::u16string_view text) {
        host.type_text(MAIN_TEXTFIELD, text);
        app_evaluate(app);
    }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* out_;

  public:
    ViewHost host;
    AppState app;
    bool started = false;
};

TEST(History, KeepsEveryEvaluateAndCalcResultWithItsTime) {
    Application a;
    ASSERT_TRUE(a.started);
    app_show_history(a.app, true);
    auto before = std::chrono::system_clock::now();
    a.evaluate(u"x * 2; x = 21;");
    a.calc(u"ans + 0.5");
    a.calc(u"1 +");
    auto after = std::chrono::system_clock::now();

    const auto& e = a.app.history.entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(u8(history_line(e[0])), "evaluate |entry = 42");
    EXPECT_EQ(u8(history_line(e[1])), "calc ans + 0.5 = 42.5");
    EXPECT_TRUE(e[2].error);
    EXPECT_EQ(u8(e[2].text), a.field(CALC_RESULT));
    for (const HistoryEntry& x : e) {
        EXPECT_GE(x.when, before);
        EXPECT_LE(x.when, after);
    }
    EXPECT_EQ(e[0].number + 2, e[2].number);
    EXPECT_EQ(a.host.history_changes, 3);
    // An error is no result for `ans`: the last one stands.
    a.calc(u"ans");
    EXPECT_EQ(a.field(CALC_RESULT), "42.5");
    // Cleared, the entries go and `ans` stays.
    ASSERT_TRUE(run_command(a.app, CMD_CLEAR_HISTORY, {}));
    EXPECT_TRUE(a.app.history.entries.empty());
    a.calc(u"ans * 2");
    EXPECT_EQ(a.field(CALC_RESULT), "85");
}

TEST(History, TheCalcLineKeepsItsAnsOnEveryRefresh) {
    Application a;
    ASSERT_TRUE(a.started);
    app_show_history(a.app, true);
    a.calc(u"5");
    a.calc(u"ans + 1");
    EXPECT_EQ(a.field(CALC_RESULT), "6");
    // Each tick evaluates the line again: with the `ans` of its Calc, not
    // with its own result.
    app_toggle_pause(a.app);
    for (int i = 0; i < 3; ++i)
        app_timer_tick(a.app);
    EXPECT_EQ(a.field(CALC_RESULT), "6");
    EXPECT_EQ(a.app.history.entries.size(), 2u);
}

TEST(History, OffKeepsNothingAndKnowsNoAns) {
    Application a;
    ASSERT_TRUE(a.started);
    a.calc(u"1 + 1");
    a.calc(u"ans");
    EXPECT_TRUE(a.app.history.entries.empty());
    EXPECT_NE(a.field(CALC_RESULT).find("Cannot find component"), std::string::npos)
        << a.field(CALC_RESULT);
    EXPECT_EQ(a.host.history_changes, 0);
    // A component of that name is the text's own, with the history on too.
    app_show_history(a.app, true);
    a.calc(u"ans; ans = 7;");
    EXPECT_EQ(a.field(CALC_RESULT), "7");
    a.calc(u"ans");
    EXPECT_EQ(a.field(CALC_RESULT), "7");
}

TEST(History, KeepsTheNewestEntriesUpToItsLimit) {
    Application a;
    ASSERT_TRUE(a.started);
    app_show_history(a.app, true);
    a.calc(u"0");
    for (std::size_t i = 0; i < HISTORY_LIMIT; ++i)
        a.calc(u"ans + 1");
    const auto& e = a.app.history.entries;
    ASSERT_EQ(e.size(), HISTORY_LIMIT);
    EXPECT_EQ(e.front().number, 2u);
    EXPECT_EQ(u8(e.back().text), std::to_string(HISTORY_LIMIT));
}

TEST(Digits, ChangeTheShownResultsOnly) {
    Application a;
    ASSERT_TRUE(a.started);
    struct Case {
        CommandId command;
        const char16_t* n;
        const char* calc;
        const char* mesg;
    } cases[] = {
        {CMD_DIGITS_DECIMALS, u"", "0.333333", "(0.666667, 0.333333, 1+0.333333i)"},
        {CMD_DIGITS_SIGNIFICANT, u"3", "0.333", "(0.667, 0.333333, 1+0.333i)"},
        {CMD_DIGITS_FULL, u"", "0.3333333333333333",
         "(0.6666666666666666, 0.333333, 1+0.3333333333333333i)"},
        // Without an N the last one stands.
        {CMD_DIGITS_SIGNIFICANT, u"", "0.333", "(0.667, 0.333333, 1+0.333i)"},
        {CMD_DIGITS_SIGNIFICANT, u"17", "0.33333333333333331",
         "(0.66666666666666663, 0.333333, 1+0.33333333333333331i)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_command(a.app, c.command, c.n));
        a.calc(u"1/3");
        EXPECT_EQ(a.field(CALC_RESULT), c.calc);
        // tostr and the := value written back keep the language's form.
        a.evaluate(u"(x, tostr(0, 1/3), 1 + 1i/3); x = 0 := 2/3;");
        EXPECT_EQ(a.field(MESG_TEXTFIELD), c.mesg);
        EXPECT_EQ(a.field(MAIN_TEXTFIELD), "(x, tostr(0, 1/3), 1 + 1i/3); x = 0.666667 := 2/3;");
    }
    ASSERT_TRUE(run_command(a.app, CMD_DIGITS_SIGNIFICANT, u"18"));
    EXPECT_EQ(a.app.view.digits, 17);
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "Error: significant digits are 1 to 17.");
}

// The value of a text, as the engine gives it.
PlotSample sample_of(std::u16string_view text) {
    Word* out = stack_array();
    engine::evaluate_text(out, text, u"plot", nullptr);
    return plot_sample(out);
}

TEST(Plot, ReadsEachKindOfValue) {
    Application a;
    ASSERT_TRUE(a.started);
    struct Case {
        const char16_t* text;
        SeriesKind kind;
        std::vector<PlotPoint> points;
        const char* problem;
    } cases[] = {
        {u"2.5", SeriesKind::time, {{0, 2.5}}, ""},
        {u"7", SeriesKind::time, {{0, 7}}, ""},
        {u"0.0 / 0.0", SeriesKind::time, {}, ""},
        {u"3 - 4i", SeriesKind::trail, {{3, -4}}, ""},
        {u"(4, 5.5, -1)", SeriesKind::line, {{0, 4}, {1, 5.5}, {2, -1}}, ""},
        {u"(1, 2)", SeriesKind::line, {{0, 1}, {1, 2}}, ""},
        {u"((0, 1, 2), (5, 6, 4))", SeriesKind::curve, {{0, 5}, {1, 6}, {2, 4}}, ""},
        {u"(1i, 2, -1 - 1i)", SeriesKind::plane, {{0, 1}, {2, 0}, {-1, -1}}, ""},
        {u"((1, 2), (3))",
         SeriesKind::none,
         {},
         "A tuple is drawn when it is a vector of numbers or a matrix of two rows."},
        {u"((1, 2), (3, \"x\"))",
         SeriesKind::none,
         {},
         "A matrix of two rows is drawn when its members are numbers."},
        {u"(1, 2)[2]", SeriesKind::none, {}, "An empty tuple cannot be drawn."},
        {u"\"text\"", SeriesKind::none, {}, "A value of type string cannot be drawn."},
        {u"1 mod 0",
         SeriesKind::none,
         {},
         "Error on 'mod' at (1,3) in plot:\\r\\nDivision by zero."},
    };
    for (const Case& c : cases) {
        PlotSample s = sample_of(c.text);
        EXPECT_EQ(int(s.kind), int(c.kind)) << u8(c.text);
        EXPECT_EQ(s.points, c.points) << u8(c.text);
        EXPECT_EQ(u8(s.problem), c.problem) << u8(c.text);
    }
}

PlotSample number(double y) {
    PlotSample s;
    s.kind = SeriesKind::time;
    s.points = {{0, y}};
    return s;
}

TEST(Plot, ARollingSeriesKeepsItsWindowOfTime) {
    PlotSeries s;
    for (int i = 0; i <= 150; ++i)
        plot_add(s, number(i), i * 0.1);
    // The last 10 time units: 101 samples from 5.0 to 15.0 (within rounding).
    ASSERT_GE(s.points.size(), 100u);
    ASSERT_LE(s.points.size(), 101u);
    EXPECT_NEAR(s.points.back().x, 15.0, 1e-9);
    EXPECT_EQ(s.points.back().y, 150);
    EXPECT_GE(s.points.front().x, 15.0 - PLOT_WINDOW - 1e-9);
    // A second sample at the same time replaces the first.
    plot_add(s, number(-1), s.times.back());
    EXPECT_EQ(s.points.back().y, -1);
    std::size_t n = s.points.size();
    // Time running back keeps what lies within the window of now.
    plot_add(s, number(7), 3.0);
    EXPECT_EQ(s.points.back(), (PlotPoint{3.0, 7}));
    for (const PlotPoint& p : s.points)
        EXPECT_LE(std::abs(p.x - 3.0), PLOT_WINDOW + 1e-9);
    EXPECT_LT(s.points.size(), n - 10);
    // An error keeps the samples and says why none came.
    std::size_t kept = s.points.size();
    PlotSample error;
    error.problem = u"Division by zero.";
    plot_add(s, error, 9.1);
    EXPECT_EQ(s.points.size(), kept);
    EXPECT_EQ(u8(s.problem), "Division by zero.");
    // Another kind starts anew.
    PlotSample line;
    line.kind = SeriesKind::line;
    line.points = {{1, 2}, {2, 3}};
    plot_add(s, line, 9.2);
    EXPECT_EQ(s.points, line.points);
    EXPECT_TRUE(s.problem.empty());
    EXPECT_TRUE(s.times.empty());
}

TEST(Plot, NamesAreSplitAndCountOnce) {
    std::vector<std::u16string> n = plot_names(u" a, b;c\ta  d,, ");
    EXPECT_EQ(n, (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    std::u16string many;
    for (int i = 0; i < 20; ++i)
        many += u"s" + std::u16string(1, char16_t(u'a' + i)) + u" ";
    EXPECT_EQ(plot_names(many).size(), PLOT_SERIES_LIMIT);
}

TEST(Plot, TheRefreshReadsTheSeriesWithoutEvaluationsOfItsOwn) {
    Application a;
    ASSERT_TRUE(a.started);
    app_show_plot(a.app, true);
    ASSERT_TRUE(run_command(a.app, CMD_PLOT_SERIES, u"s, n"));
    // n counts the evaluations of the container: the plot reads the value
    // of that evaluation and counts none of its own.
    a.evaluate(u"n; n = 0 := LHS + 1; s = sin(time);");
    app_toggle_pause(a.app);
    for (int i = 0; i < 10; ++i)
        app_timer_tick(a.app);
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "11");
    const PlotSeries& s = a.app.plot.series[0];
    const PlotSeries& n = a.app.plot.series[1];
    ASSERT_EQ(s.points.size(), 11u);
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        EXPECT_NEAR(s.points[i].x, 0.1 * double(i), 1e-9);
        EXPECT_NEAR(s.points[i].y, std::sin(0.1 * double(i)), 1e-9);
        EXPECT_EQ(n.points[i].y, double(i + 1));
    }
    // Renamed, a series keeps its samples; a new one starts empty.
    ASSERT_TRUE(run_command(a.app, CMD_PLOT_SERIES, u"t s"));
    EXPECT_TRUE(a.app.plot.series[0].points.empty());
    EXPECT_EQ(a.app.plot.series[1].points.size(), 11u);
    // Off, the refresh reads nothing.
    int heard = a.host.plot_changes;
    app_show_plot(a.app, false);
    app_timer_tick(a.app);
    EXPECT_EQ(a.app.plot.series[1].points.size(), 11u);
    EXPECT_EQ(a.host.plot_changes, heard);
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "12");
}

TEST(Plot, ASeriesWithoutAContainerSaysSo) {
    Application a;
    ASSERT_TRUE(a.started);
    app_show_plot(a.app, true);
    ASSERT_TRUE(run_command(a.app, CMD_PLOT_SERIES, u"s"));
    app_refresh(a.app);
    EXPECT_EQ(u8(a.app.plot.series[0].problem), "No container is evaluated.");
}

} // namespace
} // namespace zfet::app
