// Updating the container tree from definition texts as one transaction:
// building a container (build.h) writes only pending fields and puts every
// record it touches into the change set; prepare-all compiles them; finish
// commits or rolls back the whole set. Also committing one record with the
// spare nodes it links in, and the replace counters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "components/build.h"
#include "components/component.h"
#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

// Puts c into the change set and marks it and, when it was not there yet,
// everything that depends on it for compiling again.
void mark(component* c);

// Compiles every component of the change set; false with the first error at
// out.
bool prepare_all(Word* out);

// Commits (or rolls back) every component of the change set, each after its
// descendants, and empties the set.
void finish(bool commit);

// The update cannot know every record it must compile again (memory ran
// out): it fails with "Out of memory." at prepare_all.
void change_set_fail();

// The build gave a record of the change set a pending type (which prepare
// checks is not removed by the same update).
void note_pending_type();

// Number of components in the change set.
int change_set_count();

// Adds delta to the replace count of the component that c overrides (found
// from the type of c's container on: the committed types for a negative
// delta, the pending ones otherwise).
void adjust_replace_counter(component* c, int delta);

// Committing one record outside finish, for the removal, which commits the
// records it compiled again one at a time. The nodes a commit links in are
// made before it begins, so that nothing in a commit needs memory:
// reserve_spares makes spares until there are `set_nodes` and `list_nodes`
// of them (false, with the spares released, when memory runs out), and
// release_spares frees the ones that no commit took.
bool reserve_spares(std::size_t set_nodes, std::size_t list_nodes);
void release_spares();
// The spares that committing c takes at most.
std::size_t set_nodes_for(const component* c);
// Makes c's pending state its committed one (or deletes c when it is
// NOFOUND), with the spares reserved for it.
void commit_component(component* c);

// After containers were deleted: no result cache may keep a deleted
// container as its context.
void forget_removed_containers();

} // namespace zfet
