// The highlighter, its colours and the block states.
#include "window/editor_highlighter.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/outsiders.h"

namespace zfet::window {

namespace {

// A change highlights this many blocks from where it starts at once: more
// than a screen shows.
constexpr int IMMEDIATE_BLOCKS = 120;
// The slices of the rest: blocks per step, and the time a slice takes
// before the event loop has its turn.
constexpr int SLICE_BLOCKS = 400;
constexpr qint64 SLICE_MS = 4;

// WCAG's relative luminance and contrast ratio: 4.5 reads as body text.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double READABLE = 4.5;

// The hue at a lightness that reads on the base: darker on a light base,
// lighter on a dark one, as far as it takes.
QColor readable(int hue, int saturation, const QColor& base) {
    bool dark = base.lightnessF() < 0.5;
    for (int l = dark ? 150 : 110; l >= 0 && l <= 255; l += dark ? 8 : -8) {
        QColor c = QColor::fromHsl(hue, saturation, l);
        if (contrast(c, base) >= READABLE) return c;
    }
    return dark ? Qt::white : Qt::black;
}

// The text colour mixed toward the base, kept readable.
QColor muted(const QColor& text, const QColor& base) {
    for (double t = 0.55; t <= 1.0; t += 0.05) {
        QColor c = QColor::fromRgbF(float(text.redF() * t + base.redF() * (1 - t)),
                                    float(text.greenF() * t + base.greenF() * (1 - t)),
                                    float(text.blueF() * t + base.blueF() * (1 - t)));
        if (contrast(c, base) >= READABLE) return c;
    }
    return text;
}

std::u16string_view view_of(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())};
}

} // namespace

std::array<QTextCharFormat, SHOWN_COUNT> token_formats(const QPalette& palette) {
    QColor base = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
    std::array<QTextCharFormat, SHOWN_COUNT> f;
    auto colour = [&](Shown s, int hue, int saturation) {
        f[std::size_t(s)].setForeground(readable(hue, saturation, base));
    };
    f[std::size_t(Shown::comment)].setForeground(muted(text, base));
    f[std::size_t(Shown::comment)].setFontItalic(true);
    colour(Shown::number, 25, 200);
    colour(Shown::constant, 25, 200);
    colour(Shown::text, 120, 200);
    colour(Shown::character, 120, 200);
    colour(Shown::keyword, 285, 200);
    f[std::size_t(Shown::keyword)].setFontWeight(QFont::Bold);
    colour(Shown::function, 215, 230);
    colour(Shown::symbol, 345, 150);
    colour(Shown::member, 190, 160);
    colour(Shown::outsider, 170, 230);
    f[std::size_t(Shown::outsider)].setFontItalic(true);
    f[std::size_t(Shown::invalid)].setForeground(error_colour(palette));
    f[std::size_t(Shown::invalid)].setUnderlineStyle(QTextCharFormat::WaveUnderline);
    f[std::size_t(Shown::invalid)].setUnderlineColor(error_colour(palette));
    return f;
}

QColor error_colour(const QPalette& palette) {
    return readable(0, 230, palette.color(QPalette::Base));
}

QColor link_colour(const QPalette& palette) {
    QColor link = palette.color(QPalette::Link), base = palette.color(QPalette::Base);
    if (contrast(link, base) >= READABLE) return link;
    return readable(link.hslHue() < 0 ? 220 : link.hslHue(), std::max(link.hslSaturation(), 160),
                    base);
}

Shown shown_as(const engine::token_span& token, const QString& line) {
    if (token.kind != engine::token_kind::name) return Shown(int(token.kind));
    std::u16string_view word =
        view_of(line).substr(std::size_t(token.start), std::size_t(token.length));
    return app::outsider_id(word) != 0 ? Shown::outsider : Shown::name;
}

int encode_state(engine::token_state state) {
    int quote = state.quote == u'"' ? 1 : state.quote == u'\'' ? 2 : 0;
    return std::min(state.comment_depth, 1 << 28) * 4 + quote;
}

engine::token_state decode_state(int state) {
    if (state < 0) return {};
    engine::token_state s;
    s.comment_depth = state / 4;
    s.quote = state % 4 == 1 ? u'"' : state % 4 == 2 ? u'\'' : 0;
    return s;
}

engine::token_state state_before(const QTextBlock& block) {
    // Back to a block that keeps its state, or the start; then forward.
    QTextBlock from = block.previous();
    while (from.isValid() && from.userState() < 0)
        from = from.previous();
    engine::token_state state =
        from.isValid() ? decode_state(from.userState()) : engine::token_state{};
    QTextBlock b = from.isValid() ? from.next() : block.document()->firstBlock();
    std::vector<engine::token_span> scratch;
    for (; b.isValid() && b != block; b = b.next()) {
        scratch.clear();
        state = engine::tokenize_line(view_of(b.text()), state, &scratch);
    }
    return state;
}

