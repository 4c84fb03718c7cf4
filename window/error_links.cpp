// Errors that point: after an error of a definition or an evaluation, the
// token of each place it names is underlined in the text that holds it
// (the editor's or the calc line's), "at (L,C)" in the message is a link,
// and a click on it or F8 puts the caret there. A place in another
// container's text opens that one first, with the question before typed
// text is replaced.
#include <QMouseEvent>
#include <QTextBlock>

#include "app/evaluate.h"
#include "window/code_editor.h"
#include "window/editor_highlighter.h"
#include "window/main_window.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

// The token at line and column (from 1) of the document: the message's
// token where the text holds it there, else the token that the rules read
// there, else the character (the one before the line's end, for a place
// past it). An empty cursor for a line the text does not have.
QTextCursor token_mark(QTextDocument* document, const app::ErrorPlace& place) {
    QTextBlock block = document->findBlockByNumber(place.line - 1);
    if (!block.isValid()) return {};
    QString line = block.text();
    int column = std::min(place.column - 1, int(line.size()));
    int length = 0;
    QString token = to_q(place.token);
    if (!token.isEmpty() && line.mid(column).startsWith(token)) {
        length = int(token.size());
    } else {
        for (const engine::token_span& t : block_tokens(block))
            if (t.start <= column && column < t.start + t.length) {
                length = t.start + t.length - column;
                break;
            }
        if (length == 0 && column < line.size()) length = 1;
        if (length == 0 && column > 0) {
            --column;
            length = 1;
        }
    }
    QTextCursor c(document);
    c.setPosition(block.position() + column);
    c.setPosition(block.position() + column + length, QTextCursor::KeepAnchor);
    return c;
}

// The link's "at (L,C)" is in the view's text (not when the message it
// was read from has gone).
bool in_view(const QPlainTextEdit* view, const app::ErrorPlace& place) {
    return place.end > place.begin && int(place.end) < view->document()->characterCount();
}

} // namespace

MainWindow::ShownError& MainWindow::shown_error(int field) {
    return field == app::CALC_RESULT ? calc_error_ : mesg_error_;
}

int MainWindow::error_link_count() const {
    const ShownError& e = last_error_field_ == app::CALC_RESULT ? calc_error_ : mesg_error_;
    return int(e.links.size());
}

void MainWindow::error_shown(int field) {
    if (!features_.error_links || (field != app::MESG_TEXTFIELD && field != app::CALC_RESULT))
        return;
    QPlainTextEdit* view = field == app::MESG_TEXTFIELD ? mesg_text_ : calc_result_;
    QString message = plain_text(view);
    ShownError& e = shown_error(field);
    last_error_field_ = field;
    next_error_link_ = 0;
    // The same error again (on every tick, say): its marks have moved with
    // the typing since.
    if (message == e.message && !e.links.empty()) return;
    clear_error_links(field);
    e.message = message;
    for (app::ErrorPlace& p : app::error_places(from_q(message))) {
        app::PlaceText text = app::place_text(app_, p.source);
        if (text.field < 0 && !engine::exists(text.container)) continue;
        e.links.push_back({std::move(p), text, {}});
    }
    mark_error_links(field);
    show_error_links(field);
}

void MainWindow::clear_error_links(int field) {
    ShownError& e = shown_error(field);
    if (e.links.empty() && e.message.isEmpty()) return;
    e.links.clear();
    e.message.clear();
    QPlainTextEdit* view = field == app::CALC_RESULT ? calc_result_ : mesg_text_;
    view->setExtraSelections({});
    view->viewport()->unsetCursor();
    mark_error_links(field);
}

void MainWindow::mark_error_links(int field) {
    for (ErrorLink& l : shown_error(field).links) {
        if (l.text.field < 0 || !l.mark.isNull()) continue;
        CodeEditor* editor = l.text.field == app::MAIN_TEXTFIELD ? main_text_ : calc_input_;
        l.mark = token_mark(editor->document(), l.place);
    }
    // Each editor shows the marks of both messages.
    for (CodeEditor* editor : {main_text_, calc_input_}) {
        int holder = editor == main_text_ ? app::MAIN_TEXTFIELD : app::CALC_INPUT;
        std::vector<QTextCursor> marks;
        for (const ShownError* e : {&mesg_error_, &calc_error_})
            for (const ErrorLink& l : e->links)
                if (l.text.field == holder && !l.mark.isNull()) marks.push_back(l.mark);
        editor->set_error_marks(std::move(marks));
    }
}

