// The dock of the result history: every Evaluate and Calc result with its
// time, what was evaluated and its text, newest at the bottom. A result is
// copied (Ctrl+C, or the context menu) or put into the calc line at its
// caret (a double click, or the context menu); a Calc entry's text can go
// back into the calc line too.
#pragma once

#include <QDockWidget>
#include <QString>
#include <cstdint>
#include <functional>

#include "app/history.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace zfet::window {

class HistoryDock : public QDockWidget {
    Q_OBJECT
  public:
    explicit HistoryDock(QWidget* parent);

    // Follows the application's history: entries that went are taken
    // away, those that came are added.
    void follow(const app::History& history);

    // What the dock asks of the window: text put into the calc line at its
    // caret (replacing its selection), the calc line's whole text, and the
    // history's Clear.
    std::function<void(const QString&)> insert_in_calc_line;
    std::function<void(const QString&)> set_calc_line;
    std::function<void()> clear;

    // What the tests look at and the context menu acts on.
    QTreeWidget* list() const { return list_; }
    // The result texts of the selected entries, one per line.
    QString selected_results() const;
    void copy_selected() const;
    // The current entry's result into the calc line; its text, when it is
    // a Calc entry, as the calc line's, calculated again.
    void insert_selected() const;
    void reuse_selected_input() const;

  signals:
    // The user closed the dock.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void context_menu(const QPoint& at);

    QTreeWidget* list_ = nullptr;
    std::uint64_t last_number_ = 0;
};

} // namespace zfet::window
