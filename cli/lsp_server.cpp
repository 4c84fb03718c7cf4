// The language server: the protocol's life cycle, the open documents, their
// worker processes, and the answers made from the workers' analyses.
#include "cli/lsp_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/lsp_protocol.h"
#include "cli/lsp_text.h"
#include "cli/session.h"
#include "docs/tools/reference_text.h"
#include "docs/tools/vocabulary.h"

namespace zfet::lsp {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The error codes of JSON-RPC and of the protocol.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;

// Severities and completion kinds.
constexpr int SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3;
constexpr int KIND_FUNCTION = 3, KIND_VARIABLE = 6, KIND_MODULE = 9, KIND_KEYWORD = 14,
              KIND_CONSTANT = 21;

// Workers at once; the other documents wait for their turn.
constexpr std::size_t MAX_WORKERS = 4;
// How long past the time limit a worker may take to give its answer (it
// cancels its own evaluation at the limit) before it is killed.
constexpr long GRACE_MS = 1000;
// Type chains are followed this far, so that a broken one ends.
constexpr int MAX_TYPE_STEPS = 32;

std::u16string u16(const std::string& s) {
    return cli::utf16_from_utf8(s);
}

// A component or container of an analysis, its places as offsets into the
// text that was evaluated (npos for none).
struct Member {
    std::u16string name;
    bool container = false;
    bool parameters = false;
    std::size_t at = std::u16string::npos;
    // Hover reads a member's head from at up to first, and enclosing takes first to last + 1 as
    // the inside of a container; with either end npos the container encloses nothing.
    std::size_t first = std::u16string::npos;
    std::size_t last = std::u16string::npos;
    std::u16string type; // a container's type as a path
    std::optional<std::u16string> value;
    std::optional<std::u16string> error;
    std::vector<Member> members;
};

// The offsets in root count UTF-16 units of text, the copy that was evaluated, not of the
// document's current text, so the two must be replaced together. While done is false no name can
// be looked up in it.
struct Analysis {
    bool done = false;
    std::u16string text; // the text it was made from
    Member root;         // the document's container: its name and members
};

// A pid of 0 means that no worker runs. Destroying or overwriting a Worker neither ends the
// process nor closes fd, so a running one must go through stop_worker or finish_worker first. Its
// text and version are those it was started with, and its result is read against them.
struct Worker {
    pid_t pid = 0;
    int fd = -1;
    std::string output;
    Clock::time_point started;
    Clock::time_point deadline;
    int version = 0;
    std::u16string text;
    bool refresh_others = false; // the other documents are evaluated again after it
};

// Three texts may differ here: text is the newest from the client, worker.text is being evaluated,
// and analysis.text is what the last usable result refers to. Documents live in a std::map, so a
// pointer to one stays valid while others are added or removed.
struct Document {
    std::string uri;
    std::u16string name; // its source name: the file name
    std::u16string text;
    int version = 0;
    bool pending = false;        // to be evaluated (again)
    bool refresh_others = false; // when it is
    Worker worker;
    Analysis analysis;
};

// The file name of a URI, its %XX escapes decoded.
std::u16string source_name_of(const std::string& uri) {
    std::string path = uri;
    std::size_t cut = path.find_first_of("?#");
    if (cut != path.npos) path.erase(cut);
    std::size_t slash = path.find_last_of("/:");
    std::string last = slash == path.npos ? path : path.substr(slash + 1);
    std::string name;
    for (std::size_t i = 0; i < last.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (last[i] == '%' && i + 2 < last.size() && hex(last[i + 1]) >= 0 &&
            hex(last[i + 2]) >= 0) {
            name += char(hex(last[i + 1]) * 16 + hex(last[i + 2]));
            i += 2;
        } else {
            name += last[i];
        }
    }
    return name.empty() ? u"document" : u16(name);
}

json position_json(Position p) {
    return {{"line", p.line}, {"character", p.character}};
}

json range_json(std::u16string_view text, std::size_t from, std::size_t to) {
    return {{"start", position_json(position_at(text, from))},
            {"end", position_json(position_at(text, to))}};
}

// Throws a json::exception when a key is missing or its value is no number; handle answers that
// with INVALID_PARAMS for a request and ignores it for a notification.
Position position_of(const json& j) {
    return {j.at("line").get<int>(), j.at("character").get<int>()};
}

// The offset of the analysis's [line, column] in its text.
std::size_t offset_of(const EngineLines& lines, const json& place) {
    if (!place.is_array() || place.size() != 2) return std::u16string::npos;
    return lines.offset(place[0].get<int>(), place[1].get<int>());
}

// Containers nest, so this calls itself for the members; one EngineLines serves the whole tree
// because the places all count in the one evaluated text. A field of the wrong type throws, and
// finish_worker then discards the whole analysis.
Member member_of(const json& j, const EngineLines& text) {
    Member m;
    m.name = u16(j.value("name", ""));
    m.container = j.value("container", false);
    m.parameters = j.value("parameters", false);
    m.at = offset_of(text, j.value("at", json()));
    m.first = offset_of(text, j.value("first", json()));
    m.last = offset_of(text, j.value("last", json()));
    m.type = u16(j.value("type", ""));
    if (j.contains("value")) m.value = u16(j["value"].get<std::string>());
    if (j.contains("error")) m.error = u16(j["error"].get<std::string>());
    for (const json& inner : j.value("members", json::array()))
        m.members.push_back(member_of(inner, text));
    return m;
}

// The end of the token of a message at offset: the token as the message
// shows it where the text holds it there, else the word there, else one
// character.
std::size_t token_end(std::u16string_view text, std::size_t at, const MessagePlace& p) {
    // at must not exceed text.size(), since substr throws beyond it; diagnostic moves such a place
    // to the end of the text or skips it.
    for (const std::u16string* t : {&p.token, &p.bare_token})
        if (!t->empty() && text.substr(at, t->size()) == *t) return at + t->size();
    Span w = word_at(text, at);
    if (w.begin <= at && w.end > at) return w.end;
    if (at >= text.size() || text[at] == u'\n' || text[at] == u'\r') return at;
    // A surrogate pair is one character in two units; a range that ended after the first would
    // split it.
    bool pair = text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size();
    return at + (pair ? 2 : 1);
}

// Borrowed pointers into documents_ and an analysis. They hold until that analysis is replaced or
// the document is closed, so a candidate is used up within the request that found it.
struct Candidate {
    const Document* document;
    const Member* member;
};

// Everything happens in one thread, driven by the poll loop of run. Bytes from the client pass
// through reader_, take and handle to request or notification; a change of text goes on through
// schedule and start_pending to start_worker. A worker's output is gathered by read_worker, and
// finish_worker turns it into an analysis and published diagnostics. Requests are answered at once
// from the last analysis and do not wait for a worker.
class Server {
  public:
    Server(int in, int out, std::string self) : in_(in), out_(out), self_(std::move(self)) {
        groups_ = reference::built_in_groups();
        vocabulary_ = reference::vocabulary(groups_);
        // The index keeps pointers to the entries inside groups_, so groups_ must not change once
        // this loop has run.
        for (const reference::Group& g : groups_) {
            for (const reference::Entry& e : g.entries) {
                for (const std::string& n : e.names) {
                    std::string word =
                        e.kind == reference::EntryKind::Row ? reference::row_symbol(n) : n;
                    if (!word.empty()) entries_.emplace(word, &e);
                }
            }
        }
    }

