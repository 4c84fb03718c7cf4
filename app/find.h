// Find, replace and go to over the text of main_textfield, and the caret's
// line and column that the status bar and Go To count. The find texts are
// read as partly code numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zfet::app {

struct AppState;

struct FindOptions {
    bool down = true;
    bool whole_word = false;
    bool match_case = false;
};

// True when the pattern stands at position i of the text: without match case
// A to Z and a to z count as the same (no other folding); with whole word
// the characters next to it must not be ASCII letters.
bool match_at(std::u16string_view text, std::u16string_view pattern, std::size_t i,
              const FindOptions& options);

// The position of the next match from the selection (start, end): down from
// the end, up to end at the start, wrapping around once (then *wrapped, when
// given, is set). An empty pattern matches nothing.
std::optional<std::size_t> find_match(std::u16string_view text, std::u16string_view pattern,
                                      std::size_t start, std::size_t end,
                                      const FindOptions& options, bool* wrapped = nullptr);

// The text with every match, from the start, replaced.
std::u16string replace_matches(std::u16string_view text, std::u16string_view pattern,
                               std::u16string_view replacement, const FindOptions& options);

// Line and column (from 1) of the position: lines are counted by line feeds.
struct LineColumn {
    int line = 1, column = 1;
};
LineColumn line_column(std::u16string_view text, std::size_t position);
// The status bar text " (Line,Coln) = (L,C) ".
std::u16string status_text(LineColumn at);
// The position of the start of line L (at least 1): after the (L - 1)-th
// line feed, or the start of the last line when the text has fewer.
std::size_t line_start(std::u16string_view text, long long line);

// The longest selection that opens the Find and Replace dialogs with it.
constexpr std::size_t FIND_SELECTION_LIMIT = 10000;

// The find-what text for a dialog about to open, from the selection of the
// active edit control, as partly code numbers. Returns false after the
// message "Selection length is too long." (no dialog opens); *text stays as
// it was when there is no selection.
bool find_text_from_selection(AppState& app, std::u16string* text, bool* had_selection);

// The dialog buttons; the find and replace texts are as typed (partly code
// numbers). find_next: success, or the message "\"%s\" not found."; the
// match is selected in main_textfield while the focus stays in the dialog,
// and the dialog's notice tells when the search wrapped around.
bool app_find_next(AppState& app, std::u16string_view find_what);
void app_replace_one(AppState& app, std::u16string_view find_what,
                     std::u16string_view replace_with);
void app_replace_all(AppState& app, std::u16string_view find_what,
                     std::u16string_view replace_with);

// The line number that the Go To field starts with: the caret's line.
std::u16string go_to_initial_text(AppState& app);
// OK in Go To: the field's text evaluated as the line. False after showing
// the error, and while an operation runs (the dialog stays open).
bool app_go_to(AppState& app, std::u16string_view text);

} // namespace zfet::app
