// zfet --lsp driven over a pipe as an editor drives it: the life cycle,
// diagnostics at the engine's errors in UTF-16 columns, a change that clears
// them, completion, hover, definition, a document that runs forever, and
// malformed messages, after each of which the server goes on. The client
// reads the server's output strictly: anything but framed messages on it
// fails the test, so no print or message of a document may reach it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Every wait for the server is bounded, so that a server that fails to
// answer fails the test instead of hanging it; the bound is far beyond any
// answer's time, even under the sanitizers.
constexpr auto PATIENCE = std::chrono::seconds(60);

// The time limit the tests give each evaluation.
constexpr int TIME_LIMIT_MS = 300;

class Client {
  public:
    Client() {
        int to_server[2], from_server[2];
        if (pipe2(to_server, O_CLOEXEC) != 0 || pipe2(from_server, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_server[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_server[1], 1);
        char program[] = ZFET_BINARY;
        char option[] = "--lsp";
        char* argv[] = {program, option, nullptr};
        if (posix_spawn(&pid_, ZFET_BINARY, &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(to_server[0]);
        close(from_server[1]);
        in_ = to_server[1];
        out_ = from_server[0];
        signal(SIGPIPE, SIG_IGN);
    }
    ~Client() {
        if (in_ >= 0) close(in_);
        if (pid_ != 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    bool started() const { return pid_ != 0; }
    pid_t pid() const { return pid_; }

    void send_bytes(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "the server does not read";
            done += std::size_t(n);
        }
    }
    void send(const json& message) {
        std::string body = message.dump();
        send_bytes("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    void notify(const std::string& method, const json& params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    // Sends a request and returns the response to it; notifications that
    // come first are kept for later.
    json request(const std::string& method, const json& params = json::object()) {
        int id = ++last_id_;
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        return response(id);
    }
    json response(const json& id) {
        for (std::size_t k = 0;; ++k) {
            if (k == seen_.size() && !read_message()) return json();
            if (seen_[k].contains("id") && seen_[k]["id"] == id && !seen_[k].contains("method")) {
                json r = seen_[k];
                seen_.erase(seen_.begin() + std::ptrdiff_t(k));
                return r;
            }
        }
    }
    // The diagnostics published for the document's version.
    json diagnostics(const std::string& uri, int version) {
        for (std::size_t k = 0;; ++k) {
            if (k == seen_.size() && !read_message()) return json();
            const json& m = seen_[k];
            if (m.value("method", "") == "textDocument/publishDiagnostics" &&
                m["params"]["uri"] == uri && m["params"].value("version", -1) == version) {
                json d = m["params"]["diagnostics"];
                seen_.erase(seen_.begin() + std::ptrdiff_t(k));
                return d;
            }
        }
    }

    void initialize(const json& options = {{"evaluationTimeLimit", TIME_LIMIT_MS}}) {
        json r = request("initialize", {{"processId", nullptr},
                                        {"rootUri", nullptr},
                                        {"capabilities", json::object()},
                                        {"initializationOptions", options}});
        ASSERT_TRUE(r.contains("result")) << r;
        notify("initialized", json::object());
    }
    void open(const std::string& uri, const std::string& text, int version = 1) {
        notify("textDocument/didOpen",
               {{"textDocument",
                 {{"uri", uri}, {"languageId", "zfet"}, {"version", version}, {"text", text}}}});
    }
    json at(const std::string& method, const std::string& uri, int line, int character) {
        return request(method, {{"textDocument", {{"uri", uri}}},
                                {"position", {{"line", line}, {"character", character}}}});
    }

    // Closes the server's input and waits for its end: its exit status, or
    // -1 when it did not end by itself.
    int end() {
        close(in_);
        in_ = -1;
        // Whatever it still writes is read, so that it never waits on a
        // full pipe.
        while (read_message()) {
        }
        if (!eof_) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Bytes that were not framed messages, or a wait that ran out.
    const std::string& fault() const { return fault_; }

  private:
    // Reads one more message into seen_; false at the end of the output,
    // past the patience, or on bytes that are no message.
    bool read_message() {
        Clock::time_point until = Clock::now() + PATIENCE;
        for (;;) {
            std::size_t head = buffer_.find("\r\n\r\n");
            if (head != std::string::npos) {
                const std::string prefix = "Content-Length: ";
                std::string line = buffer_.substr(0, head);
                if (line.compare(0, prefix.size(), prefix) != 0 ||
                    line.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
                    fault_ = "not a framed message: " + buffer_.substr(0, 200);
                    return false;
                }
                std::size_t n = std::stoul(line.substr(prefix.size()));
                if (buffer_.size() >= head + 4 + n) {
                    json m = json::parse(buffer_.substr(head + 4, n), nullptr, false);
                    buffer_.erase(0, head + 4 + n);
                    if (m.is_discarded() || m.value("jsonrpc", "") != "2.0") {
                        fault_ = "not a JSON-RPC message";
                        return false;
                    }
                    seen_.push_back(std::move(m));
                    return true;
                }
            } else if (buffer_.size() > 64 && buffer_.compare(0, 16, "Content-Length: ") != 0) {
                fault_ = "not a framed message: " + buffer_.substr(0, 200);
                return false;
            }
            if (eof_) return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) {
                fault_ = "no answer in time";
                return false;
            }
            pollfd p = {out_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char chunk[65536];
            ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            buffer_.append(chunk, std::size_t(n));
        }
    }

    pid_t pid_ = 0;
    int in_ = -1;
    int out_ = -1;
    int last_id_ = 0;
    bool eof_ = false;
    std::string buffer_;
    std::deque<json> seen_;
    std::string fault_;
};

json range(int line, int from, int to) {
    return {{"start", {{"line", line}, {"character", from}}},
            {"end", {{"line", line}, {"character", to}}}};
}

// The labels of a completion's items.
std::vector<std::string> labels(const json& response) {
    std::vector<std::string> out;
    for (const json& item : response.at("result"))
        out.push_back(item.at("label"));
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// The processes whose parent is the given one.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (dirent* e = readdir(proc)) {
        std::string name = e->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        std::getline(stat, line);
        // After the name in brackets: the state, then the parent.
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid_t(std::stol(name)));
    }
    closedir(proc);
    return children;
}

class LspServer : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(client.started()); }
    void TearDown() override { EXPECT_EQ(client.fault(), ""); }
    Client client;
};

TEST_F(LspServer, InitializeShutdownExit) {
    json early = client.request("textDocument/hover", json::object());
    EXPECT_EQ(early["error"]["code"], -32002) << early;

    json r = client.request("initialize", {{"capabilities", json::object()}});
    const json& caps = r.at("result").at("capabilities");
    EXPECT_EQ(caps["positionEncoding"], "utf-16");
    EXPECT_EQ(caps["textDocumentSync"]["change"], 2);
    EXPECT_EQ(caps["hoverProvider"], true);
    EXPECT_EQ(caps["definitionProvider"], true);
    EXPECT_TRUE(caps.contains("completionProvider"));
    EXPECT_EQ(client.request("initialize", json::object())["error"]["code"], -32600);

    json down = client.request("shutdown");
    EXPECT_TRUE(down.contains("result") && down["result"].is_null()) << down;
    EXPECT_EQ(client.request("textDocument/hover", json::object())["error"]["code"], -32600);
    client.notify("exit", json::object());
    EXPECT_EQ(client.end(), 0);
}

TEST_F(LspServer, ExitWithoutShutdownAndAnInputThatEnds) {
    client.initialize();
    client.notify("exit", json::object());
    EXPECT_EQ(client.end(), 1);

    Client other;
    other.initialize();
    EXPECT_EQ(other.end(), 1); // the editor went away
    EXPECT_EQ(other.fault(), "");
}

TEST_F(LspServer, DiagnosticsStandUnderTheTokenInUtf16Columns) {
    client.initialize();
    struct Case {
        std::string text;
        json range;
        std::string message;
        int severity;
    };
    const Case cases[] = {
        // Two-byte and four-byte UTF-8 before the error: one and two units.
        {"x;\nx = \"\xc3\xa9\" + undefined_name;", range(1, 10, 24),
         "Cannot find component from doc.zfet.", 1},
        {"x;\nx = \"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\" + y;", range(1, 13, 14),
         "Cannot find component from doc.zfet.", 1},
        // A tab is one column; lines end at CR LF.
        {"x;\r\n\tx = '\xc3\xa9' + 1 +;\r\n", range(1, 14, 15), "Invalid end of expression.", 1},
        // An error at the text's end, after a line comment.
        {"(1 + 2 # \xe2\x82\xac\n", range(1, 0, 0), "Expect 1 closed bracket at end of expression.",
         1},
        // What print shows is information at its place.
        {"f(2);\nf(n) = print(\"\xc3\xa9\", n * 3);", range(1, 7, 12), "print: (\xc3\xa9, 6)", 3},
        // A question is answered Cancel.
        {"sum(vector(1, 1, 200000))", range(0, 4, 10), "Vector length is greater than 100000.", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string uri = "file:///tmp/case" + std::to_string(++n) + "/doc.zfet";
        client.open(uri, c.text);
        json d = client.diagnostics(uri, 1);
        ASSERT_EQ(d.size(), 1u) << d;
        EXPECT_EQ(d[0]["range"], c.range);
        EXPECT_EQ(d[0]["message"], c.message);
        EXPECT_EQ(d[0]["severity"], c.severity);
    }
}

TEST_F(LspServer, EveryStatementsErrorAndAChangeThatClearsThem) {
    client.initialize();
    const std::string uri = "file:///tmp/shapes.zfet";
    // Two statements that the engine refuses, and one that uses the first
    // of them, which gives no error of its own.
    client.open(uri, "(a, b, c);\n"
                     "a = strlen(\"\xc3\xa9\") + nothing;\n"
                     "b = (1 + ;\n"
                     "c = a + 1;\n");
    json d = client.diagnostics(uri, 1);
    ASSERT_EQ(d.size(), 2u) << d;
    EXPECT_EQ(d[0]["range"], range(1, 18, 25));
    EXPECT_EQ(d[0]["message"], "Cannot find component from shapes.zfet.");
    EXPECT_EQ(d[1]["range"]["start"]["line"], 2);

    // The first mended by an edit of its range, the second by another.
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", {{{"range", range(1, 18, 25)}, {"text", "1"}}}}});
    d = client.diagnostics(uri, 2);
    ASSERT_EQ(d.size(), 1u) << d;
    EXPECT_EQ(d[0]["range"]["start"]["line"], 2);
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 3}}},
                   {"contentChanges", {{{"range", range(2, 8, 9)}, {"text", "2)"}}}}});
    EXPECT_EQ(client.diagnostics(uri, 3), json::array());