    int run();

  private:
    // ---- The protocol
    void take(const MessageReader::Item& item);
    void handle(const json& message);
    void request(const json& id, const std::string& method, const json& params);
    void notification(const std::string& method, const json& params);
    void send(const json& message);
    void respond(const json& id, json result) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    }
    void fail(const json& id, int code, const std::string& text) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
    }
    void notify(const std::string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    json initialize(const json& params);
    json completion(const json& params);
    json hover(const json& params);
    json definition(const json& params);

    // ---- Documents and their workers
    Document* document(const json& params);
    void schedule(Document& d, bool refresh_others);
    void start_pending();
    bool start_worker(Document& d);
    void stop_worker(Document& d);
    void read_worker(Document& d);
    void finish_worker(Document& d, bool timed_out);
    // The analysis a worker wrote, its errors made diagnostics; throws a
    // json::exception when it does not read as one.
    Analysis analysis_of(const Document& d, const Worker& w, const json& analysis,
                         json* diagnostics);
    void publish(const Document& d, int version, const json& diagnostics);
    json diagnostic(const Document& d, const std::u16string& text, const std::u16string& error,
                    bool stopped);
    std::size_t running() const;

    // ---- Names
    const Member* container_at_path(std::u16string_view path, const Document** in) const;
    std::vector<const Member*> enclosing(const Document& d, std::size_t offset) const;
    std::optional<Candidate> find(const Document& d, std::size_t offset,
                                  std::u16string_view name) const;
    std::optional<Candidate> find_in(const Document& d, const Member& container,
                                     std::u16string_view name, int steps) const;
    json location(const Candidate& c) const;

    int in_;
    int out_;
    std::string self_;
    MessageReader reader_;
    bool initialized_ = false;
    bool shut_down_ = false;
    // Set by the exit notification, the end of the input or a failed write; once it has a value,
    // run leaves its loop. It is 0 only when shutdown came first.
    std::optional<int> exit_status_;
    bool markdown_ = true;
    long time_limit_ms_ = 2000;
    long memory_limit_mib_ = 1024;

    std::map<std::string, Document> documents_;
    std::vector<std::string> order_; // the open documents' URIs, oldest first

    std::vector<reference::Group> groups_;
    reference::Vocabulary vocabulary_;
    std::multimap<std::string, const reference::Entry*> entries_;
};

// ---- The protocol

void Server::send(const json& message) {
    // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw.
    // finish_worker sends outside a try block, so a throw there would end the server.
    std::string data = frame(message.dump(-1, ' ', false, json::error_handler_t::replace));
    for (std::size_t done = 0; done < data.size();) {
        // write may take only part of the data, so the loop goes on from done. SIGPIPE is ignored
        // in server_main, which lets a vanished client show up here as an error return.
        ssize_t n = write(out_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Nobody reads any more: the client has gone.
            if (!exit_status_) exit_status_ = shut_down_ ? 0 : 1;
            return;
        }
        done += std::size_t(n);
    }
}

void Server::take(const MessageReader::Item& item) {
    if (item.fault) {
        fail(nullptr, PARSE_ERROR, "Cannot read the message: " + item.body + ".");
        return;
    }
    json message = json::parse(item.body, nullptr, false);
    if (message.is_discarded()) {
        fail(nullptr, PARSE_ERROR, "The message is not JSON.");
        return;
    }
    handle(message);
}

