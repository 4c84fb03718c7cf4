// The language tables: the name of every operator, keyword and built-in
// function ID, and the text of every message ID. Both are filled once at
// engine start by load_tables from the built-in texts.
#pragma once

#include <string_view>

#include "support/words.h"
#include "tables/ids.h"

namespace zfet {

constexpr Word NAME_IDS = ID_COUNT;         // IDs 0 to 187
constexpr Word NAME_LENGTH = 100;           // characters per name
constexpr Word MESSAGE_IDS = MESSAGE_COUNT; // message IDs 0 to 99
constexpr Word MESSAGE_LENGTH = 1000;

// The name of an ID (possibly empty). No range check: callers pass table IDs.
const char16_t* id_name(Word id);
// The text of a message ID (empty when not loaded). No range check.
const char16_t* message_text(Word id);

// The IDs that may carry a name (those with a symbol in the ID table), and
// the message IDs that may carry a text (those of the message list).
bool name_id_valid(Word id);
bool message_id_valid(Word id);

// Empties both tables, loads the message table and then the name table from
// their built-in texts, and initialises every token record. A load error is
// written as an error value at out (when out is not null; only the first
// error when both fail, and the names load regardless); returns the position
// after it, or out when everything loaded.
Word* load_tables(Word* out);

// The two loaders of load_tables, for a given TWST or TWSF text. Each fills
// only slots not yet loaded, so the first definition of an ID wins, and
// returns as load_tables does; an over-long text stops its load.
Word* load_messages(Word* out, std::u16string_view text);
Word* load_names(Word* out, std::u16string_view text);
// Empties both tables.
void clear_tables();

namespace detail {
// The table storage that load_tables fills.
extern char16_t names[NAME_IDS][NAME_LENGTH + 1];
extern char16_t messages[MESSAGE_IDS][MESSAGE_LENGTH + 1];
} // namespace detail

} // namespace zfet