    // Emptied, as a new file is, it has nothing to say.
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 4}}},
                                             {"contentChanges", {{{"text", " \n"}}}}});
    EXPECT_EQ(client.diagnostics(uri, 4), json::array());

    // A whole new text, and the document's value is there for hover.
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 5}}},
                                             {"contentChanges", {{{"text", "a;\na = 6 * 7;\n"}}}}});
    EXPECT_EQ(client.diagnostics(uri, 5), json::array());
    json h = client.at("textDocument/hover", uri, 0, 0);
    EXPECT_NE(h["result"]["contents"]["value"].get<std::string>().find("42"), std::string::npos)
        << h;
}

TEST_F(LspServer, CompletionOfComponentsBuiltInsAndOutsiders) {
    client.initialize();
    const std::string global = "file:///tmp/lib/GLOBAL.ZFET";
    const std::string uri = "file:///tmp/calc.zfet";
    client.open(global, "0;\npublic gravity = 9.81;\n");
    client.open(uri, "square(3);\nsquare(x) = x ^ 2;\nsqueeze = 1;\n"
                     "\\zfet{ 0; name = \"parts\"; public width = 2; }\n"
                     "s;\n");
    ASSERT_EQ(client.diagnostics(global, 1), json::array());
    client.diagnostics(uri, 1);

    json items = client.at("textDocument/completion", uri, 4, 1)["result"];
    std::vector<std::string> got = labels(json{{"result", items}});
    for (const char* name : {"square", "squeeze", "sqrt", "sum", "sin"})
        EXPECT_TRUE(has(got, name)) << name;
    EXPECT_FALSE(has(got, "width")); // inside parts only
    for (const json& item : items) {
        if (item["label"] == "square") {
            EXPECT_EQ(item["kind"], 3);
        } else if (item["label"] == "squeeze") {
            EXPECT_EQ(item["kind"], 6);
        } else if (item["label"] == "sqrt") {
            EXPECT_TRUE(item.contains("documentation"));
        }
    }

    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", {{{"range", range(4, 0, 1)}, {"text", "Ti"}}}}});
    got = labels(client.at("textDocument/completion", uri, 4, 2));
    EXPECT_TRUE(has(got, "TimerPeriod"));
    EXPECT_TRUE(has(got, "TimerPaused"));
    EXPECT_FALSE(has(got, "square"));
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 3}}},
                   {"contentChanges", {{{"range", range(4, 0, 2)}, {"text", "gr"}}}}});
    EXPECT_TRUE(has(labels(client.at("textDocument/completion", uri, 4, 2)), "gravity"));
    // After "PATH". the components of that container.
    client.notify(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", 4}}},
         {"contentChanges", {{{"range", range(4, 0, 2)}, {"text", "\"|calc.zfet|parts\".w"}}}}});
    got = labels(client.at("textDocument/completion", uri, 4, 20));
    EXPECT_EQ(got, std::vector<std::string>{"width"});
}

