// Questions and messages of the engine on the console.
#include "cli/console_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine/api.h"
#include "support/lchar.h"
#include "support/textfile.h"
#include "values/error.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::cli {

namespace {

constexpr Word ANS = 1; // the outsider ID of `ans`

// Standard output is flushed first, so that where both streams go to one
// file the results and prints before a message come before it.
void show(const char16_t* caption, const char16_t* text) {
    std::fflush(stdout);
    write_console_text(stderr, caption, true);
    std::fputs(": ", stderr);
    write_console_text(stderr, text, true);
    std::fputc('\n', stderr);
}

} // namespace

// The tests run in order of rank. A message without Cancel is shown and counts as OK, then yes_
// answers OK even when ask_ is false, then a host that may not ask answers Cancel without showing
// the question.
bool ConsoleHost::message_box(const char16_t* caption, const char16_t* text, bool with_cancel) {
    if (!with_cancel) {
        show(caption, text);
        return true;
    }
    if (yes_) return true;
    if (!ask_) return false;
    if (asker_) return asker_(caption, text);
    show(caption, text);
    std::fputs("OK or Cancel? [o/c] ", stderr);
    std::fflush(stderr);
    char line[256];
    // End of input or a read error counts as Cancel.
    if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
    // The rest of a long answer must not answer the next question.
    for (int c = 0; std::strchr(line, '\n') == nullptr && c != '\n' && c != EOF;) {
        c = std::fgetc(stdin);
    }
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined. An answer of "  Yes" gives 'y' and so OK, while an empty line leaves '\n' and so
    // Cancel.
    int c = std::tolower(static_cast<unsigned char>(*p));
    return c == 'o' || c == 'y';
}

Word ConsoleHost::outsider_id(const lchar* start, const lchar* end) {
    return lchar_compare_narrow(start, end, "ans") == 0 ? ANS : 0;
}

Word* ConsoleHost::outsider_value(Word* top, Word id) {
    if (id != ANS) return MinimalHost::outsider_value(top, id);
    return push_answer(top);
}

Word* ConsoleHost::push_answer(Word* top) const {
    if (answer_.empty()) return error_make_text(top, u"No result yet.");
    return engine::push_kept(top, answer_);
}

bool ConsoleHost::set_answer(Word* v, Word* scratch) {
    // Plain words, without pointers: the value outlives every container.
    std::optional<std::vector<Word>> kept = engine::keep_value(v, scratch);
    if (!kept) return false;
    answer_ = std::move(*kept);
    return true;
}

} // namespace zfet::cli
