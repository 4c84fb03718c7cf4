// The places that an error message points at, "Error on 'TOKEN' at (L,C) in
// SOURCE:" or "Error at (L,C) in SOURCE:", one per line of the message (an
// error met inside a call or a path adds a line of its own), and the text
// that holds each place: the editor's, the calc line's or another
// container's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api.h"

namespace zfet::app {

struct AppState;

struct ErrorPlace {
    int line = 0;         // from 1
    int column = 0;       // from 1, in UTF-16 units
    std::u16string token; // empty for "Error at"
    std::u16string source;
    // Where "at (L,C)" stands in the message, [begin, end).
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The places of the message in the order its lines give them.
std::vector<ErrorPlace> error_places(std::u16string_view message);

// The text that holds a place of that source: main_textfield or calc_input
// (field, for the source name the engine was given their text with), or
// the definition text of a container (container); neither when no text
// known has that source. It reads the engine: only while no evaluation runs.
struct PlaceText {
    int field = -1;
    engine::handle container;
};
PlaceText place_text(AppState& app, std::u16string_view source);

} // namespace zfet::app
