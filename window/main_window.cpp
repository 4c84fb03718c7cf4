// The main window: controls, menus, accelerators, the active edit control,
// the status bar and the dialogs, as the host of the application.
#include "window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>

#include "app/browse.h"
#include "app/code_numbers.h"
#include "app/document.h"
#include "app/evaluate.h"
#include "app/timer.h"
#include "support/textfile.h"
#include "window/dialogs.h"
#include "window/icon.h"
#include "window/key_translation.h"

namespace zfet::window {

namespace {

QString to_q(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::u16string from_q(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          std::size_t(text.size()));
}

// The editors show plain line feeds.
QString editor_lines(std::u16string_view text) {
    QString s = to_q(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// The text of an editor as typed: blocks joined by line feeds, every other
// character (a no-break space included) as it is.
QString plain_text(const QPlainTextEdit* edit) {
    QString s = edit->document()->toRawText();
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

// A dropped path is read up to this many characters.
constexpr qsizetype DROP_PATH_LIMIT = 4096;
// The timer's shortest interval.
constexpr int SHORTEST_INTERVAL_MS = 10;
// The find texts are read back up to this many characters.
constexpr qsizetype FIND_TEXT_LIMIT = 10000;

// Fixed width as the user sees it. The fixed-pitch flag is no test of that:
// some fixed-width fonts (Noto Sans Mono) do not set it.
bool equal_advances(const QFont& font) {
    QFontMetrics m(font);
    return m.horizontalAdvance(QStringLiteral("iiii")) ==
           m.horizontalAdvance(QStringLiteral("MMMM"));
}

} // namespace

QFont fixed_width_font(const QFont& preferred) {
    if (equal_advances(preferred)) return preferred;
    static const char* const FAMILIES[] = {
        "DejaVu Sans Mono", "Liberation Mono", "Noto Mono",
        "Noto Sans Mono",   "monospace",       "Courier",
    };
    for (const char* family : FAMILIES) {
        QFont font = preferred;
        font.setFamily(QString::fromLatin1(family));
        font.setStyleHint(QFont::TypeWriter);
        if (!equal_advances(font)) continue;
        // A missing family is shown as a substitute; naming that one lets
        // the font dialog start on it.
        font.setFamily(QFontInfo(font).family());
        return font;
    }
    return preferred;
}

MainWindow::MainWindow() {
    setWindowTitle(QStringLiteral("Zendravoxil Calculator"));
    setWindowIcon(window_icon());
    setAcceptDrops(true);
    create_menus();
    create_controls();
    // The menus start as their rules say.
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU) update_menu(m);
    connect(&timer_, &QTimer::timeout, this, [this] { app_timer_tick(app_); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { focus_changed(now); });
    qApp->installEventFilter(this);
    // The client area is 600 by 500 below the menu bar.
    resize(app_.width, app_.height + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    // The widgets go after this part of the window: focus changes while
    // they are deleted must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
    close_find_dialog();
    if (app_.started) app_shutdown(app_);
}

bool MainWindow::create_application() {
    created_ = app_create(app_, *this);
    if (!created_) return false;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(16);
    install_font(fixed_width_font(font));
    main_text_->setFocus();
    return true;
}

void MainWindow::start(const std::vector<std::u16string>& documents) {
    if (created_) app_start(app_, documents);
}

void MainWindow::create_controls() {
    client_ = new QWidget(this);
    client_->setAcceptDrops(true);
    setCentralWidget(client_);
    for (int i = 0; i < app::CONTROL_COUNT; ++i) {
        const app::ControlInfo& info = app::CONTROLS[std::size_t(i)];
        std::string_view name = info.name;
        QWidget* w = nullptr;
        if (name == "main_textfield" || name == "mesg_textfield" || name == "calc_input" ||
            name == "calc_result") {
            auto* edit = new QPlainTextEdit(client_);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setTabChangesFocus(false);
            if (name == "main_textfield") {
                edit->setFrameShape(QFrame::NoFrame);
                main_text_ = edit;
            } else if (name == "mesg_textfield") {
                edit->setReadOnly(true);
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                mesg_text_ = edit;
            } else {
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setReadOnly(name == "calc_result");
                (name == "calc_input" ? calc_input_ : calc_result_) = edit;
            }
            edit->setPlainText(to_q(info.initial_text));
            connect(edit, &QPlainTextEdit::cursorPositionChanged, this,
                    [this] { update_status(); });
            connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { update_status(); });
            w = edit;
        } else if (name == "path_textfield" || name == "time_textfield") {
            auto* line = new QLineEdit(client_);
            bool path = name == "path_textfield";
            (path ? path_text_ : time_text_) = line;
            connect(line, &QLineEdit::returnPressed, this, [this, path] {
                if (path) {
                    app_show_path(app_);
                } else {
                    app_set_time(app_);
                }
            });
            connect(line, &QLineEdit::cursorPositionChanged, this, [this] { update_status(); });
            connect(line, &QLineEdit::selectionChanged, this, [this] { update_status(); });
            w = line;
        } else if (name == "status_bar") {
            status_bar_ = new QLabel(client_);
            w = status_bar_;
        } else {
            auto* button = new QPushButton(to_q(info.initial_text), client_);
            button->setAutoDefault(false);
            if (std::optional<app::CommandId> id = app::command_of_button(info.name))
                connect(button, &QPushButton::clicked, this, [this, id] { command(*id); });
            if (name == "pause_button") pause_button_ = button;
            if (name == "forward_button") forward_button_ = button;
            w = button;
        }
        w->setObjectName(QString::fromLatin1(info.name));
        w->setGeometry(0, 0, 0, 0);
        controls_[std::size_t(i)] = w;
    }
}

void MainWindow::create_menus() {
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU)
            menus_[std::size_t(m)] = menuBar()->addMenu(to_q(app::MENUS[std::size_t(m)].text));
    std::array<QActionGroup*, app::MENU_COUNT> groups{};
    for (const app::Command& c : app::COMMANDS) {
        for (const char* name : c.keys) {
            if (name == nullptr) continue;
            QKeyCombination k =
                QKeySequence::fromString(QString::fromLatin1(name), QKeySequence::PortableText)[0];
            accelerators_.push_back({k.key(), k.keyboardModifiers(), c.id});
        }
        if (c.menu == app::NO_MENU) continue;
        // A popup goes into its menu where its first item is.
        QMenu*& menu = menus_[std::size_t(c.menu)];
        if (menu == nullptr) {
            const app::MenuInfo& info = app::MENUS[std::size_t(c.menu)];
            menu = menus_[std::size_t(info.parent)]->addMenu(to_q(info.text));
        }
        if (c.separator_before) menu->addSeparator();
        QAction* a = menu->addAction(to_q(app::menu_text(c)));
        actions_[std::size_t(c.id)] = a;
        a->setCheckable(c.check != app::Check::none);
        if (c.check == app::Check::exclusive) {
            QActionGroup*& group = groups[std::size_t(c.menu)];
            if (group == nullptr) group = new QActionGroup(this);
            group->addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, id = c.id] { command(id); });
    }
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU)
            connect(menus_[std::size_t(m)], &QMenu::aboutToShow, this,
                    [this, m] { update_menu(m); });
}

void MainWindow::update_menu(int index) {
    auto in_menu = [index](app::MenuId m) {
        while (m != app::NO_MENU && app::MENUS[std::size_t(m)].parent != app::NO_MENU)
            m = app::MENUS[std::size_t(m)].parent;
        return m == index;
    };
    app::WindowState state = window_state();
    for (const app::Command& c : app::COMMANDS) {
        if (c.menu == app::NO_MENU || !in_menu(c.menu)) continue;
        QAction* a = actions_[std::size_t(c.id)];
        a->setEnabled(app::rule_holds(c.enabled, app_, state));
        if (c.check != app::Check::none) a->setChecked(app::rule_holds(c.checked, app_, state));
    }
    for (int m = 0; m < app::MENU_COUNT; ++m) {
        const app::MenuInfo& info = app::MENUS[std::size_t(m)];
        if (info.parent != app::NO_MENU && in_menu(app::MenuId(m)))
            menus_[std::size_t(m)]->menuAction()->setEnabled(
                app::rule_holds(info.enabled, app_, state));
    }
}

app::WindowState MainWindow::window_state() {
    app::WindowState s;
    s.document_modified = is_modified();
    QWidget* w = edit_widget(active_);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        s.edit_modified = edit->document()->isModified();
    if (auto* line = qobject_cast<QLineEdit*>(w)) s.edit_modified = line->isModified();
    s.selection = selection(active_);
    s.text_length = get_text(active_).size();
    s.maximized = isMaximized();
    return s;
}

void MainWindow::install_font(const QFont& font) {
    font_ = font;
    for (QWidget* w : controls_)
        w->setFont(font);
}

QWidget* MainWindow::edit_widget(int control) const {
    switch (control) {
        case app::MAIN_TEXTFIELD: return main_text_;
        case app::MESG_TEXTFIELD: return mesg_text_;
        case app::PATH_TEXTFIELD: return path_text_;
        case app::TIME_TEXTFIELD: return time_text_;
        case app::CALC_INPUT: return calc_input_;
        case app::CALC_RESULT: return calc_result_;
        case app::FIND_WHAT_CONTROL: return find_dialog_ ? find_dialog_->find_what : nullptr;
        case app::REPLACE_WITH_CONTROL: return find_dialog_ ? find_dialog_->replace_with : nullptr;
        default: return nullptr;
    }
}

int MainWindow::control_index_of(const QWidget* widget) const {
    if (widget == nullptr) return -1;
    for (int c :
         std::initializer_list<int>{app::MAIN_TEXTFIELD, app::MESG_TEXTFIELD, app::PATH_TEXTFIELD,
                                    app::TIME_TEXTFIELD, app::CALC_INPUT, app::CALC_RESULT,
                                    app::FIND_WHAT_CONTROL, app::REPLACE_WITH_CONTROL}) {
        const QWidget* w = edit_widget(c);
        // A plain text editor's focus lands on its viewport.
        if (w != nullptr && (w == widget || w->isAncestorOf(widget))) return c;
    }
    return -1;
}

void MainWindow::focus_changed(QWidget* now) {
    int c = control_index_of(now);
    if (c < 0) return;
    active_ = c;
    update_status();
}

void MainWindow::update_status() {
    QWidget* w = edit_widget(active_);
    app::LineColumn at;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c(edit->document());
        c.setPosition(edit->textCursor().selectionEnd());
        at = {c.blockNumber() + 1, c.positionInBlock() + 1};
    } else if (w != nullptr) {
        at = {1, selection(active_).end + 1};
    } else {
        return;
    }
    if (at.line == last_status_.line && at.column == last_status_.column) return;
    last_status_ = at;
    status_bar_->setText(to_q(app::status_text(at)));
}

