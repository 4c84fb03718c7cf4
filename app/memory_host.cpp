// The host without windows of zfet --app and of the application's tests.
#include "app/memory_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/code_numbers.h"
#include "support/text.h"

namespace zfet::app {

namespace {

// Plays the window system with texts in memory: fields are strings, main_textfield alone has a
// selection, and what a user would see goes to out_ as one line per event. The first character
// tells the kind: ! a message, ? a question with its answer, > a trace line, ~ a find notice.
// Questions are answered from the queue answers_ through take_answer, in the order they are asked,
// with a fixed fallback when it is empty. Texts are escaped before printing, which keeps each
// event on its line.
std::string escaped(std::u16string_view text) {
    return utf8_text(escape_text(text));
}

} // namespace

MemoryHost::MemoryHost(std::FILE* out) : out_(out) {
    // Controls without a field have index -1 and must not reach the array.
    for (const ControlInfo& c : CONTROLS)
        if (c.field >= 0) fields_[c.field] = c.initial_text;
}

std::u16string MemoryHost::get_text(int field) {
    return field >= 0 && field < FIELD_COUNT ? fields_[field] : std::u16string();
}

void MemoryHost::set_text(int field, std::u16string_view text) {
    if (field < 0 || field >= FIELD_COUNT) return;
    fields_[field] = text;
    // The old positions may lie past the new text, so the caret goes back to the start.
    if (field == MAIN_TEXTFIELD) selection_ = {};
}

void MemoryHost::revise_text(int field, std::u16string_view text) {
    if (field < 0 || field >= FIELD_COUNT) return;
    fields_[field] = text;
    int n = int(text.size());
    // Keeps the selection as far as the new text reaches: (4, 9) becomes (4, 6) when the text is
    // now 6 long.
    if (field == MAIN_TEXTFIELD)
        selection_ = {std::min(selection_.start, n), std::min(selection_.end, n)};
}

bool MemoryHost::message_box(std::u16string_view caption, std::u16string_view text,
                             bool with_cancel) {
    // A plain message takes no answer from the queue, so scripted answers need to cover real
    // questions only.
    if (!with_cancel) {
        line("! " + utf8_text(caption) + ": " + escaped(text));
        return true;
    }
    std::string a = take_answer({"ok", "cancel"}, "ok");
    line("? " + utf8_text(caption) + ": " + escaped(text) + (a == "ok" ? " -> OK" : " -> Cancel"));
    return a == "ok";
}

Answer MemoryHost::ask(std::u16string_view caption, std::u16string_view text,
                       std::u16string_view first, std::u16string_view second) {
    // Answers may name a button in lower case: for a first button "Save", both save and yes choose
    // it. The cast is needed because tolower is undefined for negative char values.
    auto lower = [](std::u16string_view name) {
        std::string s = utf8_text(name);
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string first_name = lower(first), second_name = lower(second);
    // The c_str pointers stay valid because both name strings outlive the call.
    std::string a =
        take_answer({"yes", "no", "cancel", first_name.c_str(), second_name.c_str()}, "no");
    Answer answer = a == "yes" || a == first_name ? Answer::yes
                    : a == "cancel"               ? Answer::cancel
                                                  : Answer::no;
    line("? " + utf8_text(caption) + ": " + escaped(text) + " -> " +
         utf8_text(answer == Answer::yes  ? first
                   : answer == Answer::no ? second
                                          : u"Cancel"));
    return answer;
}

void MemoryHost::print_line(std::u16string_view text) {
    line("> " + escaped(text));
}

void MemoryHost::move_control(int index, const Rect& rect) {
    if (index >= 0 && index < CONTROL_COUNT) controls_[index] = rect;
}

std::optional<std::u16string> MemoryHost::file_dialog(bool save, std::u16string_view buffer,
                                                      FilterList list, int filter_index) {
    std::string a = take_answer({"file:", "cancel"}, "cancel");
    std::string head = std::string("? ") + (save ? "save" : "open") + " dialog \"" +
                       escaped(buffer) + "\" (" +
                       (list == FilterList::image ? "image " : "definition ") +
                       std::to_string(filter_index) + ") -> ";
    if (a == "cancel") {
        line(head + "Cancel");
        return std::nullopt;
    }
    // Drops the five characters of "file:". The rest is read with escapes, so a backslash meant
    // literally before n, r, t or another backslash has to be doubled.
    std::u16string path = unescape_text(from_utf8(a.substr(5).c_str()));
    line(head + escaped(path));
    return path;
}

Selection MemoryHost::selection(int control) {
    return control == MAIN_TEXTFIELD ? selection_ : Selection{};
}

void MemoryHost::select(int control, int start, int end) {
    if (control != MAIN_TEXTFIELD) return;
    int n = int(fields_[MAIN_TEXTFIELD].size());
    // A negative position or one past the end becomes the end, so select(0, -1) on a text of 5
    // gives (0, 5). The pair is then put in order, as replace_selection relies on start <= end
    // within the text.
    auto place = [n](int p) { return p < 0 || p > n ? n : p; };
    selection_ = {std::min(place(start), place(end)), std::max(place(start), place(end))};
}

void MemoryHost::replace_selection(int control, std::u16string_view text) {
    if (control != MAIN_TEXTFIELD) return;
    std::u16string& t = fields_[MAIN_TEXTFIELD];
    // The caret ends up behind the inserted text: in hello, replacing (1, 3) by XYZ gives hXYZlo
    // with the caret at 4.
    t.replace(std::size_t(selection_.start), std::size_t(selection_.end - selection_.start), text);
    selection_.start = selection_.end = selection_.start + int(text.size());
}

void MemoryHost::show_find_notice(std::u16string_view text) {
    if (!text.empty()) line("~ " + escaped(text));
}

void MemoryHost::run_engine(const std::function<void()>& work) {
    // Stands in for events that arrive while the engine works. The callback is taken out and
    // cleared before it is called, so it runs once even if it gets to run_engine again itself.
    if (during_engine) {
        std::function<void()> meanwhile = std::move(during_engine);
        during_engine = nullptr;
        meanwhile();
    }
    work();
}

void MemoryHost::type_text(int field, std::u16string_view text) {
    if (field < 0 || field >= FIELD_COUNT) return;
    fields_[field] = text;
    // Typing leaves the caret at the end, unlike set_text, which puts it at the start.
    if (field == MAIN_TEXTFIELD) selection_.start = selection_.end = int(text.size());
}

void MemoryHost::line(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
}

// Takes the next answer and returns it if it fits the question. An answer that does not fit is
// used up as well: it is reported, the fallback is returned, and the next question gets the next
// answer.
std::string MemoryHost::take_answer(std::initializer_list<const char*> fitting,
                                    const char* fallback) {
    if (answers_.empty()) return fallback;
    std::string a = answers_.front();
    answers_.pop_front();
    for (const char* f : fitting) {
        std::size_t n = std::strlen(f);
        // An entry ending in a colon fits any answer that begins with it, and the whole answer is
        // returned: file:a.txt fits "file:". Other entries must be equal. The last character is
        // read, so entries must not be empty.
        bool prefix = f[n - 1] == ':';
        if (prefix ? a.compare(0, n, f) == 0 : a == f) return prefix ? a : f;
    }
    line("error: answer '" + a + "' does not fit this question");
    return fallback;
}

std::u16string unescape_text(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c == u'\\' && i + 1 < text.size()) {
            char16_t d = text[i + 1];
            char16_t e = d == u'n'    ? u'\n'
                         : d == u'r'  ? u'\r'
                         : d == u't'  ? u'\t'
                         : d == u'\\' ? d
                                      : 0;
            // For an unknown pair such as \q, e is 0 and the backslash is copied as it is. For a
            // known pair the extra step skips both characters, so two backslashes and an n give
            // one backslash and an n, not a line feed.
            if (e != 0) {
                out += e;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::u16string escape_text(std::u16string_view text) {
    // The escapes are the short forms of the code numbers.
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        append_short_form(out, c);
    return out;
}

std::string utf8_text(std::u16string_view text) {
    // The copy gives to_utf8 a terminated string, which a view does not promise.
    std::u16string s(text);
    return to_utf8(s.c_str());
}

} // namespace zfet::app
