// The window as the application's host: field texts, questions, the
// timer, the controls' places, the file dialogs, the title and the editor
// operations, on the widgets.
#include "window/main_window.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <QTreeView>
#include <algorithm>

#include "support/textfile.h"
#include "window/dialogs.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

// The timer's shortest interval.
constexpr int SHORTEST_INTERVAL_MS = 10;

} // namespace

std::u16string MainWindow::get_text(int field) {
    QWidget* w = field == app::PAUSE_BUTTON     ? pause_button_
                 : field == app::FORWARD_BUTTON ? forward_button_
                                                : edit_widget(field);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return from_q(plain_text(edit));
    if (auto* line = qobject_cast<QLineEdit*>(w)) return from_q(line->text());
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QString caption = button->text();
        caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return from_q(caption);
    }
    return {};
}

void MainWindow::set_text(int field, std::u16string_view text) {
    if (field < 0 || field >= app::FIELD_COUNT) return;
    if (field == app::PAUSE_BUTTON || field == app::FORWARD_BUTTON) {
        QString caption = to_q(text);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        (field == app::PAUSE_BUTTON ? pause_button_ : forward_button_)->setText(caption);
        return;
    }
    QWidget* w = edit_widget(field);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        QString s = editor_lines(text);
        // Another message takes the links of the one before with it.
        if ((field == app::MESG_TEXTFIELD || field == app::CALC_RESULT) &&
            s != shown_error(field).message)
            clear_error_links(field);
        // Results are written on every refresh: an unchanged text keeps its
        // caret, scroll position and undo steps.
        if (s == plain_text(edit)) return;
        if (field != app::MAIN_TEXTFIELD) {
            edit->setPlainText(s);
            return;
        }
        // The editor's text replaced by another (a container's, a file's)
        // stays on the undo stack: Undo brings it back.
        QTextCursor c(edit->document());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.insertText(s);
        c.endEditBlock();
        c.setPosition(0);
        edit->setTextCursor(c);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        QString s = to_q(text);
        if (s != line->text()) line->setText(s);
    }
}

void MainWindow::revise_text(int field, std::u16string_view text) {
    auto* edit = qobject_cast<QPlainTextEdit*>(edit_widget(field));
    if (edit == nullptr) {
        set_text(field, text);
        return;
    }
    QString now = plain_text(edit), s = editor_lines(text);
    if (s == now) return;
    // Only what differs is written, so that the caret and the selection,
    // which the document moves with the text around them, stay where the
    // user has them.
    qsizetype shorter = std::min(now.size(), s.size()), head = 0, tail = 0;
    while (head < shorter && now[head] == s[head])
        ++head;
    while (tail < shorter - head && now[now.size() - 1 - tail] == s[s.size() - 1 - tail])
        ++tail;
    int across = edit->horizontalScrollBar()->value(), down = edit->verticalScrollBar()->value();
    // Not an undo step: a clock's write-backs would pile up without end.
    QTextDocument* d = edit->document();
    d->setUndoRedoEnabled(false);
    QTextCursor c(d);
    c.setPosition(int(head));
    c.setPosition(int(now.size() - tail), QTextCursor::KeepAnchor);
    c.insertText(s.mid(head, s.size() - head - tail));
    d->setUndoRedoEnabled(true);
    edit->horizontalScrollBar()->setValue(across);
    edit->verticalScrollBar()->setValue(down);
}

