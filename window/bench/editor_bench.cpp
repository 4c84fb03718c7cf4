// The cost of highlighting in zfet-calc's editor, on a text of 10,000
// lines of definitions with comments, texts, numbers and calls:
//   - opening it as a document (File, Open: the file read, the text set,
//     the window painted), highlighting on against off, the runs taking
//     turns; the goal is on within 1.2 times off;
//   - one keystroke in the middle of it (a letter typed into a line, the
//     key event to its end: the edit, the block highlighted again, the
//     title's check of changes), on against off; the goal is under 2 ms
//     with it on;
//   - for what it is worth, the keystroke that opens a block comment and
//     so changes how every line below reads.
// The text is highlighted at once from where a change starts for a
// screenful, and the rest in slices from the event loop: the time until
// every line is highlighted is given too.
// Every other feature is off, so that only highlighting is measured. Runs
// on the offscreen platform unless another is named.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/document.h"
#include "support/host_stack.h"
#include "window/editor_highlighter.h"
#include "window/main_window.h"
#include "window/view_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

constexpr int LINES = 10000;
constexpr int OPEN_RUNS = 41;
constexpr int KEY_RUNS = 400;

// Ten kinds of line, in turn.
QString document_text() {
    QString text;
    for (int i = 0; i < LINES; ++i) {
        QString n = QString::number(i);
        switch (i % 10) {
            case 0: text += "f" + n + "(x, y) = x * " + n + ".5 + sin(y) / 2; # scaled\n"; break;
            case 1: text += "public v" + n + " = range(1, 2, " + n + ")[0, 3];\n"; break;
            case 2: text += "s" + n + " = \"text " + n + " with \\\"quotes\\\"\" + 'c';\n"; break;
            case 3: text += "#{ a block comment\n"; break;
            case 4: text += "   that ends here }# w" + n + " = 0x1F + 1_000;\n"; break;
            case 5: text += "g" + n + "(n) = n < 2 ? n : g" + n + "(n - 1) + time;\n"; break;
            case 6: text += "m" + n + " = ((1, 2), (3, 4))^T * pi - e;\n"; break;
            case 7: text += "k" + n + " = Key_A and not Key_Shift or true;\n"; break;
            case 8: text += "c" + n + " = \"|entry\".v1 := LHS + 1;\n"; break;
            default: text += "t" + n + " = abs(-3) mod 2 == 1 ? tostr(" + n + ") : \"\";\n"; break;
        }
    }
    return text;
}

std::unique_ptr<zfet::window::MainWindow> window_with(const QTemporaryDir& dir, bool highlighting) {
    auto settings = std::make_unique<QSettings>(dir.filePath(highlighting ? "on.ini" : "off.ini"),
                                                QSettings::IniFormat);
    zfet::window::EditorFeatures f{false, false, false, false, false};
    f.highlighting = highlighting;
    zfet::window::write_features(*settings, f);
    auto w = std::make_unique<zfet::window::MainWindow>(std::move(settings));
    if (!w->create_application()) return nullptr;
    w->show();
    w->start({});
    QApplication::processEvents();
    return w;
}

QPlainTextEdit* editor_of(zfet::window::MainWindow& w) {
    return qobject_cast<QPlainTextEdit*>(w.control(0));
}

// The event loop's turns until every line is highlighted.
void until_highlighted(zfet::window::MainWindow& w) {
    auto* h = editor_of(w)->document()->findChild<zfet::window::Highlighter*>();
    while (h != nullptr && !h->done())
        QApplication::processEvents();
}

struct Open {
    double shown_ms = -1; // File, Open until the window is painted
    double all_ms = -1;   // until every line is highlighted too
};

// File, Open of the document in a fresh window.
Open open_once(const QTemporaryDir& dir, const std::u16string& path, bool highlighting) {
    Open o;
    std::unique_ptr<zfet::window::MainWindow> w = window_with(dir, highlighting);
    if (w == nullptr) return o;
    Clock::time_point start = Clock::now();
    zfet::app::doc_open(w->state(), path);
    editor_of(*w)->viewport()->repaint();
    double shown = ms(Clock::now() - start);
    until_highlighted(*w);
    double all = ms(Clock::now() - start);
    if (editor_of(*w)->document()->blockCount() < LINES) return o;
    w->state().document.saved = w->get_text(zfet::app::MAIN_TEXTFIELD); // no save question
    return {shown, all};
}