void Server::handle(const json& message) {
    json id = nullptr;
    // The id is fetched before the message is checked, so that the errors below can already carry
    // it; any id that is neither an integer nor a string leaves it null.
    if (message.is_object() && message.contains("id") &&
        (message["id"].is_number_integer() || message["id"].is_string()))
        id = message["id"];
    if (!message.is_object() || message.value("jsonrpc", json()) != "2.0") {
        fail(id, INVALID_REQUEST, "A message must be a JSON-RPC 2.0 object.");
        return;
    }
    if (!message.contains("method")) {
        // A response: the server asks nothing, so none is awaited.
        if (message.contains("result") || message.contains("error")) return;
        fail(id, INVALID_REQUEST, "A request needs a method.");
        return;
    }
    // An id such as 1.5 left id null above although one was given, so it is refused here. An
    // explicit null id passes and is answered with null.
    if (!message["method"].is_string() ||
        (message.contains("id") && id.is_null() && !message["id"].is_null())) {
        fail(id, INVALID_REQUEST, "A method is a string, an id a number or a string.");
        return;
    }
    std::string method = message["method"];
    json params = message.value("params", json::object());
    if (!message.contains("id")) {
        try {
            notification(method, params);
        } catch (const json::exception&) {
            // A notification gets no answer, even when it is wrong.
        }
        return;
    }
    try {
        request(id, method, params);
    } catch (const json::exception& e) {
        fail(id, INVALID_PARAMS, std::string("Wrong parameters: ") + e.what());
    }
}

void Server::request(const json& id, const std::string& method, const json& params) {
    if (shut_down_) {
        fail(id, INVALID_REQUEST, "The server is shut down; only exit is taken.");
        return;
    }
    if (method == "initialize") {
        if (initialized_) {
            fail(id, INVALID_REQUEST, "The server is initialized already.");
            return;
        }
        // The parameters are read before the flag is set: when they throw, the server stays
        // uninitialized and the client may try again.
        respond(id, initialize(params));
        initialized_ = true;
        return;
    }
    if (!initialized_) {
        fail(id, SERVER_NOT_INITIALIZED, "The server is not initialized yet.");
        return;
    }
    if (method == "shutdown") {
        // The workers are killed, but the process lives on until exit. From here on notification
        // ignores everything else, so no new worker is started.
        shut_down_ = true;
        for (auto& [uri, d] : documents_)
            stop_worker(d);
        respond(id, nullptr);
    } else if (method == "textDocument/completion") {
        respond(id, completion(params));
    } else if (method == "textDocument/hover") {
        respond(id, hover(params));
    } else if (method == "textDocument/definition") {
        respond(id, definition(params));
    } else {
        fail(id, METHOD_NOT_FOUND, "No method " + method + ".");
    }
}

void Server::notification(const std::string& method, const json& params) {
    // Handled before the test of initialized_, so exit ends the server in any state.
    if (method == "exit") {
        exit_status_ = shut_down_ ? 0 : 1;
        return;
    }
    if (!initialized_ || shut_down_) return;
    if (method == "textDocument/didOpen") {
        const json& item = params.at("textDocument");
        std::string uri = item.at("uri");
        // Opening a URI that is open already reuses its entry: the old worker is killed, the old
        // analysis dropped, and the place in order_ kept.
        Document& d = documents_[uri];
        stop_worker(d);
        d.uri = uri;
        d.name = source_name_of(uri);
        d.text = u16(item.at("text").get<std::string>());
        d.version = item.value("version", 0);
        d.analysis = {};
        if (std::find(order_.begin(), order_.end(), uri) == order_.end()) order_.push_back(uri);
        schedule(d, true);
    } else if (method == "textDocument/didChange") {
        Document* d = document(params);
        if (d == nullptr) return;
        // Changes are applied one after another, so each range refers to the text left by the
        // change before it; a change without a range replaces the whole text.
        for (const json& change : params.at("contentChanges")) {
            std::u16string text = u16(change.at("text").get<std::string>());
            if (change.contains("range")) {
                const json& r = change["range"];
                apply_change(d->text, {position_of(r.at("start")), position_of(r.at("end"))}, text);
            } else {
                d->text = std::move(text);
            }
        }
        d->version = params.at("textDocument").value("version", d->version + 1);
        schedule(*d, true);
    } else if (method == "textDocument/didClose") {
        Document* d = document(params);
        if (d == nullptr) return;
        // The URI is copied because erase destroys the document that holds it. The worker must be
        // stopped before that, since destroying the document ends no process. The empty list then
        // removes the marks the client still shows.
        std::string uri = d->uri;
        stop_worker(*d);
        notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
        documents_.erase(uri);
        order_.erase(std::find(order_.begin(), order_.end(), uri));
        // The closed text is no longer sent along with the others, so their results may change.
        // With false, workers that are running finish first and their documents are evaluated
        // again afterwards.
        for (auto& [u, other] : documents_)
            schedule(other, false);
    }
    // Other notifications ($/cancelRequest among them: every request is
    // answered at once) need nothing.
}

json Server::initialize(const json& params) {
    json options = params.value("initializationOptions", json::object());
    if (options.is_object()) {
        // Both values are read before either is stored, so a wrong type in one throws with both
        // limits unchanged; zero and negative values are ignored.
        long t = options.value("evaluationTimeLimit", time_limit_ms_);
        long m = options.value("evaluationMemoryLimit", memory_limit_mib_);
        if (t > 0) time_limit_ms_ = t;
        if (m > 0) memory_limit_mib_ = m;
    }
    // Markdown unless the client names only other formats.
    json formats = params.value("capabilities", json::object())
                       .value("textDocument", json::object())
                       .value("hover", json::object())
                       .value("contentFormat", json::array());
    if (formats.is_array() && !formats.empty())
        markdown_ = std::find(formats.begin(), formats.end(), "markdown") != formats.end();
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
              {"completionProvider", {{"triggerCharacters", {"."}}}},
              {"hoverProvider", true},
              {"definitionProvider", true}}},
            {"serverInfo", {{"name", "zfet"}, {"version", ZFET_VERSION}}}};
}

