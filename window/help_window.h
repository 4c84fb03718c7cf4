// The help: the reference of the language in a window of its own, made
// from the one source the manual is made from (docs/reference/*.txt, kept
// in the program), searchable, opened by F1 at the word under the caret;
// and the signatures of the built-ins for tooltips and completion.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <vector>

#include "docs/tools/reference_reader.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace zfet::window {

// One entry as the help shows it.
struct Topic {
    QString title;     // its first form: "range(start, step, end)"
    QString group;     // the title of its group
    QStringList words; // the words and symbols it is found by
    QString signature; // every form, one a line
    QString summary;
    QString page;          // the whole entry as HTML
    bool function = false; // a built-in function
};

class Reference {
  public:
    // Reads the source kept in the program.
    Reference();
    const std::vector<Topic>& topics() const { return topics_; }
    // The topic of a word or symbol; -1 when none has it.
    int topic_of(const QString& word) const;
    // The keywords, constants and functions of the language, by the
    // reference's vocabulary.
    const QStringList& keywords() const { return keywords_; }
    const QStringList& constants() const { return constants_; }
    const QStringList& functions() const { return functions_; }

  private:
    std::vector<reference::Group> groups_;
    std::vector<Topic> topics_;
    std::map<QString, int> by_word_;
    QStringList keywords_, constants_, functions_;
};

// The reference's window: a search line, the topics that it finds, the
// page of the one selected.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    HelpWindow(const Reference& reference, QWidget* parent);

    // Shows the topic of the word (the search emptied), or the first one.
    void show_word(const QString& word);
    // The topic selected; -1 for none.
    int selected() const;

    QLineEdit* search = nullptr;
    QListWidget* topics = nullptr;
    QTextBrowser* page = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void filter(const QString& text);
    void select(int topic);

    const Reference& reference_;
};

} // namespace zfet::window
