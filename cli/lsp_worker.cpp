// One document evaluated for the language server: defined after the other
// open documents, then its own expression, each component without
// parameters and each inner container evaluated, every error kept.
#include "cli/lsp_worker.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/outsiders.h"
#include "app/result_text.h"
#include "app/state.h"
#include "cli/lsp_text.h"
#include "cli/options.h"
#include "cli/session.h"
#include "engine/api.h"
#include "support/host_stack.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::lsp {

namespace {

using json = nlohmann::json;

constexpr int ANALYSIS_FD = 3;
// A value's text longer than this is cut: a hover shows no more.
constexpr std::size_t VALUE_UNITS = 2000;
// Statements put aside, one by one, before the document is given up.
constexpr int MAX_ATTEMPTS = 32;

// No one sees a question or a message here: each question is answered
// Cancel. The outsiders have the values the window starts with.
class WorkerHost : public MinimalHost {
  public:
    WorkerHost() { push_integer(app_.time, 0); }
    bool message_box(const char16_t*, const char16_t*, bool with_cancel) override {
        return !with_cancel;
    }
    Word outsider_id(const lchar* start, const lchar* end) override {
        return app::outsider_id(start, end);
    }
    Word* outsider_value(Word* top, Word id) override { return app::outsider_value(app_, top, id); }

  private:
    app::AppState app_;
};

void on_alarm(int) {
    engine::request_cancel(true);
}

// From here on the process may take that many MiB more address space than
// it holds now, with the engine's thread and evaluation stack made. The
// sanitizer's shadow memory fits under no such limit: there is none.
void limit_memory(long mib) {
#if !defined(__SANITIZE_ADDRESS__)
    if (mib <= 0) return;
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages == 0) return;
    rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(mib) * 1024 * 1024;
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) != 0) return;
    space.rlim_cur = std::min(bytes, space.rlim_max);
    setrlimit(RLIMIT_AS, &space);
#else
    (void)mib;
#endif
}

// The limit lifted again (up to the hard limit, which stayed), so that the
// report of a run past it can be made.
void lift_memory_limit() {
    rlimit space;
    if (getrlimit(RLIMIT_AS, &space) != 0) return;
    space.rlim_cur = space.rlim_max;
    setrlimit(RLIMIT_AS, &space);
}

std::string read_all(int fd) {
    std::string data;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            data.append(buffer, std::size_t(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    return data;
}

bool write_all(int fd, const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

json place(const engine::text_place& p) {
    return json::array({p.line, p.column});
}

// Past the statement that holds the offset: after its ';' (at its bracket
// depth, outside strings, characters and comments), or the text's end.
std::size_t statement_stop(std::u16string_view text, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'"' || c == u'\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                i += text[i] == u'\\';
        } else if (c == u'#' && i + 1 < text.size() && text[i + 1] == u'{') {
            std::size_t close = text.find(u"}#", i + 2);
            i = close == text.npos ? text.size() : close + 1;
        } else if (c == u'#') {
            std::size_t eol = text.find(u'\n', i);
            i = eol == text.npos ? text.size() : eol;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            --depth;
        } else if (c == u';' && depth <= 0) {
            return i + 1;
        }
    }
    return text.size();
}

// The statement of a definition text that holds an offset: [from, to), its
// ';' (a block's '}') included, whether it is the text's own expression,
// and its name (empty for a block or where it is not known).
struct StatementSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    bool first = true;
    std::u16string name;
};

StatementSpan statement_at(Word* out, const std::u16string& text, std::size_t at,
                           const std::u16string& source) {
    StatementSpan span;
    std::optional<std::vector<engine::text_statement>> list = engine::statements(out, text, source);
    bool whole = list.has_value();
    // A text that does not split: its statements before the fault, and the
    // one with the fault up to its ';'.
    if (!whole) list = engine::statements(out, std::u16string_view(text).substr(0, at), source);
    if (list) {
        for (std::size_t k = 0; k < list->size(); ++k) {
            const engine::text_statement& st = (*list)[k];
            std::size_t to = st.block ? st.end : std::min(st.end + 1, text.size());
            bool last = k + 1 == list->size();
            if (whole && (at < to || last)) {
                span.to = to;
                if (!st.block) span.name = st.name;
                return span;
            }
            if (!whole && to > at) break;
            span.from = to;
            span.first = false;
        }
    }
    span.to = std::max(span.from, statement_stop(text, at));
    return span;
}

