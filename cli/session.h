// One run of zfet: the texts and files of the command line evaluated in
// order on the engine, each result or error written out.
#pragma once

#include <string>

#include "cli/options.h"
#include "support/words.h"

namespace zfet::cli {

class ConsoleHost;

class Session {
  public:
    // host: the console host, which keeps `ans`; null for none.
    explicit Session(ConsoleHost* host = nullptr) : host_(host) {}

    // Runs every action on the engine, which must be set up with its host.
    void run(const Options& options);

    // Evaluates the text as a throw-away container with the source name.
    void evaluate(const std::u16string& text, const char16_t* source_name);
    // Opens the file as a document by name: loads it, makes its folder the
    // base directory, and evaluates a .zfet or .zodt file as the container
    // named after the file.
    void open_by_name(const std::string& path);

    // True when any evaluation or file gave an error.
    bool failed() const { return failed_; }
    void set_failed() { failed_ = true; }

    // How floats print (DIGITS_MESSAGE, DIGITS_FULL or 1 to 17).
    int digits() const { return digits_; }
    void set_digits(int digits) { digits_ = digits; }
    // Errors in red (on a terminal that takes colours).
    void set_error_colour(bool on) { colour_ = on; }

    void show_error(const char16_t* text);
    // Shows the value or the error at out (end: the position after it); a
    // value becomes `ans`.
    void show_result(Word* out, Word* end);

  private:
    ConsoleHost* host_;
    bool failed_ = false;
    int digits_ = DIGITS_MESSAGE;
    bool colour_ = false;
};

// Standard UTF-8 to UTF-16: a four-byte sequence becomes a surrogate pair, an
// invalid or cut-off sequence U+FFFD for each byte of it.
std::u16string utf16_from_utf8(const std::string& text);

} // namespace zfet::cli
