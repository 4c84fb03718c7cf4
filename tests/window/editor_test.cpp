// The editor's features in the window, driven as a user drives them
// (offscreen platform): highlighting and the matching brackets, the line
// numbers, the errors that point, completion, the help and its tooltips,
// and the View menu's switches that keep them in the settings.
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>
#include <memory>

#include "window/code_editor.h"
#include "window/completion.h"
#include "window/editor_highlighter.h"
#include "window/help_window.h"
#include "window/main_window.h"
#include "window/view_settings.h"

using namespace zfet;
using namespace zfet::window;

namespace {

// Layout order.
enum { MAIN = 0, MESG = 2, STATUS = 17, CALC_BUTTON = 14, CALC_INPUT = 15, CALC_RESULT = 16 };

// One switch for each of the five View menu features that the last test turns off one by one.
const EditorFeatures ALL_ON{true, true, true, true, true};
const EditorFeatures ALL_OFF{false, false, false, false, false};

// fib(60) would run for hours: only a Stop ends it.
const QString ENDLESS = "fib(60); fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);";

// Answers every message box that comes while it lives with the button of
// the role given, and keeps the texts.
class BoxAnswerer : public QObject {
  public:
    // A modal box keeps the calling test line waiting in the box's own event loop, so the answer
    // has to come from a timer that fires inside that loop. Create the object before the call that
    // asks, and let it go out of scope afterwards so that it stops answering.
    explicit BoxAnswerer(QMessageBox::ButtonRole role) : role_(role) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box can still be the active one at the next tick after its click; remembering it
            // keeps its text from being recorded and its button from being clicked twice.
            if (box == nullptr || box == last_) return;
            last_ = box;
            texts << box->text();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role_) {
                    b->click();
                    return;
                }
            // A box without a button of that role is dismissed, since the test would otherwise
            // wait on it forever.
            box->reject();
        });
        poll_.start(5);
    }
    QStringList texts;

  private:
    // The role picks the answer without depending on the button's label: NoRole declines,
    // RejectRole cancels.
    QMessageBox::ButtonRole role_;
    QTimer poll_;
    QMessageBox* last_ = nullptr;
};

// The foreground of a character as the block's layout formats give it; an
// invalid colour where no format is set.
QColor colour_at(const QTextBlock& block, int column) {
    // Reads the formats laid over the block by a highlighter, not the character formats of the
    // document. A range covers start up to, but not including, start + length, and the first one
    // with a foreground wins.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.start <= column && column < r.start + r.length &&
            r.format.hasProperty(QTextFormat::ForegroundBrush))
            return r.format.foreground().color();
    return {};
}

// Sets just the roles that vary here, with one fixed selection colour; the rest come from the
// default palette.
QPalette palette_of(QColor base, QColor text) {
    QPalette p;
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Window, base);
    p.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xc0));
    return p;
}

