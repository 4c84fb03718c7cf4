// The layout of a top-level container's definition text, kept beside its
// chain so that the next update of the container can find what its new text
// changed and leave the rest alone: the text as plain units, and its
// statements in order, each as a tile that runs from the end of the one
// before (offset 0 for the container's own statement) to just after its ';'
// or its block's '}' (the last one possibly to the text's end). Blanks,
// comments and a dropped trailing token after the last tile are the tail.
// The chain's positions are always those that a fresh chain of the text
// would have (from line 1, column 1), so that a statement that is kept names
// the line and column where it stands now.
#pragma once

#include <cstdint>

#include "components/component.h"
#include "support/avl.h"
#include "support/lchar.h"
#include "support/pointer_stack.h"

namespace zfet {

enum : std::uint32_t {
    TILE_BLOCK = 1, // a \zfet{ } block: its record is the inner container
    TILE_DIRTY = 2, // its code holds a := value that the text does not: read it again
};

struct text_tile {
    std::uint32_t end;   // the offset just after the tile
    std::uint32_t flags; // TILE_...
    lchar* first;        // its first character in the chain
    component* record;   // the container itself for the first tile, else its statement's
};

struct text_layout {
    char16_t* text; // length units and a 0
    std::uint32_t length;
    text_tile* tiles;
    std::uint32_t count;
    lchar* tail;       // the first character after the last tile (the terminator when none)
    lchar* terminator; // the chain's terminator
    std::uint16_t source;
    bool open_end;     // the last tile runs to the text's end: no ';' closes it
    bool stale_values; // a := value was registered since the last update
};

// Frees the layout and its blocks (null allowed).
void layout_free(text_layout* layout);

// The offset of the first tile that ends after the offset (count when none).
std::uint32_t tile_after(const text_layout& layout, std::uint32_t offset);
// Where tile i begins.
inline std::uint32_t tile_begin(const text_layout& layout, std::uint32_t i) {
    return i == 0 ? 0 : i <= layout.count ? layout.tiles[i - 1].end : layout.length;
}

// The top-level container that holds c (c itself when it is one); null for
// the root.
component* top_level_of(component* c);
// The text of that container changed by other means than an update with a
// layout (an inner container's own text spliced in, a removal, a failed
// write-back): its layout goes, and the next update reads the text whole.
void layout_drop(component* c);

// Gives every character from `from` on the position that follows the one
// before it (line 1, column 1 at the start), the source kept, those before
// `force_until` in any case and the later ones until one already stands
// where it should: after an edit, only what moved is touched.
void reposition(lchar* from, const lchar* force_until);

// The layout agrees with the container's chain: the same units, every tile
// starting at its offset, the positions those of a fresh chain, and every
// record one of the container's.
bool layout_check(const component* c);

// ---- The update in progress

// What an update does to one container's layout: the layout that the commit
// gives it, and when the update edits the container's chain in place, what
// it took out of the chain and what it put in, so that a rollback can put it
// back. At most one container per update.
struct chain_edit {
    component* container = nullptr;
    text_layout* layout = nullptr; // the layout after the commit
    bool in_place = false;         // the chain was edited, not replaced
    lchar* head = nullptr;         // the chain's first character before the edit
    lchar* before = nullptr;       // the character before the edited stretch (null: none)
    lchar* after = nullptr;        // the first character after it
    lchar* old_first = nullptr;    // the stretch taken out (null when empty)
    lchar* old_last = nullptr;
    lchar* new_first = nullptr; // the stretch put in (null when empty)
    lchar* new_last = nullptr;
};
chain_edit& pending_edit();
// Whether c's chain is the one that the update edits in place: its commit
// keeps the chain, its rollback leaves it to edit_finish.
bool edits_in_place(const component* c);
// At the end of an update: the commit frees what the edit took out and gives
// the container its new layout; a rollback puts the characters back, as
// they were and where they were, and frees the new layout.
void edit_finish(bool commit);

// The names that an update defined anew, removed or gave another access in a
// container: the records compiled against what those names meant before are
// compiled again, in the container itself (those of its statements that the
// update kept), in the containers that inherit from it, and, for
// GLOBAL.ZFET, in every container.
// Each name is kept once, as a view of its record's name (the records
// outlive the marking), in blocks of the engine's memory; when memory runs
// out the update fails rather than compile too little again.
struct changed_names {
    struct entry {
        lstring name;
        std::uint32_t length;
        std::uint32_t hash; // name_hash of its units
    };
    entry* entries = nullptr;
    std::uint32_t* slots = nullptr; // 2 * capacity: an entry's index + 1, 0 when free
    std::uint32_t count = 0, capacity = 0;
    std::uint32_t longest = 0;
    bool failed = false; // a name could not be kept

    changed_names() = default;
    changed_names(const changed_names&) = delete;
    changed_names& operator=(const changed_names&) = delete;
    ~changed_names();
    void add(const lstring& name);
    // The entry whose name is the n units that `equal` compares, of that
    // hash; null when none.
    template <typename Equal>
    const entry* find(std::uint32_t hash, std::uint32_t n, Equal equal) const {
        if (capacity == 0) return nullptr;
        std::uint32_t mask = 2 * capacity - 1;
        for (std::uint32_t s = slot_of(hash) & mask; slots[s] != 0; s = (s + 1) & mask) {
            const entry& e = entries[slots[s] - 1];
            if (e.hash == hash && e.length == n && equal(e.name)) return &e;
        }
        return nullptr;
    }
    bool empty() const { return count == 0 && !failed; }

    // The hash of units u0 ... u(n-1) is the sum of u(i) * HASH_BASE^(n-1-i)
    // (mod 2^32): the same whether it is taken from the first unit on or,
    // as the scan for names at the end of a word does, from the last back.
    static constexpr std::uint32_t HASH_BASE = 0x01000193u;
    static std::uint32_t slot_of(std::uint32_t h) {
        h = (h ^ (h >> 16)) * 0x7FEB352Du;
        h = (h ^ (h >> 15)) * 0x846CA68Bu;
        return h ^ (h >> 16);
    }
};
void mark_name_users(component* k, const changed_names& names);
// The type of k changed: every record of the containers that inherit from
// it looks its names up along another chain now.
void mark_inheritors(component* k);

// Visits c and every container that inherits from it, directly or through
// others, each once; visit(x) says whether it went well. False when a visit
// failed or memory ran out, so that some may have been missed.
template <typename Visit> bool visit_inheritors(component* c, Visit visit) {
    avl_tree seen;
    pointer_stack pending;
    bool complete = pending.push(c);
    while (auto* x = static_cast<component*>(pending.pop())) {
        int added = record_set_add(&seen, x);
        if (added != 1) {
            complete = complete && added == 0;
            continue;
        }
        complete = visit(x) && complete;
        for (component* heir : pointers_of<component>(x->inherits))
            complete = pending.push(heir) && complete;
    }
    avl_clear(&seen);
    return complete;
}

} // namespace zfet
