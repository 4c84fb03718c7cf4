// Find, Replace, Go To and About, and the window's members that open the
// dialogs and connect them to the application: these four, the font and
// the print dialog.
#include "window/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/find.h"
#include "window/icon.h"
#include "window/main_window.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

// The find and replace texts: the dialogs hold up to 60000 characters.
constexpr int FIND_FIELD_LENGTH = 60000;
// The find texts are read back up to this many characters.
constexpr qsizetype FIND_TEXT_LIMIT = 10000;

// Room in the title bar beside the caption, in title bar heights: the
// icon, three buttons and the margins.
constexpr int TITLE_BAR_ROOM = 5;

} // namespace

// Widens the dialog to the width of its caption plus TITLE_BAR_ROOM times the height of the title
// bar. The caption is read here, so the window title must be set before the call. A caption of 120
// pixels with a bar of 24 and a font height of 16 gives 120 + 5 * 24 = 240.
void fit_caption(QDialog* dialog) {
    // The window manager's title font is not known; title bars show the
    // caption in bold, about the size of the application's font.
    QFont title = QApplication::font();
    title.setBold(true);
    // A style may report a bar lower than the caption's own line; the larger of the two heights
    // counts below, so a bar of 0 with a font height of 16 still leaves 5 * 16 = 80 pixels.
    int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    int width = QFontMetrics(title).horizontalAdvance(dialog->windowTitle()) +
                TITLE_BAR_ROOM * std::max(bar, QFontMetrics(title).height());
    // A message box sizes itself to its texts and buttons, and takes its
    // minimum width from its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
        grid != nullptr && qobject_cast<QMessageBox*>(dialog) != nullptr) {
        // A spacer without height in a new row below the last, across all columns: it adds nothing
        // to see but forces the layout's minimum width.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    } else {
        // A larger minimum that the dialog already has is kept. A dialog without a layout comes
        // here too, as the cast of a null layout gives null.
        dialog->setMinimumWidth(std::max(dialog->minimumWidth(), width));
    }
}

// Builds either dialog from one layout. In the Find dialog replace_with, replace and replace_all
// stay null; is_replace() and the window's members tell the two apart by that, so they must test
// these before use. No button is connected here: open_find does it.
FindDialog::FindDialog(bool replace_dialog, QWidget* parent) : QDialog(parent) {
    setWindowTitle(replace_dialog ? tr("Replace") : tr("Find"));
    auto* grid = new QGridLayout;
    find_what = new QLineEdit;
    // Without this a QLineEdit stops at 32767 characters.
    find_what->setMaxLength(FIND_FIELD_LENGTH);
    auto* find_label = new QLabel(tr("Fi&nd what:"));
    find_label->setBuddy(find_what);
    grid->addWidget(find_label, 0, 0);
    grid->addWidget(find_what, 0, 1);
    if (replace_dialog) {
        replace_with = new QLineEdit;
        replace_with->setMaxLength(FIND_FIELD_LENGTH);
        auto* replace_label = new QLabel(tr("Re&place with:"));
        replace_label->setBuddy(replace_with);
        grid->addWidget(replace_label, 1, 0);
        grid->addWidget(replace_with, 1, 1);
    }
    whole_word = new QCheckBox(tr("Match &whole word only"));
    match_case = new QCheckBox(tr("Match &case"));
    auto* options = new QVBoxLayout;
    options->addWidget(whole_word);
    options->addWidget(match_case);
    auto* lower = new QHBoxLayout;
    lower->addLayout(options);
    auto* direction = new QGroupBox(tr("Direction"));
    up = new QRadioButton(tr("&Up"));
    down = new QRadioButton(tr("&Down"));
    // The layout makes both radio buttons children of the group box, and so exclusive to each
    // other. Neither is checked yet; open_find checks one from the stored options.
    auto* d = new QHBoxLayout(direction);
    d->addWidget(up);
    d->addWidget(down);
    lower->addWidget(direction);
    // The replace field takes row 1 when there is one, so the options and the notice move from
    // rows 1 and 2 to rows 2 and 3.
    grid->addLayout(lower, replace_dialog ? 2 : 1, 0, 1, 2);
    notice = new QLabel;
    notice->setObjectName(QStringLiteral("notice"));
    grid->addWidget(notice, replace_dialog ? 3 : 2, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    find_next = new QPushButton(tr("&Find Next"));
    find_next->setDefault(true);
    buttons->addWidget(find_next);
    if (replace_dialog) {
        replace = new QPushButton(tr("&Replace"));
        replace_all = new QPushButton(tr("Replace &All"));
        buttons->addWidget(replace);
        buttons->addWidget(replace_all);
    }
    cancel = new QPushButton(tr("Cancel"));
    buttons->addWidget(cancel);
    buttons->addStretch();

    // The widgets made above have no parent until their layouts are added to this one, which hands
    // them to the dialog; from then on it deletes them.
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    fit_caption(this);
}

// Cancel is connected here, but OK is left to go_to, since only the application can tell whether
// the line entered is accepted.
GoToDialog::GoToDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Go To"));
    line = new QLineEdit;
    auto* label = new QLabel(tr("Go to line number:"));
    label->setBuddy(line);
    ok = new QPushButton(tr("OK"));
    cancel = new QPushButton(tr("Cancel"));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // After an error the field has the focus; a change makes OK the default
    // button again.
    connect(line, &QLineEdit::textChanged, ok, [this] { ok->setDefault(true); });
    fit_caption(this);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Zendravoxil Calculator"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    setFont(font);
    auto* picture = new QLabel;
    picture->setPixmap(window_icon().pixmap(48, 48));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Zendravoxil Calculator (zfet-calc)")));
    // The two literals are joined at compile time, so ZFET_VERSION must be a string literal
    // itself.
    texts->addWidget(new QLabel(QStringLiteral("Version " ZFET_VERSION)));
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts);
    top->addStretch();
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
    fit_caption(this);
}