Document* Server::document(const json& params) {
    auto it = documents_.find(params.at("textDocument").at("uri").get<std::string>());
    return it == documents_.end() ? nullptr : &it->second;
}

// ---- Names

const Member* Server::container_at_path(std::u16string_view path, const Document** in) const {
    // "|A||B" and "A|B" both split into "A" and "B", since empty parts are dropped; a path of bars
    // alone finds nothing. The first part must be the root name of an analysed document, and each
    // later part a container among the members of the one before.
    std::vector<std::u16string_view> parts;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t bar = path.find(u'|', from);
        std::u16string_view part = path.substr(from, bar == path.npos ? path.npos : bar - from);
        if (!part.empty()) parts.push_back(part);
        from = bar == path.npos ? path.size() + 1 : bar + 1;
    }
    if (parts.empty()) return nullptr;
    // Several documents may have the same root name: the oldest open one in which the whole path
    // resolves is taken, because a failed walk goes on to the next document.
    for (const std::string& uri : order_) {
        const Document& d = documents_.at(uri);
        if (!d.analysis.done || d.analysis.root.name != parts[0]) continue;
        const Member* m = &d.analysis.root;
        for (std::size_t k = 1; k < parts.size() && m != nullptr; ++k) {
            const Member* next = nullptr;
            for (const Member& inner : m->members)
                if (inner.container && inner.name == parts[k]) next = &inner;
            m = next;
        }
        if (m != nullptr) {
            *in = &d;
            return m;
        }
    }
    return nullptr;
}

std::vector<const Member*> Server::enclosing(const Document& d, std::size_t offset) const {
    // The root comes first even for an offset outside it, so the chain is never empty and back()
    // is valid. The innermost container comes last, which is why callers walk the chain backwards.
    std::vector<const Member*> chain{&d.analysis.root};
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const Member& m : chain.back()->members) {
            // A cursor right behind the container's last character still counts as inside: with
            // first 10 and last 19, the offsets 10 to 20 match. Where two containers touch, the
            // earlier one in the list is taken.
            if (m.container && m.first != std::u16string::npos && m.last != std::u16string::npos &&
                m.first <= offset && offset <= m.last + 1) {
                chain.push_back(&m);
                deeper = true;
                break;
            }
        }
    }
    return chain;
}

// The container must belong to d, since the result pairs the two. Its own members are compared
// before those of its type, so they hide inherited ones of the same name. The type is found by its
// path and may lie in another document, which then goes into the result. steps grows by one for
// each type, so a chain that leads back to itself ends at MAX_TYPE_STEPS.
std::optional<Candidate> Server::find_in(const Document& d, const Member& container,
                                         std::u16string_view name, int steps) const {
    for (const Member& m : container.members)
        if (m.name == name) return Candidate{&d, &m};
    if (container.type.empty() || steps >= MAX_TYPE_STEPS) return std::nullopt;
    const Document* in = nullptr;
    const Member* type = container_at_path(container.type, &in);
    return type != nullptr ? find_in(*in, *type, name, steps + 1) : std::nullopt;
}

// As the engine looks a name up, then wider: the containers around the
// place from the innermost (each with its type), the global container,
// then any container of the document and of the other open documents.
std::optional<Candidate> Server::find(const Document& d, std::size_t offset,
                                      std::u16string_view name) const {
    if (!d.analysis.done) return std::nullopt;
    std::vector<const Member*> chain = enclosing(d, offset);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto c = find_in(d, **it, name, 0)) return c;
    const Document* global = nullptr;
    if (const Member* g = container_at_path(u"GLOBAL.ZFET", &global))
        if (auto c = find_in(*global, *g, name, 0)) return c;
    std::vector<const Document*> all{&d};
    for (const std::string& uri : order_)
        if (uri != d.uri) all.push_back(&documents_.at(uri));
    for (const Document* other : all) {
        if (!other->analysis.done) continue;
        if (other != &d && other->analysis.root.name == name)
            return Candidate{other, &other->analysis.root};
        // The stack replaces recursion: a container's direct members are compared before anything
        // nested in them, and the container pushed last is opened first.
        std::vector<const Member*> stack{&other->analysis.root};
        while (!stack.empty()) {
            const Member* m = stack.back();
            stack.pop_back();
            for (const Member& inner : m->members) {
                if (inner.name == name) return Candidate{other, &inner};
                if (inner.container) stack.push_back(&inner);
            }
        }
    }
    return std::nullopt;
}

json Server::location(const Candidate& c) const {
    // The member's offsets belong to the evaluated text, so the range is counted there. A member
    // without a place gets an empty range at the document's start.
    const std::u16string& text = c.document->analysis.text;
    std::size_t at = c.member->at == std::u16string::npos ? 0 : c.member->at;
    std::size_t end = c.member->at == std::u16string::npos ? 0 : at + c.member->name.size();
    return {{"uri", c.document->uri}, {"range", range_json(text, at, end)}};
}

json Server::definition(const json& params) {
    Document* d = document(params);
    if (d == nullptr || !d->analysis.done) return nullptr;
    // The word is read from the text as it is now, the containers around
    // the place from the text last evaluated.
    const std::u16string& text = d->text;
    Position position = position_of(params.at("position"));
    std::size_t offset = offset_at(text, position);
    std::size_t evaluated = offset_at(d->analysis.text, position);
    // A string names a container: a sibling, or one by its path.
    Span s = string_at(text, offset);
    // A span that is not empty settles the search in this block, so a string's text is not tried
    // as a component's name. The path is tried first even when it is a single name, which may be a
    // document's root; only a name without a bar is then sought among the members of the enclosing
    // containers, innermost first.
    if (s.end > s.begin) {
        std::u16string_view path = std::u16string_view(text).substr(s.begin, s.end - s.begin);
        const Document* in = nullptr;
        if (const Member* m = container_at_path(path, &in)) return location({in, m});
        if (path.find(u'|') == path.npos) {
            std::vector<const Member*> chain = enclosing(*d, evaluated);
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                for (const Member& m : (*it)->members)
                    if (m.container && m.name == path) return location({d, &m});
        }
        return nullptr;
    }
    Span w = word_at(text, offset);
    if (w.end == w.begin) return nullptr;
    auto found = find(*d, evaluated, std::u16string_view(text).substr(w.begin, w.end - w.begin));
    return found ? location(*found) : json(nullptr);
}

