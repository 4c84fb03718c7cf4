// The main window's construction and events: the controls at their
// rectangles, the font, the active edit control and the status bar, and the
// key, drop, resize and close events turned into calls of the application.
// The host interface is in host_ui.cpp, the commands in commands.cpp, the
// dialogs' wiring in dialogs.cpp.
#include "window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include "app/browse.h"
#include "app/document.h"
#include "app/plot.h"
#include "app/timer.h"
#include "window/code_editor.h"
#include "window/completion.h"
#include "window/dialogs.h"
#include "window/editor_highlighter.h"
#include "window/help_window.h"
#include "window/icon.h"
#include "window/key_translation.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

// A dropped path is read up to this many characters.
constexpr qsizetype DROP_PATH_LIMIT = 4096;
// How long engine work runs before the busy sign comes up.
constexpr int BUSY_SIGN_DELAY_MS = 150;
// How long a message waits for its window to be on the screen.
constexpr int PLACING_WAIT_MS = 2000;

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

MainWindow::MainWindow(std::unique_ptr<QSettings> settings) : settings_(std::move(settings)) {
    // Without settings every feature starts off and nothing is kept.
    features_ =
        settings_ ? read_features(*settings_) : EditorFeatures{false, false, false, false, false};
    setWindowTitle(QStringLiteral("Zendravoxil Calculator"));
    setWindowIcon(window_icon());
    setAcceptDrops(true);
    create_menus();
    create_controls();
    apply_features();
    // The menus start as their rules say.
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU) update_menu(m);
    connect(&timer_, &QTimer::timeout, this, [this] { app_timer_tick(app_); });
    busy_timer_.setSingleShot(true);
    busy_timer_.setInterval(BUSY_SIGN_DELAY_MS);
    connect(&busy_timer_, &QTimer::timeout, this, [this] { show_busy_sign(true); });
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
    delete help_window_;
    help_window_ = nullptr;
    // Before the documents that hold them, while this part of the window
    // can still hear of their changes.
    drop_highlighter(&main_highlighter_);
    drop_highlighter(&calc_highlighter_);
    // The docks go first, with nothing left to tell: the plot's names field
    // says its text when it loses the focus.
    delete_docks();
    if (app_.started) app_shutdown(app_);
}

bool MainWindow::create_application() {
    read_settings();
    created_ = app_create(app_, *this);
    if (!created_) return false;
    if (!saved_plot_names_.isEmpty()) app::plot_set_names(app_, from_q(saved_plot_names_));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(16);
    install_font(fixed_width_font(font));
    main_text_->setFocus();
    return true;
}

void MainWindow::start(const std::vector<std::u16string>& documents) {
    if (!created_) return;
    // Shown, the window has the size that the docks add to.
    show_docks();
    app_start(app_, documents);
}

void MainWindow::wait_until_placed() {
    QWindow* handle = windowHandle();
    if (!isVisible() || handle == nullptr || handle->isExposed()) return;
    QElapsedTimer waited;
    waited.start();
    while (!handle->isExposed() && waited.elapsed() < PLACING_WAIT_MS)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The window manager's moves that came with it.
    QCoreApplication::processEvents();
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
            // The editor and the calc line hold code.
            bool code = name == "main_textfield" || name == "calc_input";
            QPlainTextEdit* edit = code ? new CodeEditor(client_) : new QPlainTextEdit(client_);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setTabChangesFocus(false);
            if (name == "main_textfield") {
                edit->setFrameShape(QFrame::NoFrame);
                main_text_ = static_cast<CodeEditor*>(edit);
            } else if (name == "mesg_textfield") {
                edit->setReadOnly(true);
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                mesg_text_ = edit;
            } else {
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                edit->setReadOnly(name == "calc_result");
                if (code) {
                    calc_input_ = static_cast<CodeEditor*>(edit);
                } else {
                    calc_result_ = edit;
                }
            }
            edit->setPlainText(to_q(info.initial_text));
            connect(edit, &QPlainTextEdit::cursorPositionChanged, this,
                    [this] { update_status(); });
            connect(edit, &QPlainTextEdit::selectionChanged, this, [this] { update_status(); });
            if (edit == main_text_)
                connect(edit, &QPlainTextEdit::textChanged, this, [this] {
                    // Colours set or taken away are no edit.
                    if (dropping_formats_ ||
                        (main_highlighter_ != nullptr && main_highlighter_->reading()))
                        return;
                    app::app_text_edited(app_);
                });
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
            // eval_button is Stop while it says so.
            if (std::optional<app::CommandId> id = app::command_of_button(info.name)) {
                connect(button, &QPushButton::clicked, this, [this, id] {
                    command(*id == app::CMD_EVALUATE && stop_shown_ ? app::CMD_STOP : *id);
                });
                button->setToolTip(to_q(app::button_tip(app::COMMANDS[std::size_t(*id)])));
            }
            if (name == "pause_button") pause_button_ = button;
            if (name == "forward_button") forward_button_ = button;
            w = button;
        }
        w->setObjectName(QString::fromLatin1(info.name));
        w->setGeometry(0, 0, 0, 0);
        controls_[std::size_t(i)] = w;
    }
    // Over the message field's text, which it leaves as it is.
    busy_sign_ = new QLabel(tr("Evaluating... Esc or Stop cancels it."), mesg_text_);
    busy_sign_->setObjectName(QStringLiteral("busy_sign"));
    busy_sign_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    busy_sign_->setMargin(4);
    busy_sign_->setAutoFillBackground(true);
    busy_sign_->setBackgroundRole(QPalette::Base);
    busy_sign_->hide();
}

