// The reference read into topics, and the help window.
#include "window/help_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "docs/tools/reference_text.h"
#include "docs/tools/vocabulary.h"

namespace zfet::window {

namespace {

// The list's rows keep their topic's index; a group's title row keeps -1.
constexpr int TOPIC_ROLE = Qt::UserRole;

QString q(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A text of the source as HTML: `code` set as code.
QString html(const std::string& text) {
    // Escaping comes before the tags are put in, or the tags themselves would be escaped and shown
    // as text. Backquotes pass through the escaping unchanged, so the loop still finds them.
    QString escaped = q(text).toHtmlEscaped(), out;
    bool code = false;
    for (QChar c : escaped) {
        if (c == QLatin1Char('`')) {
            out += code ? QStringLiteral("</code>") : QStringLiteral("<code>");
            code = !code;
        } else {
            out += c;
        }
    }
    // An odd number of backquotes leaves the code element open; closing it here keeps the text
    // that follows on the page out of it.
    if (code) out += QStringLiteral("</code>");
    return out;
}

// Escapes its argument itself, so callers pass plain text; text already escaped would show its
// entities.
QString pre(const QString& text) {
    return QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>");
}

QString page_of(const reference::Entry& e, const QString& group) {
    QString p;
    for (const std::string& s : e.syntax)
        p += QStringLiteral("<h3><code>") + q(s).toHtmlEscaped() + QStringLiteral("</code></h3>");
    p += QStringLiteral("<p>") + html(e.summary) + QStringLiteral("</p>");
    for (const std::string& d : e.details)
        p += QStringLiteral("<p>") + html(d) + QStringLiteral("</p>");
    // Appends a titled list to the page under construction, and nothing at all for an empty one,
    // so that no heading stands alone.
    auto items = [&p](const char* title, const std::vector<reference::Item>& list) {
        if (list.empty()) return;
        p += QStringLiteral("<p><b>") + QString::fromLatin1(title) + QStringLiteral("</b></p><ul>");
        for (const reference::Item& i : list)
            p += QStringLiteral("<li><i>") + html(i.label) + QStringLiteral("</i>: ") +
                 html(i.text) + QStringLiteral("</li>");
        p += QStringLiteral("</ul>");
    };
    items("Kinds", e.kinds);
    items("Errors", e.errors);
    for (const reference::Example& x : e.examples) {
        QString output;
        // A line that reads exactly "<blank>" in the source stands for an empty line of output.
        for (const std::string& line : x.output)
            output += (line == "<blank>" ? QString() : q(line)) + QLatin1Char('\n');
        p += QStringLiteral("<p><b>Example</b></p>") + pre(q(x.input)) + pre(output);
    }
    p += QStringLiteral("<p><i>") + group.toHtmlEscaped() + QStringLiteral("</i></p>");
    return p;
}

} // namespace

// Builds the topics in the order of the groups, so that the topics of one group lie side by side,
// as the list in the help window needs. The vocabulary is read first, because functions_ must be
// filled before a topic can be marked as a function.
Reference::Reference() : groups_(reference::built_in_groups()) {
    reference::Vocabulary v = reference::vocabulary(groups_);
    for (const std::string& s : v.keywords)
        keywords_ << q(s);
    for (const std::string& s : v.constants)
        constants_ << q(s);
    for (const std::string& s : v.functions)
        functions_ << q(s);
    for (const reference::Group& g : groups_) {
        for (const reference::Entry& e : g.entries) {
            Topic t;
            t.group = q(g.title);
            // An entry without a syntax must have at least one name, which then serves as its
            // title.
            t.title = e.syntax.empty() ? q(e.names.front()) : q(e.syntax.front());
            for (const std::string& n : e.names) {
                // The names of a Row entry are turned into their symbols first; a name that yields
                // an empty word is left out, so the entry cannot be looked up by it.
                QString word =
                    q(e.kind == reference::EntryKind::Row ? reference::row_symbol(n) : n);
                if (!word.isEmpty()) t.words << word;
            }
            for (const std::string& s : e.syntax)
                t.signature += (t.signature.isEmpty() ? QString() : QStringLiteral("\n")) + q(s);
            t.summary = q(e.summary);
            t.function = std::any_of(t.words.begin(), t.words.end(),
                                     [this](const QString& w) { return functions_.contains(w); });
            t.page = page_of(e, t.group);
            // The index is taken before the topic is appended, so it is the place the topic is
            // about to get: 0 for the first.
            int index = int(topics_.size());
            for (const QString& w : t.words)
                by_word_.emplace(w, index); // the first entry of a word keeps it
            // The move comes last, since the words of t are still read by the loop above.
            topics_.push_back(std::move(t));
        }
    }
}

// The word must match exactly, case included, unlike the search in the window.
int Reference::topic_of(const QString& word) const {
    auto found = by_word_.find(word);
    return found == by_word_.end() ? -1 : found->second;
}

// Only a reference to the topics is kept, so the Reference must outlive the window.
HelpWindow::HelpWindow(const Reference& reference, QWidget* parent)
    : QWidget(parent, Qt::Window), reference_(reference) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(tr("Zendravoxil Calculator Help"));
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("help_search"));
    search->setPlaceholderText(tr("Search the reference"));
    search->setClearButtonEnabled(true);
    topics = new QListWidget;
    topics->setObjectName(QStringLiteral("help_topics"));
    page = new QTextBrowser;
    page->setObjectName(QStringLiteral("help_page"));
    page->setOpenLinks(false);
    auto* left = new QWidget;
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("&Search:"));
    label->setBuddy(search);
    column->addWidget(label);
    column->addWidget(search);
    column->addWidget(topics);
    auto* split = new QSplitter;
    split->addWidget(left);
    split->addWidget(page);
    split->setStretchFactor(1, 2);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(split);
    resize(820, 560);
    connect(search, &QLineEdit::textChanged, this, [this](const QString& s) { filter(s); });
    // The page follows the current row. No row (-1) gives a null item, and a group's title row
    // holds -1, so both empty the page.
    connect(topics, &QListWidget::currentRowChanged, this, [this](int row) {
        QListWidgetItem* item = topics->item(row);
        int topic = item != nullptr ? item->data(TOPIC_ROLE).toInt() : -1;
        page->setHtml(topic >= 0 ? reference_.topics()[std::size_t(topic)].page : QString());
    });
    // Enter in the search line goes to the first topic found.
    connect(search, &QLineEdit::returnPressed, this, [this] {
        // Title rows are skipped; when the search found nothing, the focus stays in the search
        // line.
        for (int r = 0; r < topics->count(); ++r)
            if (topics->item(r)->data(TOPIC_ROLE).toInt() >= 0) {
                topics->setCurrentRow(r);
                topics->setFocus();
                return;
            }
    });
    filter({});
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Esc closes it, as it does a dialog.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Rebuilds the list for the search text and selects the earlier topic again if it is still listed.
// What is kept is the index of the topic, not its row, because rows shift with each search; it
// must be read before the list is cleared.
void HelpWindow::filter(const QString& text) {
    QString want = text.trimmed();
    int keep = selected();
    topics->clear();
    QString group;
    const std::vector<Topic>& all = reference_.topics();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Topic& t = all[i];
        // Titles and summaries match on any part, words and symbols only as a whole; case never
        // matters.
        bool found = want.isEmpty() || t.title.contains(want, Qt::CaseInsensitive) ||
                     t.summary.contains(want, Qt::CaseInsensitive) ||
                     std::any_of(t.words.begin(), t.words.end(), [&want](const QString& w) {
                         return w.compare(want, Qt::CaseInsensitive) == 0;
                     });
        if (!found) continue;
        // A title row is added only once a topic of its group is found, so no group appears empty.
        // If topics 1 (group A) and 2 (group B) match, the rows hold -1, 1, -1, 2.
        if (t.group != group) {
            group = t.group;
            auto* title = new QListWidgetItem(group, topics);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setFlags(Qt::NoItemFlags);
            title->setData(TOPIC_ROLE, -1);
        }
        auto* item = new QListWidgetItem(QStringLiteral("  ") + t.title, topics);
        item->setData(TOPIC_ROLE, int(i));
        item->setToolTip(t.summary);
    }
    select(keep);
}