// Host operations.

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
        // Results are written on every refresh, and Evaluate writes the
        // editor's own text back: an unchanged text keeps its caret, scroll
        // position and undo steps. Setting clears the modified flag anyway.
        if (s != plain_text(edit)) edit->setPlainText(s);
        edit->document()->setModified(false);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        QString s = to_q(text);
        if (s != line->text()) line->setText(s);
    }
}

bool MainWindow::message_box(std::u16string_view caption, std::u16string_view text,
                             bool with_cancel) {
    QMessageBox box(QMessageBox::NoIcon, to_q(caption), editor_lines(text),
                    with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, this);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

app::Answer MainWindow::ask_yes_no_cancel(std::u16string_view caption, std::u16string_view text) {
    QMessageBox box(QMessageBox::NoIcon, to_q(caption), editor_lines(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    int answer = box.exec();
    return answer == QMessageBox::Yes  ? app::Answer::yes
           : answer == QMessageBox::No ? app::Answer::no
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
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::clamp(filter_index, 1, int(filters.size())) - 1));
    if (!buffer.empty()) dialog.selectFile(to_q(buffer));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return from_q(dialog.selectedFiles().first());
}

void MainWindow::set_title(std::u16string_view title) {
    setWindowTitle(to_q(title));
}

bool MainWindow::is_modified() {
    return main_text_->document()->isModified();
}

void MainWindow::set_modified(bool modified) {
    main_text_->document()->setModified(modified);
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

// Events.

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // A key event reaches the filter for its focus widget first, then for
        // each parent that the widgets below left it to: only the first
        // counts, and only the window's own focus gives keys to the
        // application.
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (watched != QApplication::focusWidget()) break;
            if (event->type() == QEvent::KeyPress && accelerator(static_cast<QKeyEvent*>(event)))
                return true;
            if (watched == client_) return client_key(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this)
                return drop(event);
            break;
        case QEvent::Resize:
            if (watched == client_ && created_)
                app_resize(app_, client_->width(), client_->height());
            break;
        default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::accelerator(QKeyEvent* event) {
    // A modal dialog runs without the window's accelerators; the modeless
    // Find and Replace dialogs have them.
    if (QApplication::activeModalWidget() != nullptr) return false;
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr ||
        (target->window() != this && (find_dialog_ == nullptr || target->window() != find_dialog_)))
        return false;
    std::optional<app::CommandId> id = accelerator_command(event->key(), event->modifiers());
    if (!id) return false;
    // The enabling rule decides, as when the menu opens; a grayed item's
    // accelerator does nothing.
    const app::Command& c = app::COMMANDS[std::size_t(*id)];
    if (c.enabled != app::Rule::always && !app::rule_holds(c.enabled, app_, window_state()))
        return true;
    command(*id);
    return true;
}

std::optional<app::CommandId>
MainWindow::accelerator_command(int key, Qt::KeyboardModifiers modifiers) const {
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    for (const Accelerator& a : accelerators_)
        if (a.key == key && a.modifiers == modifiers) return a.command;
    return std::nullopt;
}

bool MainWindow::client_key(QKeyEvent* event) {
    bool down = event->type() == QEvent::KeyPress;
    // Auto-repeat gives more presses, not releases.
    if (!down && event->isAutoRepeat()) return true;
    // Keys with Alt held belong to the menu bar.
    if ((event->modifiers() & Qt::AltModifier) && event->key() != Qt::Key_Alt) return false;
    int index = key_index(event->key(), event->modifiers(), event->nativeVirtualKey(),
                          event->nativeScanCode());
    app_key(app_, index, down);
    return true;
}

bool MainWindow::drop(QEvent* event) {
    auto* e = static_cast<QDropEvent*>(event);
    const QMimeData* data = e->mimeData();
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() ||
        !data->urls().first().isLocalFile())
        return false;
    e->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        QString path = data->urls().first().toLocalFile().left(DROP_PATH_LIMIT);
        app::doc_open_by_name(app_, from_q(path));
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (app_.started && !app::app_exit(app_)) {
        event->ignore();
        return;
    }
    close_find_dialog();
    event->accept();
}