void MainWindow::show_busy_sign(bool on) {
    if (on == stop_shown_) return;
    stop_shown_ = on;
    auto* eval = qobject_cast<QPushButton*>(controls_[1]);
    eval->setText(on ? tr("Stop") : QStringLiteral("="));
    eval->setToolTip(to_q(app::button_tip(app::COMMANDS[on ? app::CMD_STOP : app::CMD_EVALUATE])));
    // The word fits the narrow button in a smaller font, as far as it goes.
    QFont font = font_;
    if (on) {
        font.setPixelSize(QFontInfo(font_).pixelSize());
        while (font.pixelSize() > 8 &&
               QFontMetrics(font).horizontalAdvance(eval->text()) + 4 > eval->width())
            font.setPixelSize(font.pixelSize() - 1);
    }
    eval->setFont(font);
    if (on) {
        busy_sign_->setGeometry(mesg_text_->viewport()->geometry());
        busy_sign_->raise();
        busy_sign_->show();
        emit busy_sign_shown();
    } else {
        busy_sign_->hide();
    }
}

void MainWindow::install_font(const QFont& font) {
    font_ = font;
    for (QWidget* w : controls_)
        w->setFont(font);
    // The layout's rows follow the font's height.
    app::app_font_height(app_, QFontInfo(font).pixelSize());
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
            // Esc stops the evaluation that runs, wherever the focus is in
            // the window; otherwise it is a key like another.
            if (event->type() == QEvent::KeyPress && app_.engine_running &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                QApplication::activeModalWidget() == nullptr &&
                static_cast<QWidget*>(watched)->window() == this) {
                command(app::CMD_STOP);
                return true;
            }
            if (event->type() == QEvent::KeyPress && watched == calc_input_ &&
                calc_line_key(static_cast<QKeyEvent*>(event)))
                return true;
            if (event->type() == QEvent::KeyPress && accelerator(static_cast<QKeyEvent*>(event)))
                return true;
            if (watched == client_) return client_key(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (error_link_event(watched, event)) return true;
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

bool MainWindow::calc_line_key(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    Qt::KeyboardModifiers m =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (m == Qt::NoModifier) {
        command(app::CMD_CALC);
        return true;
    }
    // Shift+Enter, which evaluates the editor elsewhere, breaks the line here.
    if (m == Qt::ShiftModifier) {
        calc_input_->textCursor().insertText(QStringLiteral("\n"));
        calc_input_->ensureCursorVisible();
        return true;
    }
    return false;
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
        app::app_drop(app_, from_q(path));
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (app_.busy > 0) {
        // The evaluation stops first; the close comes again after it.
        app::app_stop(app_);
        close_waiting_ = true;
        event->ignore();
        return;
    }
    if (app_.started && !app::app_exit(app_)) {
        event->ignore();
        return;
    }
    close_find_dialog();
    event->accept();
}

} // namespace zfet::window
