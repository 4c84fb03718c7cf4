// Questions and messages of the engine on the console.
#include "cli/console_host.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "support/textfile.h"

namespace zfet::cli {

namespace {

void show(const char16_t* caption, const char16_t* text) {
    write_console_text(stderr, caption, true);
    std::fputs(": ", stderr);
    write_console_text(stderr, text, true);
    std::fputc('\n', stderr);
}

} // namespace

bool ConsoleHost::message_box(const char16_t* caption, const char16_t* text, bool with_cancel) {
    if (!with_cancel) {
        show(caption, text);
        return true;
    }
    if (yes_) return true;
    if (!ask_) return false;
    show(caption, text);
    std::fputs("OK or Cancel? [o/c] ", stderr);
    std::fflush(stderr);
    char line[256];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
    // The rest of a long answer must not answer the next question.
    for (int c = 0; std::strchr(line, '\n') == nullptr && c != '\n' && c != EOF;) {
        c = std::fgetc(stdin);
    }
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    int c = std::tolower(static_cast<unsigned char>(*p));
    return c == 'o' || c == 'y';
}

} // namespace zfet::cli
