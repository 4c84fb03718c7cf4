// Highlighting of the editor and the calc line by the engine's own token
// rules (engine::tokenize_line, which any thread may call while an
// evaluation runs), with colours made from the palette so that they read
// on its base colour, light or dark. Each block keeps the tokenizer's state
// after it (an open block comment or text), so that a change re-reads only
// the blocks whose start state changes. A change that reaches far (a
// document opened, a comment opened above many lines) is highlighted at
// once for a screenful of blocks from where it starts, and the rest a
// slice at a time from the event loop, so that the window shows the text
// as soon as it would without colours.
#pragma once

#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <climits>
#include <vector>

#include "engine/api.h"

namespace zfet::window {

// What a token is shown as: the tokenizer's kinds, and names split into
// the outsiders the application knows and the others.
enum class Shown : int {
    comment,
    number,
    text,
    character,
    keyword,
    constant,
    function,
    symbol,
    name,
    member,
    invalid,
    outsider,
    COUNT,
};
constexpr int SHOWN_COUNT = int(Shown::COUNT);

// The formats of the kinds on the palette; a name has none of its own.
std::array<QTextCharFormat, SHOWN_COUNT> token_formats(const QPalette& palette);
// The colour that the underline of an error and an unmatched bracket take.
QColor error_colour(const QPalette& palette);
// The palette's link colour, made to read on its base colour.
QColor link_colour(const QPalette& palette);

// How a token is shown: its kind, an outsider for a name the application
// gives the language.
Shown shown_as(const engine::token_span& token, const QString& line);

// Block states: the tokenizer's state after the block, -1 for a block not
// read yet.
int encode_state(engine::token_state state);
engine::token_state decode_state(int state);
// The state before the block: the one its predecessor keeps, read from the
// nearest block above that keeps one when it does not.
engine::token_state state_before(const QTextBlock& block);
// The tokens of the block.
std::vector<engine::token_span> block_tokens(const QTextBlock& block);

class Highlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    // A child of the document.
    Highlighter(QTextDocument* document, const QPalette& palette);
    ~Highlighter() override;
    // New colours, for all the text.
    void set_palette(const QPalette& palette);
    // Every block is highlighted as the text now reads.
    bool done() const { return pending_.isNull(); }
    // Formats are being set: the document's changes meanwhile are no
    // changes of its text.
    bool reading() const { return reading_; }

  protected:
    void highlightBlock(const QString& text) override;

  private:
    static constexpr int NONE = INT_MAX;
    static int block_of(const QTextCursor& c);
    void read_change(int from, int added);
    // Reads the blocks first to last, and those after them that their
    // states reach, up to the block limit.
    void read_from(int first, int last, int limit);
    void read_slices();
    // The blocks from this one on wait for the slices.
    void wait_from(int block);

    std::array<QTextCharFormat, SHOWN_COUNT> formats_;
    std::vector<engine::token_span> tokens_;
    // The first block that waits (null: none waits) and the last whose text
    // changed and that waits; cursors, so that they move with the text.
    QTextCursor pending_, dirty_end_;
    // The last block that the reading under way may highlight, and the last
    // one it did.
    int limit_ = NONE;
    int last_read_ = -1;
    bool reading_ = false;
    QTimer slices_;
    QObject* watcher_ = nullptr; // the receiver of the document's changes
};

} // namespace zfet::window