json Server::hover(const json& params) {
    Document* d = document(params);
    if (d == nullptr) return nullptr;
    const std::u16string& text = d->text;
    Position position = position_of(params.at("position"));
    std::size_t offset = offset_at(text, position);
    std::size_t evaluated = offset_at(d->analysis.text, position);
    Span w = word_at(text, offset);
    if (w.end == w.begin) return nullptr;
    std::u16string word = text.substr(w.begin, w.end - w.begin);
    std::string shown;
    auto code = [&](const std::string& body) {
        return markdown_ ? "```zfet\n" + body + "\n```\n" : body + "\n";
    };
    // A name known to an analysis hides a built-in word of the same spelling. Before the first
    // analysis find gives nothing, so built-in words are explained even then.
    if (auto found = find(*d, evaluated, word)) {
        const Member& m = *found->member;
        const std::u16string& source = found->document->analysis.text;
        // A component's head as written: from its name to its '='.
        std::u16string head = m.name;
        if (m.parameters && m.at != std::u16string::npos && m.first != std::u16string::npos &&
            m.first > m.at) {
            // For "f(x) = x" with at 0 and first 7 the cut gives "f(x) = "; its last '=' is at 5,
            // and after the erase and the trimming of blanks "f(x)" remains.
            head = source.substr(m.at, m.first - m.at);
            std::size_t eq = head.rfind(u'=');
            if (eq != head.npos) head.erase(eq);
            while (!head.empty() && (head.back() == u' ' || head.back() == u'\t'))
                head.pop_back();
        }
        shown = code(utf8_of(head));
        shown += "\n" + std::string(m.container ? "container" : "component") + " of " +
                 utf8_of(found->document->name) + "\n";
        if (m.value) {
            shown += markdown_ ? "\nvalue:\n```\n" + utf8_of(*m.value) + "\n```\n"
                               : "\nvalue: " + utf8_of(*m.value) + "\n";
        } else if (m.error) {
            shown += "\nits evaluation gives:\n" + utf8_of(*m.error) + "\n";
        }
    } else {
        auto [from, to] = entries_.equal_range(utf8_of(word));
        if (from == to) return nullptr;
        // A multimap keeps equal keys in the order they were added, so of several entries for a
        // word this is the earliest.
        const reference::Entry& e = *from->second;
        std::string forms;
        for (const std::string& s : e.syntax)
            forms += (forms.empty() ? "" : "\n") + s;
        shown = code(forms) + "\n" + e.summary + "\n";
    }
    return {{"contents", {{"kind", markdown_ ? "markdown" : "plaintext"}, {"value", shown}}},
            {"range", range_json(text, w.begin, w.end)}};
}

json Server::completion(const json& params) {
    Document* d = document(params);
    json items = json::array();
    if (d == nullptr) return items;
    const std::u16string& text = d->text;
    std::size_t offset = offset_at(text, position_of(params.at("position")));
    Span w = word_at(text, offset);
    // Only the part of the word before the cursor filters the list: with the cursor after "ab" in
    // "abcd" the prefix is "ab".
    std::u16string prefix = text.substr(w.begin, offset - w.begin);
    std::vector<std::u16string> labels;
    auto add = [&](const std::u16string& label, int kind, const std::string& detail,
                   bool built_in = false) {
        if (label.size() < prefix.size() ||
            !std::equal(prefix.begin(), prefix.end(), label.begin(), [](char16_t a, char16_t b) {
                auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; };
                return lower(a) == lower(b);
            }))
            return;
        // The first label added wins, so the calls below must run from the nearest scope to the
        // widest. An inner component then keeps its own kind and detail, and an outer or built-in
        // one of the same name is not listed again.
        if (std::find(labels.begin(), labels.end(), label) != labels.end()) return;
        labels.push_back(label);
        json item = {{"label", utf8_of(label)}, {"kind", kind}, {"detail", detail}};
        auto entry = built_in ? entries_.find(utf8_of(label)) : entries_.end();
        if (entry != entries_.end()) item["documentation"] = entry->second->summary;
        items.push_back(std::move(item));
    };
    auto add_members = [&](const Member& c, const Document& in) {
        for (const Member& m : c.members)
            add(m.name,
                m.container    ? KIND_MODULE
                : m.parameters ? KIND_FUNCTION
                               : KIND_VARIABLE,
                (m.container ? "container of " : "component of ") + utf8_of(in.name));
    };

    // After "PATH". the components of that container.
    if (w.begin >= 2 && text[w.begin - 1] == u'.' && text[w.begin - 2] == u'"') {
        // For "A".b at the start of the text the word begins at 4, the dot is at 3 and the closing
        // quote at 2, which is where string_at is asked. An unknown path gives an empty list
        // rather than the general names.
        Span s = string_at(text, w.begin - 2);
        const Document* in = nullptr;
        const Member* c = s.end > s.begin
                              ? container_at_path(text.substr(s.begin, s.end - s.begin), &in)
                              : nullptr;
        if (c != nullptr) add_members(*c, *in);
        return items;
    }
    if (d->analysis.done) {
        std::size_t at = offset_at(d->analysis.text, position_of(params.at("position")));
        std::vector<const Member*> chain = enclosing(*d, at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            add_members(**it, *d);
    }
    const Document* global = nullptr;
    if (const Member* g = container_at_path(u"GLOBAL.ZFET", &global)) add_members(*g, *global);
    for (const std::string& f : vocabulary_.functions)
        add(u16(f), KIND_FUNCTION, "built-in function", true);
    for (const std::string& c : vocabulary_.constants)
        add(u16(c), KIND_CONSTANT, "built-in constant", true);
    for (const std::string& k : vocabulary_.keywords)
        add(u16(k), KIND_KEYWORD, "keyword", true);
    for (const std::string& o : vocabulary_.outsiders)
        add(u16(o), KIND_VARIABLE, "outsider", true);
    return items;
}