TEST_F(LspServer, HoverShowsSignaturesAndValues) {
    client.initialize();
    const std::string uri = "file:///tmp/hover.zfet";
    client.open(uri, "sqrt(area) + side(1, 2);\n"
                     "area = 3 * 3;\n"
                     "side(a, b) = a + b;\n"
                     "m = ((1, 2), (3, 4));\n"
                     "broken = 1 / \"x\";\n");
    client.diagnostics(uri, 1);
    struct Case {
        int line, character;
        std::vector<std::string> shown; // each must be in the hover's text
        json range;
    };
    const Case cases[] = {
        {0, 2, {"sqrt(x)", "square root"}, range(0, 0, 4)},
        {0, 7, {"area", "9"}, range(0, 5, 9)},
        {0, 14, {"side(a, b)", "hover.zfet"}, range(0, 13, 17)},
        {3, 0, {"((1, 2),\n (3, 4))"}, range(3, 0, 1)},
        {4, 2, {"Operand value type is not supported."}, range(4, 0, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
        json h = client.at("textDocument/hover", uri, c.line, c.character)["result"];
        ASSERT_TRUE(h.is_object()) << h;
        std::string text = h["contents"]["value"];
        for (const std::string& s : c.shown)
            EXPECT_NE(text.find(s), std::string::npos) << s << " in " << text;
        EXPECT_EQ(h["range"], c.range);
    }
    // Nothing to say on an operator or a blank.
    EXPECT_TRUE(client.at("textDocument/hover", uri, 0, 11)["result"].is_null());
}

TEST_F(LspServer, DefinitionInTheDocumentAnInnerContainerAndAnotherDocument) {
    client.initialize();
    const std::string animal = "file:///tmp/zoo/animal.zfet";
    const std::string dog = "file:///tmp/zoo/dog.zfet";
    client.open(animal, "describe;\npublic legs = 4;\npublic describe = legs * 2;\n");
    ASSERT_EQ(client.diagnostics(animal, 1), json::array());
    client.open(dog, "(legs, inner, twice(2));\n"
                     "type = \"animal.zfet\";\n"
                     "twice(n) = 2 * n;\n"
                     "\\zfet{\n  q + 1;\n  name = \"inner\";\n  q = 5;\n}\n");
    ASSERT_EQ(client.diagnostics(dog, 1), json::array());
    struct Case {
        int line, character;
        std::string uri;
        json range;
    };
    const Case cases[] = {
        {0, 17, dog, range(2, 0, 5)},    // twice, in the same document
        {0, 8, dog, range(5, 10, 15)},   // inner: its name statement
        {4, 2, dog, range(6, 2, 3)},     // q, inside the inner container
        {0, 2, animal, range(1, 7, 11)}, // legs, through the type
        {1, 10, animal, range(0, 0, 0)}, // "animal.zfet": the document
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.character));
        json loc = client.at("textDocument/definition", dog, c.line, c.character)["result"];
        EXPECT_EQ(loc["uri"], c.uri) << loc;
        EXPECT_EQ(loc["range"], c.range) << loc;
    }
    EXPECT_TRUE(client.at("textDocument/definition", dog, 0, 6)["result"].is_null());
}

