// Reading the places out of error messages, and finding the text of each.
#include "app/error_place.h"

#include <optional>

#include "app/state.h"
#include "values/stack.h"

namespace zfet::app {

namespace {

// A decimal number at text[at], at most 9 digits; moves at past it.
bool read_number(std::u16string_view text, std::size_t& at, int& value) {
    std::size_t start = at;
    value = 0;
    while (at < text.size() && at - start < 9 && text[at] >= u'0' && text[at] <= u'9')
        value = value * 10 + (text[at++] - u'0');
    return at > start;
}

// "at (L,C) in SOURCE:" from text[at] to the line's end.
bool read_place(std::u16string_view line, std::size_t at, ErrorPlace& place) {
    constexpr std::u16string_view AT = u"at (";
    if (line.substr(at, AT.size()) != AT) return false;
    place.begin = at;
    at += AT.size();
    if (!read_number(line, at, place.line) || at >= line.size() || line[at++] != u',') return false;
    if (!read_number(line, at, place.column) || at >= line.size() || line[at++] != u')')
        return false;
    place.end = at;
    constexpr std::u16string_view IN = u" in ";
    if (line.substr(at, IN.size()) != IN || line.size() < at + IN.size() + 2 || line.back() != u':')
        return false;
    place.source = line.substr(at + IN.size(), line.size() - 1 - at - IN.size());
    return place.line > 0 && place.column > 0;
}

std::optional<ErrorPlace> place_of_line(std::u16string_view line) {
    constexpr std::u16string_view ON = u"Error on '", AT = u"Error at (";
    ErrorPlace place;
    if (line.substr(0, AT.size()) == AT) {
        if (read_place(line, AT.size() - 4, place)) return place;
        return std::nullopt;
    }
    if (line.substr(0, ON.size()) != ON) return std::nullopt;
    // The token may hold a quote itself: the place is the first that reads
    // as one after a quote.
    for (std::size_t q = line.find(u"' at (", ON.size()); q != line.npos;
         q = line.find(u"' at (", q + 1)) {
        if (read_place(line, q + 2, place)) {
            place.token = line.substr(ON.size(), q - ON.size());
            return place;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<ErrorPlace> error_places(std::u16string_view message) {
    std::vector<ErrorPlace> places;
    std::size_t start = 0;
    while (start <= message.size()) {
        std::size_t end = message.find(u'\n', start);
        if (end == message.npos) end = message.size();
        std::size_t stop = end > start && message[end - 1] == u'\r' ? end - 1 : end;
        if (std::optional<ErrorPlace> p = place_of_line(message.substr(start, stop - start))) {
            p->begin += start;
            p->end += start;
            places.push_back(std::move(*p));
        }
        start = end + 1;
    }
    return places;
}

PlaceText place_text(AppState& app, std::u16string_view source) {
    if (source.empty()) return {};
    if (source == app.main_source) return {MAIN_TEXTFIELD, {}};
    if (source == app.calc_source) return {CALC_INPUT, {}};
    // A container's text carries the name it was given with, which is the
    // container's own name but for the first text of a container that names
    // itself. Inner containers' texts carry their outer one's.
    engine::handle c = engine::find_by_path(stack_array(), u"|" + std::u16string(source));
    if (!engine::has_definition(c)) return {};
    return {-1, c};
}

} // namespace zfet::app