bool MainWindow::message_box(std::u16string_view caption, std::u16string_view text,
                             bool with_cancel) {
    // A question of the engine comes from its thread; the window asks it on
    // its own, while the engine waits for the answer.
    if (QThread::currentThread() != thread()) {
        bool ok = false;
        std::u16string c(caption), t(text);
        QMetaObject::invokeMethod(
            this, [&] { ok = message_box(c, t, with_cancel); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    wait_until_placed();
    QMessageBox box(QMessageBox::NoIcon, to_q(caption), editor_lines(text),
                    with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    fit_caption(&box);
    return box.exec() == QMessageBox::Ok;
}

app::Answer MainWindow::ask(std::u16string_view caption, std::u16string_view text,
                            std::u16string_view first, std::u16string_view second) {
    wait_until_placed();
    QMessageBox box(QMessageBox::NoIcon, to_q(caption), editor_lines(text), QMessageBox::NoButton,
                    this);
    // Each answer has its first letter as its key, as Yes and No have.
    QPushButton* yes = box.addButton("&" + to_q(first), QMessageBox::YesRole);
    QPushButton* no = box.addButton("&" + to_q(second), QMessageBox::NoRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    fit_caption(&box);
    box.exec();
    return box.clickedButton() == yes  ? app::Answer::yes
           : box.clickedButton() == no ? app::Answer::no
                                       : app::Answer::cancel;
}

void MainWindow::print_line(std::u16string_view text) {
    zfet::print_line(std::u16string(text).c_str());
}

void MainWindow::start_timer(int milliseconds) {
    timer_.start(std::max(milliseconds, SHORTEST_INTERVAL_MS));
}

void MainWindow::stop_timer() {
    timer_.stop();
}

void MainWindow::move_control(int index, const app::Rect& r) {
    if (index < 0 || index >= app::CONTROL_COUNT) return;
    QWidget* w = controls_[std::size_t(index)];
    w->setGeometry(r.x, r.y, std::max(r.width, 0), std::max(r.height, 0));
    w->update();
}

void MainWindow::set_minimum_size(const app::Size& size) {
    // The window's own minimum follows the client area's.
    client_->setMinimumSize(std::max(size.width, 0), std::max(size.height, 0));
}

std::optional<std::u16string> MainWindow::file_dialog(bool save, std::u16string_view buffer,
                                                      app::FilterList list, int filter_index) {
    QStringList filters;
    auto add = [&filters](const app::FileFilter& f) {
        // "*.*" is every file on Windows; here "*" is.
        QString description = to_q(f.description);
        if (std::u16string_view(f.pattern) == u"*.*")
            description.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
        filters << description;
    };
    if (list == app::FilterList::image) {
        for (const app::FileFilter& f : app::IMAGE_FILTERS)
            add(f);
    } else {
        for (const app::FileFilter& f : app::DEFINITION_FILTERS)
            add(f);
    }
    QFileDialog dialog(this, save ? tr("Save As") : tr("Open"));
    dialog.resize(760, 480); // room for the columns of the file list
    // The size, kind and date of a file are shown whole once the folder is
    // read, and the name takes the room left.
    auto* view = dialog.findChild<QTreeView*>();
    if (auto* model = dialog.findChild<QFileSystemModel*>(); model != nullptr && view != nullptr)
        connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
            for (int c = 1; c < view->header()->count(); ++c)
                view->resizeColumnToContents(c);
        });
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::clamp(filter_index, 1, int(filters.size())) - 1));
    // A buffer that ends with a separator is the folder to start in.
    if (!buffer.empty() && (buffer.back() == u'/' || buffer.back() == u'\\')) {
        dialog.setDirectory(to_q(buffer));
    } else if (!buffer.empty()) {
        dialog.selectFile(to_q(buffer));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return from_q(dialog.selectedFiles().first());
}

void MainWindow::set_title(std::u16string_view title) {
    setWindowTitle(to_q(title));
}

app::Selection MainWindow::selection(int control) {
    QWidget* w = edit_widget(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = edit->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
        return {line->selectionStart(), line->selectionEnd()};
    }
    return {};
}

void MainWindow::select(int control, int start, int end) {
    QWidget* w = edit_widget(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = edit->textCursor();
        c.movePosition(QTextCursor::End);
        int n = c.position();
        auto place = [n](int p) { return p < 0 || p > n ? n : p; };
        c.setPosition(place(start));
        c.setPosition(place(end), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        edit->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        int n = int(line->text().size());
        auto place = [n](int p) { return p < 0 || p > n ? n : p; };
        line->setSelection(place(start), place(end) - place(start));
    }
}

void MainWindow::replace_selection(int control, std::u16string_view text) {
    QWidget* w = edit_widget(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        edit->textCursor().insertText(editor_lines(text));
        edit->ensureCursorVisible();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->insert(to_q(text));
    }
}

void MainWindow::focus(int control) {
    QWidget* w = edit_widget(control);
    if (w == nullptr) return;
    w->window()->activateWindow();
    w->setFocus();
}

void MainWindow::show_find_notice(std::u16string_view text) {
    if (find_dialog_ != nullptr) find_dialog_->notice->setText(to_q(text));
}

void MainWindow::run_engine(const std::function<void()>& work) {
    busy_timer_.start();
    engine_thread_.run(work);
    busy_timer_.stop();
    names_stale_ = true;
    show_busy_sign(false);
    if (close_waiting_) {
        // Once the operation is over the close comes again, with its save
        // question; until then it stops each evaluation that follows.
        close_waiting_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

} // namespace zfet::window
