// The result history's dock: a list of three columns that follows the
// application's entries, and its copy and reuse.
#include "window/history_dock.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>

#include "window/qt_text.h"

namespace zfet::window {

namespace {

// The result before what was evaluated: it is what the list is read for.
enum Column { TIME_COLUMN, RESULT_COLUMN, INPUT_COLUMN };

// What an item keeps besides its columns.
enum Role {
    // The entry's number, which follow() compares to tell what is listed already. All four roles
    // are kept on column 0.
    NUMBER_ROLE = Qt::UserRole,
    RESULT_ROLE, // the whole text, line breaks included
    INPUT_ROLE,
    CALC_ROLE, // a Calc entry, whose input is a calc line
};

} // namespace

HistoryDock::HistoryDock(QWidget* parent) : QDockWidget(tr("Result History"), parent) {
    setObjectName(QStringLiteral("history_dock"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("history_list"));
    list_->setColumnCount(3);
    list_->setHeaderLabels({tr("Time"), tr("Result"), tr("Evaluated")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(TIME_COLUMN, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(RESULT_COLUMN, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(INPUT_COLUMN, QHeaderView::Interactive);
    list_->header()->resizeSection(INPUT_COLUMN, 90);
    list_->setMinimumWidth(300);
    // The filter sees the list's keys before the list does, so Copy, Return and Enter can be taken
    // from it.
    list_->installEventFilter(this);
    connect(list_, &QTreeWidget::customContextMenuRequested, this, &HistoryDock::context_menu);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { insert_selected(); });
    setWidget(list_);
}

// Brings the list up to date by number instead of rebuilding it, so rows that stay keep their
// selection. It relies on entries in ascending number order: old rows are dropped from the top and
// new ones go to the bottom.
void HistoryDock::follow(const app::History& history) {
    if (history.entries.empty()) {
        // With no front entry to compare against, the list is emptied outright, and last_number_
        // moves to history.added so that only higher numbers are listed afterwards.
        list_->clear();
        last_number_ = history.added;
        return;
    }
    std::uint64_t first = history.entries.front().number;
    // With rows 3, 4 and 5 and a first entry numbered 5, rows 3 and 4 go. Taking an item out hands
    // its ownership back, hence the delete.
    while (list_->topLevelItemCount() > 0 &&
           list_->topLevelItem(0)->data(0, NUMBER_ROLE).toULongLong() < first)
        delete list_->takeTopLevelItem(0);
    bool added = false;
    for (const app::HistoryEntry& e : history.entries) {
        // With last_number_ at 5, entries 5, 6 and 7 add only 6 and 7.
        if (e.number <= last_number_) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(TIME_COLUMN, to_q(app::history_time_text(e)));
        // The columns show the one_line form; copying and reuse read the roles set below.
        item->setText(INPUT_COLUMN, one_line(e.input));
        item->setText(RESULT_COLUMN, one_line(e.text));
        item->setToolTip(RESULT_COLUMN, editor_lines(e.text));
        item->setToolTip(INPUT_COLUMN, editor_lines(e.input));
        item->setData(0, NUMBER_ROLE, QVariant::fromValue<qulonglong>(e.number));
        item->setData(0, RESULT_ROLE, editor_lines(e.text));
        item->setData(0, INPUT_ROLE, editor_lines(e.input));
        item->setData(0, CALC_ROLE, e.source == app::ResultSource::calc);
        if (e.error) item->setForeground(RESULT_COLUMN, palette().brush(QPalette::PlaceholderText));
        list_->addTopLevelItem(item);
        last_number_ = e.number;
        added = true;
    }
    // Without a new entry the user's scroll position is left alone.
    if (added) list_->scrollToBottom();
}

QString HistoryDock::selected_results() const {
    QStringList results;
    // In the order of the list, not of the clicks.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->isSelected()) results << item->data(0, RESULT_ROLE).toString();
    }
    return results.join(QLatin1Char('\n'));
}

void HistoryDock::copy_selected() const {
    QString text = selected_results();
    // With nothing selected the clipboard keeps what it holds.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// Works on the current item, so one result goes in even when several rows are selected.
void HistoryDock::insert_selected() const {
    QTreeWidgetItem* item = list_->currentItem();
    // Calling an empty std::function would throw, so an unset callback ends it here.
    if (item == nullptr || !insert_in_calc_line) return;
    insert_in_calc_line(item->data(0, RESULT_ROLE).toString());
}

void HistoryDock::reuse_selected_input() const {
    QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr || !item->data(0, CALC_ROLE).toBool() || !set_calc_line) return;
    set_calc_line(item->data(0, INPUT_ROLE).toString());
}

void HistoryDock::context_menu(const QPoint& at) {
    QTreeWidgetItem* item = list_->itemAt(at);
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy Result"), this, [this] { copy_selected(); });
    QAction* insert =
        menu.addAction(tr("&Insert Result in Calc Line"), this, [this] { insert_selected(); });
    QAction* input = menu.addAction(tr("Calc &Again"), this, [this] { reuse_selected_input(); });
    menu.addSeparator();
    menu.addAction(tr("C&lear History"), this, [this] {
        // This only passes the request on; the rows go when follow() is given the emptied history.
        if (clear) clear();
    });
    copy->setEnabled(!list_->selectedItems().isEmpty());
    // Over the empty space below the rows itemAt() gives null, which disables this action and the
    // next.
    insert->setEnabled(item != nullptr);
    input->setEnabled(item != nullptr && item->data(0, CALC_ROLE).toBool());
    // The position is in the viewport's coordinates, not those of the list with its header. exec()
    // returns once the menu is closed, so the menu can live on the stack.
    menu.exec(list_->viewport()->mapToGlobal(at));
}

bool HistoryDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copy_selected();
            return true;
        }
        // Key_Return is the main key, Key_Enter the keypad's.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            insert_selected();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

// hide() sends no close event, so closed() is not emitted for it.
void HistoryDock::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    emit closed();
}

} // namespace zfet::window
