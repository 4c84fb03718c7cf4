// The View menu's features in the window (offscreen platform): the result
// history's dock, the plot's dock and the digits, each window with settings
// of its own in a temporary folder, never the user's.
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <cmath>
#include <memory>

#include "app/command_table.h"
#include "app/timer.h"
#include "window/history_dock.h"
#include "window/main_window.h"
#include "window/plot_dock.h"
#include "window/view_settings.h"

using namespace zfet;
using namespace zfet::window;

namespace {

// Layout order.
enum { MAIN = 0, MESG = 2, CALC_INPUT = 15, CALC_RESULT = 16 };

// The view settings a test starts from. The defaults leave both docks off and digits at 0, the
// value with which the menu shows Six Decimals checked.
struct View {
    bool history = false;
    bool plot = false;
    int digits = 0;
};

} // namespace

// Qt Test calls each private slot as a test, with init before it and cleanup after it, so no test
// sees another's folder or window. A test writes its settings first and then opens the window on
// them; to check what was saved, it destroys the window and reads the file again.
class ViewTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the settings file must still have its folder while the window closes.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> w;

    QString settings_file() const { return dir->filePath("zfet-calc.ini"); }
    // Each call opens the same file through a new object. QSettings writes its pending changes
    // when destroyed, so a temporary used in one statement has saved its value by the end of that
    // statement.
    std::unique_ptr<QSettings> settings() const {
        return std::make_unique<QSettings>(settings_file(), QSettings::IniFormat);
    }
    // The View menu's docks and digits as given, the editor's features off.
    void write_view(const View& v) {
        // Local on purpose: its destruction on return flushes the values, so a caller can read the
        // file's bytes or open a window straight away.
        auto s = settings();
        write_features(*s, {false, false, false, false, false});
        s->setValue("view/history", v.history);
        s->setValue("view/plot", v.plot);
        s->setValue("view/digits", v.digits);
    }
    // A window as the program opens one; without settings, the one before
    // the View menu had these features.
    std::unique_ptr<MainWindow> open(std::unique_ptr<QSettings> s) {
        auto window = std::make_unique<MainWindow>(std::move(s));
        // A failed step yields null, which callers check with QVERIFY. The macro can't be used
        // here, because it leaves with a plain return and this function returns a pointer.
        if (!window->create_application()) return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        window->activateWindow();
        // Waiting for activation matters to the tests that set the focus and send keys, as a
        // widget gets keyboard focus only in the active window.
        if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
        window->start({});
        return window;
    }
    QPlainTextEdit* edit(MainWindow* m, int i) {
        // Gives null if control i is not a plain text edit. The helpers below use the result
        // unchecked, so i must be one of the text controls in the enum.
        return qobject_cast<QPlainTextEdit*>(m->control(i));
    }
    QString text(MainWindow* m, int i) { return edit(m, i)->toPlainText(); }
    // Replaces the whole main text and sends the command directly, so the result can be read on
    // the next line without running the event loop.
    void evaluate(MainWindow* m, const QString& s) {
        edit(m, MAIN)->setPlainText(s);
        m->command(app::CMD_EVALUATE);
    }
    void calc(MainWindow* m, const QString& s) {
        edit(m, CALC_INPUT)->setPlainText(s);
        m->command(app::CMD_CALC);
    }
    QStringList view_menu(MainWindow* m) {
        m->update_menu(app::VIEW_MENU);
        QStringList out;
        for (QAction* a : m->menu(app::VIEW_MENU)->actions()) {
            // Looks one level down: an action that opens a submenu is followed by the submenu's
            // own actions. Entries that can't be checked are left out, and the & of a shortcut
            // stays in the text, as in "Result &History [x]".
            QList<QAction*> items = {a};
            if (a->menu() != nullptr) items += a->menu()->actions();
            for (QAction* i : items)
                if (i->isCheckable()) out << i->text() + (i->isChecked() ? " [x]" : " [ ]");
        }
        return out;
    }
    QList<QDockWidget*> shown_docks(MainWindow* m) {
        QList<QDockWidget*> shown;
        for (QDockWidget* d : m->findChildren<QDockWidget*>())
            if (d->isVisible()) shown << d;
        return shown;
    }
    // What a user sees of a window after the same steps.
    QStringList steps_and_what_they_show(MainWindow* m) {
        // The order is relied on by index: 0 is the first message, 1 and 2 the calc results, 3 the
        // message after the ticks, 4 the client area's size and 5 the window's. The menu's lines
        // follow.
        QStringList seen;
        evaluate(m, "(1/3, tostr(0, 2/3), s); s = sin(time);");
        seen << text(m, MESG);
        calc(m, "ans");
        seen << text(m, CALC_RESULT);
        calc(m, "2/3");
        seen << text(m, CALC_RESULT);
        m->command(app::CMD_PAUSE);
        // Ticks are called by hand, so the time reached depends on their number and not on the
        // machine's speed. Each adds 0.1: three give sin(0.3), shown as 0.29552.
        for (int i = 0; i < 3; ++i)
            app::app_timer_tick(m->state());
        seen << text(m, MESG);
        seen << QString::number(m->client_area()->width()) + "x" +
                    QString::number(m->client_area()->height());
        seen << QString::number(m->width()) + "x" + QString::number(m->height());
        seen << view_menu(m);
        return seen;
    }

  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        // If this fails, Qt Test skips the test function, so no test runs without its folder.
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        // The window goes first, since its settings may still be written into the folder while it
        // is destroyed.
        w.reset();
        dir.reset();
    }

    void every_feature_off_gives_the_window_as_before() {
        // The window without settings is the reference; its texts, sizes and menu marks are
        // compared as a whole with those of a window whose features are all switched off.
        std::unique_ptr<MainWindow> before = open(nullptr);
        QVERIFY(before);
        QStringList old = steps_and_what_they_show(before.get());
        QVERIFY(shown_docks(before.get()).isEmpty());
        before.reset();

        write_view({false, false, 0});
        QByteArray written;
        {
            QFile f(settings_file());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Taken before the window opens, to be compared byte for byte at the end. The block
            // closes the file before the window uses it.
            written = f.readAll();
        }
        w = open(settings());
        QVERIFY(w);
        QStringList now = steps_and_what_they_show(w.get());
        QCOMPARE(now, old);
        // The fixture shows what it claims: the old window's texts.
        QCOMPARE(now.mid(0, 4), QStringList({"(0.333333, 0.666667, 0)",
                                             "Error on 'ans' at (1,1) in Calc:\n"
                                             "Cannot find component from Calc.",
                                             "0.666667", "(0.333333, 0.666667, 0.29552)"}));
        QCOMPARE(now[4], QString("600x500"));
        QVERIFY(now.contains("Result &History [ ]") && now.contains("P&lot [ ]") &&
                now.contains("Six &Decimals [x]"));
        QVERIFY(shown_docks(w.get()).isEmpty());
        // A dock that was never switched on isn't merely hidden: it was never created. One
        // switched off later still exists but is invisible.
        QVERIFY(w->history_dock() == nullptr && w->plot_dock() == nullptr);
        // Nothing changed, nothing was written.
        w.reset();
        // Read only after the window is destroyed, so that a write made while closing would be
        // noticed too.
        QFile f(settings_file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written);
    }

    void the_history_after_two_evaluations() {
        write_view({true, false, 0});
        w = open(settings());
        QVERIFY(w);
        HistoryDock* dock = w->history_dock();
        QVERIFY(dock != nullptr && dock->isVisible());
        // The layout settles through events, so the size is polled rather than compared once.
        QTRY_COMPARE(w->client_area()->size(), QSize(600, 500));
        QTreeWidget* list = dock->list();
        QCOMPARE(list->topLevelItemCount(), 0);

        evaluate(w.get(), "x * 2; x = 21;");
        calc(w.get(), "ans / 4");
        QCOMPARE(text(w.get(), CALC_RESULT), QString("10.5"));
        // Evaluations of the main text and of the calc line both append a row, oldest first: 21 *
        // 2 = 42 is row 0, and 42 / 4 = 10.5 is row 1.
        QCOMPARE(list->topLevelItemCount(), 2);
        struct Row {
            QString result, evaluated;
        } rows[] = {{"42", "|entry"}, {"10.5", "ans / 4"}};
        // The time differs from run to run, so only its form is checked.
        QRegularExpression clock("^\\d\\d:\\d\\d:\\d\\d$");
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            QVERIFY2(clock.match(item->text(0)).hasMatch(), qPrintable(item->text(0)));
            QCOMPARE(item->text(1), rows[i].result);
            QCOMPARE(item->text(2), rows[i].evaluated);
        }
        // A matrix shows on one line; copied, it keeps its lines.
        evaluate(w.get(), "((1, 2), (3, 4))");
        QTreeWidgetItem* matrix = list->topLevelItem(2);
        QCOMPARE(matrix->text(1), QString("((1, 2), (3, 4))"));
        list->setCurrentItem(matrix);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("((1, 2),\n (3, 4))"));
        // Reused: inserted at the calc line's caret, and `ans` there.
        list->setCurrentItem(list->topLevelItem(1));
        edit(w.get(), CALC_INPUT)->setPlainText("2 * ");
        // Setting the text leaves the caret at the start, where the insertion would give "10.52 *
        // ".
        edit(w.get(), CALC_INPUT)->moveCursor(QTextCursor::End);
        dock->insert_selected();
        QCOMPARE(text(w.get(), CALC_INPUT), QString("2 * 10.5"));
        w->command(app::CMD_CALC);
        QCOMPARE(text(w.get(), CALC_RESULT), QString("21"));
        // Inserting a result adds no row; only the calculation after it does, taking the count
        // from 3 to 4.
        QCOMPARE(list->topLevelItemCount(), 4);
        // Calc Again puts an entry's text back and calculates it.
        dock->list()->setCurrentItem(list->topLevelItem(1));
        dock->reuse_selected_input();
        QCOMPARE(text(w.get(), CALC_INPUT), QString("ans / 4"));
        // The text is calculated anew, not the old result repeated: ans is now 21, so ans / 4
        // gives 5.25 where the row says 10.5.
        QCOMPARE(text(w.get(), CALC_RESULT), QString("5.25"));
        QCOMPARE(list->topLevelItemCount(), 5);
    }

    void a_dock_comes_and_goes_with_its_switch_and_is_kept_in_the_settings() {
        write_view({false, false, 0});
        w = open(settings());
        QVERIFY(w);
        QSize old = w->size();
        w->action(app::CMD_HISTORY)->trigger();
        QVERIFY(w->history_dock() != nullptr && w->history_dock()->isVisible());
        // The window grows by the dock's room: the client area keeps its size.
        QTRY_COMPARE(w->client_area()->size(), QSize(600, 500));
        QTRY_VERIFY(w->width() > old.width());
        w->action(app::CMD_PLOT)->trigger();
        QVERIFY(w->plot_dock() != nullptr && w->plot_dock()->isVisible());
        QTRY_COMPARE(w->client_area()->size(), QSize(600, 500));
        QTRY_VERIFY(w->height() > old.height());
        // Closed by its button, the plot goes off.
        w->plot_dock()->close();
        // Closing the dock directly must reach the state as well, or the menu and the saved
        // settings would disagree with the screen.
        QVERIFY(!w->state().view.plot);
        QTRY_COMPARE(w->client_area()->size(), QSize(600, 500));
        w->action(app::CMD_HISTORY)->trigger();
        QVERIFY(!w->history_dock()->isVisible());
        // With both docks gone the window must be back at its first size, so growing and shrinking
        // have to cancel out exactly.
        QTRY_COMPARE(w->size(), old);
        QTRY_COMPARE(w->client_area()->size(), QSize(600, 500));

        // Kept: the next window starts as this one ended.
        w->action(app::CMD_HISTORY)->trigger();
        w->action(app::CMD_DIGITS_FULL)->trigger();
        // Destroyed before the next open: in the assignment alone, the new window would be built
        // while the old one still existed.
        w.reset();
        w = open(settings());
        QVERIFY(w);
        QVERIFY(w->history_dock() != nullptr && w->history_dock()->isVisible());
        // The plot was closed by its button and not by its menu entry, and that too is remembered.
        QVERIFY(w->plot_dock() == nullptr);
        QCOMPARE(w->state().view.digits, app::DIGITS_FULL);
        QVERIFY(view_menu(w.get()).contains("Result &History [x]"));
        QVERIFY(view_menu(w.get()).contains("&Full Precision [x]"));
    }

    void the_plot_after_ten_ticks_of_sin_time() {
        write_view({false, true, 0});
        w = open(settings());
        QVERIFY(w);
        PlotDock* dock = w->plot_dock();
        QVERIFY(dock != nullptr && dock->isVisible());
        // The names as the user types them, then leaves the field.
        dock->names_field()->setFocus();
        QTest::keyClicks(dock->names_field(), "s, bad");
        QTest::keyClick(dock->names_field(), Qt::Key_Return);
        evaluate(w.get(), "s; s = sin(time); bad = \"x\";");
        w->command(app::CMD_PAUSE);
        for (int i = 0; i < 10; ++i)
            app::app_timer_tick(w->state());
        dock->redraw();
        QList<QPointF> s = dock->points("s");
        // Ten ticks give eleven points, because the evaluation itself supplies the one at time 0.
        // Point i lies at x = 0.1 * i; the tolerance allows for rounding in the summed time.
        QCOMPARE(s.size(), 11);
        for (int i = 0; i < s.size(); ++i) {
            QVERIFY(std::fabs(s[i].x() - 0.1 * i) < 1e-9);
            QVERIFY(std::fabs(s[i].y() - std::sin(0.1 * i)) < 1e-9);
        }
        QVERIFY(dock->time_view()->isVisible());
        QVERIFY(!dock->shape_view()->isVisible());
        // A component that can't be drawn is reported by name and doesn't keep s from being drawn.
        QCOMPARE(dock->problems()->text(), QString("bad: A value of type string cannot be drawn."));
        // The names are kept for the next start.
        w.reset();
        QCOMPARE(settings()->value("plot/components").toString(), QString("s, bad"));
    }

    void shapes_are_drawn_in_the_plane_and_exported() {
        write_view({false, true, 0});
        // Adds to the file write_view made, which has no value for this key, and is saved before
        // the window opens.
        settings()->setValue("plot/components", "v, m, w");
        w = open(settings());
        QVERIFY(w);
        PlotDock* dock = w->plot_dock();
        QCOMPARE(dock->names_field()->text(), QString("v, m, w"));
        evaluate(w.get(), "0; v = (1, 4, 9); m = ((0, 1), (2, 3)); w = (1i, -1);");
        dock->redraw();
        // A vector is drawn as value over index, counted from 0: (1, 4, 9) gives (0,1), (1,4),
        // (2,9).
        QCOMPARE(dock->points("v"), QList<QPointF>({{0, 1}, {1, 4}, {2, 9}}));
        // A matrix of two rows takes x from the first row and y from the second: (0, 1) over (2,
        // 3) gives (0,2) and (1,3).
        QCOMPARE(dock->points("m"), QList<QPointF>({{0, 2}, {1, 3}}));
        // Complex values become points with the real part as x and the imaginary part as y: 1i is
        // (0,1) and -1 is (-1,0).
        QCOMPARE(dock->points("w"), QList<QPointF>({{0, 1}, {-1, 0}}));
        QVERIFY(dock->shape_view()->isVisible());
        QVERIFY(!dock->time_view()->isVisible());

        QString png = dir->filePath("plot.png"), svg = dir->filePath("plot.svg");
        QVERIFY(dock->export_png(png));
        QImage image(png);
        QVERIFY(!image.isNull());
        // The widget's size is in logical pixels and the image's in device pixels, hence the
        // ratio.
        QCOMPARE(image.size(), dock->charts()->size() * dock->devicePixelRatioF());
        // The lines are drawn: the image holds more than a background.
        QSet<QRgb> colours;
        // Every second pixel each way is enough to count colours and reads a quarter of the image.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
        QVERIFY(dock->export_svg(svg));
        QFile f(svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray drawing = f.readAll();
        QVERIFY(drawing.contains("<svg"));
        // Either element is accepted, as the test cares that lines were drawn and not how they are
        // written.
        QVERIFY(drawing.contains("<polyline") || drawing.contains("<path"));
        QVERIFY(!dock->export_png(dir->filePath("no/such/folder/plot.png")));
    }

    void digits_change_the_shown_result_and_not_tostr() {
        write_view({false, false, 0});
        w = open(settings());
        QVERIFY(w);
        // x shows the effect of the digits setting, while tostr makes its string inside the
        // language and must stay at six decimals. The text is set again for each evaluation
        // because evaluating rewrites the number before the := sign.
        const QString text_of = "(x, tostr(0, 1/3)); x = 0 := 1/3;";
        evaluate(w.get(), text_of);
        QCOMPARE(text(w.get(), MESG), QString("(0.333333, 0.333333)"));
        w->action(app::CMD_DIGITS_FULL)->trigger();
        evaluate(w.get(), text_of);
        QCOMPARE(text(w.get(), MESG), QString("(0.3333333333333333, 0.333333)"));
        // The := value written back keeps the language's form.
        QCOMPARE(text(w.get(), MAIN), QString("(x, tostr(0, 1/3)); x = 0.333333 := 1/3;"));
        // Significant digits: the window asks how many.
        bool asked = false;
        // The dialog is modal and holds up trigger() until it is answered, so the answer is queued
        // first and runs in the dialog's own event loop. The flag proves that the dialog appeared.
        QTimer::singleShot(0, this, [&asked] {
            auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (d == nullptr) return;
            asked = true;
            d->setIntValue(4);
            d->accept();
        });
        w->action(app::CMD_DIGITS_SIGNIFICANT)->trigger();
        QVERIFY(asked);
        evaluate(w.get(), text_of);
        QCOMPARE(text(w.get(), MESG), QString("(0.3333, 0.333333)"));
        calc(w.get(), "2/3");
        QCOMPARE(text(w.get(), CALC_RESULT), QString("0.6667"));
        QVERIFY(view_menu(w.get()).contains("&Significant Digits... [x]"));
        // Cancelled, the question changes nothing.
        QTimer::singleShot(0, this, [] {
            if (auto* d = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
                d->reject();
        });
        // Going to six decimals first gives the cancelled question a different mode to fall back
        // to; otherwise significant digits would already be on and nothing could be told from the
        // result.
        w->action(app::CMD_DIGITS_DECIMALS)->trigger();
        w->action(app::CMD_DIGITS_SIGNIFICANT)->trigger();
        QCOMPARE(w->state().view.digits, app::DIGITS_MESSAGE);
        w.reset();
        QCOMPARE(settings()->value("view/digits").toInt(), 0);
        // The count of 4 outlives the change of mode and is stored beside it.
        QCOMPARE(settings()->value("view/significant").toInt(), 4);
    }

    void editing_keys_in_a_dock_are_the_docks() {
        write_view({true, true, 0});
        w = open(settings());
        QVERIFY(w);
        // The main text isn't empty, so a Ctrl+A that went to the wrong editor would leave a
        // selection there, and a Ctrl+C would have "abc" to copy.
        edit(w.get(), MAIN)->setPlainText("abc");
        QLineEdit* names = w->plot_dock()->names_field();
        names->setText("s, t");
        names->setFocus();
        QTest::keyClick(names, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(names->selectedText(), QString("s, t"));
        QVERIFY(!edit(w.get(), MAIN)->textCursor().hasSelection());
        QTest::keyClick(names, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QString("s, t"));
    }
};

// Supplies a main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ViewTest)
#include "view_test.moc"
