// The outsider names and values, and the application's engine host.
#include "app/outsiders.h"

#include <string>

#include "app/evaluate.h"
#include "app/history.h"
#include "app/state.h"
#include "app/uidt.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Maps outsider names to ids, and ids to values on the engine's stack. A name is looked up in the
// table first, then parsed as a Key_ suffix; a value comes from the key states for low ids and
// from a switch on the application's state for the others. AppEngineHost forwards to these free
// functions, adding `ans` and a note of questions cancelled during a tick. derive_keys must run
// before the combined Ctrl and Shift entries reflect their side keys.
struct NamedOutsider {
    const char16_t* name;
    Word id;
};

constexpr NamedOutsider NAMED[] = {
    {u"time", OUTSIDER_TIME},
    {u"TimerPeriod", OUTSIDER_TIMER_PERIOD},
    {u"TimerPaused", OUTSIDER_TIMER_PAUSED},
    {u"MainWindowWidthHeight", OUTSIDER_WINDOW_SIZE},
    {u"Key_Ctrl", KEY_CTRL},
    {u"Key_Ctrl_Left", KEY_CTRL_LEFT},
    {u"Key_Ctrl_Right", KEY_CTRL_RIGHT},
    {u"Key_Shift", KEY_SHIFT},
    {u"Key_Shift_Left", KEY_SHIFT_LEFT},
    {u"Key_Shift_Right", KEY_SHIFT_RIGHT},
    {u"Key_Up", 256},
    {u"Key_Down", 257},
    {u"Key_Left", 258},
    {u"Key_Right", 259},
};

// Key_F1 to Key_F12, Key_0 to Key_9, Key_A to Key_Z and Key_a to Key_z.
Word key_outsider(std::u16string_view suffix) {
    // A single character is its own id, so Key_A gives 65 and Key_a gives 97, two different
    // outsiders.
    if (suffix.size() == 1) {
        char16_t c = suffix[0];
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return c;
        return 0;
    }
    if (suffix.size() < 2 || suffix.size() > 3 || suffix[0] != u'F') return 0;
    int n = 0;
    for (char16_t c : suffix.substr(1)) {
        if (c < u'0' || c > u'9') return 0;
        n = n * 10 + (c - u'0');
    }
    // F01 is not a name.
    if (suffix[1] == u'0' || n < 1 || n > 12) return 0;
    // F1 gives 289 and F12 gives 300, which stays below KEY_CTRL at 304.
    return Word(288 + n);
}

} // namespace

Word outsider_id(const lchar* start, const lchar* end) {
    // The longest name, MainWindowWidthHeight, has 21 characters.
    char16_t name[24];
    int n = 0;
    for (const lchar* c = start; c != end && c != nullptr && c->ch != 0; c = c->next) {
        // 23 characters are already more than the longest name, so giving up loses no match and
        // keeps the write within the buffer.
        if (n == 23) return 0;
        name[n++] = c->ch;
    }
    return outsider_id(std::u16string_view(name, std::size_t(n)));
}

Word outsider_id(std::u16string_view name) {
    for (const NamedOutsider& o : NAMED)
        if (name == o.name) return o.id;
    // Names such as Key_Up must be found in the table above, since key_outsider refuses their
    // suffix.
    if (name.substr(0, 4) == u"Key_") return key_outsider(name.substr(4));
    return 0;
}

// Spells out the key names that key_outsider accepts, so the two must change together. `ans` is
// absent, since only AppEngineHost resolves it.
std::vector<std::u16string> outsider_names() {
    std::vector<std::u16string> names;
    for (const NamedOutsider& o : NAMED)
        names.emplace_back(o.name);
    auto key = [&names](std::u16string_view suffix) {
        names.push_back(u"Key_" + std::u16string(suffix));
    };
    for (int n = 1; n <= 12; ++n)
        key(n < 10 ? std::u16string{u'F', char16_t(u'0' + n)}
                   : std::u16string{u'F', u'1', char16_t(u'0' + n - 10)});
    for (char16_t c = u'0'; c <= u'9'; ++c)
        key(std::u16string(1, c));
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        key(std::u16string(1, c));
    for (char16_t c = u'a'; c <= u'z'; ++c)
        key(std::u16string(1, c));
    return names;
}

Word* outsider_value(AppState& app, Word* top, Word id) {
    // Keys read as false while they are hidden or there is no input, whatever was last recorded.
    if (id >= 1 && id < Word(KEY_COUNT))
        return push_bool(top, app.keys_visible && app.input != nullptr && app.input->key_now[id]);
    switch (id) {
        case OUTSIDER_TIME: return value_copy(top, app.time);
        case OUTSIDER_TIMER_PERIOD: return push_integer(top, app.period.load());
        case OUTSIDER_TIMER_PAUSED: return push_integer(top, app.running ? 0 : 1);
        case OUTSIDER_ANS: return push_answer(app, top);
        case OUTSIDER_WINDOW_SIZE: {
            // In the layout's pixels, as the layout computes with it.
            Size s = layout_size(app);
            Word* t = push_integer(top, s.width);
            t = push_integer(t, s.height);
            return tuple_pack(t, 2);
        }
        default: {
            MinimalHost none;
            return none.outsider_value(top, id);
        }
    }
}

// The left key's value wins when nonzero, else the right one's is copied: 0 in 305 and 1 in 306
// give 1 in 304.
void derive_keys(std::uint8_t* k) {
    k[KEY_CTRL] = k[KEY_CTRL_LEFT] != 0 ? k[KEY_CTRL_LEFT] : k[KEY_CTRL_RIGHT];
    k[KEY_307] = k[308] != 0 ? k[308] : k[309];
    k[KEY_SHIFT] = k[KEY_SHIFT_LEFT] != 0 ? k[KEY_SHIFT_LEFT] : k[KEY_SHIFT_RIGHT];
}

bool AppEngineHost::message_box(const char16_t* caption, const char16_t* text, bool with_cancel) {
    bool ok = app_.ui->message_box(caption, text, with_cancel);
    // The flag is only set here, so a later OK in the same tick does not take back an earlier
    // cancel.
    if (!ok && app_.in_tick) app_.tick_question_cancelled = true;
    return ok;
}

Word AppEngineHost::outsider_id(const lchar* start, const lchar* end) {
    // A text read while the history is off knows no `ans`, as the
    // calculator without a history never did.
    if (app_.view.history && lchar_compare_narrow(start, end, "ans") == 0) return OUTSIDER_ANS;
    // The namespace is needed: the bare name would find this member and call it without end.
    return app::outsider_id(start, end);
}

Word* AppEngineHost::outsider_value(Word* top, Word id) {
    return app::outsider_value(app_, top, id);
}

bool AppEngineHost::approve_container(Word* out, component* target, const char16_t* name,
                                      bool has_type, bool creating) {
    return app::approve_container(app_, out, target, name, has_type, creating);
}

} // namespace zfet::app
