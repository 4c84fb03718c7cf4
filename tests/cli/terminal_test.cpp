// The session of zfet at a terminal: the test program opens a pseudo-
// terminal, runs the built zfet on it and types, waiting on what zfet shows
// (with a deadline, never a sleep): definitions and their use, ans, the
// caret and the colour of errors, continuation, Tab completion, Ctrl+C for
// the line and for a long evaluation, questions at the prompt, the history
// across sessions and :save read back by the zfet command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Generous: the sanitizer build computes slowly.
constexpr auto DEADLINE = std::chrono::seconds(30);

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of its own for the history and the saved files.
class TempFolder {
  public:
    TempFolder() {
        char name[] = "/tmp/zfet-terminal-XXXXXX";
        if (mkdtemp(name) != nullptr) path = name;
    }
    ~TempFolder() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

// zfet on a pseudo-terminal. Everything it writes is kept in `seen`; `from`
// marks how much of it a wait has already consumed.
class Terminal {
  public:
    Terminal(const std::string& home, std::vector<std::string> args, bool colour = false) {
        std::vector<std::string> env = {
            "HOME=" + home, "XDG_STATE_HOME=" + home + "/state",
            "TERM=xterm",   "PATH=/usr/bin:/bin",
            "LANG=C.UTF-8", "LSAN_OPTIONS=suppressions=" ZFET_SOURCE_DIR "/tests/cli/libedit.supp"};
        if (!colour) env.push_back("NO_COLOR=1");
        args.insert(args.begin(), ZFET_BINARY);
        winsize size = {};
        size.ws_row = 40;
        size.ws_col = 120;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            std::vector<char*> argv, envp;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(ZFET_BINARY, argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    bool started() const { return pid_ > 0; }

    // Types the keys once the line editor has the terminal (it reads keys
    // one by one, without the terminal's echo); keys typed before would be
    // echoed by the terminal too.
    void type(const std::string& keys) {
        auto until = Clock::now() + DEADLINE;
        termios mode;
        while (Clock::now() < until &&
               (tcgetattr(master_, &mode) != 0 || (mode.c_lflag & ICANON) != 0))
            std::this_thread::yield();
        type_now(keys);
    }
    // Types the keys once the line editor has given the terminal back (its
    // own mode again, with Ctrl+C a signal): a Ctrl+C while an evaluation
    // runs. One typed while the line editor still read keys one by one would
    // wait as a key for the next line instead.
    void type_while_running(const std::string& keys) {
        auto until = Clock::now() + DEADLINE;
        termios mode;
        while (Clock::now() < until &&
               (tcgetattr(master_, &mode) != 0 || (mode.c_lflag & ICANON) == 0))
            std::this_thread::yield();
        type_now(keys);
    }
    // Types the keys whatever the terminal's mode.
    void type_now(const std::string& keys) {
        for (std::size_t done = 0; done < keys.size();) {
            ssize_t n = write(master_, keys.data() + done, keys.size() - done);
            if (n <= 0) return;
            done += std::size_t(n);
        }
    }

    // Waits until `text` shows after what earlier waits consumed, and
    // consumes up to its end. False at the deadline or when zfet ended.
    bool wait_for(const std::string& text) {
        auto until = Clock::now() + DEADLINE;
        for (;;) {
            std::size_t at = seen.find(text, from);
            if (at != std::string::npos) {
                from = at + text.size();
                return true;
            }
            if (!read_more(until)) return false;
        }
    }

    // Waits for zfet to end; its exit status, or -1 at the deadline.
    int wait_for_end() {
        auto until = Clock::now() + DEADLINE;
        while (read_more(until)) {
        }
        if (Clock::now() >= until) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What zfet showed since the last wait consumed it.
    std::string rest() const { return seen.substr(from); }

    std::string seen;
    std::size_t from = 0;

  private:
    bool read_more(Clock::time_point until) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false; // EIO: zfet has closed the terminal
        seen.append(buffer, std::size_t(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

constexpr char PROMPT[] = "zfet> ";

class Session : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(home.path.empty()); }
    // Types the line and waits until zfet has shown its answer and the next
    // prompt; returns what it showed in between.
    static std::string enter(Terminal& t, const std::string& line) {
        t.type(line + "\r");
        if (!t.wait_for(line + "\r\n")) return "(no echo) " + t.rest();
        std::size_t start = t.from;
        if (!t.wait_for(PROMPT)) return "(no prompt) " + t.rest();
        return t.seen.substr(start, t.from - start - sizeof PROMPT + 1);
    }
    TempFolder home;
};

TEST_F(Session, ADefinitionItsUseAndAns) {
    Terminal t(home.path, {});
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for(PROMPT)) << t.seen;
    EXPECT_EQ(enter(t, "f(x) = x^2"), "");
    EXPECT_EQ(enter(t, "f(3)"), "9\r\n");
    EXPECT_EQ(enter(t, "f(3) + ans"), "18\r\n");
    t.type("\x04");
    EXPECT_EQ(t.wait_for_end(), 0) << t.seen;
}

TEST_F(Session, ErrorsAreRedWithACaretUnderTheirToken) {
    struct Case {
        bool colour;
        std::string expected;
    };
    const Case cases[] = {
        {false, "Error on 'nope' at (1,5) in input:\r\nCannot find component from session.\r\n"
                "2 + nope\r\n    ^^^^\r\n"},
        {true, "\033[31mError on 'nope' at (1,5) in input:\r\nCannot find component from "
               "session.\033[0m\r\n2 + nope\r\n    \033[31m^^^^\033[0m\r\n"},
    };
    for (const Case& c : cases) {
        Terminal t(home.path, {}, c.colour);
        ASSERT_TRUE(t.wait_for(PROMPT)) << t.seen;
        EXPECT_EQ(enter(t, "2 + nope"), c.expected) << "colour " << c.colour;
        // Results stay plain.
        EXPECT_EQ(enter(t, "2 + 3"), "5\r\n");
    }
}

TEST_F(Session, AnOpenBracketContinuesOnTheNextLine) {
    Terminal t(home.path, {});
    ASSERT_TRUE(t.wait_for(PROMPT));
    t.type("v = (1,\r");
    ASSERT_TRUE(t.wait_for("\r\n  ... ")) << t.rest();
    EXPECT_EQ(enter(t, "2)"), "");
    EXPECT_EQ(enter(t, "v"), "(1, 2)\r\n");
}

TEST_F(Session, TabCompletesADefinedName) {
    Terminal t(home.path, {});
    ASSERT_TRUE(t.wait_for(PROMPT));
    EXPECT_EQ(enter(t, "square_me = 5"), "");
    t.type("squ\t");
    ASSERT_TRUE(t.wait_for("are_me")) << t.rest();
    EXPECT_EQ(enter(t, " + 1"), "6\r\n");
}

TEST_F(Session, CtrlCAbandonsTheLineAndCancelsAnEvaluation) {
    Terminal t(home.path, {});
    ASSERT_TRUE(t.wait_for(PROMPT));
    t.type("12345\x03");
    ASSERT_TRUE(t.wait_for("^C\r\n" + std::string(PROMPT))) << t.rest();
    EXPECT_EQ(enter(t, "fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)"), "");
    // fib(40) makes hundreds of millions of component calls (many seconds):
    // the Ctrl+C typed once the input shows as accepted arrives while it runs.
    t.type("fib(40)\r");
    ASSERT_TRUE(t.wait_for("fib(40)\r\n")) << t.rest();
    t.type_while_running("\x03");
    ASSERT_TRUE(t.wait_for("Evaluation cancelled.")) << t.rest();
    ASSERT_TRUE(t.wait_for(PROMPT)) << t.rest();
    EXPECT_EQ(enter(t, "fib(10)"), "55\r\n");
}

TEST_F(Session, AQuestionIsAskedAtThePrompt) {
    Terminal t(home.path, {});
    ASSERT_TRUE(t.wait_for(PROMPT));
    EXPECT_EQ(enter(t, "down(n) = n == 0 ? 7 : down(n - 1)"), "");
    struct Case {
        const char* answer;
        const char* shown;
    };
    const Case cases[] = {{"o", "7\r\n"}, {"c", "Found too many recursive calls."}};
    for (const Case& c : cases) {
        t.type("down(20000)\r");
        ASSERT_TRUE(t.wait_for("Found too many recursive calls. Continue?\r\n"
                               "OK or Cancel? [o/c] "))
            << t.rest();
        t.type(std::string(c.answer) + "\r");
        ASSERT_TRUE(t.wait_for(c.shown)) << c.answer << ": " << t.rest();
        ASSERT_TRUE(t.wait_for(PROMPT));
    }
}

TEST_F(Session, TheHistoryIsKeptForTheNextSession) {
    {
        Terminal t(home.path, {});
        ASSERT_TRUE(t.wait_for(PROMPT));
        EXPECT_EQ(enter(t, "6 * 7"), "42\r\n");
        EXPECT_EQ(enter(t, "1 + 1"), "2\r\n");
        t.type("\x04");
        EXPECT_EQ(t.wait_for_end(), 0);
    }
    EXPECT_NE(read_file(home.path + "/state/zfet/history").find("6\\040*\\0407"),
              std::string::npos);
    Terminal t(home.path, {});
    ASSERT_TRUE(t.wait_for(PROMPT));
    // Up brings the last line back; Ctrl+R finds an older one by a part.
    t.type("\033[A\r");
    ASSERT_TRUE(t.wait_for("2\r\n")) << t.rest();
    ASSERT_TRUE(t.wait_for(PROMPT));
    t.type("\x12"
           "6");
    ASSERT_TRUE(t.wait_for("6 * 7")) << t.rest();
    t.type("\r");
    ASSERT_TRUE(t.wait_for("42\r\n")) << t.rest();
}

TEST_F(Session, SaveWritesAFileThatZfetEvaluatesToTheSameResult) {
    std::string file = home.path + "/session.zfet";
    {
        Terminal t(home.path, {});
        ASSERT_TRUE(t.wait_for(PROMPT));
        EXPECT_EQ(enter(t, "f(x) = x^2"), "");
        EXPECT_EQ(enter(t, "label = \"sum\""), "");
        EXPECT_EQ(enter(t, "f(3)"), "9\r\n");
        EXPECT_EQ(enter(t, "(label, f(4) + ans)"), "(sum, 25)\r\n");
        EXPECT_EQ(enter(t, ":save " + file), "");
    }
    Terminal t(home.path, {file});
    EXPECT_EQ(t.wait_for_end(), 0);
    EXPECT_EQ(t.seen, "(sum, 25)\r\n");
}

} // namespace
