// Positioned text: lchar chains, their positions, comparisons and
// conversions, the scratch chain and the source-name table.
#include "support/lchar.h"

#include "support/memory.h"
#include "support/text.h"

#include <algorithm>
#include <cstring>

namespace zfet {

namespace {

// Builds, measures, compares and converts text held as doubly linked characters that carry a line,
// a column and a source index. Text enters through fresh nodes, a caller's array or the one
// scratch chain, and leaves as wide or narrow text in a shared buffer, a caller's buffer or a new
// block. Source names live in a table, and the characters store just a slot number, which
// source_name resolves later. The table, the scratch chain and the shared buffers are file-wide
// state that persists between calls until release_text_storage frees and resets it.
constexpr unsigned SOURCE_SLOTS = 1000;
constexpr unsigned LAST_SOURCE_SLOT = SOURCE_SLOTS - 1;

// Slot 0 stays empty so that source 0 can mean "no name".
char16_t* source_names[SOURCE_SLOTS] = {};
// The slot the next new name goes to; it starts at 1 and stops growing at LAST_SOURCE_SLOT, so it
// is always a valid index.
unsigned source_count = 1;

// The scratch chain of lchar_from_narrow; it only grows.
lchar* scratch_start = nullptr;
// Counts every lchar linked in the scratch chain, the one for the terminator included, so it can
// hold scratch_nodes - 1 characters.
int scratch_nodes = 0;

// The shared results of lchar_to_wide and lchar_to_narrow, with their room in
// characters (terminator not counted).
char16_t* wide_buffer = nullptr;
std::size_t wide_room = 0;
char* narrow_buffer = nullptr;
std::size_t narrow_room = 0;

// Returned in place of the shared buffers when those cannot grow, so callers get a terminated text
// and not null.
char16_t empty_wide[1] = {0};
char empty_narrow[1] = {0};

// Pool nodes may hold bytes of an earlier use, so the node is zeroed; that makes it a terminator
// with no links and no position.
lchar* new_lchar() {
    auto* c = static_cast<lchar*>(node_take(sizeof(lchar), "lchar"));
    if (c != nullptr) std::memset(c, 0, sizeof(lchar));
    return c;
}

// A range ends at its end lchar, at a zero character or where the links stop;
// every walk below obeys the same rule, so malformed views stay harmless.
inline bool inside(const lchar* c, const lchar* end) {
    return !at_end(c, end);
}

// The unit source of the comparison walk: lchar ranges, wide and narrow texts.
struct LcharUnits {
    const lchar* c;
    const lchar* end;
    // The end is tested by address before the character is read, so a null end simply means that
    // the zero character decides.
    bool more() const { return inside(c, end); }
    char16_t unit() const { return c->ch; }
    void step() { c = c->next; }
};

struct WideUnits {
    const char16_t* p;
    bool more() const { return *p != 0; }
    char16_t unit() const { return *p; }
    void step() { ++p; }
};

struct NarrowUnits {
    const char* p;
    bool more() const { return *p != 0; }
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 compares as 0x00E9, where
    // a signed char would widen to 0xFFE9.
    char16_t unit() const { return static_cast<unsigned char>(*p); }
    void step() { ++p; }
};

// Both sources are taken by value, so stepping them leaves the caller's ranges alone. When one
// text is a prefix of the other, the shorter is smaller: "ab" against "abc" gives -1 once a runs
// out while b still has a unit.
template <typename A, typename B> int compare_units(A a, B b) {
    for (;;) {
        if (!a.more()) return b.more() ? -1 : 0;
        if (!b.more()) return 1;
        if (a.unit() != b.unit()) return a.unit() < b.unit() ? -1 : 1;
        a.step();
        b.step();
    }
}

// Grows a shared buffer to hold n characters; false (old buffer kept) when
// memory runs out.
template <typename T> bool grow(T*& buffer, std::size_t& room, std::size_t n, const char* tag) {
    // The null test matters for n = 0: room is 0 before the first allocation too, and the buffer
    // must still get space for its terminator.
    if (buffer != nullptr && n <= room) return true;
    // The block may move here, so a pointer returned by an earlier conversion is no longer valid
    // after the buffer grows.
    void* p = mem_resize(buffer, static_cast<long long>((n + 1) * sizeof(T)), tag);
    if (p == nullptr) return false;
    buffer = static_cast<T*>(p);
    room = n;
    return true;
}

// Links c after last (the first lchar starts the chain).
void append(lstring& s, lchar*& last, lchar* c) {
    if (last == nullptr) {
        s.start = c;
    } else {
        last->next = c;
        c->prev = last;
    }
    last = c;
}

// The index of a source name already entered, else 0 (nothing is entered).
std::uint16_t known_source(const char16_t* name) {
    if (name == nullptr || name[0] == 0) return 0;
    // Scans the whole table and skips empty slots; starting at 1 keeps 0 free to mean "not found".
    for (unsigned i = 1; i < SOURCE_SLOTS; ++i)
        if (source_names[i] != nullptr && wide_compare(source_names[i], name) == 0)
            return static_cast<std::uint16_t>(i);
    return 0;
}

} // namespace

lstring lchar_new(int count) {
    if (count < 0) count = 0;
    lstring s;
    lchar* last = nullptr;
    constexpr std::size_t RUN = 1024;
    static_assert(node_stride(sizeof(lchar)) == sizeof(lchar), "a run of lchars is an array");
    for (int i = 0; i <= count;) {
        // The chain comes in runs from the pool, each zeroed at once.
        std::size_t want = std::min<std::size_t>(RUN, std::size_t(count - i) + 1), got = 0;
        auto* run = static_cast<lchar*>(node_take_run(sizeof(lchar), want, &got));
        if (run == nullptr) {
            lchar_free(s.start, nullptr);
            return {};
        }
        std::memset(run, 0, got * sizeof(lchar));
        for (std::size_t j = 0; j < got; ++j)
            append(s, last, run + j);
        i += int(got);
    }
    return s;
}

void lchar_free(lchar* start, lchar* end) {
    if (end != nullptr) return;
    while (start != nullptr) {
        // The link must be read before node_give, which may reuse the node's bytes for its own
        // list.
        lchar* next = start->next;
        node_give(start, sizeof(lchar), "lchar");
        start = next;
    }
}

lstring lchar_from_wide(lchar* old_start, lchar* old_end, const char16_t* text,
                        const char16_t* source_name) {
    lchar_free(old_start, old_end);
    return lchar_from_units(text, wide_length(text), source_name);
}

lstring lchar_from_units(const char16_t* text, std::size_t n, const char16_t* source_name) {
    // The characters and the terminator, each made whole at once (as
    // lchar_new, then lchar_set_positions from line 1, column 1 when there is
    // a source name, else positions 0), with the source name entered first
    // as lchar_set_positions enters it.
    std::uint16_t source = source_index(source_name);
    // Without a source name every position stays 0.
    const int step = source_name != nullptr ? 1 : 0;
    int line = step;
    int column = step;
    lstring s;
    lchar* last = nullptr;
    constexpr std::size_t RUN = 1024;
    for (std::size_t i = 0; i <= n;) {
        std::size_t got = 0;
        auto* run =
            static_cast<lchar*>(node_take_run(sizeof(lchar), std::min(RUN, n + 1 - i), &got));
        if (run == nullptr) {
            lchar_free(s.start, nullptr);
            return {};
        }
        // The run lies in one piece: each lchar links to its neighbours in
        // it, the first to the last of the run before; the terminator ends
        // the last run.
        if (last == nullptr) {
            s.start = run;
        } else {
            last->next = run;
        }
        lchar* before = last;
        std::size_t units = std::min(got, n - i);
        for (lchar *c = run, *stop = run + units; c != stop; ++c, ++i) {
            char16_t ch = text[i];
            c->ch = ch;
            c->line = line;
            c->column = column;
            c->source = source;
            c->prev = before;
            c->next = c + 1;
            before = c;
            if (ch == u'\n') {
                line += step;
                column = step;
            } else {
                column += step;
            }
        }
        if (units < got) {
            lchar* terminator = run + units;
            *terminator = lchar{0, line, column, source, before, nullptr};
            ++i;
        }
        last = run + got - 1;
        last->next = nullptr;
    }
    return s;
}

lstring lchar_in_place(lchar* array, int count, const char16_t* text, const char16_t* source_name) {
    if (array == nullptr || count <= 0) return {};
    std::memset(array, 0, sizeof(lchar) * static_cast<std::size_t>(count));
    // All count lchars are linked, including those behind the terminator, so a shorter text leaves
    // spare zeroed lchars that can be reached through next.
    for (int i = 0; i < count; ++i) {
        array[i].prev = i > 0 ? &array[i - 1] : nullptr;
        array[i].next = i + 1 < count ? &array[i + 1] : nullptr;
    }
    std::size_t n = wide_length(text);
    // Text that does not fit is cut: with count = 4, "abcdef" keeps "abc" and array[3] is the
    // terminator.
    if (n > static_cast<std::size_t>(count - 1)) n = static_cast<std::size_t>(count - 1);
    for (std::size_t i = 0; i < n; ++i)
        array[i].ch = text[i];
    lchar* last = &array[n];
    lchar_set_positions(array, last, 1, 1, source_name);
    return {array, last};
}

lstring lchar_from_narrow(const char* text) {
    if (text == nullptr) text = "";
    int n = static_cast<int>(std::strlen(text));
    // Extend the scratch chain at its end until it holds n + 1 lchars.
    lchar* last = scratch_start;
    // Follows the links and not the characters, because the text of the last call may end well
    // before the chain does.
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    while (scratch_nodes < n + 1) {
        lchar* c = new_lchar();
        // If memory runs out the chain keeps the nodes it has, and the text is shortened below to
        // fit them.
        if (c == nullptr) break;
        if (last == nullptr) {
            scratch_start = c;
        } else {
            last->next = c;
            c->prev = last;
        }
        last = c;
        ++scratch_nodes;
    }
    if (scratch_start == nullptr) return {};
    if (n > scratch_nodes - 1) n = scratch_nodes - 1;
    lchar* c = scratch_start;
    for (int i = 0; i < n; ++i, c = c->next) {
        c->ch = static_cast<unsigned char>(text[i]);
        c->line = c->column = 0;
        c->source = 0;
    }
    // Here c is lchar n, which exists because n is at most scratch_nodes - 1. The lchars behind it
    // keep old characters, hidden by this zero.
    c->ch = 0;
    c->line = c->column = 0;
    c->source = 0;
    return {scratch_start, nullptr};
}

void lchar_set_positions(lchar* start, lchar* end, int line, int column,
                         const char16_t* source_name) {
    // Looked up once for the whole range; a name not yet in the table is entered by this call.
    std::uint16_t source = source_index(source_name);
    for (lchar* c = start; c != nullptr; c = c->next) {
        c->line = line;
        c->column = column;
        c->source = source;
        // The test comes after the assignments so that the end lchar or terminator also gets a
        // position, which messages about the end of a text can use.
        if (c == end || c->ch == 0) break;
        if (c->ch == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

int lchar_copy(lchar* destination, lchar* start, lchar* end) {
    int n = 0;
    if (destination == nullptr) {
        for (const lchar* c = start; inside(c, end); c = c->next)
            ++n;
        return n;
    }
    // Stop one short of the destination's last lchar so that the terminator
    // always has a place.
    lchar* d = destination;
    // A destination of 4 lchars takes at most 3 characters. The copy then stops early and the
    // returned count is that of the characters copied, not the length of the source range.
    for (const lchar* c = start; inside(c, end) && d->next != nullptr; c = c->next) {
        d->ch = c->ch;
        d->line = c->line;
        d->column = c->column;
        d->source = c->source;
        d = d->next;
        ++n;
    }
    // Only the character is cleared; the line, column and source of this lchar keep their former
    // values.
    d->ch = 0;
    return n;
}

int lchar_length(const lchar* start, const lchar* end) {
    int n = 0;
    for (const lchar* c = start; inside(c, end); c = c->next)
        ++n;
    return n;
}

const char16_t* lchar_to_wide(const lchar* start, const lchar* end) {
    std::size_t n = static_cast<std::size_t>(lchar_length(start, end));
    // The empty text when memory ran out, never a part of it.
    if (!grow(wide_buffer, wide_room, n, "wchar")) return empty_wide;
    // wide_room leaves out the terminator, while the capacity parameter includes it, hence the +
    // 1.
    lchar_to_wide_buffer(wide_buffer, static_cast<int>(wide_room + 1), start, end);
    return wide_buffer;
}

const char* lchar_to_narrow(const lchar* start, const lchar* end) {
    std::size_t n = static_cast<std::size_t>(lchar_length(start, end));
    if (!grow(narrow_buffer, narrow_room, n, " char")) return empty_narrow;
    std::size_t i = 0;
    // Units above 0xFF lose their high byte, so 0x0141 comes out as 0x41.
    for (const lchar* c = start; inside(c, end) && i < narrow_room; c = c->next)
        narrow_buffer[i++] = static_cast<char>(c->ch & 0xFF);
    narrow_buffer[i] = 0;
    return narrow_buffer;
}

int lchar_to_wide_buffer(char16_t* out, int capacity, const lchar* start, const lchar* end) {
    if (out == nullptr || capacity <= 0) return 0;
    int i = 0;
    // Stopping at capacity - 1 keeps one unit for the terminator, so a capacity of 1 yields the
    // empty text.
    for (const lchar* c = start; inside(c, end) && i < capacity - 1; c = c->next)
        out[i++] = c->ch;
    out[i] = 0;
    return i;
}

int lchar_compare_narrow(const lchar* start, const lchar* end, const char* text) {
    return compare_units(LcharUnits{start, end}, NarrowUnits{text != nullptr ? text : ""});
}

int lchar_compare_wide(const lchar* start, const lchar* end, const char16_t* text) {
    return compare_units(LcharUnits{start, end}, WideUnits{text != nullptr ? text : u""});
}

int lchar_compare(const lchar* a_start, const lchar* a_end, const lchar* b_start,
                  const lchar* b_end) {
    return compare_units(LcharUnits{a_start, a_end}, LcharUnits{b_start, b_end});
}

bool lchar_is_blank(const lchar* start, const lchar* end, char16_t stop) {
    for (const lchar* c = start; inside(c, end); c = c->next) {
        // Tested before the blank check, so the stop character may itself be a blank. An empty
        // range, or one of blanks that never meets the stop, also gives true.
        if (stop != 0 && c->ch == stop) return true;
        if (!is_space(c->ch)) return false;
    }
    return true;
}

const char16_t* source_name(const lchar* c) {
    return c != nullptr ? source_name_at(c->source) : nullptr;
}

std::uint16_t source_index(const char16_t* name) {
    if (std::uint16_t known = known_source(name)) return known;
    if (name == nullptr || name[0] == 0) return 0;
    std::size_t n = wide_length(name);
    auto* copy = static_cast<char16_t*>(
        mem_resize(nullptr, static_cast<long long>((n + 1) * sizeof(char16_t)), "wchar"));
    // The copy is made before the slot is touched, so running out of memory leaves the table as it
    // was.
    if (copy == nullptr) return 0;
    wide_copy(copy, name);
    unsigned slot = source_count;
    // Frees the former name, which matters once slot 999 is being reused. Characters that already
    // carry index 999 then report the new name.
    mem_resize(source_names[slot], 0, "wchar");
    source_names[slot] = copy;
    if (source_count < LAST_SOURCE_SLOT) ++source_count;
    return static_cast<std::uint16_t>(slot);
}

// The upper bound is needed because the 16-bit source field can hold values beyond the table.
const char16_t* source_name_at(unsigned index) {
    if (index == 0 || index >= SOURCE_SLOTS) return nullptr;
    return source_names[index];
}

// mem_resize with size 0 frees and returns null, so each pointer is cleared in the same step.
// Source indexes stored in surviving chains no longer find their names, and earlier results of the
// shared buffers and the scratch chain become invalid.
void release_text_storage() {
    for (auto& name : source_names)
        name = static_cast<char16_t*>(mem_resize(name, 0, "wchar"));
    source_count = 1;
    lchar_free(scratch_start, nullptr);
    scratch_start = nullptr;
    scratch_nodes = 0;
    wide_buffer = static_cast<char16_t*>(mem_resize(wide_buffer, 0, "wchar"));
    wide_room = 0;
    narrow_buffer = static_cast<char*>(mem_resize(narrow_buffer, 0, " char"));
    narrow_room = 0;
    release_text_buffers();
}

char16_t* lchar_to_wide_copy(const lchar* start, const lchar* end) {
    int length = lchar_length(start, end);
    auto* text = static_cast<char16_t*>(
        mem_resize(nullptr, static_cast<long long>((length + 1) * sizeof(char16_t)), "wchar"));
    if (text != nullptr) lchar_to_wide_buffer(text, length + 1, start, end);
    return text;
}

} // namespace zfet
