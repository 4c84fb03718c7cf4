// Running the actions of the command line on the engine and writing out
// what they give.
#include "cli/session.h"

#include <cstdio>

#include "app/result_text.h"
#include "cli/console_host.h"
#include "engine/api.h"
#include "support/text.h"
#include "support/textfile.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/file_text.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::cli {

namespace {

// Carries out the actions of the command line one after another and prints what each evaluation
// gives. Text is turned from UTF-8 into UTF-16 for the engine, which leaves its value or error at
// the base of the evaluation stack, so a result has to be shown before the next action overwrites
// it. show_result() hands a value to the host and then prints it; errors go through show_error(),
// which also sets failed_, from which main takes the exit status when no session follows.
std::string read_all(std::FILE* stream) {
    std::string data;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        data.append(buffer, n);
    }
    return data;
}

// A .zfet or .zodt file, in any letter case: GLOBAL.ZFET, the global
// container, has to be evaluated when it is named on the command line.
bool is_definition_file(const char16_t* extension) {
    if (extension == nullptr || wide_length(extension) != 4) return false;
    // Zero-filled, so the four copied letters are followed by the 0 that wide_compare needs.
    char16_t lower[5] = {};
    for (int i = 0; i < 4; ++i) {
        char16_t c = extension[i];
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return wide_compare(lower, u"zfet") == 0 || wide_compare(lower, u"zodt") == 0;
}

} // namespace

// A malformed sequence gives one U+FFFD and skips a single byte, so decoding picks up again at the
// next good character. A text cut off after E2 82 ends in two of them.
std::u16string utf16_from_utf8(const std::string& text) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 has bytes, so the string does not grow again.
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        unsigned b = *p;
        // The count of continuation bytes, or -1 for a byte that cannot start a character. C0 and
        // C1 are left out because they could only start overlong forms.
        int more = b < 0x80                 ? 0
                   : b >= 0xC2 && b <= 0xDF ? 1
                   : b >= 0xE0 && b <= 0xEF ? 2
                   : b >= 0xF0 && b <= 0xF4 ? 3
                                            : -1;
        unsigned code = more == 0 ? b : more == 1 ? b & 0x1F : more == 2 ? b & 0x0F : b & 0x07;
        // Makes sure that p[1] to p[more] lie inside the text before the loop reads them.
        bool valid = more >= 0 && end - p > more;
        for (int i = 1; valid && i <= more; ++i) {
            valid = (p[i] & 0xC0) == 0x80;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF are not text.
        if (valid && ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (more == 3 && (code < 0x10000 || code > 0x10FFFF)))) {
            valid = false;
        }
        if (!valid) {
            out += u'\xFFFD';
            ++p;
        } else if (code >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            out += char16_t(0xD800 + ((code - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            p += more + 1;
        } else {
            out += char16_t(code);
            p += more + 1;
        }
    }
    return out;
}

void Session::run(const Options& options) {
    digits_ = options.digits;
    for (const Action& a : options.actions) {
        switch (a.kind) {
            case Action::EVALUATE: evaluate(utf16_from_utf8(a.text), u"input"); break;
            case Action::OPEN_FILE: open_by_name(a.text); break;
            case Action::READ_STDIN: {
                std::string data = read_all(stdin);
                // A byte order mark is dropped so that it does not reach the engine as a
                // character; input shorter than three bytes simply does not match.
                if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
                evaluate(utf16_from_utf8(data), u"stdin");
                break;
            }
        }
    }
    // Both streams are emptied so that the output of the actions is out before a session begins.
    std::fflush(stdout);
    std::fflush(stderr);
}

void Session::evaluate(const std::u16string& text, const char16_t* source_name) {
    Word* out = stack_array();
    Word* end = engine::evaluate_text(out, text, source_name, nullptr);
    show_result(out, end);
}

void Session::open_by_name(const std::string& path) {
    std::u16string wide_path = utf16_from_utf8(path);
    std::u16string full = full_path(wide_path.c_str());
    Word* out = stack_array();
    load_text_file(wide_path.c_str(), out);
    if (is_error_header(out[0])) {
        show_error(error_text(out));
        return;
    }
    // Later relative paths are looked for beside this file.
    set_base_directory(path_directory(full.c_str()));
    if (!is_definition_file(path_extension(wide_path.c_str()))) return;

    std::u16string name = path_file_name(wide_path.c_str());
    // The text up to its first 0 unit, taken before out is written again.
    const char16_t* chars = string_chars(out);
    std::u16string text(chars, wide_find(chars, string_length(out), 0));
    engine::handle c = engine::define(out, {}, text, name);
    if (!engine::exists(c)) {
        show_error(error_text(out));
        return;
    }
    Word* end = engine::evaluate(out, c, nullptr);
    if (!is_error_header(out[0])) engine::write_back(end, c);
    show_result(out, end);
}

void Session::show_error(const char16_t* text) {
    failed_ = true;
    // The results before it come first where both streams are one file.
    std::fflush(stdout);
    if (colour_) std::fputs("\033[31m", stderr);
    write_console_text(stderr, text, true);
    if (colour_) std::fputs("\033[0m", stderr);
    std::fputc('\n', stderr);
}

void Session::show_result(Word* out, Word* end) {
    // Before the text is made: that replaces the value.
    if (host_ != nullptr && !is_error_header(out[0])) host_->set_answer(out, end);
    std::u16string text;
    if (!app::result_text(out, end, digits_, &text)) {
        show_error(text.c_str());
        return;
    }
    write_console_text(stdout, text.data(), text.size(), true);
    std::fputc('\n', stdout);
}

} // namespace zfet::cli
