// The editor's features and their View-menu switches: highlighting with
// the matching brackets, the line numbers, completion, and the help with
// the built-ins' tooltips. The errors that point are in error_links.cpp.
#include <QSettings>
#include <QTextBlock>

#include "app/outsiders.h"
#include "window/code_editor.h"
#include "window/completion.h"
#include "window/editor_highlighter.h"
#include "window/help_window.h"
#include "window/main_window.h"
#include "window/qt_text.h"

namespace zfet::window {

namespace {

// The token at a place of a block: the one that holds it, else the one
// that ends there (the caret just after a word).
std::optional<engine::token_span> token_at(const QTextCursor& cursor) {
    // A token that holds the column wins over one that ends there. With tokens at 0 to 3 and 3 to
    // 4, ends excluded, column 3 gives the second; with 0 to 3 and 4 to 5 it gives the first.
    if (cursor.isNull()) return std::nullopt;
    int column = cursor.positionInBlock();
    std::optional<engine::token_span> ending;
    for (const engine::token_span& t : block_tokens(cursor.block())) {
        if (t.start <= column && column < t.start + t.length) return t;
        if (t.start + t.length == column) ending = t;
    }
    return ending;
}

// The token's start counts from its block, so the cursor must be in the block the token was found
// in.
QString token_text(const QTextCursor& cursor, const engine::token_span& t) {
    return cursor.block().text().mid(t.start, t.length);
}

// -1 is Qt's value for a block without a state. state_before trusts any state from 0 up, and with
// no highlighter to renew them, states left behind would go wrong after an edit; without them it
// reads on from the first block.
void forget_block_states(QTextDocument* document) {
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
        b.setUserState(-1);
}

} // namespace

// Brings both editors in line with features_. It can run any number of times: what is missing is
// made, what is no longer wanted is dropped, and the rest stays.
void MainWindow::apply_features() {
    const EditorFeatures& f = features_;
    struct Code {
        CodeEditor* editor;
        // Pointers to the window's own members, so that the loop can make and clear them in place.
        Highlighter** highlighter;
        Completion** completion;
        int field;
    };
    for (const Code& c :
         {Code{main_text_, &main_highlighter_, &main_completion_, app::MAIN_TEXTFIELD},
          Code{calc_input_, &calc_highlighter_, &calc_completion_, app::CALC_INPUT}}) {
        CodeEditor* editor = c.editor;
        if (f.highlighting && *c.highlighter == nullptr) {
            *c.highlighter = new Highlighter(editor->document(), editor->palette());
        } else if (!f.highlighting && *c.highlighter != nullptr) {
            drop_highlighter(c.highlighter);
            forget_block_states(editor->document());
        }
        // Read only now, after the highlighter may have been made or dropped. The hook below keeps
        // this pointer by value, so it has to be set again on each pass; after a drop it holds
        // null and does nothing.
        Highlighter* h = *c.highlighter;
        editor->palette_changed = [h, editor] {
            if (h != nullptr) h->set_palette(editor->palette());
        };
        editor->set_bracket_matching(f.highlighting);
        // Made when first switched on and then kept: switching off only disables it. The field is
        // copied into the lambda because c ends with the loop.
        if (f.completion && *c.completion == nullptr)
            *c.completion = new Completion(editor, [this, field = c.field](int line, int column) {
                return completion_items(field, line, column);
            });
        if (*c.completion != nullptr) (*c.completion)->set_enabled(f.completion);
        if (f.help) {
            editor->tooltip_at = [this](const QTextCursor& at) { return tooltip_at(at); };
        } else {
            editor->tooltip_at = nullptr;
        }
    }
    main_text_->set_line_numbers(f.line_numbers);
    if (!f.help && help_window_ != nullptr) help_window_->hide();
    // Switching off removes the links already shown; switching on adds none here.
    if (!f.error_links) {
        clear_error_links(app::MESG_TEXTFIELD);
        clear_error_links(app::CALC_RESULT);
    }
}

void MainWindow::drop_highlighter(Highlighter** highlighter) {
    // Deleted, it takes its formats with it, which is no edit of the text.
    Highlighter* old = *highlighter;
    *highlighter = nullptr;
    // The document reports the loss of the formats as a change while delete runs, so the flag is
    // up for just that time. The member is already null by then, and nobody can reach the dying
    // highlighter through it.
    dropping_formats_ = true;
    delete old;
    dropping_formats_ = false;
}

// Flips one switch, stores the switches and applies them. Any other command returns before the
// settings are touched.
void MainWindow::switch_feature(app::CommandId id) {
    EditorFeatures& f = features_;
    switch (id) {
        case app::CMD_HIGHLIGHTING: f.highlighting = !f.highlighting; break;
        case app::CMD_LINE_NUMBERS: f.line_numbers = !f.line_numbers; break;
        case app::CMD_ERROR_LINKS: f.error_links = !f.error_links; break;
        case app::CMD_COMPLETION: f.completion = !f.completion; break;
        case app::CMD_HELP_AND_TIPS: f.help = !f.help; break;
        default: return;
    }
    // Without settings the switch still works but is not stored.
    if (settings_) {
        write_features(*settings_, f);
        settings_->sync();
    }
    apply_features();
}

// Null for any other field, and also for an editor whose completion was never switched on.
Completion* MainWindow::completion(int field) const {
    if (field == app::MAIN_TEXTFIELD) return main_completion_;
    if (field == app::CALC_INPUT) return calc_completion_;
    return nullptr;
}

// Built at the first use, then shared by the help window, the tooltips and completion.
const Reference& MainWindow::reference() {
    if (reference_ == nullptr) reference_ = std::make_unique<Reference>();
    return *reference_;
}

void MainWindow::show_help() {
    if (!features_.help) return;
    QString word;
    if (active_ == app::MAIN_TEXTFIELD || active_ == app::CALC_INPUT) {
        auto* editor = active_ == app::MAIN_TEXTFIELD ? main_text_ : calc_input_;
        QTextCursor c = editor->textCursor();
        // Moves a copy of the cursor, not the caret. With a selection the word at its start is
        // looked up; the caret behind a word still finds it, as token_at accepts a token that ends
        // there.
        c.setPosition(c.selectionStart());
        if (std::optional<engine::token_span> t = token_at(c)) word = token_text(c, *t);
    }
    if (help_window_ == nullptr) help_window_ = new HelpWindow(reference(), this);
    help_window_->show_word(word);
    help_window_->show();
    help_window_->raise();
    help_window_->activateWindow();
}

QString MainWindow::tooltip_at(const QTextCursor& cursor) {
    std::optional<engine::token_span> t = token_at(cursor);
    if (!t) return {};
    using engine::token_kind;
    QString word = token_text(cursor, *t);
    // The tokenizer gives outsiders the kind of a plain name, so they are told apart by their id,
    // where 0 means none.
    bool outsider = t->kind == token_kind::name && app::outsider_id(from_q(word)) != 0;
    if (t->kind != token_kind::function && t->kind != token_kind::keyword &&
        t->kind != token_kind::constant && !outsider)
        return {};
    int topic = reference().topic_of(word);
    if (topic < 0) return {};
    const Topic& p = reference().topics()[std::size_t(topic)];
    QString signature = p.signature.toHtmlEscaped();
    // The line breaks go in after the escaping, which would otherwise turn the tags into text:
    // "a<b", a new line and "c" become "a&lt;b<br>c".
    signature.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style='white-space:pre'><b>") + signature +
           QStringLiteral("</b></p><p>") + p.summary.toHtmlEscaped() + QStringLiteral("</p>");
}

void MainWindow::read_names() {
    // The engine is read only while it is idle; meanwhile the names of the
    // last snapshot serve.
    if (!names_stale_ || !features_.completion || !app_.started || app_.engine_running ||
        engine_thread_.running())
        return;
    names_ = app::take_name_snapshot(app_);
    // Cleared only after a snapshot is taken, so a call that had to return above tries again at
    // the next completion.
    names_stale_ = false;
}

// Gathers the names for one place, unfiltered: Completion::open sorts them by rank and name, and
// its completer picks those that fit the prefix.
std::vector<CompletionItem> MainWindow::completion_items(int field, int line, int column) {
    read_names();
    std::vector<CompletionItem> items;
    QSet<QString> seen;
    auto add = [&](const QString& name, const QString& detail, int rank = 1) {
        // The first entry for a name wins, so a component named like a built-in hides it and keeps
        // rank 0. This is why the components are added before the rest.
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            items.push_back({name, detail, rank});
        }
    };
    // The components that the place sees come first.
    for (const app::ScopeName& n : app::names_at(names_, field, line, column)) {
        // Indexed by the kind's number, so the order here must be that of the enumerators, with
        // values from 0 to 3.
        static const char* const KINDS[] = {"component", "function", "container", "global"};
        add(to_q(n.name), tr(KINDS[int(n.kind)]), 0);
    }
    const Reference& r = reference();
    for (const QString& f : r.functions()) {
        int topic = r.topic_of(f);
        // A function without a topic gets an empty title and is shown as "function". The
        // parenthesis in the test below keeps "range" from taking the title of a longer name such
        // as "ranges(x)"; its own title leaves "(start, step, end)" as the detail.
        QString form = topic >= 0 ? r.topics()[std::size_t(topic)].title : QString();
        // The parameters of its first form: "range(start, step, end)".
        add(f, form.startsWith(f + QLatin1Char('(')) ? form.mid(f.size()) : tr("function"));
    }
    for (const QString& k : r.keywords())
        add(k, tr("keyword"));
    for (const QString& c : r.constants())
        add(c, tr("constant"));
    for (const std::u16string& o : app::outsider_names())
        add(to_q(o), tr("outsider"));
    return items;
}

} // namespace zfet::window
