// The application over the in-memory host: events that arrive during a
// question, documents saved and reloaded through real files, and commands
// whose engine reads fail for want of memory.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/browse.h"
#include "app/document.h"
#include "app/evaluate.h"
#include "app/memory_host.h"
#include "app/state.h"
#include "app/timer.h"
#include "engine/api.h"
#include "support/memory.h"
#include "support/textfile.h"
#include "values/stack.h"

namespace zfet::app {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A started application whose host writes into a memory buffer.
template <typename Host> class Application {
  public:
    Application() : out_(open_memstream(&buffer_, &size_)), host(out_) {}
    ~Application() {
        app_shutdown(app);
        std::fclose(out_);
        std::free(buffer_);
    }
    bool start() {
        if (!app_create(app, host)) return false;
        app_start(app, {});
        return true;
    }
    std::string output() {
        std::fflush(out_);
        return std::string(buffer_, size_);
    }
    std::string field(int f) { return utf8_text(escape_text(host.get_text(f))); }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* out_;

  public:
    Host host;
    AppState app;
};

// On its first OK/Cancel question two timer ticks and a key press arrive,
// as they would from the event loop that a modal question runs.
class EventsDuringQuestionHost : public MemoryHost {
  public:
    using MemoryHost::MemoryHost;
    AppState* app = nullptr;
    int busy_during = 0;
    std::size_t queued_during = 0;
    bool message_box(std::u16string_view caption, std::u16string_view text,
                     bool with_cancel) override {
        if (with_cancel && app != nullptr && queued_during == 0) {
            app_timer_tick(*app);
            app_key(*app, 65, true);
            app_timer_tick(*app);
            busy_during = app->busy;
            queued_during = app->queued.size();
        }
        return MemoryHost::message_box(caption, text, with_cancel);
    }
};

TEST(Application, TicksDuringAQuestionAreDroppedAndAKeyWaitsForTheOperation) {
    Application<EventsDuringQuestionHost> a;
    ASSERT_TRUE(a.start());
    a.host.app = &a.app;
    app_toggle_pause(a.app);
    // The vector's length question comes in the middle of an evaluation.
    a.host.type_text(MAIN_TEXTFIELD, u"(time, Key_A, size(vector(1, 1, 100001)));");
    app_evaluate(a.app);
    EXPECT_GT(a.host.busy_during, 0);
    EXPECT_EQ(a.host.queued_during, 1u);
    EXPECT_TRUE(a.app.queued.empty());
    // The clock held while the question was open; the key's refresh ran
    // after the evaluation and sees the key.
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "(0,\\r\\n true,\\r\\n (100001, 1))");
    EXPECT_EQ(a.field(TIME_TEXTFIELD), "(100, 0)");
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Delete with each allocation failing in turn: the container goes with its
// definition in the main text, or it stays, the texts as they were, and the
// message says why. A definition that cannot be read never lets the removal
// go on with an empty text.
TEST(Application, DeleteThatRunsOutOfMemoryRemovesNothingOrKeepsItsText) {
    Application<MemoryHost> a;
    ASSERT_TRUE(a.start());
    const std::u16string definition = u"7; name = \"D\";";
    int kept = 0;
    for (long long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        Word* stack = stack_array();
        if (!engine::exists(engine::find_by_path(stack, u"|D"))) {
            ASSERT_TRUE(engine::exists(engine::define(stack, {}, definition, u"D")));
        }
        a.host.type_text(MAIN_TEXTFIELD, u"typed");
        a.host.type_text(PATH_TEXTFIELD, u"|D");
        a.host.type_text(MESG_TEXTFIELD, u"");
        mem_fail_at(n);
        app_delete_container(a.app);
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        bool gone = !engine::exists(engine::find_by_path(stack_array(), u"|D"));
        if (gone) {
            EXPECT_EQ(a.field(MAIN_TEXTFIELD), "7; name = \"D\";");
            EXPECT_EQ(a.field(MESG_TEXTFIELD), "");
        } else {
            ++kept;
            EXPECT_EQ(a.field(MAIN_TEXTFIELD), "typed");
            EXPECT_TRUE(ends_with(a.field(MESG_TEXTFIELD), "Out of memory."))
                << a.field(MESG_TEXTFIELD);
        }
        EXPECT_TRUE(engine::records_consistent());
        if (!reached) {
            EXPECT_TRUE(gone);
            break;
        }
        if (::testing::Test::HasFailure()) break;
    }
    // At least the read of the definition failed once.
    EXPECT_GT(kept, 0);
}

// The refresh of a container whose := value is written back, with each
// allocation failing in turn (from the same state each time): the main text
// shows the container's text, or it keeps the one it had and the message
// says why; it is never emptied.
TEST(Application, WriteBackThatCannotBeReadKeepsTheMainText) {
    Application<MemoryHost> a;
    ASSERT_TRUE(a.start());
    const std::u16string text = u"n; n = 0 := LHS + 1; name = \"W\";";
    a.host.type_text(MAIN_TEXTFIELD, text);
    app_evaluate(a.app);
    engine::handle w = engine::find_by_path(stack_array(), u"|W");
    ASSERT_TRUE(engine::exists(w)) << a.output();
    int kept = 0;
    for (long long n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_EQ(engine::define(stack_array(), w, text, u"W"), w);
        // The editor holds that text as evaluated: the write-back may go in.
        a.host.type_text(MAIN_TEXTFIELD, text);
        a.app.known_main = text;
        mem_fail_at(n);
        app_refresh(a.app);
        bool reached = !mem_failure_pending();
        mem_fail_at(0);
        std::optional<std::u16string> now = engine::definition(stack_array(), w);
        ASSERT_TRUE(now.has_value());
        if (a.field(MAIN_TEXTFIELD) != utf8_text(escape_text(*now))) {
            ++kept;
            EXPECT_EQ(a.field(MAIN_TEXTFIELD), utf8_text(escape_text(text)));
            EXPECT_TRUE(ends_with(a.field(MESG_TEXTFIELD), "Out of memory."))
                << a.field(MESG_TEXTFIELD);
        }
        if (!reached) break;
        if (::testing::Test::HasFailure()) break;
    }
    // At least the read of the text written back failed once.
    EXPECT_GT(kept, 0);
}

class Documents : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/zfet-app-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(a.start());
    }
    void TearDown() override {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string dir;
    Application<MemoryHost> a;
};

