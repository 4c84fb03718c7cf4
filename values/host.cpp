// The minimal host and the engine's current host.
#include "values/host.h"

#include "values/convert.h"
#include "values/error.h"

namespace zfet {

bool MinimalHost::message_box(const char16_t*, const char16_t*, bool) {
    return true;
}

Word MinimalHost::outsider_id(const lchar*, const lchar*) {
    return 0;
}

// No ID is an outsider of this host.
Word* MinimalHost::outsider_value(Word* top, Word id) {
    char16_t number[16];
    *integer_to_text(number, id) = 0;
    const char16_t* args[] = {u"Software outsider ID = %s is unrecognised.", number};
    return error_make(top, 0, args, 2);
}

bool MinimalHost::approve_container(Word*, component*, const char16_t*, bool, bool) {
    return true;
}

namespace {
MinimalHost minimal_host;
EngineHost* current_host = &minimal_host;
} // namespace

EngineHost& engine_host() {
    return *current_host;
}

void set_engine_host(EngineHost* host) {
    current_host = host ? host : &minimal_host;
}

} // namespace zfet
