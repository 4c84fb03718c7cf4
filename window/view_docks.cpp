// The View menu's part of the window: its choices read from the settings
// and kept there, the docks of the result history and the plot, and the
// question of the significant digits.
#include <QInputDialog>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QSettings>
#include <QTextCursor>

#include "app/command_table.h"
#include "app/plot.h"
#include "app/view.h"
#include "window/code_editor.h"
#include "window/history_dock.h"
#include "window/main_window.h"
#include "window/plot_dock.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

const char* const HISTORY_KEY = "view/history";
const char* const PLOT_KEY = "view/plot";
const char* const DIGITS_KEY = "view/digits";
const char* const SIGNIFICANT_KEY = "view/significant";
const char* const PLOT_NAMES_KEY = "plot/components";
// The client area's size when a dock came, so that the window gives back
// what the dock took when it goes.
const char* const GROWN_PROPERTY = "zfet_grown";

} // namespace

// The application's style without widget animations.
class StillStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Widget_Animation_Duration) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

namespace {

bool valid_digits(int d) {
    return d == app::DIGITS_MESSAGE || d == app::DIGITS_FULL || (d >= 1 && d <= app::DIGITS_MOST);
}

} // namespace

void MainWindow::read_settings() {
    if (!settings_) return;
    QSettings& s = *settings_;
    // A first start shows the history; the plot waits to be asked for.
    app_.view.history = s.value(HISTORY_KEY, true).toBool();
    app_.view.plot = s.value(PLOT_KEY, false).toBool();
    int digits = s.value(DIGITS_KEY, app::DIGITS_MESSAGE).toInt();
    app_.view.digits = valid_digits(digits) ? digits : app::DIGITS_MESSAGE;
    int significant = s.value(SIGNIFICANT_KEY, app_.view.significant).toInt();
    if (significant >= 1 && significant <= app::DIGITS_MOST) app_.view.significant = significant;
    saved_plot_names_ = s.value(PLOT_NAMES_KEY).toString();
}

void MainWindow::write_settings() {
    if (!settings_) return;
    QSettings& s = *settings_;
    s.setValue(HISTORY_KEY, app_.view.history);
    s.setValue(PLOT_KEY, app_.view.plot);
    s.setValue(DIGITS_KEY, app_.view.digits);
    s.setValue(SIGNIFICANT_KEY, app_.view.significant);
    s.setValue(PLOT_NAMES_KEY, saved_plot_names_);
}

void MainWindow::show_dock(QDockWidget* dock, bool on) {
    if (on == dock->isVisible() && on) return;
    bool fills = isMaximized() || isFullScreen();
    if (on) {
        QSize before = client_->size();
        dock->show();
        layout()->activate();
        QSize grown = fills ? QSize() : before - client_->size();
        if (!fills) resize(size() + grown);
        // The client area's size before the dock came, for when it goes.
        dock->setProperty(GROWN_PROPERTY, fills ? QSize() : before);
        return;
    }
    // Closed by its button, it is hidden already; the window shrinks all
    // the same, by what the client area gained (which a smallest size of the
    // client area may have made other than what the window grew).
    dock->hide();
    QSize before = dock->property(GROWN_PROPERTY).toSize();
    dock->setProperty(GROWN_PROPERTY, QSize());
    if (fills || !before.isValid()) return;
    layout()->activate();
    resize(size() - (client_->size() - before));
}

void MainWindow::show_docks() {
    // A dock comes and goes at once, and the window resizes around it. The
    // dock area moves its widgets through geometry animations even when
    // not animated (of no duration), and Qt 6.4 may start one over another
    // that was deleted: the widgets it moves take a style that has none.
    if ((app_.view.history || app_.view.plot) && still_style_ == nullptr) {
        setAnimated(false);
        still_style_ = new StillStyle;
        still_style_->setParent(this);
        client_->setStyle(still_style_);
    }
    if (app_.view.history && history_dock_ == nullptr) {
        history_dock_ = new HistoryDock(this);
        history_dock_->setStyle(still_style_);
        history_dock_->setFeatures(QDockWidget::DockWidgetClosable |
                                   QDockWidget::DockWidgetMovable);
        history_dock_->hide();
        addDockWidget(Qt::RightDockWidgetArea, history_dock_);
        history_dock_->insert_in_calc_line = [this](const QString& text) {
            calc_input_->textCursor().insertText(text);
            focus(app::CALC_INPUT);
        };
        history_dock_->set_calc_line = [this](const QString& text) {
            // As an edit that Undo takes back.
            QTextCursor c(calc_input_->document());
            c.select(QTextCursor::Document);
            c.insertText(text);
            command(app::CMD_CALC);
        };
        history_dock_->clear = [this] { command(app::CMD_CLEAR_HISTORY); };
        connect(history_dock_, &HistoryDock::closed, this, [this] {
            if (app_.view.history) command(app::CMD_HISTORY);
        });
        history_dock_->follow(app_.history);
    }
    if (app_.view.plot && plot_dock_ == nullptr) {
        plot_dock_ = new PlotDock(app_.plot, this);
        plot_dock_->setStyle(still_style_);
        plot_dock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
        plot_dock_->hide();
        addDockWidget(Qt::BottomDockWidgetArea, plot_dock_);
        plot_dock_->name_series = [this](const QString& names) {
            if (from_q(names) == app::plot_names_text(app_)) return;
            app::run_command(app_, app::CMD_PLOT_SERIES, from_q(names));
        };
        connect(plot_dock_, &PlotDock::closed, this, [this] {
            if (app_.view.plot) command(app::CMD_PLOT);
        });
        plot_dock_->show_names(to_q(app::plot_names_text(app_)));
        plot_dock_->redraw();
    }
    if (history_dock_ != nullptr) show_dock(history_dock_, app_.view.history);
    if (plot_dock_ != nullptr) show_dock(plot_dock_, app_.view.plot);
}

void MainWindow::delete_docks() {
    if (history_dock_ != nullptr) {
        disconnect(history_dock_, nullptr, this, nullptr);
        history_dock_->insert_in_calc_line = nullptr;
        history_dock_->set_calc_line = nullptr;
        history_dock_->clear = nullptr;
        delete history_dock_;
        history_dock_ = nullptr;
    }
    if (plot_dock_ != nullptr) {
        disconnect(plot_dock_, nullptr, this, nullptr);
        plot_dock_->name_series = nullptr;
        delete plot_dock_;
        plot_dock_ = nullptr;
    }
}

void MainWindow::view_changed() {
    show_docks();
    write_settings();
}

void MainWindow::history_changed() {
    if (history_dock_ != nullptr) history_dock_->follow(app_.history);
}

void MainWindow::plot_changed() {
    QString names = to_q(app::plot_names_text(app_));
    if (names != saved_plot_names_) {
        saved_plot_names_ = names;
        write_settings();
    }
    if (plot_dock_ == nullptr) return;
    plot_dock_->show_names(names);
    plot_dock_->changed();
}

void MainWindow::choose_significant_digits() {
    bool ok = false;
    int n = QInputDialog::getInt(this, tr("Significant Digits"),
                                 tr("Results show floats with this many significant digits:"),
                                 app_.view.significant, 1, app::DIGITS_MOST, 1, &ok);
    if (ok) app::run_command(app_, app::CMD_DIGITS_SIGNIFICANT, from_q(QString::number(n)));
    focus(active_);
}

} // namespace zfet::window