// The window opens the dialogs and connects them to the application.

void MainWindow::open_find(bool replace) {
    // Starts from the last find text, which the call below may replace with the selection. When
    // that call returns false no dialog is opened or changed.
    std::u16string text = find_buffer_;
    bool had_selection = false;
    if (!app::find_text_from_selection(app_, &text, &had_selection)) return;
    if (find_dialog_ != nullptr && find_dialog_->is_replace() == replace) {
        // The dialog wanted is already open: it comes to the front, and without a selection the
        // text typed in it stays.
        if (had_selection) find_dialog_->find_what->setText(to_q(text));
        find_dialog_->activateWindow();
        find_dialog_->find_what->setFocus();
        return;
    }
    if (find_dialog_ != nullptr) {
        // The other dialog is open and gives way to this one. Its find text is carried over unless
        // a selection replaces it, and is read before the dialog is closed.
        if (!had_selection) text = from_q(find_dialog_->find_what->text().left(FIND_TEXT_LIMIT));
        close_find_dialog();
    }
    // Must come after close_find_dialog, which stores the old field's text in the same buffer and
    // would overwrite a text taken from the selection.
    find_buffer_ = text;

    auto* d = new FindDialog(replace, this);
    find_dialog_ = d;
    d->find_what->setText(to_q(find_buffer_));
    if (d->replace_with != nullptr) d->replace_with->setText(to_q(replace_buffer_));
    // The options are set before their signals are connected, so filling in the dialog does not
    // write back to the application.
    d->whole_word->setChecked(app_.find_options.whole_word);
    d->match_case->setChecked(app_.find_options.match_case);
    (app_.find_options.down ? d->down : d->up)->setChecked(true);

    // Both read the fields at the moment of the click, so later typing counts. The fields hold
    // more than is used: of 12000 characters typed, the first 10000 are searched for.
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
    // Esc and the title bar's close button reject the dialog without a click on Cancel, so they
    // need a connection of their own to save the texts and release the dialog.
    connect(d, &QDialog::rejected, this, [this] { close_find_dialog(); });
    connect(d->whole_word, &QCheckBox::toggled, this,
            [this](bool on) { app_.find_options.whole_word = on; });
    connect(d->match_case, &QCheckBox::toggled, this,
            [this](bool on) { app_.find_options.match_case = on; });
    // Watching one button is enough: choosing Up switches Down off, which stores false.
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

// Saves the texts for the next opening and lets the dialog go. Cancel, a rejected dialog and the
// change between Find and Replace all end here; with no dialog open it does nothing.
void MainWindow::close_find_dialog() {
    FindDialog* d = find_dialog_;
    if (d == nullptr) return;
    // Cleared first, so that a call that comes back here while the dialog hides finds null and
    // returns.
    find_dialog_ = nullptr;
    find_buffer_ = from_q(d->find_what->text().left(FIND_TEXT_LIMIT));
    // The Find dialog has no such field, so closing it leaves the last replacement text as it was.
    if (d->replace_with != nullptr)
        replace_buffer_ = from_q(d->replace_with->text().left(FIND_TEXT_LIMIT));
    // The active control must not remain a field that is about to go away.
    if (active_ == app::FIND_WHAT_CONTROL || active_ == app::REPLACE_WITH_CONTROL)
        active_ = app::MAIN_TEXTFIELD;
    d->hide();
    // Deleted only once control is back in the event loop: this often runs inside a signal of the
    // dialog or its button, where a plain delete would destroy the sender in use.
    d->deleteLater();
}

void MainWindow::go_to() {
    GoToDialog d(this);
    d.line->setText(to_q(app::go_to_initial_text(app_)));
    // With the whole text selected, the first digit typed replaces the suggested one.
    d.line->selectAll();
    // Holding the local dialog by reference works because exec() below does not return before the
    // dialog is closed, and the connection ends with it.
    connect(d.ok, &QPushButton::clicked, &d, [this, &d] {
        if (app::app_go_to(app_, from_q(d.line->text()))) {
            d.accept();
        } else {
            // A line that is not accepted leaves the dialog open for another try.
            d.line->setFocus();
        }
    });
    d.exec();
    // The modal dialog took the focus; the control that was active gets it back, whether the
    // dialog was accepted or cancelled.
    focus(active_);
}

void MainWindow::choose_font() {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font_, this);
    // A cancelled dialog also returns a font, the one it was given, so ok decides and not the
    // font.
    if (ok) install_font(chosen);
}

void MainWindow::print_document() {
    // The dialog only: nothing is printed, whatever the answer.
    QPrinter printer;
    // The printer is declared before the dialog that points to it and so outlives it.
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

} // namespace zfet::window