// Commands.

void MainWindow::command(app::CommandId id) {
    const app::Command& c = app::COMMANDS[std::size_t(id)];
    if (c.action == nullptr) {
        window_command(id);
        return;
    }
    // Exit has asked its question and shut the application down: the
    // window closes.
    if (!c.action(app_, {})) close();
}

void MainWindow::window_command(app::CommandId id) {
    switch (id) {
        case app::CMD_PRINT: print_document(); break;
        case app::CMD_UNDO:
        case app::CMD_CUT:
        case app::CMD_COPY:
        case app::CMD_PASTE:
        case app::CMD_DELETE:
        case app::CMD_SELECT_ALL: edit_command(id); break;
        case app::CMD_FIND: open_find(false); break;
        case app::CMD_REPLACE: open_find(true); break;
        case app::CMD_GO_TO: go_to(); break;
        case app::CMD_FULL_SCREEN: toggle_full_screen(); break;
        case app::CMD_FONT: choose_font(); break;
        case app::CMD_ABOUT: about(); break;
        case app::CMD_LOCK: client_->setFocus(); break;
        default: break; // Redo, Help and the keypads do nothing
    }
}

void MainWindow::edit_command(app::CommandId id) {
    QWidget* w = edit_widget(active_);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        switch (id) {
            case app::CMD_UNDO:
                // One step that undoes, and undoes the undo.
                if (edit->document()->isUndoAvailable()) {
                    edit->undo();
                } else {
                    edit->redo();
                }
                break;
            case app::CMD_CUT: edit->cut(); break;
            case app::CMD_COPY: edit->copy(); break;
            case app::CMD_PASTE: edit->paste(); break;
            case app::CMD_DELETE: edit->textCursor().removeSelectedText(); break;
            case app::CMD_SELECT_ALL: edit->selectAll(); break;
            default: break;
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        switch (id) {
            case app::CMD_UNDO:
                if (line->isUndoAvailable()) {
                    line->undo();
                } else {
                    line->redo();
                }
                break;
            case app::CMD_CUT: line->cut(); break;
            case app::CMD_COPY: line->copy(); break;
            case app::CMD_PASTE: line->paste(); break;
            case app::CMD_DELETE: line->del(); break;
            case app::CMD_SELECT_ALL: line->selectAll(); break;
            default: break;
        }
    }
}

