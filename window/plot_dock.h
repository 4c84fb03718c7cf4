// The plot's dock: a field that names components of the current container,
// the chart of the numbers against time (a rolling window) and the chart of
// shapes in the plane (vectors as lines, matrices of two rows as curves,
// complex numbers as trails or points), what keeps a series from drawing,
// and the export of both charts as PNG and SVG. It draws what the
// application's refreshes read (app::Plot) and evaluates nothing itself;
// redrawing waits for a frame's interval, so that a fast clock costs one
// drawing per frame.
#pragma once

#include <QDockWidget>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/plot.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QXYSeries;
class QValueAxis;

namespace zfet::window {

class PlotDock : public QDockWidget {
    Q_OBJECT
  public:
    // The plot it draws lives as long as the dock.
    PlotDock(const app::Plot& plot, QWidget* parent);

    // The plot changed: it is drawn within a frame's interval.
    void changed();
    // Draws it now.
    void redraw();
    // The names field shows the names (unless the user is typing there).
    void show_names(const QString& names);

    // Both charts as one picture; false when the file cannot be written.
    bool export_png(const QString& path);
    bool export_svg(const QString& path);

    // The names the user gave in the field (Enter, or leaving it).
    std::function<void(const QString&)> name_series;

    // What the tests look at.
    QLineEdit* names_field() const { return names_; }
    QChart* time_chart() const { return time_chart_; }
    QChart* shape_chart() const { return shape_chart_; }
    QChartView* time_view() const { return time_view_; }
    QChartView* shape_view() const { return shape_view_; }
    QLabel* problems() const { return problems_; }
    QWidget* charts() const { return charts_; }
    // The points drawn for the series of that name; empty when none.
    QList<QPointF> points(const QString& name) const;
    int redraws() const { return redraws_; }

  signals:
    // The user closed the dock.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    struct Drawn {
        QString name;
        app::SeriesKind kind;
        QXYSeries* series;
    };
    void rebuild();
    void ask_and_export(bool svg);

    const app::Plot& plot_;
    QLineEdit* names_ = nullptr;
    QPushButton* png_ = nullptr;
    QPushButton* svg_ = nullptr;
    QWidget* charts_ = nullptr;
    QChart* time_chart_ = nullptr;
    QChart* shape_chart_ = nullptr;
    QChartView* time_view_ = nullptr;
    QChartView* shape_view_ = nullptr;
    QValueAxis* time_x_ = nullptr;
    QValueAxis* time_y_ = nullptr;
    QValueAxis* shape_x_ = nullptr;
    QValueAxis* shape_y_ = nullptr;
    QLabel* problems_ = nullptr;
    std::vector<Drawn> drawn_;
    QTimer frame_;
    int redraws_ = 0;
};

} // namespace zfet::window
