// The code editor's gutter, brackets, error marks and hooks.
#include "window/code_editor.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>

#include "window/editor_highlighter.h"

namespace zfet::window {

namespace {

// Room left and right of the numbers, in pixels.
constexpr int GUTTER_PADDING = 4;

// The widget holds nothing but a pointer to its editor and hands both its size and its painting
// back to it, because the geometry of the text blocks comes from protected members of
// QPlainTextEdit. It is a child of the editor, so it cannot outlive it.
class Gutter : public QWidget {
  public:
    explicit Gutter(CodeEditor* editor) : QWidget(editor), editor_(editor) {
        setObjectName(QStringLiteral("line_numbers"));
    }
    QSize sizeHint() const override { return {editor_->gutter_width(), 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override { editor_->paint_gutter(event); }

  private:
    CodeEditor* editor_;
};

// The zero result doubles as the test for "not a bracket", which bracket_of and match_brackets
// rely on.
char16_t partner(char16_t c) {
    switch (c) {
        case u'(': return u')';
        case u'[': return u']';
        case u'{': return u'}';
        case u')': return u'(';
        case u']': return u'[';
        case u'}': return u'{';
        default: return 0;
    }
}

bool opening(char16_t c) {
    return c == u'(' || c == u'[' || c == u'{';
}

// The bracket that a token is, or 0.
char16_t bracket_of(const engine::token_span& t, const QString& line) {
    // Only a symbol token of one character counts, so a bracket inside a longer token, or in a
    // token of another kind, gives 0.
    if (t.kind != engine::token_kind::symbol || t.length != 1) return 0;
    char16_t c = line[t.start].unicode();
    return partner(c) != 0 ? c : 0;
}

// t is the share of a: 0.6 gives 60 percent of a and 40 percent of b. The alpha of both colours is
// dropped and the result is opaque.
QColor mixed(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() * t + b.redF() * (1 - t)),
                            float(a.greenF() * t + b.greenF() * (1 - t)),
                            float(a.blueF() * t + b.blueF() * (1 - t)));
}

} // namespace

// Finds the token at the position, then walks away from it, to the right for an opening bracket
// and to the left for a closing one. depth counts the brackets of the same kind still open in
// between. In "(a(b))" from position 0, the inner bracket raises depth to 1, the first closing one
// at 4 lowers it to 0, and the one at 5 meets 0 and is returned.
int matching_bracket(const QTextDocument* document, int position) {
    QTextBlock block = document->findBlock(position);
    if (!block.isValid()) return -2;
    QString line = block.text();
    std::vector<engine::token_span> tokens = block_tokens(block);
    int column = position - block.position();
    std::size_t at = 0;
    while (at < tokens.size() && !(tokens[at].start == column && bracket_of(tokens[at], line)))
        ++at;
    // No token that is a bracket starts at this column. This also covers a bracket character that
    // lies within some other token.
    if (at == tokens.size()) return -2;
    char16_t mine = bracket_of(tokens[at], line), other = partner(mine);
    bool forward = opening(mine);
    int depth = 0;
    // Token by token away from it, block by block; the other kinds of
    // bracket do not count.
    for (;;) {
        if (forward) {
            for (std::size_t i = at + 1; i < tokens.size(); ++i) {
                char16_t c = bracket_of(tokens[i], line);
                if (c == mine) ++depth;
                if (c == other && depth-- == 0) return block.position() + tokens[i].start;
            }
            block = block.next();
        } else {
            for (std::size_t i = at; i-- > 0;) {
                char16_t c = bracket_of(tokens[i], line);
                if (c == mine) ++depth;
                if (c == other && depth-- == 0) return block.position() + tokens[i].start;
            }
            block = block.previous();
        }
        // The walk has left the document at its start or end without meeting the partner.
        if (!block.isValid()) return -1;
        line = block.text();
        tokens = block_tokens(block);
        // Prepares the start index for the new block. Forward, the scan begins at at + 1, and the
        // unsigned maximum plus 1 wraps to 0, the first token. Backward, it begins just below at,
        // so the size leads to the last token.
        at = forward ? std::size_t(-1) : tokens.size();
    }
}

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { update_gutter_width(); });
    // The editor reports here what it scrolls or repaints. A nonzero dy is a scroll, and the
    // gutter moves its pixels by the same amount to stay level with the text; otherwise only the
    // strip at the height of the changed rectangle is repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (gutter_ == nullptr) return;
        if (dy != 0) {
            gutter_->scroll(0, dy);
        } else {
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
        }
    });
    // The caret's line number is drawn bold, so a move of the caret can change two numbers at
    // once, and the whole gutter is repainted.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (gutter_ != nullptr) gutter_->update();
        match_brackets();
    });
}

// The members of this class are destroyed before the QPlainTextEdit part. A signal sent while that
// part is torn down would run the lambdas of the constructor on members that are already gone.
CodeEditor::~CodeEditor() {
    // What the plain editor's end reports is no longer this one's.
    disconnect(this, nullptr, this, nullptr);
}

void CodeEditor::set_line_numbers(bool on) {
    // The pointer itself is the on/off state, so a repeated call must stop here; otherwise a
    // second gutter would be made and the first left behind.
    if (on == (gutter_ != nullptr)) return;
    if (on) {
        gutter_ = new Gutter(this);
        // A child made after its parent is visible stays hidden until it is shown explicitly.
        gutter_->show();
    } else {
        delete gutter_;
        gutter_ = nullptr;
    }
    // Has to come after gutter_ is set or cleared, since the margin is chosen by that pointer.
    update_gutter_width();
}

