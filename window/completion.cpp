// The completer of a code editor.
#include "window/completion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>
#include <algorithm>

#include "window/code_editor.h"
#include "window/editor_highlighter.h"

namespace zfet::window {

namespace {

// The role the completer matches and inserts; the shown text is the name
// with its detail.
constexpr int NAME_ROLE = Qt::UserRole;
// Letters typed before the list opens by itself.
constexpr int LETTERS_TO_OPEN = 2;
// Longer names push their details out of the column.
constexpr qsizetype MAX_NAME_COLUMN = 24;

// A character of a name, as the language reads words (its stop
// characters end them).
bool word_char(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('\\');
}

} // namespace

Completion::Completion(CodeEditor* editor, Source source)
    : QObject(editor), editor_(editor), source_(std::move(source)),
      completer_(new QCompleter(this)), model_(new QStandardItemModel(this)) {
    completer_->setModel(model_);
    completer_->setCompletionRole(NAME_ROLE);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // The text's own names first: the model is in that order.
    completer_->setModelSorting(QCompleter::UnsortedModel);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setWrapAround(false);
    completer_->setMaxVisibleItems(10);
    completer_->popup()->setObjectName(QStringLiteral("completion"));
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { insert(index.data(NAME_ROLE).toString()); });
    editor->key_before = [this](QKeyEvent* e) { return key_before(e); };
    editor->key_after = [this](QKeyEvent* e) { key_after(e); };
}

void Completion::set_enabled(bool on) {
    enabled_ = on;
    if (on) {
        completer_->setWidget(editor_);
    } else {
        completer_->popup()->hide();
    }
}

int Completion::word_start() const {
    QTextCursor c = editor_->textCursor();
    QString line = c.block().text();
    int at = c.positionInBlock();
    while (at > 0 && word_char(line[at - 1]))
        --at;
    return c.block().position() + at;
}

void Completion::complete() {
    if (enabled_) open(true);
}

void Completion::open(bool asked) {
    QTextCursor c = editor_->textCursor();
    int start = word_start();
    QString prefix = c.block().text().mid(start - c.block().position(), c.position() - start);
    if (!asked && (prefix.size() < LETTERS_TO_OPEN || !prefix[0].isLetter())) {
        completer_->popup()->hide();
        return;
    }
    // Not inside a comment or a text, nor in a number.
    QTextBlock block = c.block();
    int column = start - block.position();
    for (const engine::token_span& t : block_tokens(block)) {
        bool inside = t.start < column && column <= t.start + t.length;
        bool starts = t.start == column;
        if (!(inside || starts)) continue;
        using engine::token_kind;
        if (t.kind == token_kind::comment || t.kind == token_kind::text ||
            t.kind == token_kind::character || t.kind == token_kind::number ||
            (inside && t.kind == token_kind::member)) {
            completer_->popup()->hide();
            return;
        }
    }
    // The model anew for each opening: the names at this place.
    model_->clear();
    std::vector<CompletionItem> items = source_(block.blockNumber() + 1, column + 1);
    std::sort(items.begin(), items.end(), [](const CompletionItem& a, const CompletionItem& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        int by_case = a.name.compare(b.name, Qt::CaseInsensitive);
        return by_case != 0 ? by_case < 0 : a.name < b.name;
    });
    // The details in a column of their own, in the editor's fixed-width
    // font.
    qsizetype width = 0;
    for (const CompletionItem& i : items)
        if (i.name.startsWith(prefix, Qt::CaseInsensitive))
            width = std::max(width, std::min(i.name.size(), MAX_NAME_COLUMN));
    completer_->popup()->setFont(editor_->font());
    for (const CompletionItem& i : items) {
        auto* row = new QStandardItem(i.detail.isEmpty() ? i.name
                                                         : i.name.leftJustified(width) +
                                                               QStringLiteral("  ") + i.detail);
        row->setData(i.name, NAME_ROLE);
        row->setEditable(false);
        model_->appendRow(row);
    }
    completer_->setCompletionPrefix(prefix);
    // A word typed whole needs no list, unless asked.
    if (completer_->completionCount() == 0 || (!asked && completer_->completionCount() == 1 &&
                                               completer_->currentCompletion() == prefix)) {
        completer_->popup()->hide();
        return;
    }
    completer_->popup()->setCurrentIndex(completer_->completionModel()->index(0, 0));
    QRect r = editor_->cursorRect();
    QAbstractItemView* popup = completer_->popup();
    r.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8);
    r.translate(editor_->viewport()->pos());
    completer_->complete(r);
}

void Completion::insert(const QString& name) {
    QTextCursor c = editor_->textCursor();
    c.setPosition(word_start(), QTextCursor::KeepAnchor);
    c.insertText(name);
    editor_->setTextCursor(c);
}

bool Completion::key_before(QKeyEvent* event) {
    if (!enabled_ || !completer_->popup()->isVisible()) return false;
    // The completer's list takes these itself; the editor leaves them.
    switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: event->ignore(); return true;
        default: return false;
    }
}

void Completion::key_after(QKeyEvent* event) {
    if (!enabled_) return;
    bool visible = completer_->popup()->isVisible();
    QString typed = event->text();
    bool in_word = !typed.isEmpty() && word_char(typed.back());
    bool erasing = event->key() == Qt::Key_Backspace;
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return;
    if (in_word || (visible && erasing)) {
        open(false);
    } else if (visible) {
        completer_->popup()->hide();
    }
}

} // namespace zfet::window
