// The plot's dock: the names field, the two charts, the problems line and
// the export.
#include "window/plot_dock.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "window/qt_text.h"

namespace zfet::window {

namespace {

// A frame at 60 per second: a faster clock is drawn once per frame.
constexpr int FRAME_MS = 16;

// Only the time kind counts here. Callers that also place a series of kind none on the time chart
// test for that kind themselves.
bool on_time_chart(app::SeriesKind k) {
    return k == app::SeriesKind::time;
}

// Starts inverted, with low at plus infinity and high at minus infinity, so the first add sets
// both ends and an untouched range reports empty.
struct Range {
    double low = INFINITY, high = -INFINITY;
    void add(double v) {
        // The order of the arguments matters: with the new value second, a NaN compares false and
        // leaves both ends as they were.
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return low > high; }
};

// A range with a margin, never empty or flat.
void set_range(QValueAxis* axis, Range r, double margin) {
    if (r.empty()) r = {0, 1};
    double span = r.high - r.low;
    // One value, or several equal ones, would give an axis without length. The pad is a tenth of
    // the value but at least 1: 5 gives 4 to 6, and 200 gives 180 to 220.
    if (span <= 0) {
        double pad = std::max(std::fabs(r.low) * 0.1, 1.0);
        axis->setRange(r.low - pad, r.high + pad);
        return;
    }
    // With a margin of 0.05, values from 0 to 10 give an axis from -0.5 to 10.5.
    axis->setRange(r.low - span * margin, r.high + span * margin);
}

QChart* make_chart(QValueAxis** x, QValueAxis** y, const QString& x_title) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    *x = new QValueAxis;
    *y = new QValueAxis;
    (*x)->setTitleText(x_title);
    // The chart takes ownership of both axes; the pointers handed back through x and y stay valid
    // as long as it does. Series are attached to them later, in rebuild.
    chart->addAxis(*x, Qt::AlignBottom);
    chart->addAxis(*y, Qt::AlignLeft);
    return chart;
}

} // namespace

