// The window driven as a user drives it, with simulated keys, clicks and
// drops on the real widgets (offscreen platform).
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "app/document.h"
#include "app/timer.h"
#include "window/dialogs.h"
#include "window/key_translation.h"
#include "window/main_window.h"
#include "window/view_settings.h"

using namespace zfet;
using namespace zfet::window;

namespace {

// Layout order.
enum {
    // The values are the indexes that MainWindow::control() takes and match the order of
    // app::CONTROLS. The buttons in the gaps are addressed by bare number: 5, 6 and 7 are Next,
    // Dele and Clear, 11 and 12 lower and raise the first number of the time field.
    MAIN = 0,
    EVAL = 1,
    MESG = 2,
    LOCK = 3,
    PREV = 4,
    PATH = 8,
    PAUSE = 9,
    FORWARD = 10,
    TIME = 13,
    CALC_BUTTON = 14,
    CALC_INPUT = 15,
    CALC_RESULT = 16,
    STATUS = 17,
};

// fib(60) would run for hours: only a Stop ends it.
const QString ENDLESS = "fib(60); fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);";

// Answers every message box that comes while it lives by clicking the
// button of the role given (for a question of the engine, from its thread,
// too) and counts them; the texts are kept.
class BoxAnswerer : public QObject {
  public:
    // Must be constructed before the call that opens the box: that call blocks in the box's own
    // event loop, and the timer set up here fires inside that loop. When the call returns, the
    // lists are already filled.
    explicit BoxAnswerer(QMessageBox::ButtonRole role) : role_(role) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box can still be the active modal widget at a later poll, while it is closing.
            // Remembering its pointer keeps one box from being recorded and clicked twice.
            if (box == nullptr || box == last_) return;
            last_ = box;
            texts << box->text();
            places << box->frameGeometry();
            captions << box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role_) {
                    // The texts and the geometry are recorded before this click, since the click
                    // ends the box's loop and its owner may then destroy it.
                    b->click();
                    return;
                }
            // No button has the role asked for: the box is dismissed, so that the test goes on to
            // its comparisons instead of hanging in the box.
            box->reject();
        });
        poll_.start(5);
        // A filter on the application object sees the events of the widgets before they do, so no
        // box has to be known in advance. Qt drops the filter when the answerer is destroyed.
        qApp->installEventFilter(this);
    }
    // As each box comes up: whether the window it belongs to is on the
    // screen then.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QWidget* owner = box->parentWidget();
                // Recorded at the Show event, before the poll can answer the box. A box without a
                // parent counts as false.
                owners_shown << (owner != nullptr && owner->windowHandle()->isExposed());
            }
        // False passes the event on, so the box is shown as usual.
        return false;
    }
    // The first three lists grow together in the poll, one entry per box answered, so the same
    // index means the same box. The list of owners is filled by the event filter instead.
    QStringList texts;
    QList<QRect> places;
    QStringList captions;
    QList<bool> owners_shown;

  private:
    QMessageBox::ButtonRole role_;
    QTimer poll_;
    QMessageBox* last_ = nullptr;
};

} // namespace

// QtTest runs the private slots without parameters as tests, with init() before and cleanup()
// after each one, so every test starts from a newly built window. Helpers belong in the plain
// private part, where QtTest does not look for tests.
class WindowTest : public QObject {
    Q_OBJECT

  private:
    // Built by init() and destroyed by cleanup(). Pointers taken from it, such as a control or the
    // find dialog, are not valid beyond the test that took them.
    std::unique_ptr<MainWindow> w;
    // The window's settings, never the user's: every feature of the View
    // menu off, the window as it is without them.
    QTemporaryDir settings_dir;

