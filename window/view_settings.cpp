// The switches in the settings, under "view/".
#include "window/view_settings.h"

#include <QSettings>

namespace zfet::window {

namespace {

struct Key {
    const char* name;
    // A pointer to member, so the reader and writer below share one table.
    bool EditorFeatures::*value;
};
// A switch without a row here is neither read nor written; renaming a key orphans the choice
// stored under it.
constexpr Key KEYS[] = {
    {"view/highlighting", &EditorFeatures::highlighting},
    {"view/line_numbers", &EditorFeatures::line_numbers},
    {"view/error_links", &EditorFeatures::error_links},
    {"view/completion", &EditorFeatures::completion},
    {"view/help", &EditorFeatures::help},
};

} // namespace

EditorFeatures read_features(QSettings& settings) {
    EditorFeatures f;
    for (const Key& k : KEYS)
        f.*k.value = settings.value(QLatin1String(k.name), true).toBool();
    return f;
}

// Stores switches left at their default too, so later reads find each key present.
void write_features(QSettings& settings, const EditorFeatures& f) {
    for (const Key& k : KEYS)
        settings.setValue(QLatin1String(k.name), f.*k.value);
}

} // namespace zfet::window
