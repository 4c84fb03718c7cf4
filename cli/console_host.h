// The engine's host on a console: questions on the terminal, messages on
// standard error, no outsiders, every container approved.
#pragma once

#include "values/host.h"

namespace zfet::cli {

class ConsoleHost : public MinimalHost {
  public:
    // yes: every question is answered OK. ask: questions are asked on the
    // terminal (standard input is one); otherwise they are answered Cancel.
    ConsoleHost(bool yes, bool ask) : yes_(yes), ask_(ask) {}

    bool message_box(const char16_t* caption, const char16_t* text, bool with_cancel) override;

  private:
    bool yes_;
    bool ask_;
};

} // namespace zfet::cli