class Evaluation {
  public:
    // limited: the worker runs under a memory limit, so that the engine's
    // running out of memory is the document's needing more than the limit.
    Evaluation(Word* out, bool limited) : out_(out), limited_(limited) {}

    // The error at out, once for each text.
    void note_error() {
        const char16_t* t = error_text(out_);
        std::u16string text = t != nullptr ? t : u"";
        if (engine::cancel_requested()) stopped_ = true;
        if (limited_ && read_message(text).reason == OUT_OF_MEMORY) out_of_memory_ = true;
        if (seen_.insert(text).second) errors_.push_back(utf8_of(text));
    }

    // The value or error at out (end after it) into the member.
    void keep_result(Word* end, json& member) {
        if (is_error_header(out_[0])) {
            const char16_t* t = error_text(out_);
            member["error"] = utf8_of(t != nullptr ? t : u"");
            note_error();
            return;
        }
        std::u16string text;
        if (!app::result_text(out_, end, app::DIGITS_MESSAGE, &text)) {
            member["error"] = utf8_of(text);
            return;
        }
        if (text.size() > VALUE_UNITS) text = text.substr(0, VALUE_UNITS) + u"\u2026";
        // The rows of a matrix as the protocol's texts break lines.
        for (std::size_t at; (at = text.find(u"\r\n")) != text.npos;)
            text.erase(at, 1);
        member["value"] = utf8_of(text);
    }

    json members(engine::handle container) {
        json list = json::array();
        for (const engine::member& m : engine::members(container)) {
            json j = {{"name", utf8_of(m.name)},    {"container", m.container},
                      {"parameters", m.parameters}, {"at", place(m.at)},
                      {"first", place(m.first)},    {"last", place(m.last)}};
            if (m.container && engine::exists(m.type)) {
                if (std::optional<std::u16string> p = engine::path(out_, m.type))
                    j["type"] = utf8_of(*p);
            }
            if (!stopped_ && (m.container || !m.parameters)) {
                Word* end = m.container ? engine::evaluate(out_, m.record, nullptr)
                                        : engine::evaluate_member(out_, container, m.name);
                keep_result(end, j);
            }
            if (m.container) j["members"] = members(m.record);
            list.push_back(std::move(j));
        }
        return list;
    }