// A letter typed at the end of a line, the key event to its end.
double key_once(zfet::window::MainWindow& w, int line, QChar key) {
    QPlainTextEdit* e = editor_of(w);
    QTextCursor c(e->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::EndOfBlock);
    e->setTextCursor(c);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
    Clock::time_point start = Clock::now();
    QApplication::sendEvent(e, &press);
    double took = ms(Clock::now() - start);
    // Taken back, so that every run types into the same text.
    e->textCursor().deletePreviousChar();
    return took;
}

struct Keys {
    double on_ms, off_ms, on_largest_ms;
};

// Keystrokes in turn in the two windows, down through the lines from the
// middle, so that a drift of the machine's speed reaches both alike.
Keys keys(zfet::window::MainWindow& on, zfet::window::MainWindow& off) {
    std::vector<double> a, b;
    for (int i = 0; i < KEY_RUNS; ++i) {
        int line = LINES / 2 + i % 100;
        a.push_back(key_once(on, line, QLatin1Char('x')));
        b.push_back(key_once(off, line, QLatin1Char('x')));
    }
    return {median(a), median(b), *std::max_element(a.begin(), a.end())};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    zfet::run_with_stack(zfet::ENGINE_STACK_BYTES, [&] {
        QApplication qt(argc, argv);
        QTemporaryDir dir;
        QString file = dir.filePath("lines.txt");
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) {
                status = 1;
                return;
            }
            f.write(document_text().toUtf8());
        }
        std::u16string path(reinterpret_cast<const char16_t*>(file.utf16()),
                            std::size_t(file.size()));

        std::vector<double> on, off, all;
        for (int i = 0; i < OPEN_RUNS; ++i) {
            // Turns, so that a drift of the machine's speed reaches both.
            for (bool h : {i % 2 == 0, i % 2 != 0}) {
                Open t = open_once(dir, path, h);
                if (t.shown_ms < 0) {
                    status = 1;
                    return;
                }
                (h ? on : off).push_back(t.shown_ms);
                if (h) all.push_back(t.all_ms);
            }
        }
        double ratio = median(on) / median(off);
        std::printf("== zfet-calc: highlighting a text of %d lines\n", LINES);
        std::printf("opening it (File, Open, painted), median of %d runs: on %.1f ms, off %.1f ms, "
                    "on/off %.2f (goal at most 1.20); fastest runs: on %.1f ms, off %.1f ms\n",
                    OPEN_RUNS, median(on), median(off), ratio,
                    *std::min_element(on.begin(), on.end()),
                    *std::min_element(off.begin(), off.end()));
        std::printf("  every line highlighted, the event loop free meanwhile: %.1f ms after the "
                    "open began\n",
                    median(all));
        if (ratio > 1.2) status = 1;

        std::unique_ptr<zfet::window::MainWindow> w_on = window_with(dir, true);
        std::unique_ptr<zfet::window::MainWindow> w_off = window_with(dir, false);
        for (auto* w : {w_on.get(), w_off.get()}) {
            zfet::app::doc_open(w->state(), path);
            until_highlighted(*w);
        }
        Keys k = keys(*w_on, *w_off);
        std::printf("one keystroke, median of %d runs: highlighting on %.3f ms (largest %.3f ms; "
                    "goal under 2 ms), off %.3f ms\n",
                    KEY_RUNS, k.on_ms, k.on_largest_ms, k.off_ms);
        if (k.on_ms >= 2) status = 1;
        // "#{" at the middle: every line below reads as comment now.
        std::vector<double> t, again;
        for (int i = 0; i < 20; ++i) {
            QPlainTextEdit* e = editor_of(*w_on);
            QTextCursor c(e->document()->findBlockByNumber(LINES / 2));
            e->setTextCursor(c);
            QKeyEvent hash(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("#"));
            QApplication::sendEvent(e, &hash);
            QKeyEvent brace(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("{"));
            Clock::time_point start = Clock::now();
            QApplication::sendEvent(e, &brace);
            t.push_back(ms(Clock::now() - start));
            until_highlighted(*w_on);
            again.push_back(ms(Clock::now() - start));
            e->textCursor().deletePreviousChar();
            e->textCursor().deletePreviousChar();
            until_highlighted(*w_on);
        }
        std::printf("the keystroke that opens a block comment over the %d lines below, median of "
                    "20: %.1f ms; every line below highlighted again after %.1f ms\n",
                    LINES / 2, median(t), median(again));
        for (auto* w : {w_on.get(), w_off.get()})
            w->state().document.saved = w->get_text(zfet::app::MAIN_TEXTFIELD);
    });
    return status;
}
