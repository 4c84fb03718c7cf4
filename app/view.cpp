// The View menu's choices.
#include "app/view.h"

#include "app/state.h"

namespace zfet::app {

void app_show_history(AppState& app, bool on) {
    // An unchanged choice returns early, so the host hears only of real changes.
    if (app.view.history == on) return;
    app.view.history = on;
    app.ui->view_changed();
}

void app_toggle_history(AppState& app) {
    app_show_history(app, !app.view.history);
}

void app_show_plot(AppState& app, bool on) {
    if (app.view.plot == on) return;
    app.view.plot = on;
    app.ui->view_changed();
}

void app_toggle_plot(AppState& app) {
    app_show_plot(app, !app.view.plot);
}

void app_set_digits(AppState& app, int digits) {
    if (digits != DIGITS_MESSAGE && digits != DIGITS_FULL && (digits < 1 || digits > DIGITS_MOST))
        return;
    // Zero or less leaves the last N in place.
    if (digits > 0) app.view.significant = digits;
    if (app.view.digits == digits) return;
    app.view.digits = digits;
    app.ui->view_changed();
}

std::optional<int> significant_digits(std::u16string_view text) {
    std::size_t i = text.find_first_not_of(u" \t");
    std::size_t j = text.find_last_not_of(u" \t");
    // Empty or blank text ends here, since substr would throw on npos as its start.
    if (i == std::u16string_view::npos) return std::nullopt;
    int n = 0;
    for (char16_t c : text.substr(i, j - i + 1)) {
        // n is tested before it grows, so a long run of digits cannot overflow: with a most of 17,
        // "180" fails at its 0, n being 18 already.
        if (c < u'0' || c > u'9' || n > DIGITS_MOST) return std::nullopt;
        n = n * 10 + (c - u'0');
    }
    // Catches "0" and a last digit that passes the limit.
    if (n < 1 || n > DIGITS_MOST) return std::nullopt;
    return n;
}

} // namespace zfet::app