PlotDock::PlotDock(const app::Plot& plot, QWidget* parent)
    : QDockWidget(tr("Plot"), parent), plot_(plot) {
    setObjectName(QStringLiteral("plot_dock"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Components:"), body);
    names_ = new QLineEdit(body);
    names_->setObjectName(QStringLiteral("plot_names"));
    names_->setPlaceholderText(tr("names in the current container, such as a, b"));
    label->setBuddy(names_);
    png_ = new QPushButton(tr("PNG..."), body);
    svg_ = new QPushButton(tr("SVG..."), body);
    png_->setToolTip(tr("Save both charts as a PNG image"));
    svg_->setToolTip(tr("Save both charts as an SVG drawing"));
    row->addWidget(label);
    row->addWidget(names_, 1);
    row->addWidget(png_);
    row->addWidget(svg_);
    layout->addLayout(row);

    charts_ = new QWidget(body);
    charts_->setObjectName(QStringLiteral("plot_charts"));
    auto* charts_layout = new QHBoxLayout(charts_);
    charts_layout->setContentsMargins(0, 0, 0, 0);
    time_chart_ = make_chart(&time_x_, &time_y_, QStringLiteral("time"));
    shape_chart_ = make_chart(&shape_x_, &shape_y_, QString());
    time_view_ = new QChartView(time_chart_, charts_);
    shape_view_ = new QChartView(shape_chart_, charts_);
    for (QChartView* v : {time_view_, shape_view_}) {
        v->setRenderHint(QPainter::Antialiasing);
        v->setMinimumSize(260, 230);
        charts_layout->addWidget(v);
    }
    // Hidden until redraw finds a series that belongs in the plane.
    shape_view_->hide();
    layout->addWidget(charts_, 1);

    problems_ = new QLabel(body);
    problems_->setObjectName(QStringLiteral("plot_problems"));
    problems_->setWordWrap(true);
    problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problems_->hide();
    layout->addWidget(problems_);
    setWidget(body);

    frame_.setSingleShot(true);
    frame_.setInterval(FRAME_MS);
    connect(&frame_, &QTimer::timeout, this, &PlotDock::redraw);
    connect(names_, &QLineEdit::editingFinished, this, [this] {
        // The callback is empty until the owner sets it, and calling an empty std::function would
        // throw.
        if (name_series) name_series(names_->text());
    });
    connect(png_, &QPushButton::clicked, this, [this] { ask_and_export(false); });
    connect(svg_, &QPushButton::clicked, this, [this] { ask_and_export(true); });
}

void PlotDock::changed() {
    // A running timer is left alone. Restarting it on every change would push the timeout back
    // each time, and changes that come faster than the interval would keep the charts from being
    // drawn.
    if (!frame_.isActive()) frame_.start();
}

void PlotDock::show_names(const QString& names) {
    if (!names_->hasFocus() && names_->text() != names) names_->setText(names);
}

void PlotDock::rebuild() {
    // removeSeries gives the ownership of the series back to the caller, so each one has to be
    // deleted here after it has left its chart.
    for (const Drawn& d : drawn_) {
        d.series->chart()->removeSeries(d.series);
        delete d.series;
    }
    drawn_.clear();
    for (const app::PlotSeries& s : plot_.series) {
        QXYSeries* series = nullptr;
        if (s.kind == app::SeriesKind::plane) {
            auto* scatter = new QScatterSeries;
            scatter->setMarkerSize(8);
            series = scatter;
        } else {
            series = new QLineSeries;
        }
        series->setName(to_q(s.name));
        QChart* chart = on_time_chart(s.kind) ? time_chart_ : shape_chart_;
        // A series that draws nothing (yet) waits on the time chart, with
        // its name in the legend.
        if (s.kind == app::SeriesKind::none) chart = time_chart_;
        // The series has to be in the chart before attachAxis, which works only between a series
        // and an axis of the same chart.
        chart->addSeries(series);
        series->attachAxis(chart == time_chart_ ? time_x_ : shape_x_);
        series->attachAxis(chart == time_chart_ ? time_y_ : shape_y_);
        // Entries are pushed in the order of plot_.series; redraw pairs the two lists by index.
        drawn_.push_back({to_q(s.name), s.kind, series});
    }
}

void PlotDock::redraw() {
    // A direct call, such as from an export, also covers a change still waiting for its frame, so
    // the pending timeout is dropped.
    frame_.stop();
    ++redraws_;
    // The series objects are kept while number, order, names and kinds agree, and only their
    // points are replaced. Any difference rebuilds them all, which also makes the indexes below
    // match.
    bool same = drawn_.size() == plot_.series.size();
    for (std::size_t i = 0; same && i < drawn_.size(); ++i)
        same =
            drawn_[i].kind == plot_.series[i].kind && drawn_[i].name == to_q(plot_.series[i].name);
    if (!same) rebuild();

    Range time, time_values, shape_x, shape_y;
    double latest = NAN;
    bool shapes = false;
    QStringList problems;
    QList<QPointF> points;
    for (std::size_t i = 0; i < drawn_.size(); ++i) {
        const app::PlotSeries& s = plot_.series[i];
        points.clear();
        points.reserve(qsizetype(s.points.size()));
        bool timed = on_time_chart(s.kind) || s.kind == app::SeriesKind::none;
        for (const app::PlotPoint& p : s.points) {
            points.append(QPointF(p.x, p.y));
            if (timed) {
                time.add(p.x);
                time_values.add(p.y);
            } else {
                shape_x.add(p.x);
                shape_y.add(p.y);
            }
        }
        // Taken from the first time series that has samples. It is the last sample's time, not the
        // greatest, because the time can run back.
        if (s.kind == app::SeriesKind::time && !s.times.empty() && std::isnan(latest))
            latest = s.times.back();
        shapes = shapes || !timed;
        drawn_[i].series->replace(points);
        if (!s.problem.empty())
            problems << to_q(s.name) + QStringLiteral(": ") + one_line(s.problem);
    }
    // The window of time ends at the latest sample, or starts there when
    // time runs back.
    if (!time.empty()) {
        // A span shorter than the window is widened to it; a longer one is shown whole. If
        // PLOT_WINDOW were 10, samples from 2 to 5 would show -5 to 5 when the latest is 5, and 2
        // to 12 when the latest is 2.
        if (time.high - time.low < app::PLOT_WINDOW && !std::isnan(latest)) {
            if (latest >= time.high) {
                time = {latest - app::PLOT_WINDOW, latest};
            } else {
                time = {latest, latest + app::PLOT_WINDOW};
            }
        }
        time_x_->setRange(time.low, time.high);
    } else {
        time_x_->setRange(0, app::PLOT_WINDOW);
    }
    set_range(time_y_, time_values, 0.05);
    set_range(shape_x_, shape_x, 0.05);
    set_range(shape_y_, shape_y, 0.05);
    bool timed_series = std::any_of(drawn_.begin(), drawn_.end(), [](const Drawn& d) {
        return on_time_chart(d.kind) || d.kind == app::SeriesKind::none;
    });
    shape_view_->setVisible(shapes);
    // With no series at all the time chart stays visible, so the dock always shows at least one
    // chart.
    time_view_->setVisible(timed_series || !shapes);
    problems_->setText(problems.join(QLatin1Char('\n')));
    problems_->setVisible(!problems.isEmpty());
}

QList<QPointF> PlotDock::points(const QString& name) const {
    // The first series of that name wins when several share it.
    for (const Drawn& d : drawn_)
        if (d.name == name) return d.series->points();
    return {};
}

bool PlotDock::export_png(const QString& path) {
    // Drawing first brings in changes still waiting for a frame and settles which charts are
    // visible; a hidden chart is not part of the grabbed picture.
    redraw();
    return charts_->grab().save(path, "PNG");
}

bool PlotDock::export_svg(const QString& path) {
    redraw();
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(charts_->size());
    // The view box equals the size, so one widget pixel becomes one unit of the drawing.
    svg.setViewBox(QRect(QPoint(0, 0), charts_->size()));
    svg.setTitle(tr("zfet plot"));
    QPainter painter;
    // Fails when the file cannot be opened for writing. The painter is declared after the
    // generator, so it is destroyed first and never outlives its device.
    if (!painter.begin(&svg)) return false;
    charts_->render(&painter);
    return painter.end();
}

void PlotDock::ask_and_export(bool svg) {
    QString path =
        QFileDialog::getSaveFileName(this, svg ? tr("Save Plot as SVG") : tr("Save Plot as PNG"),
                                     svg ? QStringLiteral("plot.svg") : QStringLiteral("plot.png"),
                                     svg ? tr("SVG drawings (*.svg)") : tr("PNG images (*.png)"));
    // An empty path means that the user cancelled, which is not reported as an error.
    if (path.isEmpty()) return;
    if (!(svg ? export_svg(path) : export_png(path)))
        QMessageBox::warning(this, tr("Plot"), tr("Cannot write %1.").arg(path));
}

void PlotDock::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    // Sent for a close event only; hiding the dock from code does not come through here.
    emit closed();
}

} // namespace zfet::window