int CodeEditor::gutter_width() const {
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    // Room for three digits at least, so that the text does not move for
    // the first hundred lines.
    digits = std::max(digits, 3);
    // With 1000 lines and a digit 8 pixels wide this is 2 * 4 + 8 * 4 = 40 pixels.
    return 2 * GUTTER_PADDING + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CodeEditor::update_gutter_width() {
    // The margin moves the text area to the right, and the gutter is laid over the room so gained.
    // Without a gutter the margin goes back to 0.
    setViewportMargins(gutter_ != nullptr ? gutter_width() : 0, 0, 0, 0);
    place_gutter();
}

void CodeEditor::place_gutter() {
    if (gutter_ == nullptr) return;
    QRect r = contentsRect();
    gutter_->setGeometry(r.left(), r.top(), gutter_width(), r.height());
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    place_gutter();
}

void CodeEditor::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The width is measured in digits of the editor's font, so it has to be worked out again.
    if (event->type() == QEvent::FontChange) update_gutter_width();
    if (event->type() == QEvent::PaletteChange) {
        // The selections hold finished colours, not palette roles, and would keep the old ones if
        // they were not rebuilt.
        update_extra_selections();
        if (palette_changed) palette_changed();
    }
}

// Walks the blocks from the first visible one downwards, adding up their heights, and stops below
// the area to be painted. A block that wraps over several rows gets one number, level with its
// first row.
void CodeEditor::paint_gutter(QPaintEvent* event) {
    QPainter painter(gutter_);
    const QPalette& p = palette();
    painter.fillRect(event->rect(), mixed(p.color(QPalette::Base), p.color(QPalette::Window), 0.5));
    QColor number = mixed(p.color(QPalette::Text), p.color(QPalette::Base), 0.6);
    int current = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    // Turns the block's place in the document into one in the viewport. It serves for the gutter
    // too, since both start at the same top edge.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int height = fontMetrics().height();
    QFont bold = font();
    bold.setBold(true);
    while (block.isValid() && top <= event->rect().bottom()) {
        int bottom = top + qRound(blockBoundingRect(block).height());
        if (block.isVisible() && bottom >= event->rect().top()) {
            bool here = block.blockNumber() == current;
            painter.setFont(here ? bold : font());
            painter.setPen(here ? p.color(QPalette::Text) : number);
            painter.drawText(0, top, gutter_->width() - GUTTER_PADDING, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

void CodeEditor::set_bracket_matching(bool on) {
    bracket_matching_ = on;
    match_brackets();
}

void CodeEditor::match_brackets() {
    std::vector<QTextCursor> found;
    bool matched = false;
    // With a selection the search is skipped, but the code after it still runs and clears the
    // brackets shown before.
    if (bracket_matching_ && !textCursor().hasSelection()) {
        int at = textCursor().position();
        // The bracket after the caret, else the one before it.
        for (int p : {at, at - 1}) {
            // Only a bracket's line is read.
            if (p < 0 || partner(document()->characterAt(p).unicode()) == 0) continue;
            int other = matching_bracket(document(), p);
            // The character looks like a bracket but is not a token of its own, for example in a
            // comment, so the other side of the caret is tried.
            if (other == -2) continue;
            auto one = [this](int position) {
                QTextCursor c(document());
                c.setPosition(position);
                c.setPosition(position + 1, QTextCursor::KeepAnchor);
                return c;
            };
            found.push_back(one(p));
            if (other >= 0) found.push_back(one(other));
            // Stays false for a bracket without a partner, which is then painted in the error
            // colour instead of the highlight colour.
            matched = other >= 0;
            break;
        }
    }
    brackets_ = std::move(found);
    bracket_matched_ = matched;
    update_extra_selections();
}

void CodeEditor::set_error_marks(std::vector<QTextCursor> marks) {
    error_marks_ = std::move(marks);
    update_extra_selections();
}

// setExtraSelections replaces the whole list, so the brackets and the error marks must be put
// together here each time either changes. Setting one kind elsewhere would wipe out the other.
void CodeEditor::update_extra_selections() {
    QList<QTextEdit::ExtraSelection> all;
    const QPalette& p = palette();
    QColor error = error_colour(p);
    for (const QTextCursor& c : brackets_) {
        QTextEdit::ExtraSelection s;
        s.cursor = c;
        QColor back = bracket_matched_ ? p.color(QPalette::Highlight) : error;
        s.format.setBackground(mixed(back, p.color(QPalette::Base), 0.4));
        s.format.setFontWeight(QFont::Bold);
        all << s;
    }
    for (const QTextCursor& c : error_marks_) {
        QTextEdit::ExtraSelection s;
        s.cursor = c;
        s.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        s.format.setUnderlineColor(error);
        all << s;
    }
    setExtraSelections(all);
}

// The tooltip event comes with viewport coordinates, which is what cursorForPosition expects. With
// a hook set the event is taken even when the text is empty, and a tooltip still showing is
// hidden.
bool CodeEditor::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip && tooltip_at) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = tooltip_at(cursorForPosition(help->pos()));
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

// When key_before takes the key, neither the editor nor key_after sees it. key_after runs once the
// editor has handled the key, so it finds the text and caret already changed.
void CodeEditor::keyPressEvent(QKeyEvent* event) {
    if (key_before && key_before(event)) return;
    QPlainTextEdit::keyPressEvent(event);
    if (key_after) key_after(event);
}

} // namespace zfet::window
