// The plot's series: their names, what a value gives to draw, and the
// samples that each refresh adds.
#include "app/plot.h"

#include <algorithm>
#include <cmath>

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Turns evaluated values into drawable samples and merges them into the named series. In a
// refresh, plot_reading copies the names and resets the series if the container changed, plot_read
// evaluates each name and converts the result with plot_sample, and plot_take hands the samples to
// plot_add under one common time. Samples and series are paired by position. A sample of kind none
// carries a reason instead of points, and that is how failures travel through the whole path.
bool is_real(const Word* v) {
    Word c = value_type_class(v);
    return c == TC_INTEGER || c == TC_FLOAT;
}

double real_of(const Word* v) {
    return value_type_class(v) == TC_FLOAT ? value_get_float(v) : double(value_get_integer(v));
}

// NaN and infinities are filtered with this before a point is stored, so a drawn series holds only
// finite coordinates.
bool finite(const PlotPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The kind stays none, which plot_add takes as the sign to keep the old points and show the text.
PlotSample problem(std::u16string text) {
    PlotSample s;
    s.problem = std::move(text);
    return s;
}

PlotSample cannot_draw(const Word* v) {
    std::u16string what = value_type_name(v);
    return problem(u"A value of type " + what + u" cannot be drawn.");
}

// The members of the tuple at v, resolved.
std::vector<const Word*> members(const Word* v) {
    std::vector<const Word*> out;
    Word n = tuple_count(v);
    out.reserve(n);
    const Word* m = v + 2;
    for (Word i = 0; i < n; ++i, m = value_next(m))
        out.push_back(value_resolve(m));
    return out;
}

PlotSample tuple_sample(const Word* v) {
    // Without this test an empty tuple would pass the scan below as a vector of numbers and give a
    // line without points.
    if (tuple_count(v) == 0) return problem(u"An empty tuple cannot be drawn.");
    if (tuple_count(v) > PLOT_SHAPE_LIMIT)
        return problem(u"The tuple has too many members to draw.");
    std::vector<const Word*> m = members(v);
    PlotSample s;
    bool numbers = true, complex = false;
    // One complex member is enough to make the whole vector a plane; a member that is neither real
    // nor complex rules out both vector forms.
    for (const Word* x : m) {
        if (x == nullptr) return cannot_draw(v);
        if (value_type_class(x) == TC_COMPLEX) {
            complex = true;
        } else if (!is_real(x)) {
            numbers = false;
        }
    }
    if (numbers) {
        s.kind = complex ? SeriesKind::plane : SeriesKind::line;
        // (3, 5) gives the line points (0, 3) and (1, 5); (2, 1+3i) gives the plane points (2, 0)
        // and (1, 3).
        for (std::size_t i = 0; i < m.size(); ++i) {
            PlotPoint p = complex && value_type_class(m[i]) == TC_COMPLEX
                              ? PlotPoint{complex_real(m[i]), complex_imag(m[i])}
                          : complex ? PlotPoint{real_of(m[i]), 0}
                                    : PlotPoint{double(i), real_of(m[i])};
            // A skipped member leaves a gap and does not shift the rest, because x is the member's
            // index: (1, inf, 4) gives points at x 0 and 2.
            if (finite(p)) s.points.push_back(p);
        }
        return s;
    }
    // Two rows of the same length: x above, y below.
    if (m.size() == 2 && m[0] != nullptr && m[1] != nullptr && is_tuple_header(m[0][0]) &&
        is_tuple_header(m[1][0]) && tuple_count(m[0]) == tuple_count(m[1]) &&
        tuple_count(m[0]) > 0) {
        std::vector<const Word*> xs = members(m[0]), ys = members(m[1]);
        // ((1, 2), (5, 6)) gives the points (1, 5) and (2, 6). The equal counts tested above make
        // one index valid for both rows.
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (xs[i] == nullptr || ys[i] == nullptr || !is_real(xs[i]) || !is_real(ys[i]))
                return problem(u"A matrix of two rows is drawn when its members are numbers.");
            PlotPoint p{real_of(xs[i]), real_of(ys[i])};
            if (finite(p)) s.points.push_back(p);
        }
        s.kind = SeriesKind::curve;
        return s;
    }
    return problem(u"A tuple is drawn when it is a vector of numbers or a matrix of two rows.");
}

// Rolling kinds gain at most one point per refresh and keep a time for each; the other kinds are
// replaced whole.
bool rolling(SeriesKind k) {
    return k == SeriesKind::time || k == SeriesKind::trail;
}

} // namespace

PlotSample plot_sample(const Word* v) {
    const Word* r = value_resolve(v);
    if (r == nullptr) return problem(u"There is no value to draw.");
    if (is_error_header(r[0])) {
        const char16_t* text = error_text(r);
        return problem(text != nullptr ? text : u"Error.");
    }
    PlotSample s;
    if (is_real(r)) {
        s.kind = SeriesKind::time;
        // The x is a placeholder: plot_add puts the refresh's time there.
        PlotPoint p{0, real_of(r)};
        // A number that is not finite still gives kind time, only without a point, so the series
        // keeps its history and its problem text is cleared.
        if (std::isfinite(p.y)) s.points.push_back(p);
        return s;
    }
    if (value_type_class(r) == TC_COMPLEX) {
        s.kind = SeriesKind::trail;
        PlotPoint p{complex_real(r), complex_imag(r)};
        if (finite(p)) s.points.push_back(p);
        return s;
    }
    if (is_tuple_header(r[0])) return tuple_sample(r);
    return cannot_draw(r);
}

