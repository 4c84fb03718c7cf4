// Find, replace, go to and the caret's line and column.
#include "app/find.h"

#include <algorithm>

#include "app/state.h"
#include "engine/api.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

namespace {

// Searches and edits the main text for the Find, Replace and Go To dialogs in two layers:
// functions on plain string views match, replace and count lines, while the app_ functions fetch
// text and selection from the HostUi, call them and put the outcome back. match_at is the one test
// for a match, so finding and replacing agree on case and whole words. The search position lives
// only in the editor's selection: a found match is selected, and the next search starts from
// there.
bool is_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The selection of an edit control, kept inside its text.
std::u16string_view selected_part(std::u16string_view text, Selection s) {
    // Positions past the text are pulled back to its end, because substr throws for a start beyond
    // it. An end before the start counts as the start, which keeps the length from going below
    // zero.
    std::size_t start = std::min<std::size_t>(std::max(s.start, 0), text.size());
    std::size_t end = std::min<std::size_t>(std::max(s.end, s.start), text.size());
    return text.substr(start, end - start);
}

} // namespace

bool match_at(std::u16string_view text, std::u16string_view pattern, std::size_t i,
              const FindOptions& options) {
    std::size_t m = pattern.size();
    // Checked first so that the loop can index freely; a pattern longer than the rest of the text
    // cannot match.
    if (text.size() < i + m) return false;
    for (std::size_t k = 0; k < m; ++k) {
        char16_t a = text[i + k], b = pattern[k];
        if (options.match_case ? a != b : fold(a) != fold(b)) return false;
    }
    if (options.whole_word) {
        // Digits and underscores do not block a whole word: x is found in x1 and x_y but not in
        // xy. The start and end of the text count as boundaries.
        if (i > 0 && is_letter(text[i - 1])) return false;
        if (i + m < text.size() && is_letter(text[i + m])) return false;
    }
    return true;
}

std::optional<std::size_t> find_match(std::u16string_view text, std::u16string_view pattern,
                                      std::size_t start, std::size_t end,
                                      const FindOptions& options, bool* wrapped) {
    if (wrapped != nullptr) *wrapped = false;
    if (pattern.empty()) return std::nullopt;
    // Signed values are needed because n - m and s - m go below zero when the pattern is longer
    // than the text or than the part before the selection; unsigned ones would wrap to huge
    // positions.
    auto n = static_cast<long long>(text.size());
    auto m = static_cast<long long>(pattern.size());
    auto s = static_cast<long long>(start), e = static_cast<long long>(end);
    auto at = [&](long long i) {
        return i >= 0 && match_at(text, pattern, std::size_t(i), options);
    };
    auto wrap = [wrapped](long long i) {
        if (wrapped != nullptr) *wrapped = true;
        return std::size_t(i);
    };
    if (options.down) {
        // With text abcabc, pattern abc and selection (0, 3), this starts at 3 and finds the
        // second abc. From selection (3, 6) it has nothing to try, since 6 > 6 - 3, and the next
        // loop wraps to 0.
        for (long long i = e; i <= n - m; ++i)
            if (at(i)) return std::size_t(i);
        for (long long i = 0; i <= std::min(e, n - m); ++i)
            if (at(i)) return wrap(i);
    } else {
        // Upward, a match must end at or before the start of the selection, hence s - m. The match
        // selected now is therefore reached again only after wrapping.
        for (long long i = s - m; i >= 0; --i)
            if (at(i)) return std::size_t(i);
        for (long long i = n - m; i >= s - m && i >= 0; --i)
            if (at(i)) return wrap(i);
    }
    return std::nullopt;
}

