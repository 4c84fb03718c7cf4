// The living records by creation serial: what a host's handle names. A
// serial is never given twice, so a handle whose record has gone finds
// nothing, whatever was made at the record's address since; a lookup reads
// the table only, never the record it looks for.
#pragma once

#include <cstdint>

#include "components/component.h"

namespace zfet {

// Every record but the root enters when it is made and leaves when it is
// deleted (component_create, component_delete). False when memory ran out.
bool living_add(const component* c);
void living_remove(const component* c);

// The living record of that serial, the root included; null when none.
component* living_record(std::uint64_t serial);

// The number of records in the table (the root not counted).
long living_count();

// Releases the table, which must be empty (engine shutdown).
void living_release();

} // namespace zfet