void plot_add(PlotSeries& series, const PlotSample& sample, double time) {
    if (sample.kind == SeriesKind::none) {
        // The samples drawn so far stay, under the reason for no new one.
        series.problem = sample.problem;
        return;
    }
    series.problem.clear();
    // Old points are dropped because their coordinates mean something else under the new kind.
    if (sample.kind != series.kind) {
        series.kind = sample.kind;
        series.points.clear();
        series.times.clear();
    }
    if (!rolling(series.kind)) {
        series.points = sample.points;
        series.times.clear();
        return;
    }
    if (!sample.points.empty()) {
        PlotPoint p = sample.points.front();
        // A trail keeps its real part in x, so its time is held only in the times list.
        if (series.kind == SeriesKind::time) p.x = time;
        // A refresh at the same time (an Evaluate while the clock is
        // paused) gives that time its new value.
        if (!series.times.empty() && series.times.back() == time) {
            series.points.back() = p;
        } else {
            series.points.push_back(p);
            series.times.push_back(time);
        }
    }
    // The window rolls: what lies further than its span from now goes.
    std::size_t kept = 0;
    // When the limit is exceeded the oldest samples go: 20001 samples give first = 1.
    std::size_t first =
        series.times.size() > PLOT_SAMPLE_LIMIT ? series.times.size() - PLOT_SAMPLE_LIMIT : 0;
    // Compacts both lists in place; kept never passes i, so no unread sample is overwritten. With
    // time 25, a sample at 15 stays and one at 14.9 goes, as does one at 40 after time has jumped
    // back.
    for (std::size_t i = first; i < series.times.size(); ++i) {
        if (std::fabs(series.times[i] - time) > PLOT_WINDOW) continue;
        series.times[kept] = series.times[i];
        series.points[kept] = series.points[i];
        ++kept;
    }
    // Both lists are cut to the same length, since points[i] belongs to times[i].
    series.times.resize(kept);
    series.points.resize(kept);
}

double time_number(const Word* time) {
    const Word* v = value_resolve(time);
    if (v == nullptr || !is_real(v)) return 0;
    return real_of(v);
}

std::vector<std::u16string> plot_names(std::u16string_view text) {
    std::vector<std::u16string> names;
    std::u16string name;
    // The name is cleared even when it is refused as a duplicate or over the limit, or it would
    // run into the next one. "a,, b;a" gives a and b.
    auto end_name = [&] {
        if (!name.empty() && names.size() < PLOT_SERIES_LIMIT &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        name.clear();
    };
    for (char16_t c : text) {
        if (c == u',' || c == u';' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            end_name();
        } else {
            name += c;
        }
    }
    // The last name has no separator after it to end it.
    end_name();
    return names;
}

void plot_set_names(AppState& app, std::u16string_view text) {
    std::vector<PlotSeries> series;
    for (std::u16string& name : plot_names(text)) {
        auto kept = std::find_if(app.plot.series.begin(), app.plot.series.end(),
                                 [&](const PlotSeries& s) { return s.name == name; });
        if (kept != app.plot.series.end()) {
            // Names from plot_names are unique, so an earlier series is moved at most once. Those
            // not named again are dropped when the list is replaced.
            series.push_back(std::move(*kept));
        } else {
            PlotSeries s;
            s.name = std::move(name);
            series.push_back(std::move(s));
        }
    }
    app.plot.series = std::move(series);
    app.ui->plot_changed();
}

std::u16string plot_names_text(const AppState& app) {
    std::u16string text;
    for (const PlotSeries& s : app.plot.series) {
        if (!text.empty()) text += u", ";
        text += s.name;
    }
    return text;
}

PlotReading plot_reading(AppState& app) {
    PlotReading reading;
    Plot& plot = app.plot;
    // An inactive reading makes plot_take return at once, without counting a sample or telling the
    // host.
    if (!app.view.plot || plot.series.empty()) return reading;
    // Another container's series start anew.
    if (app.current_container != plot.container) {
        plot.container = app.current_container;
        for (PlotSeries& s : plot.series) {
            s.kind = SeriesKind::none;
            s.points.clear();
            s.times.clear();
        }
    }
    reading.active = true;
    // The names are copied so that plot_read can work from the reading alone, without the
    // application's state.
    for (const PlotSeries& s : plot.series)
        reading.names.push_back(s.name);
    return reading;
}

void plot_read(PlotReading& reading, engine::handle container, Word* top) {
    reading.read = true;
    reading.samples.clear();
    for (const std::u16string& name : reading.names) {
        // Each evaluation writes its result at the same top, so it must be turned into a sample
        // before the next one.
        engine::evaluate_member(top, container, name);
        reading.samples.push_back(plot_sample(top));
    }
}

void plot_take(AppState& app, PlotReading& reading) {
    if (!reading.active) return;
    Plot& plot = app.plot;
    double t = time_number(app.time);
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        // Without a read, the none sample leaves the points in place and only sets the reason.
        PlotSample none;
        none.problem = u"No container is evaluated.";
        plot_add(plot.series[i], reading.read ? reading.samples[i] : none, t);
    }
    ++plot.samples;
    app.ui->plot_changed();
}

} // namespace zfet::app