void MainWindow::open_find(bool replace) {
    std::u16string text = find_buffer_;
    bool had_selection = false;
    if (!app::find_text_from_selection(app_, &text, &had_selection)) return;
    if (find_dialog_ != nullptr && find_dialog_->is_replace() == replace) {
        if (had_selection) find_dialog_->find_what->setText(to_q(text));
        find_dialog_->activateWindow();
        find_dialog_->find_what->setFocus();
        return;
    }
    if (find_dialog_ != nullptr) {
        if (!had_selection) text = from_q(find_dialog_->find_what->text().left(FIND_TEXT_LIMIT));
        close_find_dialog();
    }
    find_buffer_ = text;

    auto* d = new FindDialog(replace, this);
    find_dialog_ = d;
    d->find_what->setText(to_q(find_buffer_));
    if (d->replace_with != nullptr) d->replace_with->setText(to_q(replace_buffer_));
    d->whole_word->setChecked(app_.find_options.whole_word);
    d->match_case->setChecked(app_.find_options.match_case);
    (app_.find_options.down ? d->down : d->up)->setChecked(true);

    auto find_what = [d] { return from_q(d->find_what->text().left(FIND_TEXT_LIMIT)); };
    auto replace_with = [d] { return from_q(d->replace_with->text().left(FIND_TEXT_LIMIT)); };
    connect(d->find_next, &QPushButton::clicked, this,
            [this, find_what] { app::app_find_next(app_, find_what()); });
    if (d->replace != nullptr) {
        connect(d->replace, &QPushButton::clicked, this, [this, find_what, replace_with] {
            app::app_replace_one(app_, find_what(), replace_with());
        });
        connect(d->replace_all, &QPushButton::clicked, this, [this, find_what, replace_with] {
            app::app_replace_all(app_, find_what(), replace_with());
        });
    }
    connect(d->cancel, &QPushButton::clicked, this, [this] {
        focus(app::MAIN_TEXTFIELD);
        close_find_dialog();
    });
    connect(d, &QDialog::rejected, this, [this] { close_find_dialog(); });
    connect(d->whole_word, &QCheckBox::toggled, this,
            [this](bool on) { app_.find_options.whole_word = on; });
    connect(d->match_case, &QCheckBox::toggled, this,
            [this](bool on) { app_.find_options.match_case = on; });
    if (d->down != nullptr)
        connect(d->down, &QRadioButton::toggled, this,
                [this](bool on) { app_.find_options.down = on; });
    // Typing in a field makes it the active edit control, as its focus does.
    connect(d->find_what, &QLineEdit::textEdited, this,
            [this] { active_ = app::FIND_WHAT_CONTROL; });
    if (d->replace_with != nullptr)
        connect(d->replace_with, &QLineEdit::textEdited, this,
                [this] { active_ = app::REPLACE_WITH_CONTROL; });
    d->show();
    d->activateWindow();
    d->find_what->setFocus();
}

