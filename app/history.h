// The result history: every result that Evaluate and Calc showed, with its
// text and the moment it came, and the last one as the value of the
// outsider `ans`.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/words.h"

namespace zfet::app {

struct AppState;

// The most entries kept; the oldest go first.
constexpr std::size_t HISTORY_LIMIT = 1000;

enum class ResultSource { evaluate, calc };

struct HistoryEntry {
    std::uint64_t number = 0; // from 1, in the order they came, never reused
    ResultSource source = ResultSource::calc;
    // What was evaluated: the calc line's text, or the container's path.
    std::u16string input;
    // The result as the output field showed it, or the error's text.
    std::u16string text;
    bool error = false;
    std::chrono::system_clock::time_point when;
};

struct History {
    std::deque<HistoryEntry> entries; // oldest first
    std::uint64_t added = 0;          // entries ever added
    // The last result that is no error, as plain words (empty: none yet).
    std::vector<Word> answer;
    // What `ans` was when the calc line was last calculated: its refreshes
    // read this one, so that the line keeps the result that Calc showed.
    std::vector<Word> calc_answer;
};

// What an output field showed, for the history: its text, whether it is an
// error, and the value itself when it could be kept.
struct ShownResult {
    bool shown = false;
    std::u16string text;
    bool error = false;
    std::optional<std::vector<Word>> value;
};

// Adds an entry for the shown result (nothing when none was shown, or while
// the history is off); a result that is no error and could be kept becomes
// `ans`. The host hears of it (HostUi::history_changed).
void history_add(AppState& app, ResultSource source, std::u16string_view input, ShownResult& shown);
// Forgets every entry; `ans` stays.
void history_clear(AppState& app);

// The entry's clock time, "HH:MM:SS" in local time.
std::u16string history_time_text(const HistoryEntry& entry);
// One line of an entry as zfet --app prints it and the window copies it:
// "calc 1+1 = 2", "evaluate |entry = Error ..." (without the time).
std::u16string history_line(const HistoryEntry& entry);

// Writes the value of `ans` with its trailer at top: the calc line's while
// it is read (calc_answer), else the last result; "No result yet." when
// there is none. Returns the new top.
Word* push_answer(const AppState& app, Word* top);

} // namespace zfet::app
