// The editor of definitions and the calc line: a plain text editor with a
// line-number gutter, the bracket that matches the one at the caret, the
// wavy underline of an error's token, and hooks for completion and
// tooltips. Each is off until the window switches it on; then the editor is
// the plain one. It declares no meta-object of its own: to the window's
// other parts, and to what looks at class names, it is a QPlainTextEdit.
#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>
#include <functional>
#include <vector>

namespace zfet::window {

class CodeEditor : public QPlainTextEdit {
  public:
    explicit CodeEditor(QWidget* parent);
    ~CodeEditor() override;

    void set_line_numbers(bool on);
    bool line_numbers() const { return gutter_ != nullptr; }
    // The gutter's width for the current line count and font.
    int gutter_width() const;
    QWidget* gutter() const { return gutter_; }

    void set_bracket_matching(bool on);
    // The brackets shown: the one at the caret and its match, or the one
    // alone when it has none; empty when there is none at the caret.
    const std::vector<QTextCursor>& brackets() const { return brackets_; }

    // The error tokens underlined; they move with the text around them.
    void set_error_marks(std::vector<QTextCursor> marks);
    const std::vector<QTextCursor>& error_marks() const { return error_marks_; }

    // The completion's part of a key: before the editor (true takes the key),
    // and after the editor took it.
    std::function<bool(QKeyEvent*)> key_before;
    std::function<void(QKeyEvent*)> key_after;
    // The tooltip's text at a place in the text; empty for none.
    std::function<QString(const QTextCursor&)> tooltip_at;
    // The palette has changed (the colours follow it).
    std::function<void()> palette_changed;

    // The gutter's painting, for the gutter widget.
    void paint_gutter(QPaintEvent* event);

  protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void update_gutter_width();
    void place_gutter();
    void match_brackets();
    void update_extra_selections();

    QWidget* gutter_ = nullptr;
    bool bracket_matching_ = false;
    std::vector<QTextCursor> brackets_;
    bool bracket_matched_ = false;
    std::vector<QTextCursor> error_marks_;
};

// The bracket that matches the one at position (one of ( ) [ ] { }, as a
// token of the language: not in a comment or a text); -1 when it has none,
// -2 when there is no bracket there.
int matching_bracket(const QTextDocument* document, int position);

} // namespace zfet::window
