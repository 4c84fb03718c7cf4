// The result history and `ans`.
#include "app/history.h"

#include <ctime>

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"

namespace zfet::app {

// Records shown results and supplies the value of `ans`. history_add moves text and value out of
// the ShownResult, so the caller must not use them afterwards; push_answer later copies the kept
// words back to the engine's stack.
void history_add(AppState& app, ResultSource source, std::u16string_view input,
                 ShownResult& shown) {
    if (!app.view.history || !shown.shown) return;
    History& h = app.history;
    HistoryEntry e;
    // Counted apart from the list, so numbers go on after clearing or trimming.
    e.number = ++h.added;
    e.source = source;
    e.input = input;
    e.text = std::move(shown.text);
    e.error = shown.error;
    e.when = std::chrono::system_clock::now();
    // An error, or a result that could not be kept, leaves the earlier answer in place.
    if (!shown.error && shown.value) h.answer = std::move(*shown.value);
    h.entries.push_back(std::move(e));
    while (h.entries.size() > HISTORY_LIMIT)
        h.entries.pop_front();
    app.ui->history_changed();
}

void history_clear(AppState& app) {
    app.history.entries.clear();
    app.ui->history_changed();
}

std::u16string history_time_text(const HistoryEntry& entry) {
    std::time_t t = std::chrono::system_clock::to_time_t(entry.when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    // Eight characters and the terminator fit in 16; n leaves the terminator out.
    std::size_t n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::u16string(text, text + n);
}

std::u16string history_line(const HistoryEntry& entry) {
    std::u16string line = entry.source == ResultSource::calc ? u"calc " : u"evaluate ";
    line += entry.input;
    line += u" = ";
    line += entry.text;
    return line;
}

Word* push_answer(const AppState& app, Word* top) {
    // Emptiness is tested on the chosen one alone, without falling back to the other.
    const std::vector<Word>& kept = app.reading_calc ? app.history.calc_answer : app.history.answer;
    if (kept.empty()) return error_make_text(top, u"No result yet.");
    return engine::push_kept(top, kept);
}

} // namespace zfet::app