// ---- Documents and their workers

std::size_t Server::running() const {
    std::size_t n = 0;
    for (const auto& [uri, d] : documents_)
        n += d.worker.pid != 0;
    return n;
}

// With refresh_others true the document's own text has changed, and a running worker would answer
// for the old one, so it is killed. With false only its surroundings changed: a running worker may
// finish, and pending makes start_pending evaluate the document once more afterwards.
void Server::schedule(Document& d, bool refresh_others) {
    // What it is evaluating is out of date.
    if (refresh_others) stop_worker(d);
    d.pending = true;
    // An earlier true is kept: a change that still waits for a free worker does not lose its flag
    // when another document's result schedules this one again with false.
    d.refresh_others = d.refresh_others || refresh_others;
    start_pending();
}

void Server::start_pending() {
    // Oldest documents come first, and running() is asked on each pass because start_worker raises
    // it. A document whose worker still runs keeps its pending flag and gets its turn when
    // finish_worker calls this method again.
    for (const std::string& uri : order_) {
        if (running() >= MAX_WORKERS) return;
        Document& d = documents_.at(uri);
        if (!d.pending || d.worker.pid != 0) continue;
        // Cleared before the attempt, so a document whose worker could not be started is not tried
        // again until something schedules it.
        d.pending = false;
        bool refresh = d.refresh_others;
        d.refresh_others = false;
        // A document not yet written (a new file) has nothing to say.
        if (std::all_of(d.text.begin(), d.text.end(), [](char16_t c) {
                return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
            })) {
            d.analysis = {};
            publish(d, d.version, json::array());
            continue;
        }
        if (!start_worker(d)) {
            publish(d, d.version,
                    json::array({{{"range", range_json(d.text, 0, 0)},
                                  {"severity", SEVERITY_ERROR},
                                  {"source", "zfet"},
                                  {"message", "The document cannot be evaluated: no process "
                                              "could be started for it."}}}));
            continue;
        }
        d.worker.refresh_others = refresh;
    }
}

// Hands the document and the other open ones to a new process of this same program and returns
// without waiting for its result. d must have no running worker, as its slot is overwritten. On
// failure the descriptors opened here are closed and d.worker is left as it was.
bool Server::start_worker(Document& d) {
    json others = json::array();
    // The list starts with d's own name, which leaves out d itself and any other document with the
    // same file name. Of several others that share a name the oldest is sent.
    std::vector<std::u16string> names{d.name};
    for (const std::string& uri : order_) {
        const Document& o = documents_.at(uri);
        if (std::find(names.begin(), names.end(), o.name) != names.end()) continue;
        names.push_back(o.name);
        others.push_back({{"name", utf8_of(o.name)}, {"text", utf8_of(o.text)}});
    }
    json request = {{"name", utf8_of(d.name)},
                    {"text", utf8_of(d.text)},
                    {"others", others},
                    {"timeLimit", time_limit_ms_},
                    {"memoryLimit", memory_limit_mib_}};
    std::string data = request.dump(-1, ' ', false, json::error_handler_t::replace);

    // The request waits whole in a file of its own, so that writing it never
    // blocks the server.
    int in = memfd_create("zfet-lsp-request", MFD_CLOEXEC);
    if (in < 0) return false;
    bool written = true;
    for (std::size_t done = 0; written && done < data.size();) {
        ssize_t n = write(in, data.data() + done, data.size() - done);
        written = n > 0 || (n < 0 && errno == EINTR);
        if (n > 0) done += std::size_t(n);
    }
    int pipe_fds[2];
    // Writing left the file offset at the end, and the child's copy of the descriptor shares that
    // offset, so without lseek the worker would read nothing.
    if (!written || lseek(in, 0, SEEK_SET) != 0 || pipe2(pipe_fds, O_CLOEXEC) != 0) {
        close(in);
        return false;
    }
    int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The worker limits its memory itself, once its stacks are made; the
    // processor time is limited from the start.
    rlim_t seconds = rlim_t((time_limit_ms_ + GRACE_MS) / 1000 + 2);
    const char* path = self_.c_str();

    // Between fork and exec the child makes only system calls, and it leaves by _exit when exec
    // fails, so the server's exit handlers and buffered output do not run a second time in the
    // copy.
    pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own, whose one tie to the session is the
        // server: what the group of the server's caller goes through (a job
        // that ends and leaves it orphaned, with this worker stopped, is
        // sent SIGHUP) never reaches the worker while the server lives.
        setpgid(0, 0);
        // The worker's standard output, where a message might be written,
        // is not the protocol's.
        dup2(in, 0);
        dup2(none >= 0 ? none : 2, 1);
        // The result comes back on descriptor 3. The copies made by dup2 do not carry
        // close-on-exec, so they survive exec. This one comes last, because in or none may itself
        // have the number 3 and would be overwritten.
        dup2(pipe_fds[1], 3);
        rlimit cpu = {seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        // An ignored signal stays ignored across exec, and the server ignores SIGPIPE; with the
        // default restored, a worker that writes to a closed pipe is ended.
        signal(SIGPIPE, SIG_DFL);
        execl(path, path, "--lsp-worker", static_cast<char*>(nullptr));
        // This status reaches the client through the message that finish_worker makes.
        _exit(127);
    }
    close(in);
    // As long as the server held a write end itself, read would not report the end of the worker's
    // output.
    close(pipe_fds[1]);
    if (none >= 0) close(none);
    if (pid < 0) {
        close(pipe_fds[0]);
        return false;
    }
    // read_worker reads until nothing is left, and on a blocking pipe that would hold up the whole
    // server.
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    d.worker = Worker{};
    d.worker.pid = pid;
    d.worker.fd = pipe_fds[0];
    d.worker.started = Clock::now();
    d.worker.deadline = d.worker.started + std::chrono::milliseconds(time_limit_ms_ + GRACE_MS);
    d.worker.version = d.version;
    d.worker.text = d.text;
    return true;
}

