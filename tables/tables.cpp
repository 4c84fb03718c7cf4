#include "tables/tables.h"

namespace zfet {

namespace detail {
char16_t names[NAME_IDS][NAME_LENGTH + 1];
char16_t messages[MESSAGE_IDS][MESSAGE_LENGTH + 1];
} // namespace detail

const char16_t* id_name(Word id) { return detail::names[id]; }
const char16_t* message_text(Word id) { return detail::messages[id]; }

bool name_id_valid(Word id) {
    return (id >= 1 && id <= 6) || (id >= 10 && id <= 17) || (id >= 20 && id <= 23) ||
           (id >= 30 && id <= 38) || (id >= 40 && id <= 43) || (id >= 50 && id <= 56) ||
           (id >= 60 && id <= 65) || id == 70 || id == 71 || (id >= 79 && id <= 84) ||
           (id >= 90 && id <= 103) || (id >= 110 && id <= 127) || (id >= 140 && id <= 144) ||
           (id >= 150 && id <= 152) || (id >= 160 && id <= 163) || (id >= 170 && id <= 173);
}

bool message_id_valid(Word id) {
    return id == 10 || id == 11 || (id >= 21 && id <= 23) || (id >= 30 && id <= 32) ||
           (id >= 51 && id <= 57) || (id >= 70 && id <= 75) || (id >= 80 && id <= 82) ||
           (id >= 90 && id <= 93);
}

} // namespace zfet
