// Completion in the editor and the calc line: a QCompleter over the names
// that the window gives for the caret's place, opened by Ctrl+. or once two
// letters of a word are typed. Enter or Tab puts the name chosen in place
// of the word's start; Esc or a key that ends the word closes it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCompleter;
class QKeyEvent;
class QStandardItemModel;

namespace zfet::window {

class CodeEditor;

struct CompletionItem {
    QString name;   // what goes into the text
    QString detail; // shown after it: the parameters, what it is
    // The text's own names come first (0), then the language's (1).
    int rank = 1;
};

class Completion : public QObject {
  public:
    // The names for a place (line and column from 1 of the word's start).
    using Source = std::function<std::vector<CompletionItem>(int line, int column)>;
    Completion(CodeEditor* editor, Source source);

    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    // Opens the list at the caret for the word before it (Ctrl+.), even
    // an empty one.
    void complete();
    QCompleter* completer() const { return completer_; }

  private:
    bool key_before(QKeyEvent* event);
    void key_after(QKeyEvent* event);
    // The start of the word that ends at the caret.
    int word_start() const;
    void open(bool asked);
    void insert(const QString& name);

    CodeEditor* editor_;
    Source source_;
    QCompleter* completer_;
    QStandardItemModel* model_;
    bool enabled_ = false;
};

} // namespace zfet::window
