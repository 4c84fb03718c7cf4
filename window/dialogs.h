// The dialogs of the window: Find and Replace (modeless, one at a time),
// Go To (modal) and About. They hold widgets only; the main window's
// members that open them and connect their buttons to the application are
// in dialogs.cpp beside them.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zfet::window {

// Makes the dialog wide enough for the window manager's title bar to show
// its whole caption beside the bar's icon and buttons.
void fit_caption(QDialog* dialog);

class FindDialog : public QDialog {
    Q_OBJECT
  public:
    // The Replace dialog when `replace`, else the Find dialog.
    FindDialog(bool replace, QWidget* parent);

    bool is_replace() const { return replace_with != nullptr; }

    QLineEdit* find_what = nullptr;
    QLineEdit* replace_with = nullptr; // Replace only
    QCheckBox* whole_word = nullptr;
    QCheckBox* match_case = nullptr;
    QRadioButton* up = nullptr;
    QRadioButton* down = nullptr;
    QPushButton* find_next = nullptr;
    QPushButton* replace = nullptr;     // Replace only
    QPushButton* replace_all = nullptr; // Replace only
    QPushButton* cancel = nullptr;
    // How the last search went: that it wrapped around, or nothing.
    QLabel* notice = nullptr;
};

class GoToDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GoToDialog(QWidget* parent);

    QLineEdit* line = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// "About Zendravoxil Calculator": the icon, the name, the version, OK.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent);
};

} // namespace zfet::window
