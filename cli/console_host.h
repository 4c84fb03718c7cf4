// The engine's host on a console: questions on the terminal, messages on
// standard error, every container approved, and one outsider, `ans`, the
// last result shown.
#pragma once

#include <functional>
#include <vector>

#include "values/host.h"

namespace zfet::cli {

class ConsoleHost : public MinimalHost {
  public:
    // yes: every question is answered OK. ask: questions are asked on the
    // terminal (standard input is one); otherwise they are answered Cancel.
    ConsoleHost(bool yes, bool ask) : yes_(yes), ask_(ask) {}

    bool message_box(const char16_t* caption, const char16_t* text, bool with_cancel) override;
    Word outsider_id(const lchar* start, const lchar* end) override;
    Word* outsider_value(Word* top, Word id) override;

    // Who asks a question with OK and Cancel when the host may ask: a session
    // asks at its prompt. Without one the question goes to standard error and
    // the answer is read from standard input.
    using Asker = std::function<bool(const char16_t* caption, const char16_t* text)>;
    void set_asker(Asker asker) { asker_ = std::move(asker); }

    // `ans` from now on: a copy of the value at v and of everything it
    // reaches (scratch: free stack words above it). False, leaving `ans` as
    // it was, when the copy fails.
    bool set_answer(Word* v, Word* scratch);
    // `ans` is "No result yet." again.
    void clear_answer() { answer_.clear(); }
    // The value words of `ans` (empty: none yet).
    const std::vector<Word>& answer() const { return answer_; }
    // Writes `ans` with its trailer at top (an error when there is none yet);
    // returns the new top.
    Word* push_answer(Word* top) const;

  private:
    bool yes_;
    bool ask_;
    Asker asker_;
    std::vector<Word> answer_;
};

} // namespace zfet::cli