TEST_F(LspServer, DocumentsOfOneNameInTwoFoldersNeverMeet) {
    client.initialize();
    client.open("file:///tmp/one/doc.zfet", "x;\nx = 1;\n");
    client.open("file:///tmp/two/doc.zfet", "x + y;\ny = 2;\n");
    EXPECT_EQ(client.diagnostics("file:///tmp/one/doc.zfet", 1), json::array());
    json d = client.diagnostics("file:///tmp/two/doc.zfet", 1);
    ASSERT_EQ(d.size(), 1u) << d;
    EXPECT_EQ(d[0]["range"], range(0, 0, 1));
}

TEST_F(LspServer, ADocumentThatRunsForeverIsStoppedAndReported) {
    client.initialize();
    const std::string uri = "file:///tmp/forever.zfet";
    client.open(uri, "fib(90);\nfib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);\nk = 7;\n");
    json d = client.diagnostics(uri, 1);
    ASSERT_EQ(d.size(), 1u) << d;
    EXPECT_EQ(d[0]["message"], "Stopped here after " + std::to_string(TIME_LIMIT_MS) +
                                   " ms: the evaluation took longer than the time limit.");
    EXPECT_EQ(d[0]["range"]["start"]["line"], 1);
    // The server goes on: it answers, and a mended text clears the report.
    EXPECT_TRUE(client.at("textDocument/hover", uri, 0, 0)["result"].is_object());
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", {{{"range", range(0, 4, 6)}, {"text", "9"}}}}});
    EXPECT_EQ(client.diagnostics(uri, 2), json::array());
}

