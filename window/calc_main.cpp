// Starting zfet-calc: --help and --version, then Qt, the window and the
// command-line documents. Qt's main thread is a thread with the large stack
// that the engine is given everywhere, since the application also calls the
// engine there for its short reads; the evaluations run on the window's
// engine thread, which has such a stack too.
#include "window/calc_main.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/host_stack.h"
#include "window/main_window.h"

namespace zfet::window {

namespace {

const char* const HELP =
    "Usage: zfet-calc [FILE]...\n"
    "The Zendravoxil Calculator: an editor of definitions, their results, a calc\n"
    "line and a clock, in one window.\n"
    "\n"
    "  FILE        opened as a document, in order; a .zfet or .zodt file is also\n"
    "              evaluated as the container named after the file; a relative\n"
    "              path is looked for in the folder of the file opened before it\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Without a display, zfet --app runs the same calculator from a script.\n";

// Ends the event loop after the first paint of the window.
class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

  private:
    bool seen_ = false;
};

} // namespace

int run_calc(int argc, char** argv, bool quit_when_shown) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(HELP, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("zfet-calc " ZFET_VERSION);
            return 0;
        }
    }
    int status = 0;
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        QApplication qt(argc, argv);
        QApplication::setApplicationName(QStringLiteral("zfet-calc"));
        QApplication::setOrganizationName(QStringLiteral("zfet"));
        // The View menu's choices, kept for the user.
        MainWindow window(std::make_unique<QSettings>());
        if (!window.create_application()) {
            std::fputs("zfet-calc: cannot allocate the evaluation stack\n", stderr);
            status = 1;
            return;
        }
        FirstPaint first_paint;
        if (quit_when_shown) window.client_area()->installEventFilter(&first_paint);
        window.show();
        std::vector<std::u16string> documents;
        QStringList arguments = QApplication::arguments();
        bool only_documents = false;
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (!only_documents && arguments[i] == QStringLiteral("--")) {
                only_documents = true;
                continue;
            }
            documents.emplace_back(reinterpret_cast<const char16_t*>(arguments[i].utf16()),
                                   std::size_t(arguments[i].size()));
        }
        window.start(documents);
        status = QApplication::exec();
    });
    return status;
}

} // namespace zfet::window