TEST_F(Documents, CrLfFileKeepsItsLineBreaksAndReloadAsksFirst) {
    std::string path = dir + "/t.zfet";
    write_file(path, "a;\r\na = 1;\r\n");
    ASSERT_TRUE(doc_open_by_name(a.app, wide(path)));
    EXPECT_EQ(a.field(MAIN_TEXTFIELD), "a;\\na = 1;\\n");
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "1");
    EXPECT_EQ(utf8_text(a.host.title()), "t.zfet - Zendravoxil Calculator");

    a.host.type_text(MAIN_TEXTFIELD, u"a;\na = 2;\n");
    ASSERT_TRUE(doc_save(a.app));
    EXPECT_FALSE(document_modified(a.app));
    EXPECT_EQ(read_file(path), "a;\r\na = 2;\r\n");

    a.host.type_text(MAIN_TEXTFIELD, u"a;\na = 3;\n");
    a.host.queue_answer("no");
    ASSERT_TRUE(doc_reload(a.app));
    EXPECT_EQ(a.field(MAIN_TEXTFIELD), "a;\\na = 2;\\n");
    EXPECT_NE(a.output().find("? Save changes?: Do you want to save changes to t.zfet ? -> No"),
              std::string::npos);

    // A new document writes plain line feeds.
    ASSERT_TRUE(doc_new(a.app));
    a.host.type_text(MAIN_TEXTFIELD, u"x\ny");
    a.host.queue_answer("file:" + dir + "/new.txt");
    ASSERT_TRUE(doc_save(a.app));
    EXPECT_EQ(read_file(dir + "/new.txt"), "x\ny");
    EXPECT_EQ(utf8_text(a.host.title()), "new.txt - Zendravoxil Calculator");
}

TEST_F(Documents, RelativePathStaysTheSameFileAfterTheBaseDirectoryMoves) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    write_file(dir + "/sub/a.txt", "first");
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // Opening by name makes sub/ the base directory of later relative paths.
    bool opened = doc_open_by_name(a.app, u"sub/a.txt");
    a.host.type_text(MAIN_TEXTFIELD, u"second");
    bool saved = doc_save(a.app);
    bool reloaded = doc_reload(a.app);
    EXPECT_EQ(chdir(previous), 0);
    std::free(previous);
    EXPECT_TRUE(opened && saved && reloaded) << a.output();
    EXPECT_EQ(read_file(dir + "/sub/a.txt"), "second");
    EXPECT_EQ(access((dir + "/sub/sub/a.txt").c_str(), F_OK), -1);
    EXPECT_EQ(a.field(MAIN_TEXTFIELD), "second");
}