TEST_F(LspServer, AWorkerThatGivesNoAnswerIsKilledAtTheBound) {
    client.initialize({{"evaluationTimeLimit", 1000}});
    const std::string uri = "file:///tmp/stuck.zfet";
    client.open(uri, "fib(90);\nfib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);\n");
    // The server answers in order: once this is answered, the document's
    // worker runs.
    client.at("textDocument/hover", uri, 0, 0);
    std::vector<pid_t> workers = children_of(client.pid());
    ASSERT_EQ(workers.size(), 1u);
    // Stopped, it can neither cancel its evaluation nor answer.
    ASSERT_EQ(kill(workers[0], SIGSTOP), 0);
    json d = client.diagnostics(uri, 1);
    ASSERT_EQ(d.size(), 1u) << d;
    std::string message = d[0]["message"];
    EXPECT_EQ(message.rfind("The evaluation was stopped after ", 0), 0u) << message;
    EXPECT_NE(message.find(" ms: it went on past the time limit of 1000 ms."), std::string::npos)
        << message;
    EXPECT_EQ(d[0]["range"], range(0, 0, 0));
    EXPECT_TRUE(children_of(client.pid()).empty());
    // The server goes on.
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}},
                   {"contentChanges", {{{"range", range(0, 4, 6)}, {"text", "9"}}}}});
    EXPECT_EQ(client.diagnostics(uri, 2), json::array());
}

TEST_F(LspServer, AnEvaluationPastItsMemoryLimitIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory fits under no limit, so none is set";
#endif
    // Twenty thousand components take some MiB of records and text.
    std::string text = "0;\n";
    for (int k = 0; k < 20000; ++k)
        text += "c" + std::to_string(k) + " = " + std::to_string(k) + ";\n";
    client.initialize({{"evaluationTimeLimit", 5000}, {"evaluationMemoryLimit", 1}});
    client.open("file:///tmp/big.zfet", text);
    json d = client.diagnostics("file:///tmp/big.zfet", 1);
    ASSERT_EQ(d.size(), 1u) << d;
    EXPECT_EQ(d[0]["message"], "The evaluation needs more memory than its limit of 1 MiB.");

    // With the memory it needs the same document has no error.
    Client roomy;
    roomy.initialize({{"evaluationTimeLimit", 5000}});
    roomy.open("file:///tmp/big.zfet", text);
    EXPECT_EQ(roomy.diagnostics("file:///tmp/big.zfet", 1), json::array());
    EXPECT_EQ(roomy.fault(), "");
}

TEST_F(LspServer, MalformedMessagesGetTheirErrorAndTheServerGoesOn) {
    client.initialize();
    struct Case {
        std::string bytes;
        int code;
        json id;
    };
    auto framed = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    const Case cases[] = {
        {framed("{\"jsonrpc\": \"2.0\", \"id\": 5, \"method\""), -32700, nullptr},
        {"Content-Type: application/json\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"x\"}",
         -32700, nullptr},
        {framed("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"textDocument/rename\",\"params\":{}}"),
         -32601, 7},
        {framed("{\"jsonrpc\":\"1.0\",\"id\":8,\"method\":\"shutdown\"}"), -32600, 8},
        {framed("{\"jsonrpc\":\"2.0\",\"id\":9}"), -32600, 9},
        {framed("[1, 2]"), -32600, nullptr},
        {framed("{\"jsonrpc\":\"2.0\",\"id\":10,\"method\":\"textDocument/hover\",\"params\":{}}"),
         -32602, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        client.send_bytes(c.bytes);
        json r = client.response(c.id);
        EXPECT_EQ(r["error"]["code"], c.code) << r;
        // The next request is answered as ever.
        json h = client.at("textDocument/hover", "file:///tmp/none.zfet", 0, 0);
        EXPECT_TRUE(h.contains("result")) << h;
    }
    // An unknown notification needs no answer; the shutdown after it has one.
    client.notify("workspace/didChangeWatchedFiles", {{"changes", json::array()}});
    EXPECT_TRUE(client.request("shutdown").contains("result"));
    client.notify("exit", json::object());
    EXPECT_EQ(client.end(), 0);
}

} // namespace