std::u16string replace_matches(std::u16string_view text, std::u16string_view pattern,
                               std::u16string_view replacement, const FindOptions& options) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // An empty pattern would match everywhere without moving i and the loop would not end, so
        // it is ruled out and the text comes back unchanged.
        if (!pattern.empty() && match_at(text, pattern, i, options)) {
            out += replacement;
            // Steps over the whole match, so matches do not overlap: in aaa, replacing aa by b
            // gives ba.
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

LineColumn line_column(std::u16string_view text, std::size_t position) {
    LineColumn at;
    position = std::min(position, text.size());
    for (std::size_t i = 0; i < position; ++i) {
        if (text[i] == u'\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

std::u16string status_text(LineColumn at) {
    auto number = [](int v) {
        std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    return u" (Line,Coln) = (" + number(at.line) + u"," + number(at.column) + u") ";
}

std::size_t line_start(std::u16string_view text, long long line) {
    std::size_t start = 0;
    for (long long l = 1; l < line; ++l) {
        std::size_t feed = text.find(u'\n', start);
        if (feed == std::u16string_view::npos) break;
        start = feed + 1;
    }
    return start;
}

bool find_text_from_selection(AppState& app, std::u16string* text, bool* had_selection) {
    HostUi& ui = *app.ui;
    int control = ui.active_edit();
    std::u16string all = ui.get_text(control);
    std::u16string_view selected = selected_part(all, ui.selection(control));
    *had_selection = !selected.empty();
    if (selected.empty()) return true;
    // Measured before encoding: 10000 characters pass, 10001 do not.
    if (selected.size() > FIND_SELECTION_LIMIT) {
        ui.message_box(u"Error", u"Selection length is too long.", false);
        return false;
    }
    *text = encode_code_numbers(selected, false, app.code_flags);
    return true;
}

bool app_find_next(AppState& app, std::u16string_view find_what) {
    HostUi& ui = *app.ui;
    std::u16string pattern = decode_code_numbers(find_what);
    std::u16string text = ui.get_text(MAIN_TEXTFIELD);
    Selection s = ui.selection(MAIN_TEXTFIELD);
    bool wrapped = false;
    std::optional<std::size_t> found =
        find_match(text, pattern, std::size_t(std::max(s.start, 0)),
                   std::size_t(std::max(s.end, 0)), app.find_options, &wrapped);
    // An empty pattern ends here too, since find_match refuses it.
    if (!found) {
        ui.show_find_notice(u"");
        ui.message_box(u"Text not found", u"\"" + pattern + u"\" not found.", false);
        return false;
    }
    // The focus stays in the dialog, so that Enter finds the next match
    // rather than typing over this one.
    ui.select(MAIN_TEXTFIELD, int(*found), int(*found + pattern.size()));
    ui.show_find_notice(!wrapped                ? u""
                        : app.find_options.down ? u"Wrapped around to the start of the text."
                                                : u"Wrapped around to the end of the text.");
    return true;
}

void app_replace_one(AppState& app, std::u16string_view find_what,
                     std::u16string_view replace_with) {
    HostUi& ui = *app.ui;
    std::u16string pattern = decode_code_numbers(find_what);
    std::u16string text = ui.get_text(MAIN_TEXTFIELD);
    std::u16string_view selected = selected_part(text, ui.selection(MAIN_TEXTFIELD));
    // Replaces only when the selection begins with a match, as app_find_next leaves it; otherwise
    // this press just finds the next one.
    if (!pattern.empty() && match_at(selected, pattern, 0, app.find_options))
        ui.replace_selection(MAIN_TEXTFIELD, decode_code_numbers(replace_with));
    // A downward search starts at the end of the selection, past the inserted text, so a
    // replacement containing the pattern is not matched again before the rest of the text.
    app_find_next(app, find_what);
    app_text_edited(app);
}

void app_replace_all(AppState& app, std::u16string_view find_what,
                     std::u16string_view replace_with) {
    // The search wraps around, so failure means there is no match anywhere, and the user has
    // already been told.
    if (!app_find_next(app, find_what)) return;
    HostUi& ui = *app.ui;
    std::u16string result =
        replace_matches(ui.get_text(MAIN_TEXTFIELD), decode_code_numbers(find_what),
                        decode_code_numbers(replace_with), app.find_options);
    ui.select(MAIN_TEXTFIELD, 0, -1);
    ui.replace_selection(MAIN_TEXTFIELD, result);
    app_text_edited(app);
}

std::u16string go_to_initial_text(AppState& app) {
    HostUi& ui = *app.ui;
    std::u16string text = ui.get_text(MAIN_TEXTFIELD);
    Selection s = ui.selection(MAIN_TEXTFIELD);
    std::string line = std::to_string(line_column(text, std::size_t(std::max(s.end, 0))).line);
    return std::u16string(line.begin(), line.end());
}

bool app_go_to(AppState& app, std::u16string_view text) {
    constexpr std::size_t GO_TO_LIMIT = 599;
    if (app.busy > 0) return false;
    Operation op(app);
    HostUi& ui = *app.ui;
    std::u16string expression(text.substr(0, GO_TO_LIMIT));
    Word* out = stack_array();
    Word* top = nullptr;
    // run_engine returns when the work is done, so top is set before it is read below.
    run_engine(app, [&] { top = engine::evaluate_text(out, expression, u"GoTo", nullptr); });
    std::int32_t line = 0;
    if (!engine::read_integers(top, 1, 1, &line, "GoTo")) {
        // The error took the place of the result, at out.
        const char16_t* message = error_text(out);
        ui.message_box(u"Error", message != nullptr ? message : u"", false);
        return false;
    }
    std::u16string editor = ui.get_text(MAIN_TEXTFIELD);
    int at = int(line_start(editor, std::max(line, 1)));
    ui.select(MAIN_TEXTFIELD, at, at);
    ui.focus(MAIN_TEXTFIELD);
    return true;
}

} // namespace zfet::app
