// Find, Replace, Go To and About.
#include "window/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "window/icon.h"

namespace zfet::window {

namespace {

// The find and replace texts: the dialogs hold up to 60000 characters.
constexpr int FIND_FIELD_LENGTH = 60000;

} // namespace

FindDialog::FindDialog(bool replace_dialog, QWidget* parent) : QDialog(parent) {
    setWindowTitle(replace_dialog ? tr("Replace") : tr("Find"));
    auto* grid = new QGridLayout;
    find_what = new QLineEdit;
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
    auto* d = new QHBoxLayout(direction);
    d->addWidget(up);
    d->addWidget(down);
    lower->addWidget(direction);
    grid->addLayout(lower, replace_dialog ? 2 : 1, 0, 1, 2);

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

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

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
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Zendravoxil Calculator"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    setFont(font);
    auto* picture = new QLabel;
    picture->setPixmap(window_icon().pixmap(48, 48));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Zendravoxil Calculator")));
    texts->addWidget(new QLabel(QStringLiteral("Version 1.2")));
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts);
    auto* ok = new QPushButton(tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace zfet::window
