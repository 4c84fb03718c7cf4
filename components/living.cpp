// The table of living records: an open-addressing hash table of serials and
// records in one block, grown by doubling and kept for the next records, so
// that making and deleting a record costs no allocation of its own.
#include "components/living.h"

#include <cstring>

#include "support/memory.h"

namespace zfet {

namespace {

struct slot {
    std::uint64_t serial; // 0: empty
    component* record;
};

slot* slots = nullptr;
std::size_t capacity = 0; // a power of 2, or 0 before the first record
std::size_t used = 0;
int shift = 64;

constexpr std::size_t FIRST_CAPACITY = 256;

// Serials come in runs; the multiplicative hash spreads a run and its
// neighbours a table's size apart over the whole table.
std::size_t home(std::uint64_t serial) {
    return std::size_t((serial * 0x9E3779B97F4A7C15ull) >> shift);
}

std::size_t next(std::size_t i) {
    return (i + 1) & (capacity - 1);
}

void place(slot s) {
    std::size_t i = home(s.serial);
    while (slots[i].serial != 0)
        i = next(i);
    slots[i] = s;
}

// At most half full, so that every probe ends soon at an empty slot.
bool grow() {
    std::size_t grown = capacity == 0 ? FIRST_CAPACITY : capacity * 2;
    auto* fresh =
        static_cast<slot*>(mem_resize(nullptr, (long long)(grown * sizeof(slot)), "living"));
    if (fresh == nullptr) return false;
    std::memset(fresh, 0, grown * sizeof(slot));
    slot* old = slots;
    std::size_t old_capacity = capacity;
    slots = fresh;
    capacity = grown;
    shift = 64 - __builtin_ctzll(grown);
    for (std::size_t i = 0; i < old_capacity; ++i)
        if (old[i].serial != 0) place(old[i]);
    mem_resize(old, 0, "living");
    return true;
}

// The slot of the serial, or capacity when it is not there.
std::size_t find(std::uint64_t serial) {
    if (capacity == 0) return capacity;
    for (std::size_t i = home(serial);; i = next(i)) {
        if (slots[i].serial == serial) return i;
        if (slots[i].serial == 0) return capacity;
    }
}

} // namespace

bool living_add(const component* c) {
    if (2 * (used + 1) > capacity && !grow()) return false;
    place(slot{c->serial, const_cast<component*>(c)});
    ++used;
    return true;
}

void living_remove(const component* c) {
    std::size_t i = find(c->serial);
    if (i == capacity) return;
    // Backward shift: each later entry of the run whose home does not lie
    // after the hole moves into it, so that no probe meets a gap too early.
    for (std::size_t j = next(i); slots[j].serial != 0; j = next(j)) {
        std::size_t k = home(slots[j].serial);
        bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
        if (stays) continue;
        slots[i] = slots[j];
        i = j;
    }
    slots[i] = slot{0, nullptr};
    --used;
}

component* living_record(std::uint64_t serial) {
    if (serial == 0) return nullptr;
    // The root lives outside the table: made on first use, it never fails.
    component* root = root_container();
    if (serial == root->serial) return root;
    std::size_t i = find(serial);
    return i == capacity ? nullptr : slots[i].record;
}

long living_count() {
    return long(used);
}

void living_release() {
    mem_resize(slots, 0, "living");
    slots = nullptr;
    capacity = 0;
    used = 0;
    shift = 64;
}

} // namespace zfet