void MainWindow::close_find_dialog() {
    FindDialog* d = find_dialog_;
    if (d == nullptr) return;
    find_dialog_ = nullptr;
    find_buffer_ = from_q(d->find_what->text().left(FIND_TEXT_LIMIT));
    if (d->replace_with != nullptr)
        replace_buffer_ = from_q(d->replace_with->text().left(FIND_TEXT_LIMIT));
    if (active_ == app::FIND_WHAT_CONTROL || active_ == app::REPLACE_WITH_CONTROL)
        active_ = app::MAIN_TEXTFIELD;
    d->hide();
    d->deleteLater();
}

void MainWindow::go_to() {
    GoToDialog d(this);
    d.line->setText(to_q(app::go_to_initial_text(app_)));
    d.line->selectAll();
    connect(d.ok, &QPushButton::clicked, &d, [this, &d] {
        if (app::app_go_to(app_, from_q(d.line->text()))) {
            d.accept();
        } else {
            d.line->setFocus();
        }
    });
    d.exec();
    focus(active_);
}

void MainWindow::choose_font() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font_, this);
    if (ok) install_font(chosen);
}

void MainWindow::print_document() {
    // The dialog only: nothing is printed, whatever the answer.
    QPrinter printer;
    printer.setCopyCount(1);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.exec();
}

void MainWindow::about() {
    AboutDialog d(this);
    d.exec();
    focus(active_);
}

void MainWindow::toggle_full_screen() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

} // namespace zfet::window