// The WCAG contrast ratio: the lighter luminance over the darker, each raised by 0.05. Black on
// white gives 1.05 / 0.05 = 21, equal colours give 1, and the order of the arguments does not
// matter.
double contrast(const QColor& a, const QColor& b) {
    auto lum = [](const QColor& c) {
        // Turns an sRGB channel from 0 to 1 into linear light, which the weights below expect.
        auto ch = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    double x = lum(a), y = lum(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each. The
// helpers stand in the plain private section so that they are not taken for tests. A QVERIFY that
// fails in a helper leaves only the helper; the test goes on after the call.
class EditorTest : public QObject {
    Q_OBJECT

  private:
    // Declared before the window, so it is destroyed after it and the settings file outlives its
    // user. The directory is shared by the tests, and what one leaves in the file is there for the
    // next until init() writes the features again.
    QTemporaryDir settings_dir;
    std::unique_ptr<MainWindow> w;

    QString settings_file() { return settings_dir.filePath("zfet-calc.ini"); }
    // Closes the old window first, then writes the features to the file and syncs them, so that
    // the new window finds them when it reads its settings.
    void open_window(const EditorFeatures& features) {
        w.reset();
        auto settings = std::make_unique<QSettings>(settings_file(), QSettings::IniFormat);
        write_features(*settings, features);
        settings->sync();
        open_window_as_kept();
    }
    // A window on the settings as they are kept.
    void open_window_as_kept() {
        // Without this the new window would be built while the old one still lives, because the
        // assignment below destroys the old one last.
        w.reset();
        w = std::make_unique<MainWindow>(
            std::make_unique<QSettings>(settings_file(), QSettings::IniFormat));
        QVERIFY(w->create_application());
        w->show();
        // Keyboard focus needs an active window, so both waits come before the start and before a
        // test sends its first key.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->start({});
    }
    // Null for a control that is not a CodeEditor, so use edit() for the message and result
    // fields.
    CodeEditor* code(int i) { return dynamic_cast<CodeEditor*>(w->control(i)); }
    QPlainTextEdit* edit(int i) { return qobject_cast<QPlainTextEdit*>(w->control(i)); }
    QString text(int i) { return edit(i)->toPlainText(); }
    QString status() { return qobject_cast<QLabel*>(w->control(STATUS))->text(); }
    // Activates the target's own window first: a completion popup is a window of its own, and
    // focus alone would not bring the keys there.
    void focus_on(QWidget* target) {
        target->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(target->window()));
        target->setFocus();
    }
    void type(QWidget* target, const QString& keys) {
        focus_on(target);
        QTest::keyClicks(target, keys);
    }
    void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        focus_on(target);
        QTest::keyClick(target, k, m);
    }
    // Replaces the whole text, which also puts the caret at position 0; tests that type at the end
    // must move it there first.
    void set_editor(const QString& s) {
        edit(MAIN)->setPlainText(s);
        edit(MAIN)->setFocus();
    }
    // textCursor() returns a copy, so the moved cursor has to be set back to take effect.
    void move_caret(QPlainTextEdit* e, int position) {
        QTextCursor c = e->textCursor();
        c.setPosition(position);
        e->setTextCursor(c);
    }
    // Goes through the real key path. The key click returns when the evaluation is over, which is
    // why tests can read the message field right after it.
    void evaluate() { key(edit(MAIN), Qt::Key_Return, Qt::ShiftModifier); }
    QAbstractItemView* popup(int field) { return w->completion(field)->completer()->popup(); }
    // Reads the filtered model, that is, the rows offered for what is typed so far. Runs of blanks
    // are collapsed, so a row reads as "alpha_value component".
    QStringList shown_names(int field) {
        QStringList names;
        QAbstractItemModel* m = w->completion(field)->completer()->completionModel();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString().simplified();
        return names;
    }
    // The room left of the text.
    static int margin(QPlainTextEdit* e) {
        return e->viewport()->geometry().left() - e->contentsRect().left();
    }
    // The formats every character of the editor's first line has.
    static bool has_formats(QPlainTextEdit* e) {
        for (QTextBlock b = e->document()->firstBlock(); b.isValid(); b = b.next())
            if (!b.layout()->formats().isEmpty()) return true;
        return false;
    }
    // An editor's extra selections can serve several purposes; the wavy underline is what tells
    // the error marks from the rest.
    static QList<QTextEdit::ExtraSelection> underlines(QPlainTextEdit* e) {
        QList<QTextEdit::ExtraSelection> out;
        for (const QTextEdit::ExtraSelection& s : e->extraSelections())
            if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline) out << s;
        return out;
    }
    // Clicks the middle of text [begin, end) of a read-only field.
    void click_text(QPlainTextEdit* e, int begin, int end) {
        QTextCursor a(e->document()), b(e->document());
        a.setPosition(begin);
        b.setPosition(end);
        QRect from = e->cursorRect(a), to = e->cursorRect(b);
        QPoint at((from.left() + to.left()) / 2, from.center().y());
        QTest::mouseMove(e->viewport(), at);
        QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

  private slots:
    // Each test starts in a new window with the features on, whatever the test before it switched
    // off.
    void init() { open_window(ALL_ON); }
    void cleanup() { w.reset(); }

    void one_line_holds_every_kind_of_token() {
        const QString line = "f(x) = sin(x) + 0x1F + \"t\" + 'c' + pi + time + a.b and @ # note";
        set_editor(line);
        QTextBlock b = edit(MAIN)->document()->firstBlock();
        std::array<QTextCharFormat, SHOWN_COUNT> formats = token_formats(edit(MAIN)->palette());
        struct Case {
            QString token;
            // 0 is the first occurrence. The search goes by plain text, so a short token such as
            // "a" must not appear earlier inside another word.
            int nth; // which occurrence in the line
            Shown shown;
        } table[] = {
            {"f", 0, Shown::name},        {"(", 0, Shown::symbol},
            {"=", 0, Shown::symbol},      {"sin", 0, Shown::function},
            {"0x1F", 0, Shown::number},   {"\"t\"", 0, Shown::text},
            {"'c'", 0, Shown::character}, {"pi", 0, Shown::constant},
            {"time", 0, Shown::outsider}, {"a", 0, Shown::name},
            {".b", 0, Shown::member},     {"and", 0, Shown::keyword},
            {"@", 0, Shown::invalid},     {"# note", 0, Shown::comment},
        };
        for (const Case& c : table) {
            int at = -1;
            for (int i = 0; i <= c.nth; ++i)
                at = int(line.indexOf(c.token, at + 1));
            QVERIFY2(at >= 0, qPrintable(c.token));
            for (int k = at; k < at + c.token.size(); ++k) {
                // Plain names are left without a format, for which colour_at() gives an invalid
                // colour; so the expected one is invalid too.
                QColor expected = c.shown == Shown::name
                                      ? QColor()
                                      : formats[std::size_t(c.shown)].foreground().color();
                QCOMPARE(colour_at(b, k), expected);
            }
        }
        // The kinds that should be told apart are.
        QSet<QRgb> seen;
        // Character and constant are not in this list, so they may share a colour with another
        // kind.
        for (Shown s : {Shown::comment, Shown::number, Shown::text, Shown::keyword, Shown::function,
                        Shown::symbol, Shown::member, Shown::outsider, Shown::invalid})
            seen.insert(formats[std::size_t(s)].foreground().color().rgb());
        QCOMPARE(seen.size(), 9);
    }

    void colours_read_on_light_and_dark_bases() {
        // Black on white, light grey on dark grey, and two tinted pairs, one light and one dark,
        // so that colours suited to one base alone would fail.
        for (const QPalette& p : {palette_of(Qt::white, Qt::black),
                                  palette_of(QColor(0x1e, 0x1e, 0x1e), QColor(0xdd, 0xdd, 0xdd)),
                                  palette_of(QColor(0xfd, 0xf6, 0xe3), QColor(0x58, 0x6e, 0x75)),
                                  palette_of(QColor(0x00, 0x2b, 0x36), QColor(0x83, 0x94, 0x96))}) {
            std::array<QTextCharFormat, SHOWN_COUNT> f = token_formats(p);
            for (int s = 0; s < SHOWN_COUNT; ++s) {
                // Names have no colour of their own and show in the palette's text colour.
                if (Shown(s) == Shown::name) continue;
                double c =
                    contrast(f[std::size_t(s)].foreground().color(), p.color(QPalette::Base));
                // 4.5 is the WCAG minimum ratio for normal text.
                QVERIFY2(c >= 4.5, qPrintable(QString("kind %1 on %2: %3")
                                                  .arg(s)
                                                  .arg(p.color(QPalette::Base).name())
                                                  .arg(c)));
            }
            QVERIFY(contrast(error_colour(p), p.color(QPalette::Base)) >= 4.5);
            QVERIFY(contrast(link_colour(p), p.color(QPalette::Base)) >= 4.5);
        }
    }

    void a_comment_over_three_lines() {
        // The comment opens at column 7 of the first line and closes at columns 6 and 7 of the
        // third. The second line is comment from end to end, so its colour has to come from the
        // state carried over from the line before.
        set_editor("a = 1; #{ one\ntwo (\nthree }# b = 2;\nc = 3;");
        QTextDocument* d = edit(MAIN)->document();
        QColor comment =
            token_formats(edit(MAIN)->palette())[int(Shown::comment)].foreground().color();
        QColor number =
            token_formats(edit(MAIN)->palette())[int(Shown::number)].foreground().color();
        auto at = [d](int line, int column) {
            return colour_at(d->findBlockByNumber(line), column);
        };
        QCOMPARE(at(0, 4), number);  // 1
        QCOMPARE(at(0, 7), comment); // #{
        QCOMPARE(at(1, 0), comment);
        QCOMPARE(at(1, 4), comment); // the bracket in it is no bracket
        QCOMPARE(at(2, 7), comment); // }#
        QCOMPARE(at(2, 13), number); // 2
        QCOMPARE(at(3, 4), number);  // 3
        // Unclosed, the comment runs on to the end; closed again, it stops.
        QTextCursor c(d->findBlockByNumber(2));
        c.setPosition(c.position() + 6);
        // The first move sets anchor and caret together; this one keeps the anchor and so selects
        // the two closing characters.
        c.setPosition(c.position() + 2, QTextCursor::KeepAnchor);
        QCOMPARE(c.selectedText(), QString("}#"));
        c.removeSelectedText();
        // With two characters gone the line is shorter, and column 12 is now its final semicolon.
        QCOMPARE(at(2, 12), comment);
        QCOMPARE(at(3, 4), comment);
        // The cursor still stands where the selection was, so this restores the old text and the
        // columns checked first are right again.
        c.insertText("}#");
        QCOMPARE(at(2, 13), number);
        QCOMPARE(at(3, 4), number);
    }

    // A change that reaches far is highlighted at once where it starts, and
    // to the end from the event loop: every line as the text reads.
    void a_long_text_is_highlighted_to_its_end() {
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += "x = 1;\n";
        set_editor(lines);
        QTextDocument* d = edit(MAIN)->document();
        // The highlighter is found as a child of the document it works on.
        auto* h = d->findChild<Highlighter*>();
        QVERIFY(h != nullptr);
        std::array<QTextCharFormat, SHOWN_COUNT> f = token_formats(edit(MAIN)->palette());
        QColor number = f[int(Shown::number)].foreground().color();
        QColor comment = f[int(Shown::comment)].foreground().color();
        auto at = [d](int line, int column) {
            return colour_at(d->findBlockByNumber(line), column);
        };
        QCOMPARE(at(0, 4), number);
        // No event loop has run since the text was set, so the far end is still waiting; the wait
        // on the next line lets it finish.
        QVERIFY(!h->done());
        QTRY_VERIFY(h->done());
        for (int line : {1000, 2999})
            QCOMPARE(at(line, 4), number);

        // A comment opened at the top: what is shown first at once, all of
        // it after a while; meanwhile a line typed far below.
        QTextCursor c(d);
        c.insertText("#{");
        QCOMPARE(at(0, 4), comment);
        QCOMPARE(at(50, 4), comment);
        // An edit far below while the first pass is still pending must neither end that pass early
        // nor leave its own line in the old colours.
        QTextCursor below(d->findBlockByNumber(2500));
        below.insertText("y = 2; ");
        QTRY_VERIFY(h->done());
        for (int line : {1000, 2500, 2999})
            QCOMPARE(at(line, 4), comment);
        // The insertion moved this cursor behind the "#{", so it goes back to 0 and selects the
        // two characters to remove them.
        c.setPosition(0);
        c.setPosition(2, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        QTRY_VERIFY(h->done());
        for (int line : {0, 1000, 2999})
            QCOMPARE(at(line, 4), number);
        QCOMPARE(at(2500, 4), number);  // y = 2
        QCOMPARE(at(2500, 11), number); // x = 1
    }

    void matching_brackets_are_shown_at_the_caret() {
        const QString s = "f((1, 2), [3]) # (\n{ \")\" }";
        QTextDocument d;
        d.setPlainText(s);
        // The result is the position of the partner, -1 for a bracket without one, and -2 where no
        // bracket counts: on another character, in a comment or in a text. The brace at 19 finds
        // 25 because the ")" at 22 is inside a text.
        struct Case {
            int at, match;
        } table[] = {
            {1, 13},                                        // ( of f(
            {13, 1},                                        // its )
            {2, 7},                                         // the inner (
            {10, 12},                                       // [
            {17, -2},                                       // ( in a comment
            {int(s.indexOf('{')), int(s.lastIndexOf('}'))}, // over a line, past a ) in a text
            {int(s.indexOf("\")\"") + 1), -2},
            {0, -2},
        };
        for (const Case& c : table)
            QCOMPARE(matching_bracket(&d, c.at), c.match);
        d.setPlainText("(1, (2)");
        QCOMPARE(matching_bracket(&d, 0), -1);

        set_editor("g(h(1))");
        move_caret(edit(MAIN), 1); // before the first (
        // The bracket at the caret comes first and its partner second. In "g(h(1))" the outer pair
        // is at 1 and 6.
        QCOMPARE(code(MAIN)->brackets().size(), std::size_t(2));
        QCOMPARE(code(MAIN)->brackets()[0].selectionStart(), 1);
        QCOMPARE(code(MAIN)->brackets()[1].selectionStart(), 6);
        move_caret(edit(MAIN), 7); // after the last )
        // At the end no character follows the caret, so the bracket before it counts: the pair is
        // the same, but now the one at 1 is second.
        QCOMPARE(code(MAIN)->brackets()[1].selectionStart(), 1);
        // Neither side of position 0 has a bracket, so the earlier pair must be gone.
        move_caret(edit(MAIN), 0);
        QVERIFY(code(MAIN)->brackets().empty());
        set_editor("g(h(1)");
        move_caret(edit(MAIN), 1);
        QCOMPARE(code(MAIN)->brackets().size(), std::size_t(1)); // unmatched, shown alone
    }

    void line_numbers_take_room_left_of_the_text() {
        CodeEditor* e = code(MAIN);
        QVERIFY(e->gutter() != nullptr);
        QVERIFY(e->gutter()->isVisible());
        // The width for a short text, kept to compare with the one for 1201 lines, whose numbers
        // have more digits. The text's margin must follow the gutter, or the numbers would cover
        // the text.
        int three = e->gutter_width();
        QCOMPARE(margin(e), three);
        QString lines;
        for (int i = 0; i < 1200; ++i)
            lines += "x\n";
        set_editor(lines);
        QVERIFY(e->gutter_width() > three);
        QCOMPARE(margin(e), e->gutter_width());
        // The calc line has none.
        QVERIFY(code(CALC_INPUT)->gutter() == nullptr);
        QCOMPARE(margin(code(CALC_INPUT)), 0);
    }

    void an_error_at_2_5_is_underlined_and_its_place_is_a_link() {
        set_editor("x;\nx = yy + 1;");
        evaluate();
        QCOMPARE(text(MESG),
                 QString("Error on 'yy' at (2,5) in entry:\nCannot find component from entry."));
        // Checked by the text under the mark as well as by its number, since a mark of the right
        // count could still sit on the wrong token.
        QList<QTextEdit::ExtraSelection> marks = underlines(edit(MAIN));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].cursor.selectedText(), QString("yy"));
        QCOMPARE(marks[0].format.underlineColor(), error_colour(edit(MAIN)->palette()));
        QCOMPARE(w->error_link_count(), 1);
        QList<QTextEdit::ExtraSelection> links = edit(MESG)->extraSelections();
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0].cursor.selectedText(), QString("at (2,5)"));

        // A click on it puts the caret there; so does F8 from elsewhere.
        move_caret(edit(MAIN), 0);
        int begin = links[0].cursor.selectionStart(), end = links[0].cursor.selectionEnd();
        click_text(edit(MESG), begin, end);
        QCOMPARE(QApplication::focusWidget(), edit(MAIN));
        QCOMPARE(status(), QString(" (Line,Coln) = (2,5) "));
        // click_text() left the mouse over the link, so the message field still shows the hand.
        QCOMPARE(edit(MESG)->viewport()->cursor().shape(), Qt::PointingHandCursor);
        move_caret(edit(MAIN), 0);
        key(edit(MAIN), Qt::Key_F8);
        QCOMPARE(status(), QString(" (Line,Coln) = (2,5) "));

        // Typing above moves the mark with its token.
        move_caret(edit(MAIN), 0);
        key(edit(MAIN), Qt::Key_Return);
        QCOMPARE(underlines(edit(MAIN))[0].cursor.selectedText(), QString("yy"));
        key(edit(MAIN), Qt::Key_F8);
        QCOMPARE(status(), QString(" (Line,Coln) = (3,5) "));

        // A result takes the marks and the link away.
        set_editor("1+1");
        evaluate();
        QCOMPARE(text(MESG), QString("2"));
        QVERIFY(underlines(edit(MAIN)).isEmpty());
        QVERIFY(edit(MESG)->extraSelections().isEmpty());
        QCOMPARE(w->error_link_count(), 0);
    }

    void a_result_that_reads_as_an_error_is_no_link() {
        // The result is a text value that happens to read like a positioned error. Whether a link
        // appears must depend on the kind of result and not on its wording.
        set_editor("\"Error at (1,1) in entry:\"");
        evaluate();
        QCOMPARE(text(MESG), QString("Error at (1,1) in entry:"));
        QVERIFY(edit(MESG)->extraSelections().isEmpty());
        QVERIFY(underlines(edit(MAIN)).isEmpty());
    }

    void a_calc_error_points_into_the_calc_line() {
        // The star is at index 3, which the message gives as column 4 and the caret check below as
        // position 3.
        edit(CALC_INPUT)->setPlainText("1 +* 2");
        w->command(app::CMD_CALC);
        QVERIFY(text(CALC_RESULT).startsWith("Error at (1,4) in Calc:"));
        QList<QTextEdit::ExtraSelection> marks = underlines(edit(CALC_INPUT));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].cursor.selectedText(), QString("*"));
        // The calc line is coloured as the editor is.
        QCOMPARE(
            colour_at(edit(CALC_INPUT)->document()->firstBlock(), 0),
            token_formats(edit(CALC_INPUT)->palette())[int(Shown::number)].foreground().color());
        QCOMPARE(edit(CALC_RESULT)->extraSelections().size(), 1);
        move_caret(edit(CALC_INPUT), 0);
        // Pressed in the main editor, yet it goes to the calc line: F8 follows the latest error to
        // whichever field holds its text.
        key(edit(MAIN), Qt::Key_F8);
        QCOMPARE(QApplication::focusWidget(), edit(CALC_INPUT));
        QCOMPARE(edit(CALC_INPUT)->textCursor().position(), 3);
    }

    // An error placed in another container's text opens that one in the
    // editor, after the question that typed text is not lost unasked.
    void an_error_in_another_container_opens_it_after_the_question() {
        // Makes a container with a public function whose error place is known: sqrt begins at
        // column 22 of its single line.
        set_editor("0; public f(n) = n + sqrt(n);");
        evaluate();
        QCOMPARE(text(MESG), QString("0"));
        {
            // Not saved: the text lives on as the container.
            BoxAnswerer no(QMessageBox::NoRole);
            w->command(app::CMD_NEW);
            QCOMPARE(no.texts, QStringList({"Do you want to save changes to newfile.txt ?"}));
        }
        QCOMPARE(text(MAIN), QString());
        // Text that has not been evaluated, which is what makes the jump ask before it replaces
        // the editor's content.
        type(edit(MAIN), "typed");
        // Calls the function in the first container with a text, which sqrt does not accept. The
        // error therefore lies in a text that neither the editor nor the calc line shows.
        edit(CALC_INPUT)->setPlainText("\"|entry\".f(\"a\")");
        w->command(app::CMD_CALC);
        QCOMPARE(
            text(CALC_RESULT),
            QString("Error on 'sqrt' at (1,22) in entry:\nOperand value type is not supported."));
        QVERIFY(underlines(edit(MAIN)).isEmpty()); // not in the editor's text
        QList<QTextEdit::ExtraSelection> links = edit(CALC_RESULT)->extraSelections();
        QCOMPARE(links.size(), 1);
        {
            // Cancelling must give up the jump and leave the typed text as it was.
            BoxAnswerer cancel(QMessageBox::RejectRole);
            click_text(edit(CALC_RESULT), links[0].cursor.selectionStart(),
                       links[0].cursor.selectionEnd());
            QCOMPARE(
                cancel.texts,
                QStringList(
                    {"Do you want to evaluate the changes to the text before it is replaced ?"}));
        }
        QCOMPARE(text(MAIN), QString("typed"));
        {
            // The other answer drops the typed text, and the container's own text takes its place.
            // F8 asks the same question as the click did.
            BoxAnswerer discard(QMessageBox::NoRole);
            key(edit(MAIN), Qt::Key_F8);
            QCOMPARE(discard.texts.size(), 1);
        }
        QCOMPARE(text(MAIN), QString("0; public f(n) = n + sqrt(n);"));
        // Focus comes back through the event loop after the box has closed, so this waits instead
        // of checking once.
        QTRY_COMPARE(QApplication::focusWidget(), edit(MAIN));
        QCOMPARE(status(), QString(" (Line,Coln) = (1,22) "));
        QList<QTextEdit::ExtraSelection> marks = underlines(edit(MAIN));
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0].cursor.selectedText(), QString("sqrt"));
    }

    void completion_of_a_defined_name_and_of_a_built_in() {
        // The evaluation is what makes alpha_value known to completion, so it has to run before
        // the typing starts.
        set_editor("alpha_value + 1; alpha_value = 2;");
        evaluate();
        QCOMPARE(text(MESG), QString("3"));
        move_caret(edit(MAIN), int(text(MAIN).size()));
        // Two letters open the list by themselves.
        key(edit(MAIN), Qt::Key_Return);
        type(edit(MAIN), "a");
        QVERIFY(!popup(app::MAIN_TEXTFIELD)->isVisible());
        type(edit(MAIN), "l");
        QVERIFY(popup(app::MAIN_TEXTFIELD)->isVisible());
        QVERIFY(shown_names(app::MAIN_TEXTFIELD).contains("alpha_value component"));
        type(edit(MAIN), "p");
        QCOMPARE(w->completion(app::MAIN_TEXTFIELD)->completer()->currentCompletion(),
                 QString("alpha_value"));
        // In the open list Return takes the entry and must not add a line as well, as the text
        // compared below shows.
        key(popup(app::MAIN_TEXTFIELD), Qt::Key_Return);
        QVERIFY(!popup(app::MAIN_TEXTFIELD)->isVisible());
        QCOMPARE(text(MAIN), QString("alpha_value + 1; alpha_value = 2;\nalpha_value"));

        // A built-in with its parameters; Ctrl+. opens the list at one letter.
        type(edit(MAIN), " + ra");
        QVERIFY(popup(app::MAIN_TEXTFIELD)->isVisible());
        QVERIFY(shown_names(app::MAIN_TEXTFIELD).contains("range (start, step, end)"));
        // Escape closes the list and leaves the typed letters alone.
        key(popup(app::MAIN_TEXTFIELD), Qt::Key_Escape);
        QVERIFY(!popup(app::MAIN_TEXTFIELD)->isVisible());
        QCOMPARE(text(MAIN).right(5), QString(" + ra"));
        type(edit(MAIN), " ");
        // One letter is too few for the list to open by itself. That "T" then offers "true" as
        // well as "TimerPeriod" shows that case is ignored.
        type(edit(MAIN), "T");
        QVERIFY(!popup(app::MAIN_TEXTFIELD)->isVisible());
        key(edit(MAIN), Qt::Key_Period, Qt::ControlModifier);
        QVERIFY(popup(app::MAIN_TEXTFIELD)->isVisible());
        QStringList names = shown_names(app::MAIN_TEXTFIELD);
        QVERIFY(names.contains("TimerPeriod outsider"));
        QVERIFY(names.contains("true constant"));
        key(popup(app::MAIN_TEXTFIELD), Qt::Key_Tab);
        // A row is the name followed by its kind or parameters; only the first word goes into the
        // text, in place of the typed letter.
        QString first = names.first().section(' ', 0, 0);
        QVERIFY2(text(MAIN).endsWith(" " + first), qPrintable(text(MAIN)));

        // Not in a comment nor a text.
        type(edit(MAIN), " # al");
        QVERIFY(!popup(app::MAIN_TEXTFIELD)->isVisible());

        // The calc line sees its own container and the built-ins: not the
        // editor's components.
        edit(CALC_INPUT)->clear();
        type(edit(CALC_INPUT), "al");
        // Either outcome will do: no list, or a list of other names without the editor's
        // component.
        QVERIFY(!popup(app::CALC_INPUT)->isVisible() ||
                !shown_names(app::CALC_INPUT).contains("alpha_value component"));
        edit(CALC_INPUT)->clear();
        type(edit(CALC_INPUT), "sq");
        QVERIFY(popup(app::CALC_INPUT)->isVisible());
        key(popup(app::CALC_INPUT), Qt::Key_Return);
        QCOMPARE(text(CALC_INPUT), QString("sqrt"));
    }

    // While an evaluation runs, completion reads no engine: the names of
    // the last evaluation serve.
    void completion_during_an_evaluation_uses_the_names_read_before() {
        // This first evaluation supplies the names that must still be offered while the next one
        // runs.
        set_editor("beta_value; beta_value = 2;");
        evaluate();
        QCOMPARE(text(MESG), QString("2"));
        set_editor(ENDLESS);
        bool seen = false;
        // evaluate() below does not return while the engine works, so the checks run from this
        // signal in the middle of it. The flag lets them run once even if the signal comes again.
        connect(w.get(), &MainWindow::busy_sign_shown, this, [&] {
            if (seen) return;
            seen = true;
            QVERIFY(w->state().engine_running);
            move_caret(edit(MAIN), int(text(MAIN).size()));
            // Sent straight to the editor instead of through type(), which would wait for window
            // activation in the middle of the evaluation.
            QTest::keyClicks(edit(MAIN), " be");
            QVERIFY(popup(app::MAIN_TEXTFIELD)->isVisible());
            QVERIFY(shown_names(app::MAIN_TEXTFIELD).contains("beta_value component"));
            QTest::keyClick(popup(app::MAIN_TEXTFIELD), Qt::Key_Escape);
            // The first Escape closed the list; this one reaches the editor and stops the
            // evaluation. Without it evaluate() would not come back for hours.
            QTest::keyClick(edit(MAIN), Qt::Key_Escape);
        });
        evaluate();
        // Without this check the test would pass even if the signal never came and nothing above
        // had run.
        QVERIFY(seen);
        QVERIFY(text(MESG).endsWith("Evaluation cancelled."));
    }

    void f1_on_range_selects_its_entry() {
        set_editor("x = range(1, 1, 5);");
        // Position 6 is inside the word, between "ra" and "nge": the topic is found from the whole
        // word around the caret.
        move_caret(edit(MAIN), 6);
        key(edit(MAIN), Qt::Key_F1);
        HelpWindow* help = w->help_window();
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QListWidgetItem* item = help->topics->currentItem();
        QVERIFY(item != nullptr);
        QCOMPARE(item->text().trimmed(), QString("range(start, step, end)"));
        QVERIFY(help->page->toPlainText().contains("range(start, step, end)"));
        QVERIFY(help->page->toPlainText().contains("range(1, 1, 5)"));

        // The search finds others; Enter takes the first found.
        help->search->setFocus();
        QTest::keyClicks(help->search, "sqrt");
        // The filtered list keeps a group's title above its entries, so one hit already makes two
        // rows. Enter must choose the entry, not the title.
        QVERIFY(help->topics->count() >= 2); // a group's title, its entries
        QTest::keyClick(help->search, Qt::Key_Return);
        QVERIFY(help->topics->currentItem()->text().contains("sqrt"));
        // F1 in the calc line on an operator.
        edit(CALC_INPUT)->setPlainText("2 ^ 3");
        move_caret(edit(CALC_INPUT), 2);
        key(edit(CALC_INPUT), Qt::Key_F1);
        // F1 has to clear the earlier search, since the filter for "sqrt" could hide the
        // operator's topic.
        QVERIFY(help->search->text().isEmpty());
        QVERIFY(help->topics->currentItem()->text().contains("^"));
        // Esc closes it.
        QTest::keyClick(help->topics, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
    }

    void a_tooltip_on_a_built_in_shows_its_signature() {
        set_editor("x = range(1, 1, 5) + x;");
        QTextCursor c(edit(MAIN)->document());
        c.setPosition(6);
        QPoint at = edit(MAIN)->cursorRect(c).center();
        // The event is built by hand, so the test does not depend on the hover delay. It is sent
        // to the viewport, with the point in viewport and in screen coordinates.
        QHelpEvent tip(QEvent::ToolTip, at, edit(MAIN)->viewport()->mapToGlobal(at));
        QApplication::sendEvent(edit(MAIN)->viewport(), &tip);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains("range(start, step, end)"),
                 qPrintable(QToolTip::text()));
        // A name of the text has none.
        c.setPosition(int(text(MAIN).lastIndexOf('x')));
        // The x defined by the user has no signature to show, neither at its use at the end nor,
        // below, at its definition.
        QCOMPARE(code(MAIN)->tooltip_at(c), QString());
        c.setPosition(1);
        QCOMPARE(code(MAIN)->tooltip_at(c), QString());
    }

    // Each switch of the View menu turns its feature off, in the settings
    // too; with every one off the editor is the plain one.
    void every_feature_off_gives_the_old_window() {
        for (app::CommandId id :
             {app::CMD_HIGHLIGHTING, app::CMD_LINE_NUMBERS, app::CMD_ERROR_LINKS,
              app::CMD_COMPLETION, app::CMD_HELP_AND_TIPS}) {
            // The check marks are brought up to date when the menu is refreshed, so this is needed
            // before reading them, both here and after the trigger.
            w->update_menu(2);
            QVERIFY(w->action(id)->isChecked());
            w->action(id)->trigger();
            w->update_menu(2);
            QVERIFY(!w->action(id)->isChecked());
        }
        // A second reader on the same file shows that the switches were stored there and not just
        // kept in the window.
        QSettings kept(settings_file(), QSettings::IniFormat);
        QVERIFY(read_features(kept) == ALL_OFF);
        // The first pass tests the window whose features were just switched off, the second a new
        // window that read them as off from the file. Both must behave alike.
        for (int pass = 0; pass < 2; ++pass) {
            set_editor("x * ((1)); # c\nx = yy;");
            QVERIFY(!has_formats(edit(MAIN)));
            QVERIFY(!has_formats(edit(CALC_INPUT)));
            move_caret(edit(MAIN), 4);
            QVERIFY(code(MAIN)->brackets().empty());
            QVERIFY(code(MAIN)->gutter() == nullptr);
            QCOMPARE(margin(code(MAIN)), 0);
            evaluate();
            // Turning the links off takes away the marks, not the message: the place is still
            // printed.
            QVERIFY(text(MESG).startsWith("Error on 'yy' at (2,5)"));
            QVERIFY(edit(MAIN)->extraSelections().isEmpty());
            QVERIFY(edit(MESG)->extraSelections().isEmpty());
            move_caret(edit(MAIN), int(text(MAIN).size()));
            type(edit(MAIN), " ra");
            key(edit(MAIN), Qt::Key_Period, Qt::ControlModifier);
            // With the feature off there may be no completion object at all, so it is checked
            // before the popup is asked for.
            QVERIFY(w->completion(app::MAIN_TEXTFIELD) == nullptr ||
                    !popup(app::MAIN_TEXTFIELD)->isVisible());
            w->update_menu(4);
            QVERIFY(!w->action(app::CMD_HELP)->isEnabled());
            key(edit(MAIN), Qt::Key_F1);
            QVERIFY(w->help_window() == nullptr || !w->help_window()->isVisible());
            QTextCursor c(edit(MAIN)->document());
            c.setPosition(0);
            // The editor asks for its tooltips through this callable; with the feature off it is
            // left unset.
            QVERIFY(!code(MAIN)->tooltip_at);
            // The window made anew on the settings starts as they were left.
            if (pass == 0) open_window_as_kept();
        }
        // On again, the colours come back, from the event loop.
        w->action(app::CMD_HIGHLIGHTING)->trigger();
        // Turning highlighting on colours the existing text from the event loop, so an immediate
        // check would come too early.
        QTRY_VERIFY(has_formats(edit(MAIN)));
    }
};

// Provides main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code for the class above, required because a Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(EditorTest)
#include "editor_test.moc"