// Does nothing without a worker. The wait must follow the kill, or the process stays behind as a
// zombie; the reset then marks the slot as free. Waiting documents are not started here, so a
// caller that wants that goes on to schedule.
void Server::stop_worker(Document& d) {
    if (d.worker.pid == 0) return;
    kill(d.worker.pid, SIGKILL);
    while (waitpid(d.worker.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(d.worker.fd);
    d.worker = Worker{};
}

// Takes what the pipe holds now and returns when it is empty for the moment. The end of the
// output, or a read error, leads to finish_worker; after that d may already have a new worker, so
// the loop must not go on.
void Server::read_worker(Document& d) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(d.worker.fd, buffer, sizeof buffer);
        if (n > 0) {
            d.worker.output.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        finish_worker(d, false);
        return;
    }
}

json Server::diagnostic(const Document& d, const std::u16string& text, const std::u16string& error,
                        bool stopped) {
    Message m = read_message(error);
    // The innermost place in this document; a message without one stands
    // at the document's start.
    const MessagePlace* place = nullptr;
    for (auto it = m.places.rbegin(); it != m.places.rend() && place == nullptr; ++it)
        if (it->source == d.name) place = &*it;
    std::size_t from = 0, to = 0;
    if (place != nullptr) {
        from = engine_offset(text, place->line, place->column);
        if (from == std::u16string::npos) from = text.size();
        to = token_end(text, from, *place);
    }
    // With a place the range already tells where, so the reason is enough. Without one the whole
    // error is shown, which keeps the places it names in other sources.
    std::u16string message = place != nullptr ? m.reason : error;
    std::string limit = std::to_string(time_limit_ms_);
    if (stopped && m.reason == u"Evaluation cancelled.")
        message = u"Stopped here after " + u16(limit) +
                  u" ms: the evaluation took longer than the time limit.";
    if (m.kind == Message::PRINT) message = u"print: " + message;
    json related = json::array();
    for (const MessagePlace& p : m.places) {
        // Places in other sources are left out, since their offsets cannot be computed from this
        // text.
        if (&p == place || p.source != d.name) continue;
        std::size_t at = engine_offset(text, p.line, p.column);
        if (at == std::u16string::npos) continue;
        related.push_back(
            {{"location",
              {{"uri", d.uri}, {"range", range_json(text, at, token_end(text, at, p))}}},
             {"message", "on " + utf8_of(p.token.empty() ? u"this place" : p.token)}});
    }
    json j = {{"range", range_json(text, from, to)},
              {"severity", m.kind == Message::PRINT     ? SEVERITY_INFORMATION
                           : m.kind == Message::WARNING ? SEVERITY_WARNING
                                                        : SEVERITY_ERROR},
              {"source", "zfet"},
              {"message", utf8_of(message.empty() ? error : message)}};
    if (!related.empty()) j["relatedInformation"] = related;
    return j;
}

void Server::publish(const Document& d, int version, const json& diagnostics) {
    notify("textDocument/publishDiagnostics",
           {{"uri", d.uri}, {"version", version}, {"diagnostics", diagnostics}});
}

Analysis Server::analysis_of(const Document& d, const Worker& w, const json& analysis,
                             json* diagnostics) {
    bool stopped = analysis.value("stopped", false);
    for (const json& e : analysis.value("errors", json::array()))
        diagnostics->push_back(diagnostic(d, w.text, u16(e.get<std::string>()), stopped));
    if (analysis.value("memory", false))
        diagnostics->push_back({{"range", range_json(w.text, 0, 0)},
                                {"severity", SEVERITY_ERROR},
                                {"source", "zfet"},
                                {"message", "The evaluation needs more memory than its limit of " +
                                                std::to_string(memory_limit_mib_) + " MiB."}});
    Analysis a;
    a.done = true;
    a.text = w.text;
    a.root.name = u16(analysis.value("container", utf8_of(d.name)));
    a.root.container = true;
    a.root.type = u16(analysis.value("type", ""));
    a.root.first = 0;
    a.root.last = w.text.size();
    EngineLines lines(w.text);
    for (const json& m : analysis.value("members", json::array()))
        a.root.members.push_back(member_of(m, lines));
    return a;
}

void Server::finish_worker(Document& d, bool timed_out) {
    // The slot is emptied first because start_pending, reached below both directly and through
    // schedule, may put a new worker into d.
    Worker w = std::move(d.worker);
    d.worker = Worker{};
    if (timed_out) kill(w.pid, SIGKILL);
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(w.fd);

    json analysis = json::parse(w.output, nullptr, false);
    json diagnostics = json::array();
    // An analysis that does not read as one is no result.
    std::optional<Analysis> made;
    if (!timed_out && analysis.is_object()) {
        try {
            made = analysis_of(d, w, analysis, &diagnostics);
        } catch (const json::exception&) {
            // Diagnostics made before the throw are dropped, so that only the message about the
            // missing result remains.
            diagnostics = json::array();
        }
    }
    // Without a new analysis the previous one stays in place, and hover, definition and completion
    // go on answering from it.
    if (made) {
        d.analysis = std::move(*made);
    } else {
        long ms =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - w.started)
                     .count());
        // The timeout is tested first, because the SIGKILL sent above would otherwise be reported
        // as the worker's own end by a signal.
        std::string why =
            timed_out ? "The evaluation was stopped after " + std::to_string(ms) +
                            " ms: it went on past the time limit of " +
                            std::to_string(time_limit_ms_) + " ms."
            : WIFSIGNALED(status)
                ? "The evaluation ended without a result (signal " +
                      std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) +
                      "); its limits are " + std::to_string(time_limit_ms_) + " ms and " +
                      std::to_string(memory_limit_mib_) + " MiB."
                : "The evaluation ended without a result (exit status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ").";
        diagnostics.push_back({{"range", range_json(w.text, 0, 0)},
                               {"severity", SEVERITY_ERROR},
                               {"source", "zfet"},
                               {"message", why}});
    }
    // In the order of the text.
    auto start = [](const json& x) {
        const json& s = x["range"]["start"];
        return std::make_pair(s["line"].get<int>(), s["character"].get<int>());
    };
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [&](const json& a, const json& b) { return start(a) < start(b); });
    // Sent even when the list is empty, as that is what clears the marks of an earlier evaluation.
    // The version is that of the evaluated text, which need not be the newest.
    publish(d, w.version, diagnostics);
    // The others are scheduled with false, so their results start no further round; with true, two
    // open documents would have each other evaluated without end.
    if (w.refresh_others) {
        for (auto& [uri, other] : documents_)
            if (&other != &d) schedule(other, false);
    }
    // Needed after the loop as well: this worker's turn is free now, and the loop passes over d,
    // which may itself be pending again.
    start_pending();
}