    // Defines the document. A statement that the engine refuses is put
    // aside, its place left blank so that every other place stays, and the
    // text is defined again, until the engine takes it: so each statement's
    // error is found, and the components of the rest. Each error is kept,
    // but not one that only says a component put aside cannot be found.
    engine::handle define(std::u16string text, const std::u16string& name) {
        std::vector<std::u16string> put_aside;
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            engine::handle c = engine::define(out_, {}, text, name);
            if (engine::exists(c)) return c;
            const char16_t* t = error_text(out_);
            Message m = read_message(t != nullptr ? t : u"");
            const MessagePlace* place = nullptr;
            for (auto it = m.places.rbegin(); it != m.places.rend() && place == nullptr; ++it)
                if (it->source == name) place = &*it;
            bool follows = place != nullptr && std::find(put_aside.begin(), put_aside.end(),
                                                         place->bare_token) != put_aside.end();
            if (!follows) note_error();
            if (place == nullptr) return {};
            std::size_t at = engine_offset(text, place->line, place->column);
            if (at == std::u16string::npos) return {};
            StatementSpan s = statement_at(out_, text, at, name);
            std::u16string before = text;
            for (std::size_t i = s.from; i < s.to; ++i)
                if (text[i] != u'\n') text[i] = u' ';
            // The container's own expression is needed: a 0 keeps it.
            if (s.first) {
                std::size_t zero = s.from;
                while (zero < s.to && text[zero] == u'\n')
                    ++zero;
                if (zero + 1 < s.to) {
                    text[zero] = u'0';
                    text[s.to - 1] = u';';
                }
            }
            if (text == before) return {};
            if (!s.name.empty()) put_aside.push_back(s.name);
        }
        return {};
    }

    json run(const json& request) {
        json analysis = {{"errors", json::array()}, {"members", json::array()}};
        std::u16string name = cli::utf16_from_utf8(request.value("name", "document"));
        // The global container first: every other one sees it.
        json others = request.value("others", json::array());
        for (int pass = 0; pass < 2; ++pass) {
            for (const json& o : others) {
                std::u16string other = cli::utf16_from_utf8(o.value("name", ""));
                if (other.empty() || other == name || (other == u"GLOBAL.ZFET") != (pass == 0))
                    continue;
                engine::define(out_, {}, cli::utf16_from_utf8(o.value("text", "")), other);
            }
        }

        engine::handle c = define(cli::utf16_from_utf8(request.value("text", "")), name);
        if (engine::exists(c)) {
            if (std::optional<std::u16string> n = engine::name(nullptr, c))
                analysis["container"] = utf8_of(*n);
            // The document's own type, which it is a member of the root for.
            for (const engine::member& m : engine::members(engine::root()))
                if (m.record == c && engine::exists(m.type))
                    if (std::optional<std::u16string> p = engine::path(out_, m.type))
                        analysis["type"] = utf8_of(*p);
            engine::evaluate(out_, c, nullptr);
            if (is_error_header(out_[0])) note_error();
            analysis["members"] = members(c);
        }
        // The engine fails with an error value where memory runs out; the
        // report is that of the limit, as when the host's containers throw.
        if (out_of_memory_) return memory_report();
        analysis["errors"] = errors_;
        analysis["stopped"] = stopped_ || engine::cancel_requested();
        return analysis;
    }

    static json memory_report() {
        lift_memory_limit();
        return {{"errors", json::array()}, {"members", json::array()}, {"memory", true}};
    }

  private:
    Word* out_;
    bool limited_;
    bool out_of_memory_ = false;
    json errors_ = json::array();
    std::set<std::u16string> seen_;
    bool stopped_ = false;
};

} // namespace

int worker_main() {
    json request = json::parse(read_all(STDIN_FILENO), nullptr, false);
    if (!request.is_object()) return 2;
    long limit = request.value("timeLimit", 0L);

    int status = 0;
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        if (!engine::start(10000000)) {
            status = 3;
            return;
        }
        WorkerHost host;
        set_engine_host(&host);
        long memory_limit = request.value("memoryLimit", 0L);
        limit_memory(memory_limit);
        if (limit > 0) {
            struct sigaction action = {};
            action.sa_handler = on_alarm;
            action.sa_flags = SA_RESTART;
            sigaction(SIGALRM, &action, nullptr);
            itimerval timer = {};
            timer.it_value.tv_sec = limit / 1000;
            timer.it_value.tv_usec = (limit % 1000) * 1000;
            setitimer(ITIMER_REAL, &timer, nullptr);
        }
        json analysis;
        try {
            Evaluation evaluation(stack_array(), memory_limit > 0);
            analysis = evaluation.run(request);
        } catch (const std::bad_alloc&) {
            // The engine's own allocations fail with an error value; the
            // host's containers throw.
            analysis = Evaluation::memory_report();
        }
        itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
        if (!write_all(ANALYSIS_FD, analysis.dump(-1, ' ', false, json::error_handler_t::replace)))
            status = 4;
        set_engine_host(nullptr);
#if defined(__SANITIZE_ADDRESS__)
        // Only the sanitizer build tears the engine down, so that a leak
        // stays visible.
        engine::stop();
#endif
    });
    return status;
}

} // namespace zfet::lsp
