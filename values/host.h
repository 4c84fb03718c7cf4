// The four services the engine asks of its host: a question to the user, the
// lookup and the value of outsider variables, and the approval of a container
// update. The engine reaches its host only through this interface.
#pragma once

#include "support/lchar.h"
#include "support/words.h"

namespace zfet {

struct component;

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // A modal question; without Cancel it has one OK button. True when the
    // user chose OK (always true without Cancel). Blocks until answered.
    virtual bool message_box(const char16_t* caption, const char16_t* text, bool with_cancel) = 0;

    // The outsider ID of a name: 0 when the name is not an outsider; bit
    // 0x10000000 set when the outsider takes an argument. A pure lookup: the
    // same name gives the same ID for the lifetime of the process.
    virtual Word outsider_id(const lchar* start, const lchar* end) = 0;

    // Writes the outsider's current value and its trailer at top and returns
    // the new top. For an ID that outsider_id never returned it writes the
    // error "Software outsider ID = %s is unrecognised.". Touches nothing
    // below top.
    virtual Word* outsider_value(Word* top, Word id) = 0;

    // Approves building or updating a container: `target` is the container
    // to be updated, or the parent under which one is to be created. A
    // refusal writes an error value at out and returns false.
    virtual bool approve_container(Word* out, component* target, const char16_t* name,
                                   bool has_type, bool creating) = 0;
};

// The minimal host: every question is answered OK, no name is an outsider,
// every outsider ID is unrecognised, and every container is approved.
class MinimalHost : public EngineHost {
public:
    bool message_box(const char16_t* caption, const char16_t* text, bool with_cancel) override;
    Word outsider_id(const lchar* start, const lchar* end) override;
    Word* outsider_value(Word* top, Word id) override;
    bool approve_container(Word* out, component* target, const char16_t* name, bool has_type,
                           bool creating) override;
};

// The current host; the minimal host until set_engine_host is given another.
EngineHost& engine_host();
// Makes host the current host (null restores the minimal host). The engine
// does not own it.
void set_engine_host(EngineHost* host);

} // namespace zfet