// Each pass waits for the client, a worker's output or the nearest deadline, then serves the
// workers before the client. fds and owners run in parallel, with the client at index 0, and are
// built anew each time because messages and results change the set of workers.
int Server::run() {
    while (!exit_status_) {
        std::vector<pollfd> fds{{in_, POLLIN, 0}};
        std::vector<Document*> owners{nullptr};
        Clock::time_point now = Clock::now();
        int timeout = -1;
        for (auto& [uri, d] : documents_) {
            if (d.worker.pid == 0) continue;
            fds.push_back({d.worker.fd, POLLIN, 0});
            owners.push_back(&d);
            long left =
                long(std::chrono::duration_cast<std::chrono::milliseconds>(d.worker.deadline - now)
                         .count());
            // duration_cast rounds toward zero, so with 0.4 ms left it gives 0, and poll would
            // return at once again and again until the deadline; one more millisecond wakes the
            // loop behind it. A deadline 5 ms past gives -4 and so a timeout of 0.
            left = std::max(0L, left + 1);
            if (timeout < 0 || left < timeout) timeout = int(left);
        }
        int n = poll(fds.data(), fds.size(), timeout);
        if (n < 0 && errno != EINTR) return 1;
        for (std::size_t k = 1; k < fds.size(); ++k) {
            Document* d = owners[k];
            if (fds[k].revents != 0 && d->worker.fd == fds[k].fd) read_worker(*d);
            // read_worker may just have finished this worker and started another in the same slot,
            // so the slot is examined again; a new worker brings its own deadline.
            if (d->worker.pid != 0 && d->worker.fd == fds[k].fd &&
                Clock::now() >= d->worker.deadline)
                finish_worker(*d, true);
        }
        if (n > 0 && fds[0].revents != 0) {
            char buffer[65536];
            ssize_t got = read(in_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // The client is gone without an exit.
                exit_status_ = shut_down_ ? 0 : 1;
                break;
            }
            reader_.feed(std::string_view(buffer, std::size_t(got)));
            // One read may bring several messages or only part of one, so they are taken until the
            // reader has no whole one left. After an exit the rest is not handled.
            while (!exit_status_) {
                std::optional<MessageReader::Item> item = reader_.next();
                if (!item) break;
                take(*item);
            }
        }
    }
    for (auto& [uri, d] : documents_)
        stop_worker(d);
    return *exit_status_;
}

std::string own_path(const char* fallback) {
    char buffer[4096];
    // The link leads to the running program itself, so workers are started from the same
    // executable whatever name it was called by. readlink writes no terminating zero, hence the
    // length in the result.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return fallback;
    return std::string(buffer, std::size_t(n));
}

} // namespace

int server_main(const char* program, int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stdio") != 0) {
            std::fprintf(stderr, "zfet: unknown option '%s' after --lsp\n", argv[i]);
            return 2;
        }
    }
    // The protocol owns standard output: it gets a descriptor of its own,
    // and anything else written to standard output goes to standard error.
    int out = dup(STDOUT_FILENO);
    if (out < 0) return 1;
    // Keeps the protocol's stream out of the workers, which could otherwise hold it open after the
    // server has ended.
    fcntl(out, F_SETFD, FD_CLOEXEC);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // By default a write to a client that has gone would kill the process before send could set
    // the exit status and run could stop the workers.
    signal(SIGPIPE, SIG_IGN);
    Server server(STDIN_FILENO, out, own_path(program));
    return server.run();
}

} // namespace zfet::lsp