TEST_F(Documents, FailedSaveKeepsTheDocumentAndSaysWhy) {
    a.host.type_text(MAIN_TEXTFIELD, u"text");
    a.host.queue_answer("file:" + dir + "/missing/x.txt");
    EXPECT_FALSE(doc_save(a.app));
    EXPECT_TRUE(document_modified(a.app));
    EXPECT_EQ(utf8_text(a.host.title()), "*newfile.txt - Zendravoxil Calculator");
    EXPECT_NE(a.output().find("! Error: Error: cannot save the file"), std::string::npos)
        << a.output();
    // Exit asks; Cancel keeps the application running.
    a.host.queue_answer("cancel");
    EXPECT_FALSE(app_exit(a.app));
    EXPECT_TRUE(a.app.started);
    a.host.queue_answer("no");
    EXPECT_TRUE(app_exit(a.app));
    EXPECT_FALSE(a.app.started);
    app_shutdown(a.app); // a second shut-down does nothing
}

// Opening a file that the system refuses to open for reading, as it does
// for anyone but root with a file that is not readable.
const file_calls unreadable_calls = {
    [](const char*, int, mode_t) {
        errno = EACCES;
        return -1;
    },
    system_file_calls().read,
    system_file_calls().write,
    system_file_calls().fstat,
    system_file_calls().fchmod,
    system_file_calls().fsync,
    system_file_calls().close,
    system_file_calls().rename,
    system_file_calls().unlink,
};

TEST_F(Documents, FileErrorsSayWhy) {
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    write_file(dir + "/a.txt", "a");
    struct Case {
        std::string path;
        bool save;
        const file_calls* calls;
        std::string reason;
    } cases[] = {
        {"/missing.zfet", false, nullptr, "The file does not exist."},
        {"/folder/missing/a.zfet", false, nullptr, "The file does not exist."},
        {"/folder", false, nullptr, "That is a folder, not a file."},
        {"/pipe", false, nullptr, "That is not a regular file."},
        {"/a.txt", false, &unreadable_calls, "Permission to read it is denied."},
        {"/missing/a.txt", true, nullptr, "Its folder does not exist."},
        {"/a.txt/b.txt", true, nullptr, "Its folder does not exist."},
        {"/folder", true, nullptr, "That is a folder, not a file."},
    };
    a.host.type_text(MAIN_TEXTFIELD, u"kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::size_t before = a.output().size();
        std::u16string path = wide(dir + c.path);
        set_file_calls(c.calls);
        bool done = c.save ? doc_save_as(a.app, path) : doc_open(a.app, path);
        set_file_calls(nullptr);
        EXPECT_FALSE(done);
        std::string verb = c.save ? "save" : "open";
        EXPECT_TRUE(ends_with(a.output().substr(before), "! Error: Error: cannot " + verb +
                                                             " the file \"" + dir + c.path +
                                                             "\".\\r\\n" + c.reason + "\n"))
            << a.output().substr(before);
        EXPECT_EQ(a.field(MAIN_TEXTFIELD), "kept");
    }
    // A folder that the user may not write in; root may write anywhere.
    if (geteuid() != 0) {
        ASSERT_EQ(chmod((dir + "/folder").c_str(), 0500), 0);
        std::size_t before = a.output().size();
        EXPECT_FALSE(doc_save_as(a.app, wide(dir + "/folder/a.txt")));
        EXPECT_NE(a.output().find("Permission to write in its folder is denied.", before),
                  std::string::npos);
        chmod((dir + "/folder").c_str(), 0700);
    }
}

// The editor's text is another document's: the container it was evaluated
// as is not shown any more, nor do the clock's ticks write its values over
// the new text.
TEST_F(Documents, AnotherDocumentLetsGoOfTheContainerShown) {
    write_file(dir + "/other.txt", "other;\n");
    a.host.type_text(MAIN_TEXTFIELD, u"n; n = 0 := LHS + 1;");
    app_evaluate(a.app);
    app_toggle_pause(a.app);
    app_timer_tick(a.app);
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "2");
    a.host.queue_answer("no");
    ASSERT_TRUE(doc_open(a.app, wide(dir + "/other.txt")));
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "");
    app_timer_tick(a.app);
    EXPECT_EQ(a.field(MAIN_TEXTFIELD), "other;\\n");
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "");
    EXPECT_FALSE(document_modified(a.app));
    // New: the same, and the path field, which named that container, is
    // emptied as Open empties it.
    a.host.type_text(MAIN_TEXTFIELD, u"3*3");
    app_evaluate(a.app);
    EXPECT_EQ(a.field(PATH_TEXTFIELD), "|other.txt");
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "9");
    a.host.queue_answer("no");
    ASSERT_TRUE(doc_new(a.app));
    app_timer_tick(a.app);
    EXPECT_EQ(a.field(MAIN_TEXTFIELD), "");
    EXPECT_EQ(a.field(MESG_TEXTFIELD), "");
    EXPECT_EQ(a.field(PATH_TEXTFIELD), "");
}

} // namespace
} // namespace zfet::app
