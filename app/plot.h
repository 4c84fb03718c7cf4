// The plot: components of the current container that the user names,
// evaluated with the container on every refresh, and what each gives to
// draw. A number is drawn against `time` in a rolling window, a complex
// number as its trail in the plane over the same window; a vector as a line
// over its members, a matrix of two rows as the curve of its columns (x
// above, y below), a vector of complex numbers as points in the plane, each
// as the last refresh gave it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api.h"
#include "support/words.h"

namespace zfet::app {

struct AppState;

// The span of `time` that a rolling series keeps before and after the
// latest time (time may run backwards), and the most samples it keeps.
constexpr double PLOT_WINDOW = 10.0;
constexpr std::size_t PLOT_SAMPLE_LIMIT = 20000;
// The most series, and the most points a shape may have.
constexpr std::size_t PLOT_SERIES_LIMIT = 16;
constexpr std::size_t PLOT_SHAPE_LIMIT = 100000;

enum class SeriesKind {
    none,  // nothing to draw (yet, or the value cannot be drawn)
    time,  // numbers against time
    trail, // complex numbers over time, in the plane
    line,  // a vector: its members against their indexes 0, 1, ...
    curve, // two rows: x and y
    plane, // a vector of complex numbers: re and im
};

struct PlotPoint {
    double x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotSeries {
    std::u16string name;
    SeriesKind kind = SeriesKind::none;
    std::vector<PlotPoint> points;
    // For time and trail: the time of each point.
    std::vector<double> times;
    // Why nothing is drawn: the error of the evaluation, or what the value
    // is that cannot be drawn; empty when the series draws.
    std::u16string problem;
};

struct Plot {
    // One series per name, in the order named.
    std::vector<PlotSeries> series;
    // The container the samples were taken from: another one starts anew.
    engine::handle container;
    std::uint64_t samples = 0; // refreshes that took samples
};

// What one evaluation gives to draw, read on the engine's thread.
struct PlotSample {
    SeriesKind kind = SeriesKind::none;
    std::vector<PlotPoint> points; // one point for time and trail
    std::u16string problem;
};

// Reads the value at v (an error included) as something to draw.
PlotSample plot_sample(const Word* v);

// The names of a text: separated by commas, semicolons or blanks; a name
// named twice counts once; at most PLOT_SERIES_LIMIT.
std::vector<std::u16string> plot_names(std::u16string_view text);
// The user names the series (the earlier ones with the same name keep their
// samples); the host hears of it (HostUi::plot_changed).
void plot_set_names(AppState& app, std::u16string_view text);
// The names as one text: "a, b".
std::u16string plot_names_text(const AppState& app);

// The refresh's part. While the plot is on and names series, the reading is
// active: the main container's evaluation reads each series (plot_read,
// on the engine's thread, with the results that evaluation cached) and the
// samples are then taken at the time of the refresh (plot_take). When the
// container was not evaluated the series say so.
struct PlotReading {
    bool active = false;
    bool read = false;
    std::vector<std::u16string> names;
    std::vector<PlotSample> samples;
};
PlotReading plot_reading(AppState& app);
void plot_read(PlotReading& reading, engine::handle container, Word* top);
void plot_take(AppState& app, PlotReading& reading);

// Adds the sample to the series at that time: a rolling kind keeps its
// window, a shape is replaced, a kind that changes starts anew.
void plot_add(PlotSeries& series, const PlotSample& sample, double time);

// The time as a number (integer, float, character or truth value; 0 for
// anything else).
double time_number(const Word* time);

} // namespace zfet::app