// The test for topic >= 0 keeps -1 from matching a title row.
void HelpWindow::select(int topic) {
    for (int r = 0; r < topics->count(); ++r)
        if (topics->item(r)->data(TOPIC_ROLE).toInt() == topic && topic >= 0) {
            topics->setCurrentRow(r);
            topics->scrollToItem(topics->item(r), QAbstractItemView::PositionAtCenter);
            return;
        }
    topics->setCurrentRow(-1);
    // Cleared directly, since the list signals only a change of the current row.
    page->clear();
}

int HelpWindow::selected() const {
    QListWidgetItem* item = topics->currentItem();
    return item != nullptr ? item->data(TOPIC_ROLE).toInt() : -1;
}

void HelpWindow::show_word(const QString& word) {
    int topic = reference_.topic_of(word);
    if (topic >= 0 || !search->text().isEmpty()) {
        // The signal is held back so that the list is rebuilt once, by the call below. The whole
        // list is needed, or the topic might have no row to select.
        search->blockSignals(true);
        search->clear();
        search->blockSignals(false);
        filter({});
    }
    // An unknown word leaves the selected topic in place; with none selected, topic 0 is shown.
    select(topic >= 0 ? topic : (selected() >= 0 ? selected() : 0));
}

} // namespace zfet::window