    // The casts of these three helpers give null for a control of another class, which text() uses
    // to find out what it has. The calc line and its result are plain text edits too, so edit() is
    // the one for them.
    QPlainTextEdit* edit(int i) { return qobject_cast<QPlainTextEdit*>(w->control(i)); }
    QLineEdit* line(int i) { return qobject_cast<QLineEdit*>(w->control(i)); }
    QPushButton* button(int i) { return qobject_cast<QPushButton*>(w->control(i)); }
    QString status() { return qobject_cast<QLabel*>(w->control(STATUS))->text(); }
    // Tries the editor, then the line, and takes what is left for a button. The status bar is a
    // label and none of these, so it has to be read with status().
    QString text(int i) {
        if (auto* e = edit(i)) return e->toPlainText();
        if (auto* l = line(i)) return l->text();
        return button(i)->text();
    }
    // Typing into a control that has the focus, as the user does.
    void focus_on(QWidget* target) {
        // Qt gives the keyboard focus to a widget in the active window, so activation has to come
        // first and be waited for. With a dialog open, this also moves the keyboard between the
        // dialog and the main window.
        target->activateWindow();
        // QVERIFY returns from the function it stands in: after a failure here the focus is not
        // set, and the calling test goes on with its next line.
        QVERIFY(QTest::qWaitForWindowActive(target->window()));
        target->setFocus();
    }
    void type(QWidget* target, const QString& keys) {
        focus_on(target);
        // Sends a press and a release for each character through the widget's key handling, so
        // shortcuts, undo steps and the changed mark behave as under real typing. The text goes in
        // at the caret or replaces the selection.
        QTest::keyClicks(target, keys);
    }
    void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        focus_on(target);
        QTest::keyClick(target, k, m);
    }
    void set_editor(const QString& s) {
        // setPlainText() sends no keys, puts the caret at the start and clears the undo history. A
        // test that undoes afterwards therefore cannot go back beyond this text.
        edit(MAIN)->setPlainText(s);
        edit(MAIN)->setFocus();
    }
    QPair<int, int> editor_selection() {
        // The start is the smaller position whichever way the selection was made. Without a
        // selection both numbers are the caret's position, so (15, 15) is a caret at 15.
        QTextCursor c = edit(MAIN)->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    void move_caret(int position) {
        QTextCursor c = edit(MAIN)->textCursor();
        // Without KeepAnchor the anchor moves along, so an existing selection is dropped.
        // textCursor() returns a copy, and the editor changes when that copy is set back.
        c.setPosition(position);
        edit(MAIN)->setTextCursor(c);
    }
    // Narrow and wide letters take the same room.
    static bool equal_widths(const QFontMetrics& m) {
        return m.horizontalAdvance("iiii") == m.horizontalAdvance("MMMM");
    }
    // The width of a line as the editor lays it out.
    qreal laid_out_width(const QTextBlock& block) {
        auto* layout =
            qobject_cast<QPlainTextDocumentLayout*>(edit(MAIN)->document()->documentLayout());
        // The layout of a block is made on demand. Without this call a block that was not drawn
        // yet could have no line to measure.
        layout->ensureBlockLayout(block);
        return block.layout()->lineAt(0).naturalTextWidth();
    }

    // A menu as the user sees it, one line per item: "-" for a separator,
    // the items of a submenu indented below it, "[ ]" or "[x]" after a
    // checkable item, "( )" or "(x)" after one of an exclusive group, "~"
    // after a grayed one.
    static QStringList items(const QMenu* menu, const QString& indent = {}) {
        QStringList out;
        for (const QAction* a : menu->actions()) {
            // A separator has no text or state to show, so it is listed by its dash alone, with
            // the indent of its menu: "  -" inside a submenu.
            if (a->isSeparator()) {
                out << indent + "-";
                continue;
            }
            QString line = indent + a->text();
            // An exclusive group behaves like radio buttons, where one choice clears the others,
            // so it gets round marks. A checkable action without such a group gets square ones.
            bool group = a->actionGroup() != nullptr && a->actionGroup()->isExclusive();
            if (a->isCheckable())
                line +=
                    group ? (a->isChecked() ? " (x)" : " ( )") : (a->isChecked() ? " [x]" : " [ ]");
            if (!a->isEnabled()) line += " ~";
            out << line;
            // The submenu's items follow their parent's line, two spaces deeper: "&Digits" is
            // followed by "  Six &Decimals (x)".
            if (const QMenu* sub = a->menu()) out += items(sub, indent + "  ");
        }
        return out;
    }

    // Every shown row is as high as its control needs for its font (a
    // button or a line its size hint, the status bar its font's line), and
    // a button's caption fits its width.
    void expect_nothing_clipped() {
        for (int i = 0; i < app::CONTROL_COUNT; ++i) {
            QWidget* c = w->control(i);
            // A height of zero is how the layout hides a row, so there is nothing to clip. The
            // editor and the message field take whatever room is left and scroll, so they have no
            // height of their own to check.
            if (c->height() == 0 || i == MAIN || i == MESG) continue;
            int needed = i == STATUS ? c->fontMetrics().height() : c->sizeHint().height();
            QString what = QString("%1: %2 high, %3 needed")
                               .arg(app::CONTROLS[std::size_t(i)].name)
                               .arg(c->height())
                               .arg(needed);
            QVERIFY2(c->height() >= needed, qPrintable(what));
            // button() gives null for the controls that are not buttons, which skips them. The 8
            // pixels leave room for the frame beside the caption.
            if (auto* b = button(i))
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(),
                         qPrintable(what));
        }
    }
    // A font whose line is as high as that of the font the layout is
    // written for (19 pixels at 16).
    static QFont layout_like_font(int pixels) {
        QFont font("DejaVu Sans Mono");
        // A size in pixels gives the same font height whatever the resolution of the screen, while
        // one in points would change with it. The rectangles expected by the tests depend on that.
        font.setPixelSize(pixels);
        return font;
    }
    // Chooses the font in View, Font.
    void choose_font(const QFont& font) {
        // The timer has to be started before the action is triggered: the dialog blocks in its own
        // event loop, and this function runs inside it. The font is captured by value, so it does
        // not depend on the caller's variable.
        QTimer::singleShot(0, this, [font] {
            auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            d->setCurrentFont(font);
            d->accept();
        });
        // Returns after the dialog has been closed, so the caller can measure the controls right
        // away.
        w->action(app::CMD_FONT)->trigger();
    }

  private slots:
    void init() {
        // The file lies in a temporary directory that belongs to the test object, so it is shared
        // by the tests of a run and removed with the object.
        auto settings = std::make_unique<QSettings>(settings_dir.filePath("zfet-calc.ini"),
                                                    QSettings::IniFormat);
        write_features(*settings, {false, false, false, false, false});
        settings->setValue("view/history", false);
        settings->setValue("view/plot", false);
        // The settings are filled in before the window is built, and the window then owns them.
        // They are out of reach of this function after the move.
        w = std::make_unique<MainWindow>(std::move(settings));
        QVERIFY(w->create_application());
        w->show();
        // Showing and activating are requests that the window system answers later. Waiting for
        // each keeps the first simulated key of a test from arriving at a window without the
        // keyboard.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Without a document to open, the window starts on the empty newfile.txt, which the first
        // test checks by its title.
        w->start({});
    }
    // The tests that need another start call this themselves and build their own window. QtTest
    // then calls it again at the end and destroys that one.
    void cleanup() { w.reset(); }

    void controls_and_initial_texts() {
        struct Expect {
            int index;
            const char* kind;
            QString text;
        } table[] = {
            {MAIN, "QPlainTextEdit", ""},
            {EVAL, "QPushButton", "="},
            {MESG, "QPlainTextEdit", ""},
            {LOCK, "QPushButton", ""},
            {PREV, "QPushButton", "Prev"},
            {5, "QPushButton", "Next"},
            {6, "QPushButton", "Dele"},
            {7, "QPushButton", "Clear"},
            {PATH, "QLineEdit", ""},
            {PAUSE, "QPushButton", QString::fromUtf8("►")},
            {FORWARD, "QPushButton", "<--"},
            {11, "QPushButton", "[ ]"},
            {12, "QPushButton", "[   ]"},
            {TIME, "QLineEdit", "(100, 0)"},
            {CALC_BUTTON, "QPushButton", "Calc"},
            {CALC_INPUT, "QPlainTextEdit", " 1+1 "},
            {CALC_RESULT, "QPlainTextEdit", ""},
        };
        for (const Expect& e : table) {
            QWidget* c = w->control(e.index);
            // className() names the most derived class with a Q_OBJECT macro, so a subclass that
            // declares one would fail here even though the casts of the helpers would accept it.
            QCOMPARE(c->metaObject()->className(), e.kind);
            QCOMPARE(text(e.index), e.text);
        }
        QVERIFY(qobject_cast<QLabel*>(w->control(STATUS)) != nullptr);
        QVERIFY(edit(MESG)->isReadOnly());
        QVERIFY(edit(CALC_RESULT)->isReadOnly());
        QCOMPARE(w->windowTitle(), QString("newfile.txt - Zendravoxil Calculator"));
        QVERIFY(!w->windowIcon().isNull());
        // This is the area below the menu bar, in which the layout places the controls. The window
        // itself is higher by the bar.
        QCOMPARE(w->client_area()->size(), QSize(600, 500));
    }

    void menus_show_every_item_with_its_shortcut_and_rule() {
        // Check marks and grayed items are brought up to date by update_menu(), not at the moment
        // the state changes. Without these calls the lists below would show the state of an
        // earlier update.
        for (int i = 0; i < 5; ++i)
            w->update_menu(i);
        // The lists are in the order of the menu bar. The tab in an item separates its text from
        // the shortcut shown at the right, and "&" marks the letter that chooses it with the
        // keyboard.
        const QStringList expected[] = {
            {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S ~", "Save &As...", "-", "&Reload ~",
             "&Print...\tCtrl+P ~", "-", "E&xit"},
            {"&Undo Redo\tCtrl+Z ~", "-", "Cu&t\tCtrl+X ~", "&Copy\tCtrl+C ~", "&Paste\tCtrl+V",
             "&Delete\tDel ~", "-", "Select &All\tCtrl+A ~", "C&onvert Text",
             "  Partly Code Number to &Character", "  Character to &Partly Code Number",
             "  Character to &Fully Code Number", "  &Set Partly is Fully Code Number", "-",
             "&Find...\tCtrl+F", "&Replace...\tCtrl+H", "&Go To...\tCtrl+G"},
            {"F&ull Screen\tF11 [ ]",
             "&Keypad ~",
             "  &Standard ( ) ~",
             "  S&cientific ( ) ~",
             "  St&atistics ( ) ~",
             "  &Programming ( ) ~",
             "  -",
             "  &Basic Text ( ) ~",
             "  &Unicode Text ( ) ~",
             "  -",
             "  &None (x) ~",
             "&Font...",
             "-",
             "Result &History [ ]",
             "P&lot [ ]",
             "&Digits",
             "  Six &Decimals (x)",
             "  &Significant Digits... ( )",
             "  &Full Precision ( )",
             "-",
             "&Highlighting [ ]",
             "Line &Numbers [ ]",
             "&Error Links [ ]",
             "&Completion [ ]",
             "Help and &Tooltips [ ]"},
            {"&Evaluate\tShift+Enter", "-", "&Previous container", "&Next container",
             "&Delete container", "&Clear container path"},
            {"&Help...\tF1 ~", "&About..."},
        };
        const char* titles[] = {"&File", "&Edit", "&View", "&Tools", "&Help"};
        QCOMPARE(w->menuBar()->actions().size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w->menuBar()->actions()[i]->menu(), w->menu(i));
            QCOMPARE(w->menu(i)->title(), QString(titles[i]));
            QCOMPARE(items(w->menu(i)), expected[i]);
        }
        // The rules follow the editor: a text, a selection, a change.
        type(edit(MAIN), "ab");
        edit(MAIN)->selectAll();
        for (int i = 0; i < 5; ++i)
            w->update_menu(i);
        QCOMPARE(items(w->menu(0)).mid(0, 3),
                 QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S"}));
        // Select All is grayed in both lists for different reasons: before, the editor was empty,
        // and now its whole text is selected already. Undo, Cut, Copy and Delete have lost their
        // "~" because there is a change and a selection.
        QCOMPARE(items(w->menu(1)).mid(0, 8),
                 QStringList({"&Undo Redo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                              "&Paste\tCtrl+V", "&Delete\tDel", "-", "Select &All\tCtrl+A ~"}));
    }

    void accelerators_give_their_commands() {
        // Both Enter keys are listed because Qt reports the one of the keypad as Key_Enter with
        // KeypadModifier. That modifier does not count against a match, while Shift, Ctrl and Alt
        // do.
        struct Case {
            int key;
            Qt::KeyboardModifiers modifiers;
            app::CommandId command;
        } table[] = {
            {Qt::Key_N, Qt::ControlModifier, app::CMD_NEW},
            {Qt::Key_O, Qt::ControlModifier, app::CMD_OPEN},
            {Qt::Key_S, Qt::ControlModifier, app::CMD_SAVE},
            {Qt::Key_P, Qt::ControlModifier, app::CMD_PRINT},
            {Qt::Key_Z, Qt::ControlModifier, app::CMD_UNDO},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, app::CMD_REDO},
            {Qt::Key_Y, Qt::ControlModifier, app::CMD_REDO},
            {Qt::Key_X, Qt::ControlModifier, app::CMD_CUT},
            {Qt::Key_C, Qt::ControlModifier, app::CMD_COPY},
            {Qt::Key_V, Qt::ControlModifier, app::CMD_PASTE},
            {Qt::Key_Delete, Qt::ControlModifier, app::CMD_DELETE},
            {Qt::Key_A, Qt::ControlModifier, app::CMD_SELECT_ALL},
            {Qt::Key_F, Qt::ControlModifier, app::CMD_FIND},
            {Qt::Key_H, Qt::ControlModifier, app::CMD_REPLACE},
            {Qt::Key_G, Qt::ControlModifier, app::CMD_GO_TO},
            {Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier, app::CMD_FULL_SCREEN},
            {Qt::Key_F11, Qt::NoModifier, app::CMD_FULL_SCREEN},
            {Qt::Key_Return, Qt::ShiftModifier, app::CMD_EVALUATE},
            {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, app::CMD_EVALUATE},
            {Qt::Key_Space, Qt::ControlModifier, app::CMD_PAUSE},
            {Qt::Key_F1, Qt::NoModifier, app::CMD_HELP},
            {Qt::Key_Help, Qt::NoModifier, app::CMD_HELP},
        };
        for (const Case& c : table)
            QCOMPARE(w->accelerator_command(c.key, c.modifiers), std::optional(c.command));
        // Shift, Ctrl and Alt count exactly: nothing else is a shortcut.
        for (auto [key, modifiers] : std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{
                 {Qt::Key_N, Qt::NoModifier},
                 {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier},
                 {Qt::Key_Return, Qt::NoModifier},
                 {Qt::Key_Return, Qt::ControlModifier},
                 {Qt::Key_Delete, Qt::NoModifier},
                 {Qt::Key_F11, Qt::ShiftModifier},
             })
            QCOMPARE(w->accelerator_command(key, modifiers), std::nullopt);
        // Each key name of the table names one key, and no key gives two
        // commands.
        QSet<QKeyCombination> seen;
        for (const app::Command& c : app::COMMANDS)
            for (const char* name : c.keys) {
                // A command has a fixed number of places for key names, and those it does not use
                // are null.
                if (name == nullptr) continue;
                QKeySequence k = QKeySequence::fromString(name, QKeySequence::PortableText);
                // A sequence can hold several key presses in a row, and a misspelt name gives an
                // unknown key. Both are refused, so each name stands for one press with its
                // modifiers.
                QVERIFY2(k.count() == 1 && k[0].key() != Qt::Key_unknown, name);
                // The set runs across the whole table, so a key given twice fails whether the two
                // entries belong to one command or to two. The message is the name of the key.
                QVERIFY2(!seen.contains(k[0]), name);
                seen.insert(k[0]);
            }
    }

    void every_button_gives_its_command() {
        // The rows build on each other and their order matters. The time field starts at (100, 0);
        // the row of the direction button has to come before the next two, which expect -125 and
        // then -100, a step of 25 down and up again.
        struct Case {
            int button;
            int field; // the control that shows what it did
            QString shown;
        } table[] = {
            {EVAL, MESG, "3"},
            {PREV, PATH, "|User_Interface_Definition_Text"},
            {5, PATH, "|entry"}, // Next wraps around to the evaluated container
            {7, PATH, ""},       // Clear
            {FORWARD, FORWARD, "-->"},
            {11, TIME, "(-125, 0)"}, // lower
            {12, TIME, "(-100, 0)"}, // higher
            {PAUSE, PAUSE, "||"},
            {CALC_BUTTON, CALC_RESULT, "2"},
        };
        set_editor("1+2");
        for (const Case& c : table) {
            // click() runs the button's action without a mouse, so it also works for the buttons
            // in rows of height zero.
            button(c.button)->click();
            QVERIFY2(text(c.field) == c.shown, qPrintable(text(c.field)));
        }
        // Delete: the evaluated container goes, its text stays in the editor.
        button(EVAL)->click();
        // Clear had emptied the path, so the second evaluation is what brings it back to "|entry".
        // The button 6 then has a current container to delete.
        QCOMPARE(text(PATH), QString("|entry"));
        QCOMPARE(text(MESG), QString("3"));
        button(6)->click();
        QCOMPARE(text(PATH), QString());
        QCOMPARE(text(MESG), QString());
        QCOMPARE(text(MAIN), QString("1+2"));
    }

    void rectangles_follow_the_layout_and_the_size() {
        // In index order. The heights add up to the client area: 350 for the editor, 100 for the
        // message row, 0 for the path row, 30 for the clock row, 0 for the calc row and 20 for the
        // status bar make 500.
        const QRect at_600[] = {
            {0, 0, 600, 350},   {0, 350, 30, 100},   {30, 350, 550, 100}, {580, 350, 20, 100},
            {0, 450, 60, 0},    {60, 450, 60, 0},    {120, 450, 60, 0},   {180, 450, 60, 0},
            {240, 450, 360, 0}, {0, 450, 60, 30},    {60, 450, 60, 30},   {120, 450, 60, 30},
            {180, 450, 60, 30}, {240, 450, 360, 30}, {0, 480, 60, 0},     {60, 480, 324, 0},
            {384, 480, 216, 0}, {0, 480, 600, 20},
        };
        for (int i = 0; i < app::CONTROL_COUNT; ++i)
            QCOMPARE(w->control(i)->geometry(), at_600[i]);
        // The message field takes a fifth of the height once that is more
        // than its 100 pixels.
        w->resize(w->width() + 1, w->height() + 40);
        // The resize may take effect only after events have been handled, so the size is polled
        // until it arrives. The rectangles below are meaningful once it has.
        QTRY_COMPARE(w->client_area()->size(), QSize(601, 540));
        // A fifth of 540 is 108, so the message row takes that instead of 100, and the editor gets
        // 540 - 108 - 30 - 20 = 382.
        QCOMPARE(w->control(MAIN)->geometry(), QRect(0, 0, 601, 382));
        QCOMPARE(w->control(MESG)->geometry(), QRect(30, 382, 551, 108));
        // The calc line and its result share what is beside the 60-pixel button, 541 here, as 60
        // to 40 percent rounded down: 324 and 216. Together with the button that is 600, so one
        // pixel of the 601 stays free.
        QCOMPARE(w->control(CALC_INPUT)->geometry(), QRect(60, 520, 324, 0));
        QCOMPARE(w->control(CALC_RESULT)->geometry(), QRect(384, 520, 216, 0));
        QCOMPARE(w->control(STATUS)->geometry(), QRect(0, 520, 601, 20));
    }

    void rows_follow_the_font_and_nothing_is_clipped() {
        choose_font(layout_like_font(16));
        // Checks that the font is installed and has the height the layout assumes. With a
        // substitute font the numbers below would fail for a reason that has nothing to do with
        // the layout.
        QCOMPARE(QFontMetrics(w->control(STATUS)->font()).height(), 19); // the fixture itself
        expect_nothing_clipped();
        choose_font(layout_like_font(24));
        QCOMPARE(QFontInfo(w->control(STATUS)->font()).pixelSize(), 24);
        expect_nothing_clipped();
        // The layout is computed for the window counted in pixels of the
        // 16-pixel font, 400 by 333, and scaled by one and a half: the rows
        // and the buttons grow, the controls still fill the window.
        QCOMPARE(w->client_area()->size(), QSize(600, 500));
        // With everything at one and a half, the message row takes 150, the clock row 45 and the
        // status bar 30. The editor gets the remaining 275 of 500.
        QCOMPARE(w->control(MAIN)->geometry(), QRect(0, 0, 600, 275));
        QCOMPARE(w->control(EVAL)->geometry(), QRect(0, 275, 45, 150));
        QCOMPARE(w->control(PAUSE)->geometry(), QRect(0, 425, 90, 45));
        QCOMPARE(w->control(TIME)->geometry(), QRect(360, 425, 240, 45));
        QCOMPARE(w->control(STATUS)->geometry(), QRect(0, 470, 600, 30));
    }

    void the_smallest_window_keeps_the_editor() {
        // The 200 letters are wider than the window and force the horizontal scroll bar, which
        // takes height from the editor. Four lines are one more than the smallest window has to
        // show.
        set_editor(QString(200, 'x') + "\n2\n3\n4");
        for (int pixels : {16, 24}) {
            choose_font(layout_like_font(pixels));
            // Three lines of the editor and every row below them.
            w->resize(100, 100);
            // Asks for far less than the minimum and waits until the window has shrunk from 500.
            // The size it stops at is the minimum.
            QTRY_VERIFY(w->client_area()->height() < 500);
            // Multiplying before dividing matters: 24 / 16 alone would be 1 in whole numbers. At
            // 24 pixels the result is 540 by 375.
            QCOMPARE(w->client_area()->size(), QSize(360, 250) * pixels / 16);
            // Three lines show whole, beside the scroll bar of a long one.
            auto* editor = edit(MAIN);
            QVERIFY(editor->horizontalScrollBar()->isVisible());
            // The document keeps its margin above the first and below the last line, so it is
            // counted twice beside the three lines.
            QVERIFY(editor->viewport()->height() >=
                    3 * editor->fontMetrics().lineSpacing() +
                        2 * int(editor->document()->documentMargin()));
            for (int i = 0; i < app::CONTROL_COUNT; ++i)
                QVERIFY(w->control(i)->height() == 0 ||
                        w->client_area()->rect().contains(w->control(i)->geometry()));
            expect_nothing_clipped();
            // Back to a client area of 600 by 500. Otherwise the wait in the second round would be
            // met by the size left from the first, before the new minimum is applied.
            w->resize(600, 500 + w->menuBar()->height());
        }
    }

    void shift_enter_in_the_editor_evaluates() {
        type(edit(MAIN), "1+2");
        // One key press runs the whole evaluation: the call returns with the result in the message
        // field, and the text is filed under "|entry" without being changed.
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("3"));
        QCOMPARE(text(MAIN), QString("1+2"));
        QCOMPARE(text(PATH), QString("|entry"));
    }

    void controls_show_a_fixed_width_font() {
        for (int i = 0; i < app::CONTROL_COUNT; ++i) {
            QVERIFY2(equal_widths(w->control(i)->fontMetrics()), qPrintable(QString::number(i)));
            QCOMPARE(w->control(i)->font().pixelSize(), 16);
        }
        set_editor("iiii\nMMMM");
        QTextBlock narrow = edit(MAIN)->document()->firstBlock();
        // Two widths of zero would be equal too, so this makes sure that the text was laid out.
        QVERIFY(laid_out_width(narrow) > 0);
        QCOMPARE(laid_out_width(narrow), laid_out_width(narrow.next()));
        // The font dialog starts on that font; cancelled, it changes nothing.
        QFont before = w->control(MAIN)->font();
        bool seen = false;
        // Runs inside the font dialog's loop. If no font dialog is found, the flag stays false and
        // the check after the trigger fails.
        QTimer::singleShot(0, this, [&seen] {
            auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            seen = equal_widths(QFontMetrics(d->currentFont()));
            d->reject();
        });
        w->action(app::CMD_FONT)->trigger();
        QVERIFY(seen);
        QCOMPARE(w->control(MAIN)->font(), before);
    }

    void a_proportional_font_gives_way_to_a_fixed_width_family() {
        for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Sans Serif"}) {
            // The braces keep this a variable: with round brackets the line would declare a
            // function that takes a QString.
            QFont proportional{QString(family)};
            proportional.setPixelSize(16);
            QVERIFY2(!equal_widths(QFontMetrics(proportional)), family); // the fixture itself
            QFont chosen = fixed_width_font(proportional);
            QVERIFY2(equal_widths(QFontMetrics(chosen)), family);
            QCOMPARE(chosen.pixelSize(), 16);
            // Named as shown, so that the font dialog finds it.
            QCOMPARE(QFontInfo(chosen).family(), chosen.family());
        }
        QFont fixed("DejaVu Sans Mono");
        fixed.setPixelSize(16);
        // A font that already has a fixed width comes back equal in all its attributes, not just
        // with the same family.
        QCOMPARE(fixed_width_font(fixed), fixed);
    }

    void enter_in_the_path_field_shows_that_container() {
        type(edit(MAIN), "2*21");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        w->action(app::CMD_CLEAR_PATH)->trigger(); // the path row has no height
        // With the editor emptied, the text can come back only from the stored container, which
        // shows that Enter in the path field loaded it.
        set_editor("");
        type(line(PATH), "|entry");
        key(line(PATH), Qt::Key_Return);
        QCOMPARE(text(MAIN), QString("2*21"));
        QCOMPARE(text(PATH), QString("|entry"));
    }

    void ctrl_a_in_the_calc_line_and_edit_menu_enabling() {
        key(edit(CALC_INPUT), Qt::Key_A, Qt::ControlModifier);
        QTextCursor c = edit(CALC_INPUT)->textCursor();
        QCOMPARE(c.selectionStart(), 0);
        // The calc line starts as " 1+1 ", five characters with its two spaces, so selecting all
        // of it goes from 0 to 5.
        QCOMPARE(c.selectionEnd(), 5);
        // The window keeps track of the edit control that had the focus last, and the Edit menu
        // takes its rules from that one. This is why the same menu gives other answers after the
        // focus moves to the editor.
        QCOMPARE(w->state().ui->active_edit(), int(app::CALC_INPUT));
        w->update_menu(1);
        QVERIFY(!w->action(app::CMD_SELECT_ALL)->isEnabled());
        QVERIFY(w->action(app::CMD_COPY)->isEnabled());
        QVERIFY(!w->action(app::CMD_UNDO)->isEnabled());
        // Back in the empty editor: nothing to cut, everything to select.
        edit(MAIN)->setFocus();
        w->update_menu(1);
        QVERIFY(!w->action(app::CMD_CUT)->isEnabled());
        QVERIFY(!w->action(app::CMD_SELECT_ALL)->isEnabled()); // 0 to 0 is all of nothing
        type(edit(MAIN), "x");
        w->update_menu(1);
        QVERIFY(w->action(app::CMD_SELECT_ALL)->isEnabled());
        QVERIFY(w->action(app::CMD_UNDO)->isEnabled());
        w->update_menu(0);
        QVERIFY(w->action(app::CMD_SAVE)->isEnabled());
        QVERIFY(!w->action(app::CMD_RELOAD)->isEnabled());
        QVERIFY(!w->action(app::CMD_PRINT)->isEnabled());
    }

    // Closes a modal dialog that the next event loop shows, and says whether
    // one came.
    void close_next_dialog(bool* seen) {
        // The parameter keeps QtTest from taking this slot for a test. The flag belongs to the
        // caller and is written when the timer fires, so the caller has to let events run before
        // it returns.
        QTimer::singleShot(0, this, [seen] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                *seen = true;
                d->close();
            }
        });
    }

    void accelerator_of_a_grayed_item_does_nothing() {
        // A new document without text has nothing to save: Save is grayed,
        // and Ctrl+S opens no Save dialog.
        focus_on(edit(MAIN));
        bool dialog = false;
        close_next_dialog(&dialog);
        QTest::keyClick(edit(MAIN), Qt::Key_S, Qt::ControlModifier);
        // No dialog runs a loop here, so the waiting timer has to be used up by hand. Left over,
        // it could fire later and act in the second half of the test.
        QCoreApplication::processEvents();
        QVERIFY(!dialog);
        // With a text it has: the same keys open the dialog.
        type(edit(MAIN), "7");
        close_next_dialog(&dialog);
        QTest::keyClick(edit(MAIN), Qt::Key_S, Qt::ControlModifier);
        // The key click returned after the dialog was closed, so the flag is already set and no
        // events have to be handled first.
        QVERIFY(dialog);
    }

    void clipboard_undo_and_redo_keys() {
        type(edit(MAIN), "ab");
        edit(MAIN)->selectAll();
        key(edit(MAIN), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString());
        key(edit(MAIN), Qt::Key_V, Qt::ControlModifier);
        key(edit(MAIN), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("abab"));
        edit(MAIN)->selectAll();
        key(edit(MAIN), Qt::Key_C, Qt::ControlModifier);
        move_caret(1);
        // Without a selection this key leaves the text alone. Qt's own handling of Ctrl+Delete
        // would delete up to the end of the word, so the window has to take the key before the
        // editor does.
        key(edit(MAIN), Qt::Key_Delete, Qt::ControlModifier); // nothing selected
        QCOMPARE(text(MAIN), QString("abab"));
        key(edit(MAIN), Qt::Key_V, Qt::ControlModifier);
        // "abab" goes in at position 1 of "abab": "a", then "abab", then "bab". Deleting the first
        // five characters below leaves "bab".
        QCOMPARE(text(MAIN), QString("aababbab"));
        QTextCursor c = edit(MAIN)->textCursor();
        c.setPosition(0);
        c.setPosition(5, QTextCursor::KeepAnchor);
        edit(MAIN)->setTextCursor(c);
        key(edit(MAIN), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("bab"));
        // Undo undoes the delete and the paste; both redo keys redo them, in
        // the editor and in a line.
        key(edit(MAIN), Qt::Key_Z, Qt::ControlModifier);
        // Each undo takes back one whole command, not single characters: first the deletion, then
        // the paste. Both cuts of the history are reached again by the redo keys below.
        QCOMPARE(text(MAIN), QString("aababbab"));
        key(edit(MAIN), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("abab"));
        key(edit(MAIN), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("aababbab"));
        key(edit(MAIN), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(text(MAIN), QString("bab"));
        key(edit(MAIN), Qt::Key_Y, Qt::ControlModifier); // nothing more to redo
        QCOMPARE(text(MAIN), QString("bab"));
        type(line(TIME), "x");
        key(line(TIME), Qt::Key_Z, Qt::ControlModifier);
        // Removing the typed "x" also shows that undo goes to the control with the focus: the
        // editor's text is not involved here.
        QCOMPARE(text(TIME), QString("(100, 0)"));
        key(line(TIME), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(text(TIME), QString("(100, 0)x"));
    }

    void enter_in_the_calc_line_computes_and_shift_enter_breaks_its_line() {
        // The selected " 1+1 " is replaced by the first key typed.
        edit(CALC_INPUT)->selectAll();
        type(edit(CALC_INPUT), "6*");
        key(edit(CALC_INPUT), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(CALC_INPUT), QString("6*\n"));
        QCOMPARE(text(CALC_RESULT), QString());
        QCOMPARE(text(PATH), QString()); // the editor was not evaluated
        type(edit(CALC_INPUT), "7");
        key(edit(CALC_INPUT), Qt::Key_Return);
        // The calc line is evaluated as one text across its line break, so "6*" and "7" on two
        // lines give 42.
        QCOMPARE(text(CALC_RESULT), QString("42"));
        QCOMPARE(text(CALC_INPUT), QString("6*\n7"));
        // The Enter of the keypad computes as well, and like the other one it adds no line break
        // to the text.
        key(edit(CALC_INPUT), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(text(CALC_INPUT), QString("6*\n7"));
        // Elsewhere Shift+Enter evaluates, and Enter breaks the editor's line.
        type(edit(MAIN), "1+1");
        key(edit(MAIN), Qt::Key_Return);
        QCOMPARE(text(MAIN), QString("1+1\n"));
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("2"));
    }

    void every_button_tells_what_it_does() {
        QSet<QString> tips;
        for (int i = 0; i < app::CONTROL_COUNT; ++i) {
            QPushButton* b = button(i);
            if (b == nullptr) continue;
            QVERIFY2(!b->toolTip().isEmpty(), app::CONTROLS[std::size_t(i)].name);
            tips.insert(b->toolTip());
        }
        // A set drops duplicates, so 11 means that each of the 11 buttons has a tip that differs
        // from the others. A new button changes this number.
        QCOMPARE(tips.size(), 11);
        QCOMPARE(button(EVAL)->toolTip(), QString("Evaluate (Shift+Enter)"));
        QCOMPARE(button(PAUSE)->toolTip(), QString("Start or pause the clock (Ctrl+Space)"));
        QCOMPARE(button(CALC_BUTTON)->toolTip(), QString("Evaluate the calc line (Enter)"));
        QCOMPARE(button(5)->toolTip(), QString("Next container"));
    }

    void about_names_the_program_and_its_version() {
        QStringList shown;
        QString caption;
        // Capturing the local variables by reference works because the trigger below does not
        // return before this function has run and closed the dialog.
        QTimer::singleShot(0, this, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (d == nullptr) return;
            caption = d->windowTitle();
            // Labels without text, such as one that holds a picture, are skipped. What remains is
            // compared in order, so a new line of text in the dialog has to be added to the list
            // below.
            for (const QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty()) shown << l->text();
            d->close();
        });
        w->action(app::CMD_ABOUT)->trigger();
        QCOMPARE(caption, QString("About Zendravoxil Calculator"));
        QCOMPARE(shown,
                 QStringList({"Zendravoxil Calculator (zfet-calc)", "Version " ZFET_VERSION}));
    }

    void exit_asks_first_and_closes_unless_cancelled() {
        type(edit(MAIN), "1");
        bool asked = false;
        QTimer::singleShot(0, this, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            asked = true;
            box->button(QMessageBox::Cancel)->click();
        });
        w->action(app::CMD_EXIT)->trigger();
        QVERIFY(asked);
        QVERIFY(w->isVisible());
        // Cancelling has to stop the exit before anything is taken down: the window stays visible
        // and the application behind it stays started.
        QVERIFY(w->state().started);
        edit(MAIN)->clear(); // a new document without text has nothing to save
        // Nothing is waiting to answer a box this time, so the exit has to go through without a
        // question.
        w->action(app::CMD_EXIT)->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(!w->state().started);
    }

    void status_bar_shows_line_and_column() {
        type(edit(MAIN), "ab");
        key(edit(MAIN), Qt::Key_Return);
        type(edit(MAIN), "cd");
        // Both numbers count from 1. Behind "cd" the caret has two characters to its left and is
        // in column 3; Home brings it to column 1 of the same line.
        QCOMPARE(status(), QString(" (Line,Coln) = (2,3) "));
        key(edit(MAIN), Qt::Key_Home);
        QCOMPARE(status(), QString(" (Line,Coln) = (2,1) "));
    }

    void ctrl_space_toggles_pause_from_every_control() {
        key(line(PATH), Qt::Key_Space, Qt::ControlModifier);
        // The button shows what a click would do: "||" while the clock runs and the arrow while it
        // is paused, which is the state at the start.
        QCOMPARE(text(PAUSE), QString("||"));
        key(edit(CALC_INPUT), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(text(PAUSE), QString::fromUtf8("►"));
        // The key is used up by the command, so no space is added to the calc line.
        QCOMPARE(text(CALC_INPUT), QString(" 1+1 "));
    }

    void f11_maximizes_and_restores() {
        key(edit(MAIN), Qt::Key_F11);
        QVERIFY(w->isMaximized());
        // The check mark follows the window's state when the menu is updated, so the update comes
        // between the key and the check.
        w->update_menu(2);
        QVERIFY(w->action(app::CMD_FULL_SCREEN)->isChecked());
        key(edit(MAIN), Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(!w->isMaximized());
        QCOMPARE(text(MAIN), QString()); // no line break typed
    }

    void find_wraps_around_and_whole_word() {
        set_editor("ab ab abc xab ab1");
        // The caret is behind the last character, so a search downwards finds nothing more and has
        // to start again from the top.
        move_caret(17);
        key(edit(MAIN), Qt::Key_F, Qt::ControlModifier);
        FindDialog* d = w->find_dialog();
        QVERIFY(d != nullptr && !d->is_replace());
        type(d->find_what, "ab");
        QTest::mouseClick(d->find_next, Qt::LeftButton);
        QCOMPARE(editor_selection(), qMakePair(0, 2)); // wrapped to the start
        QTest::mouseClick(d->whole_word, Qt::LeftButton);
        QTest::mouseClick(d->find_next, Qt::LeftButton);
        QCOMPARE(editor_selection(), qMakePair(3, 5));
        QTest::mouseClick(d->find_next, Qt::LeftButton);
        // The digit behind "ab" does not make it part of a longer word, so "ab1" counts as a whole
        // word, while the letters in "abc" and "xab" rule those out.
        QCOMPARE(editor_selection(), qMakePair(14, 16)); // not abc, not xab
        QTest::mouseClick(d->find_next, Qt::LeftButton);
        QCOMPARE(editor_selection(), qMakePair(0, 2));
        // The direction applies from the next search on. The current match starts at 0, so there
        // is nothing before it and the search goes on from the end.
        QTest::mouseClick(d->up, Qt::LeftButton);
        QTest::mouseClick(d->find_next, Qt::LeftButton);
        QCOMPARE(editor_selection(), qMakePair(14, 16)); // up from the start wraps
        // A selection opens Replace with it, and Find closes.
        key(edit(MAIN), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(w->find_dialog() != nullptr && w->find_dialog()->is_replace());
        QCOMPARE(w->find_dialog()->find_what->text(), QString("ab"));
    }

    void replace_all_is_undoable() {
        set_editor("cat Cat cats");
        key(edit(MAIN), Qt::Key_H, Qt::ControlModifier);
        FindDialog* d = w->find_dialog();
        QVERIFY(d != nullptr && d->is_replace());
        type(d->find_what, "cat");
        type(d->replace_with, "dog");
        QTest::mouseClick(d->replace_all, Qt::LeftButton);
        // Upper and lower case are taken as equal and whole words are not asked for, so "Cat" and
        // the beginning of "cats" are replaced too.
        QCOMPARE(text(MAIN), QString("dog dog dogs"));
        QTest::mouseClick(d->cancel, Qt::LeftButton);
        QCOMPARE(w->find_dialog(), nullptr);
        // The dialog is closed first, so the key goes to the editor. One undo takes back all three
        // replacements together.
        key(edit(MAIN), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("cat Cat cats"));
    }

    void go_to_evaluates_its_line() {
        set_editor("l1\nl2\nl3\nl4\nl5\nl6\nl7");
        bool seen = false;
        QTimer::singleShot(0, this, [&seen] {
            auto* d = qobject_cast<GoToDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            seen = d->line->text() == "1";
            d->line->setText("2*3");
            QTest::mouseClick(d->ok, Qt::LeftButton);
        });
        key(edit(MAIN), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(seen);
        QCOMPARE(editor_selection(), qMakePair(15, 15));
        QCOMPARE(status(), QString(" (Line,Coln) = (6,1) "));
    }

    void conversions_round_trip() {
        QString original = QString("a\tb\n\\") + QChar(0xE9);
        set_editor(original);
        edit(MAIN)->selectAll();
        w->action(app::CMD_PARTLY)->trigger();
        // The tab, the line break and the backslash become two characters each, and the é stays as
        // it is. The six characters grow to nine.
        QCOMPARE(text(MAIN), QString("a\\tb\\n\\\\") + QChar(0xE9));
        // The selection covers the converted text, so the next command decodes all of it without a
        // new selection.
        QCOMPARE(editor_selection(), qMakePair(0, 9));
        w->action(app::CMD_DECODE)->trigger();
        QCOMPARE(text(MAIN), original);
        w->action(app::CMD_FULLY)->trigger();
        // Each character is written as a backslash with its decimal code, such as 97 for "a" and
        // 92 for the backslash, while the é is written with four hexadecimal digits.
        QCOMPARE(text(MAIN), QString("\\97\\9\\98\\10\\92\\u00E9"));
        w->action(app::CMD_DECODE)->trigger();
        QCOMPARE(text(MAIN), original);
    }

    void dropped_file_is_opened_by_name() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString first = dir.filePath("t.zfet"), second = dir.filePath("u.zfet");
        for (const QString& path : {first, second}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The first file has Windows line ends and the second another result, so the checks
            // below can tell which one was opened and how it was read.
            f.write(path == first ? "x;\r\nx = 4;\r\n" : "5;");
        }
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        // The drag events of a scrolling widget arrive at its viewport, so they are sent there and
        // not to the editor itself.
        QWidget* target = edit(MAIN)->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Qt delivers a drop after the entering drag was accepted. Sending the drop by hand skips
        // that rule, so it is checked here.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The line ends arrive as single line breaks. The 4 in the message field shows that the
        // document was evaluated on opening and that the second file was left out.
        QCOMPARE(text(MAIN), QString("x;\nx = 4;\n"));
        QCOMPARE(text(MESG), QString("4"));
        QCOMPARE(text(PATH), QString("|t.zfet"));
        QCOMPARE(w->windowTitle(), QString("t.zfet - Zendravoxil Calculator"));
    }

    void command_line_documents_are_opened_by_name() {
        cleanup();
        w = std::make_unique<MainWindow>();
        QVERIFY(w->create_application());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The u before the empty literal makes the whole joined literal UTF-16, including the
        // directory that comes from a macro.
        w->start({u"" ZFET_EXAMPLES "/counter.zfet"});
        // Opening evaluates once; the values written back keep the document,
        // which now differs from its file.
        QCOMPARE(text(MESG), QString("(1, 2)"));
        QVERIFY(text(MAIN).contains("clicks = 1 := LHS + 1;"));
        QCOMPARE(w->windowTitle(), QString("*counter.zfet - Zendravoxil Calculator"));
        w->update_menu(0);
        QVERIFY(w->action(app::CMD_SAVE)->isEnabled());
    }

    void a_start_up_error_is_centred_on_the_window() {
        cleanup();
        w = std::make_unique<MainWindow>();
        QVERIFY(w->create_application());
        w->move(300, 200);
        w->show();
        // Checks the starting point of the test: no events have been handled since show(), so the
        // window is not on the screen yet.
        QVERIFY(!w->windowHandle()->isExposed());
        // Started at once, as the program does: the message waits for the
        // window to be on the screen.
        BoxAnswerer ok(QMessageBox::AcceptRole);
        // Returns after the message has been shown and answered, so the lists of the answerer can
        // be read in the next line.
        w->start({u"/nonexistent/missing.zfet"});
        QCOMPARE(ok.texts.size(), 1);
        QCOMPARE(ok.owners_shown, QList<bool>({true}));
        QCOMPARE(ok.texts[0], QString("Error: cannot open the file \"/nonexistent/missing.zfet\".\n"
                                      "The file does not exist."));
        // Compares the centres of the two frames. Two pixels are allowed for the rounding of odd
        // widths and heights.
        QPoint off = ok.places[0].center() - w->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2,
                 qPrintable(QString("%1, %2").arg(off.x()).arg(off.y())));
    }

    void dialog_captions_fit_their_title_bars() {
        QFont bold = QApplication::font();
        bold.setBold(true);
        // The style's height may be smaller than the bold caption needs, so the larger of the two
        // is taken for the bar.
        int bar = std::max(w->style()->pixelMetric(QStyle::PM_TitleBarHeight),
                           QFontMetrics(bold).height());
        // The caption, the icon and three buttons.
        auto room = [&](const QString& caption) {
            // The icon and the buttons are taken as squares as high as the bar, which makes four
            // of them.
            return QFontMetrics(bold).horizontalAdvance(caption) + 4 * bar;
        };
        {
            // The block ends this answerer before the About dialog opens, which is measured and
            // closed by the timer below.
            BoxAnswerer ok(QMessageBox::AcceptRole);
            w->message_box(u"Confirm to continue",
                           u"A new container:\r\n\"|a\"\r\nwill be created.", true);
            QCOMPARE(ok.captions, QStringList({"Confirm to continue"}));
            QVERIFY2(ok.places[0].width() >= room("Confirm to continue"),
                     qPrintable(QString::number(ok.places[0].width())));
        }
        int width = 0;
        QString caption;
        QTimer::singleShot(0, this, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (d == nullptr) return;
            width = d->frameGeometry().width();
            caption = d->windowTitle();
            d->close();
        });
        w->action(app::CMD_ABOUT)->trigger();
        QCOMPARE(caption, QString("About Zendravoxil Calculator"));
        QVERIFY2(width >= room(caption),
                 qPrintable(QString("%1 < %2").arg(width).arg(room(caption))));
    }

    void the_open_dialog_starts_in_the_documents_folder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath("a.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1+1");
        // Closing writes the buffered text to the disk. The document opened in the next line would
        // otherwise find an empty file.
        f.close();
        QVERIFY(app::doc_open(w->state(), path.toStdU16String()));
        QString shown;
        QTimer::singleShot(0, this, [&shown] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            shown = d->directory().absolutePath();
            d->reject();
        });
        w->action(app::CMD_OPEN)->trigger();
        // Both sides are brought to the form of QDir, so differences in separators or a trailing
        // slash do not count.
        QCOMPARE(shown, QDir(dir.path()).absolutePath());
        QCOMPARE(text(MAIN), QString("1+1"));
    }

    void key_translation_table() {
        // Qt gives one key code for the left and the right Shift, so the native code and the scan
        // code tell them apart: 311 and 312. Without these, as in the row with zeros for Control,
        // the left key is assumed. An index of 0 means that the key has none. "@" with Shift is
        // traced through its scan code to the key of the 2, index 50.
        struct Case {
            int key;
            Qt::KeyboardModifiers modifiers;
            quint32 native, scan;
            int index;
        } table[] = {
            {Qt::Key_Shift, Qt::NoModifier, 0xffe1, 50, 311}, // left Shift
            {Qt::Key_Shift, Qt::NoModifier, 0xffe2, 62, 312}, // right Shift
            {Qt::Key_Control, Qt::NoModifier, 0xffe4, 105, 306},
            {Qt::Key_Control, Qt::NoModifier, 0, 0, 305},
            {Qt::Key_Tab, Qt::NoModifier, 0xff09, 23, 9},   // not Shift
            {Qt::Key_End, Qt::NoModifier, 0xff57, 115, 35}, // not Shift
            {Qt::Key_Home, Qt::NoModifier, 0xff50, 110, 36},
            {Qt::Key_Insert, Qt::NoModifier, 0xff63, 118, 45},
            {Qt::Key_F5, Qt::NoModifier, 0xffc2, 71, 293},
            {Qt::Key_1, Qt::KeypadModifier, 0xffb1, 87, 97},
            {Qt::Key_Slash, Qt::KeypadModifier, 0xffaf, 106, 111},
            {Qt::Key_0, Qt::KeypadModifier, 0xffb0, 90, 0},
            {Qt::Key_End, Qt::KeypadModifier, 0xff9c, 87, 35},
            {Qt::Key_A, Qt::ShiftModifier, 0x41, 38, 65},
            {Qt::Key_7, Qt::NoModifier, 0x37, 16, 55},
            {Qt::Key_At, Qt::ShiftModifier, 0x40, 11, 50}, // Shift+2
            {Qt::Key_Up, Qt::NoModifier, 0xff52, 111, 256},
            {Qt::Key_Return, Qt::NoModifier, 0xff0d, 36, 10},
            {Qt::Key_PageDown, Qt::NoModifier, 0xff56, 117, 309},
            {Qt::Key_Exclam, Qt::ShiftModifier, 0x21, 0, 0},
        };
        for (const Case& c : table)
            QCOMPARE(key_index(c.key, c.modifiers, c.native, c.scan), c.index);
    }

    void keys_reach_the_application_after_the_lock_button() {
        // The expression shows the state of the keys and of the clock at the time of each refresh.
        // TimerPaused is 1 in the results as long as the clock stands.
        set_editor("(Key_Up, Key_Shift, Key_Shift_Left, TimerPaused)");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);

        // The click takes the focus from the editor to the client area. From then on keys are
        // reported to the application instead of being typed.
        QTest::mouseClick(w->control(LOCK), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), w->client_area());
        // A press without its release: the key stays down, which is why its value remains true
        // through the following steps.
        QTest::keyPress(w->client_area(), Qt::Key_Up);
        QCOMPARE(text(MESG), QString("(true, false, false, 1)"));
        QTest::keyPress(w->client_area(), Qt::Key_Tab);
        QCOMPARE(text(MESG), QString("(true, false, false, 1)"));
        QCOMPARE(QApplication::focusWidget(), w->client_area()); // Tab stays a key
        // The refresh shows the container before Space toggles the clock.
        QTest::keyPress(w->client_area(), Qt::Key_Space);
        QCOMPARE(text(MESG), QString("(true, false, false, 1)"));
        // The clock is already running here, but the message above still has 1 for TimerPaused,
        // because it was computed before the toggle.
        QCOMPARE(text(PAUSE), QString("||"));
        QTest::keyRelease(w->client_area(), Qt::Key_Space);
        QTest::keyRelease(w->client_area(), Qt::Key_Up);
        // The releases refresh the container again, now with the key up and with the clock
        // running.
        QCOMPARE(text(MESG), QString("(false, false, false, 0)"));
    }

    void keys_that_a_control_leaves_are_no_keys_of_the_window() {
        // Every refresh counts one more.
        set_editor("n; n = 0 := LHS + 1;");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        // One evaluation has taken n from 0 to 1. The number works as a counter: a key that
        // reached the application would make it 2.
        QCOMPARE(text(MESG), QString("1"));
        // The editor leaves key releases (and some presses) to its parent.
        key(edit(MAIN), Qt::Key_F5);
        QTest::keyRelease(edit(MAIN), Qt::Key_A);
        QCOMPARE(text(MESG), QString("1"));
    }

    void rendering_puts_every_control_where_the_layout_says() {
        QTest::mouseClick(w->control(LOCK), Qt::LeftButton); // no caret in the picture
        QImage window = w->client_area()->grab().toImage();
        QCOMPARE(window.size(), QSize(600, 500));
        QTemporaryDir dir;
        // The picture goes through a file, so the comparison covers what a saved image contains
        // and not just the one in memory.
        QVERIFY(window.save(dir.filePath("window.png")));
        QImage saved(dir.filePath("window.png"));
        const app::AppState& s = w->state();
        int drawn = 0;
        for (int i = 0; i < app::CONTROL_COUNT; ++i) {
            const app::Rect& r = s.layout[std::size_t(i)];
            // The rectangles are read from the application's state, so this checks that the
            // widgets were really moved to the computed places.
            QCOMPARE(w->control(i)->geometry(), QRect(r.x, r.y, r.width, r.height));
            if (r.width <= 0 || r.height <= 0) continue;
            // Pixels are comparable in the same format, and loading from the file may have changed
            // that of the window's picture.
            QImage alone = w->control(i)->grab().toImage().convertToFormat(saved.format());
            QImage there = saved.copy(r.x, r.y, r.width, r.height);
            QCOMPARE(alone.size(), there.size());
            int same = 0;
            for (int y = 0; y < there.height(); ++y)
                for (int x = 0; x < there.width(); ++x)
                    same += there.pixel(x, y) == alone.pixel(x, y);
            // One pixel in a hundred may differ: for the editor, 600 by 350, these are 2100 of
            // 210000. The calculation stays in whole numbers.
            QVERIFY2(same * 100 >= there.width() * there.height() * 99,
                     app::CONTROLS[std::size_t(i)].name);
            ++drawn;
        }
        // Of the 18 controls, the five of the path row and the three of the calc row are skipped.
        QCOMPARE(drawn, 10); // the path row and the calc row have no height
    }

    void evaluate_keeps_the_unsaved_changes_and_exit_asks() {
        type(edit(MAIN), "6*7");
        QCOMPARE(w->windowTitle(), QString("*newfile.txt - Zendravoxil Calculator"));
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("42"));
        // The star stays after an evaluation: the result is stored in the application, but the
        // file has not been written.
        QCOMPARE(w->windowTitle(), QString("*newfile.txt - Zendravoxil Calculator"));
        w->update_menu(0);
        QVERIFY(w->action(app::CMD_SAVE)->isEnabled());
        {
            BoxAnswerer cancel(QMessageBox::RejectRole);
            // Returns with the window still open, because the answer refuses the close. The
            // question is counted before the block ends the answerer.
            w->close();
            QCOMPARE(cancel.texts, QStringList({"Do you want to save changes to newfile.txt ?"}));
        }
        QVERIFY(w->isVisible());
        QVERIFY(w->state().started);
    }

    void saving_an_opened_counter_keeps_its_name() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath("counter.zfet");
        // The document is copied because the test saves it, and the example itself must stay as it
        // is for the other tests.
        QVERIFY(QFile::copy(ZFET_EXAMPLES "/counter.zfet", path));
        cleanup();
        w = std::make_unique<MainWindow>();
        QVERIFY(w->create_application());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->start({path.toStdU16String()});
        QCOMPARE(w->windowTitle(), QString("*counter.zfet - Zendravoxil Calculator"));
        key(edit(MAIN), Qt::Key_S, Qt::ControlModifier);
        // The path is known from opening, so saving needs no dialog. The star goes because text
        // and file are the same again.
        QCOMPARE(w->windowTitle(), QString("counter.zfet - Zendravoxil Calculator"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("clicks = 1 := LHS + 1;"));
    }

    void a_tick_keeps_typing_that_is_not_evaluated() {
        set_editor("(n, 10); n = 0 := LHS + 1;");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("(1, 10)"));
        key(edit(MAIN), Qt::Key_Space, Qt::ControlModifier); // the clock runs
        // Without typing, the value goes in and the selection stays on the
        // same characters: "10".
        QTextCursor c = edit(MAIN)->textCursor();
        c.setPosition(4);
        c.setPosition(6, QTextCursor::KeepAnchor);
        edit(MAIN)->setTextCursor(c);
        // The tick is called directly, so the test does not depend on the real passing of time. It
        // evaluates the container once more and takes n from 1 to 2.
        app::app_timer_tick(w->state());
        QCOMPARE(text(MAIN), QString("(n, 10); n = 2 := LHS + 1;"));
        // The new value has as many digits as the old one and stands behind the selection, so
        // positions 4 to 6 still hold "10".
        QCOMPARE(editor_selection(), qMakePair(4, 6));
        // Typing that is not evaluated stays, with its caret.
        move_caret(7);
        QTest::keyClicks(edit(MAIN), " x");
        app::app_timer_tick(w->state());
        app::app_timer_tick(w->state());
        QCOMPARE(text(MESG), QString("(4, 10)"));
        // Two more ticks took n to 4, computed from the text last evaluated. The editor still says
        // n = 2, since writing the value into it would replace the typed " x".
        QCOMPARE(text(MAIN), QString("(n, 10) x; n = 2 := LHS + 1;"));
        QCOMPARE(editor_selection(), qMakePair(9, 9));
        // Stops the clock again, so no tick comes while the window is being taken down.
        key(edit(MAIN), Qt::Key_Space, Qt::ControlModifier);
    }

    void next_asks_before_it_replaces_typing_and_undo_brings_it_back() {
        type(edit(MAIN), "1+2");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        type(edit(MAIN), "+3");
        {
            BoxAnswerer cancel(QMessageBox::RejectRole);
            w->action(app::CMD_NEXT)->trigger();
            QCOMPARE(cancel.texts.size(), 1);
        }
        QCOMPARE(text(MAIN), QString("1+2+3"));
        QCOMPARE(text(PATH), QString("|entry"));
        {
            // The button with NoRole gives up the typing. The cancelling one above left both the
            // text and the path as they were.
            BoxAnswerer discard(QMessageBox::NoRole);
            w->action(app::CMD_NEXT)->trigger();
            QCOMPARE(discard.texts.size(), 1);
        }
        QCOMPARE(text(PATH), QString("|User_Interface_Definition_Text"));
        QVERIFY(text(MAIN).contains("main_textfield"));
        // The other container's text was put in as a change that can be undone, so one undo
        // reaches back across the switch to the discarded typing.
        key(edit(MAIN), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(MAIN), QString("1+2+3"));
    }

    void enter_in_find_finds_again_and_leaves_the_text_alone() {
        set_editor("ab ab ab");
        move_caret(0);
        key(edit(MAIN), Qt::Key_F, Qt::ControlModifier);
        FindDialog* d = w->find_dialog();
        QVERIFY(d != nullptr);
        // The dialog has the keyboard once the main window's own activation,
        // which the Ctrl+F above asked for, has passed.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(d));
        d->find_what->setFocus();
        QTest::keyClicks(d->find_what, "ab");
        QTest::keyClick(d->find_what, Qt::Key_Return);
        QCOMPARE(editor_selection(), qMakePair(0, 2));
        // Sent to whatever has the focus, without naming the field. If the search had moved the
        // keyboard to the editor, this Enter would break a line there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(editor_selection(), qMakePair(3, 5));
        QCOMPARE(QApplication::focusWidget(), d->find_what);
        QCOMPARE(d->notice->text(), QString());
        QTest::keyClick(d->find_what, Qt::Key_Return);
        QTest::keyClick(d->find_what, Qt::Key_Return);
        // The first of these two keys finds the last match, at 6 to 8, and the second has to start
        // again from the top. The notice belongs to that last step; the finds before it left it
        // empty.
        QCOMPARE(editor_selection(), qMakePair(0, 2));
        QCOMPARE(d->notice->text(), QString("Wrapped around to the start of the text."));
        QCOMPARE(text(MAIN), QString("ab ab ab"));
    }

    void esc_stops_a_long_evaluation_while_the_window_answers() {
        set_editor(ENDLESS);
        bool seen = false;
        // The signal comes while the evaluation is running, that is inside the key() call below.
        // The connection has to be made before it, and the function is the one place from which
        // the test can look at the busy window.
        connect(w.get(), &MainWindow::busy_sign_shown, this, [&] {
            // The signal may come again, and the steps below are meant for the first time.
            if (seen) return;
            seen = true;
            // The window answers: the sign covers the message field, whose
            // text stays; = is Stop; Evaluate is grayed and Copy follows the
            // editor; typing reaches the editor.
            QVERIFY(w->busy_sign()->isVisible());
            QCOMPARE(text(EVAL), QString("Stop"));
            QCOMPARE(button(EVAL)->toolTip(), QString("Stop the evaluation (Esc)"));
            QCOMPARE(text(MESG), QString());
            w->update_menu(3);
            QVERIFY(!w->action(app::CMD_EVALUATE)->isEnabled());
            edit(MAIN)->selectAll();
            w->update_menu(1);
            QVERIFY(w->action(app::CMD_COPY)->isEnabled());
            move_caret(0);
            QTest::keyClicks(edit(MAIN), "x");
            QVERIFY(!w->client_area()->grab().isNull());
            // Ends the evaluation, so it comes after the checks that need it running.
            QTest::keyClick(edit(MAIN), Qt::Key_Escape);
        });
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(seen);
        QVERIFY2(text(MESG).endsWith("Evaluation cancelled."), qPrintable(text(MESG)));
        // The message names the function that was being computed and ends with the reason.
        QVERIFY(text(MESG).startsWith("Error on 'fib'"));
        // The "x" typed during the evaluation is kept: the end of the evaluation does not put the
        // old text back.
        QCOMPARE(text(MAIN), "x" + ENDLESS);
        QCOMPARE(text(EVAL), QString("="));
        QCOMPARE(button(EVAL)->toolTip(), QString("Evaluate (Shift+Enter)"));
        QVERIFY(!w->busy_sign()->isVisible());
        // The next evaluation runs as ever.
        set_editor("1+1");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("2"));
    }

    void stop_button_stops_and_keys_wait_for_the_end() {
        // With the key up the condition is false and the result is 0 at once. Pressing it later
        // starts the long evaluation without changing the text.
        set_editor("Key_A ? fib(60) : 0; fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);");
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("0"));
        QTest::mouseClick(w->control(LOCK), Qt::LeftButton);
        bool seen = false;
        connect(w.get(), &MainWindow::busy_sign_shown, this, [&] {
            if (seen) return;
            seen = true;
            // A key released now waits for the evaluation's end.
            QTest::keyRelease(w->client_area(), Qt::Key_A);
            // The release is put in a queue instead of being handled, because the state of the
            // keys must not change under a running evaluation.
            QCOMPARE(w->state().queued.size(), std::size_t(1));
            button(EVAL)->click();
        });
        QTest::keyPress(w->client_area(), Qt::Key_A);
        // The press returns after the stop and after the queue has been worked off, so the checks
        // below see the final state.
        QVERIFY(seen);
        // The key's release came after the stop, and its refresh sees it.
        QCOMPARE(text(MESG), QString("0"));
        QVERIFY(w->state().queued.empty());
    }

    void closing_during_an_evaluation_stops_it_and_then_asks() {
        set_editor(ENDLESS);
        bool seen = false;
        connect(w.get(), &MainWindow::busy_sign_shown, this, [&] {
            if (seen) return;
            seen = true;
            w->close();
            // A close during an evaluation asks it to stop and leaves the window open. The
            // question about the changes follows once the evaluation has ended.
            QVERIFY(w->isVisible());
        });
        BoxAnswerer no(QMessageBox::NoRole);
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(seen);
        QVERIFY(text(MESG).endsWith("Evaluation cancelled."));
        // The delayed close comes through the event loop after the key has been handled, so it is
        // waited for.
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(no.texts, QStringList({"Do you want to save changes to newfile.txt ?"}));
        QVERIFY(!w->state().started);
    }

    void range_asks_its_length_question_once() {
        set_editor("size(range(1, 1, 300000))");
        BoxAnswerer ok(QMessageBox::AcceptRole);
        key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(text(MESG), QString("(300000, 1)"));
        // The vector has 300000 elements, more than the limit in the question. Accepting once is
        // enough for the whole evaluation, and the size (300000, 1) shows that the vector was
        // built in full.
        QCOMPARE(ok.texts, QStringList({"Vector length is greater than 100000. Continue?"}));
    }
};

// Provides main() with a QApplication, which the widgets need. The include behind it holds the
// generated code for the Q_OBJECT class above, which has to be compiled here because the class is
// declared in no header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
