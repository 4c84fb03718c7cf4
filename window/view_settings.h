// The View menu's switches of the editor's features, as the window keeps
// them in its settings. A switch never written is on.
#pragma once

class QSettings;

namespace zfet::window {

struct EditorFeatures {
    bool highlighting = true; // colours, matching brackets
    bool line_numbers = true;
    bool error_links = true; // the error's token underlined, its place a link
    bool completion = true;
    bool help = true; // F1's reference and the built-ins' tooltips
    bool operator==(const EditorFeatures&) const = default;
};

EditorFeatures read_features(QSettings& settings);
void write_features(QSettings& settings, const EditorFeatures& features);

} // namespace zfet::window