void MainWindow::show_error_links(int field) {
    QPlainTextEdit* view = field == app::CALC_RESULT ? calc_result_ : mesg_text_;
    QList<QTextEdit::ExtraSelection> links;
    for (const ErrorLink& l : shown_error(field).links) {
        if (!in_view(view, l.place)) continue;
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(view->document());
        s.cursor.setPosition(int(l.place.begin));
        s.cursor.setPosition(int(l.place.end), QTextCursor::KeepAnchor);
        s.format.setForeground(link_colour(view->palette()));
        s.format.setFontUnderline(true);
        s.format.setAnchor(true);
        links << s;
    }
    view->setExtraSelections(links);
    view->viewport()->setMouseTracking(!links.isEmpty());
}

bool MainWindow::error_link_event(QObject* watched, QEvent* event) {
    int field = watched == mesg_text_->viewport()     ? app::MESG_TEXTFIELD
                : watched == calc_result_->viewport() ? app::CALC_RESULT
                                                      : -1;
    if (field < 0) return false;
    ShownError& e = shown_error(field);
    if (e.links.empty()) return false;
    QPlainTextEdit* view = field == app::CALC_RESULT ? calc_result_ : mesg_text_;
    QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    int hit = -1;
    for (std::size_t i = 0; i < e.links.size(); ++i) {
        if (!in_view(view, e.links[i].place)) continue;
        QTextCursor from(view->document()), to(view->document());
        from.setPosition(int(e.links[i].place.begin));
        to.setPosition(int(e.links[i].place.end));
        QRect a = view->cursorRect(from), b = view->cursorRect(to);
        if (QRect(a.topLeft(), QPoint(b.left(), a.bottom())).contains(at)) hit = int(i);
    }
    if (event->type() == QEvent::MouseMove) {
        if (hit >= 0) {
            view->viewport()->setCursor(Qt::PointingHandCursor);
        } else {
            view->viewport()->setCursor(Qt::IBeamCursor);
        }
        return false;
    }
    if (hit < 0 || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
    go_to_error_link(field, std::size_t(hit));
    return true;
}

void MainWindow::go_to_error_link(int field, std::size_t index) {
    ShownError& e = shown_error(field);
    if (index >= e.links.size()) return;
    last_error_field_ = field;
    next_error_link_ = index + 1;
    const ErrorLink& l = e.links[index];
    auto jump = [this](CodeEditor* editor, const QTextCursor& mark) {
        focus(editor == main_text_ ? app::MAIN_TEXTFIELD : app::CALC_INPUT);
        QTextCursor c(editor->document());
        c.setPosition(mark.isNull() ? 0 : mark.selectionStart());
        editor->setTextCursor(c);
        editor->ensureCursorVisible();
    };
    if (l.text.field >= 0) {
        jump(l.text.field == app::MAIN_TEXTFIELD ? main_text_ : calc_input_, l.mark);
        return;
    }
    // Another container's text comes into the editor first, which may clear
    // the message and its links: what is needed is copied.
    auto open = [this, field, index, place = l.place, c = l.text.container, jump] {
        app::Operation op(app_);
        if (!app::show_container(app_, c)) return;
        ShownError& now = shown_error(field);
        if (index >= now.links.size() || now.links[index].text.container != c) {
            // The message went with the old text; the mark stays until the
            // message field shows another.
            now.links.clear();
            now.message = plain_text(field == app::CALC_RESULT ? calc_result_ : mesg_text_);
            now.links.push_back({place, {}, {}});
        }
        ErrorLink& link = now.links[index < now.links.size() ? index : 0];
        link.text = {app::MAIN_TEXTFIELD, {}};
        link.mark = {};
        mark_error_links(field);
        show_error_links(field);
        jump(main_text_, link.mark);
    };
    if (!app::wait_for_operation(app_, open)) open();
}

void MainWindow::next_error() {
    int field = last_error_field_;
    if (field < 0) return;
    if (shown_error(field).links.empty()) {
        field = field == app::CALC_RESULT ? app::MESG_TEXTFIELD : app::CALC_RESULT;
        next_error_link_ = 0;
    }
    std::size_t n = shown_error(field).links.size();
    if (n == 0) return;
    go_to_error_link(field, next_error_link_ % n);
}

} // namespace zfet::window