std::vector<engine::token_span> block_tokens(const QTextBlock& block) {
    std::vector<engine::token_span> tokens;
    engine::tokenize_line(view_of(block.text()), state_before(block), &tokens);
    return tokens;
}

Highlighter::Highlighter(QTextDocument* document, const QPalette& palette)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), formats_(token_formats(palette)) {
    limit_ = IMMEDIATE_BLOCKS;
    setDocument(document);
    // The changes are read here, not by the base class, which would read
    // every block a change holds at once.
    disconnect(document, &QTextDocument::contentsChange, this, nullptr);
    watcher_ = new QObject(this);
    connect(document, &QTextDocument::contentsChange, watcher_,
            [this](int from, int, int added) { read_change(from, added); });
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, [this] { read_slices(); });
}

Highlighter::~Highlighter() {
    // The base class takes its formats away, which the document reports as
    // a change: no longer this one's to read.
    delete watcher_;
    slices_.stop();
}

void Highlighter::set_palette(const QPalette& palette) {
    formats_ = token_formats(palette);
    limit_ = NONE;
    rehighlight();
}

int Highlighter::block_of(const QTextCursor& c) {
    return c.isNull() ? NONE : c.block().blockNumber();
}

void Highlighter::wait_from(int block) {
    if (block >= block_of(pending_)) return;
    pending_ = QTextCursor(document()->findBlockByNumber(block));
    if (!slices_.isActive()) slices_.start();
}

void Highlighter::read_from(int first, int last, int limit) {
    // The formats set come back as changes of the document: they are none
    // of the text's.
    reading_ = true;
    limit_ = limit;
    // Each changed block is read; the state that one leaves carries the
    // reading on to the next ones while it differs from before.
    for (int k = first; k <= last;) {
        last_read_ = -1;
        rehighlightBlock(document()->findBlockByNumber(k));
        k = std::max(k, last_read_) + 1;
    }
    reading_ = false;
}

void Highlighter::read_change(int from, int added) {
    if (reading_) return;
    QTextDocument* d = document();
    QTextBlock first = d->findBlock(from), last = d->findBlock(from + added);
    if (!first.isValid()) return;
    if (!last.isValid()) last = d->lastBlock();
    int f = first.blockNumber(), l = last.blockNumber();
    if (l > block_of(dirty_end_) || dirty_end_.isNull()) dirty_end_ = QTextCursor(last);
    // A block before it waits: the slices come to this one in order.
    if (block_of(pending_) < f) return;
    int stop = std::min(l, f + IMMEDIATE_BLOCKS);
    read_from(f, stop, f + IMMEDIATE_BLOCKS);
    if (l > stop) wait_from(stop + 1);
}

void Highlighter::read_slices() {
    QElapsedTimer took;
    took.start();
    while (!pending_.isNull() && took.elapsed() < SLICE_MS) {
        int p = block_of(pending_);
        int dirty = dirty_end_.isNull() ? -1 : block_of(dirty_end_);
        read_from(p, std::max(p, std::min(dirty, p + SLICE_BLOCKS)), p + SLICE_BLOCKS);
    }
    if (pending_.isNull()) slices_.stop();
}

void Highlighter::highlightBlock(const QString& text) {
    QTextBlock block = currentBlock();
    int n = block.blockNumber();
    // Beyond the reach of this reading, or after a block that waits: this
    // one waits too. A block that was highlighted keeps its colours and its
    // state until then, so that the reading stops here.
    if (n > limit_ || n > block_of(pending_)) {
        wait_from(n);
        int before = block.userState();
        if (before >= 0)
            for (const QTextLayout::FormatRange& r : block.layout()->formats())
                setFormat(r.start, r.length, r.format);
        setCurrentBlockState(before);
        return;
    }
    last_read_ = n;
    if (n == block_of(dirty_end_)) dirty_end_ = QTextCursor();
    if (n == block_of(pending_)) {
        // What waits now starts after this block: the changed blocks that
        // follow, if any; the blocks that this one's state reaches are read
        // on from here.
        if (!dirty_end_.isNull() && block.next().isValid()) {
            pending_ = QTextCursor(block.next());
        } else {
            pending_ = QTextCursor();
        }
    }
    tokens_.clear();
    engine::token_state state =
        engine::tokenize_line(view_of(text), decode_state(previousBlockState()), &tokens_);
    for (const engine::token_span& t : tokens_) {
        Shown s = shown_as(t, text);
        if (s != Shown::name) setFormat(t.start, t.length, formats_[std::size_t(s)]);
    }
    setCurrentBlockState(encode_state(state));
}

} // namespace zfet::window
