// The scripted host of `zfet --app` and its command interpreter.
#include "app/script_host.h"

#include <map>
#include <optional>

#include "app/browse.h"
#include "app/code_numbers.h"
#include "app/document.h"
#include "app/evaluate.h"
#include "app/find.h"
#include "app/memory_host.h"
#include "app/state.h"
#include "app/timer.h"
#include "engine/api.h"
#include "support/host_stack.h"
#include "support/text.h"
#include "support/textfile.h"

namespace zfet::app {

namespace {

// One command line being read: the command's words and the text after them.
struct Arguments {
    std::u16string_view rest;
    // The next word (quotes and backslashes as on a command line), unescaped.
    std::u16string word() { return unescape_text(split_argument(rest, &rest)); }
    // What follows the words: the rest after one separating space.
    std::u16string text() const {
        std::u16string_view t = rest;
        if (!t.empty() && (t[0] == u' ' || t[0] == u'\t')) t.remove_prefix(1);
        return unescape_text(t);
    }
    bool done() const { return rest.find_first_not_of(u" \t") == std::u16string_view::npos; }
};

std::optional<int> to_int(const std::u16string& s) {
    std::string n = utf8_text(s);
    if (n.empty()) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(n.c_str(), &end, 10);
    if (*end != 0 || v < -2147483647L || v > 2147483647L) return std::nullopt;
    return int(v);
}

int field_index(const std::u16string& name) {
    for (const ControlInfo& c : CONTROLS)
        if (c.field >= 0 && utf8_text(name) == c.name) return c.field;
    return -1;
}

class Script {
  public:
    Script(AppState& app, MemoryHost& host) : app_(app), host_(host) {}

    // Runs one command line; false when it ended the script.
    bool run(std::u16string_view line) {
        Arguments a{line};
        std::u16string command = a.word();
        if (command.empty() || command[0] == u'#') return true;
        auto it = commands().find(utf8_text(command));
        if (it == commands().end()) {
            host_.line("error: unknown command '" + utf8_text(command) + "'");
            return true;
        }
        return (this->*(it->second))(a);
    }

  private:
    using Command = bool (Script::*)(Arguments&);

    static const std::map<std::string, Command>& commands() {
        static const std::map<std::string, Command> table = {
            {"size", &Script::size},       {"set", &Script::set},
            {"key", &Script::key},         {"evaluate", &Script::evaluate},
            {"calc", &Script::calc},       {"tick", &Script::tick},
            {"pause", &Script::pause},     {"reverse", &Script::reverse},
            {"lower", &Script::lower},     {"higher", &Script::higher},
            {"enter", &Script::enter},     {"prev", &Script::prev},
            {"next", &Script::next},       {"delete", &Script::remove},
            {"clear", &Script::clear},     {"new", &Script::new_document},
            {"open", &Script::open},       {"save", &Script::save},
            {"save-as", &Script::save_as}, {"reload", &Script::reload},
            {"drop", &Script::drop},       {"exit", &Script::exit},
            {"select", &Script::select},   {"find", &Script::find},
            {"replace", &Script::replace}, {"replace-all", &Script::replace_all},
            {"options", &Script::options}, {"goto", &Script::go_to},
            {"convert", &Script::convert}, {"answer", &Script::answer},
            {"print", &Script::print},     {"layout", &Script::layout},
            {"check", &Script::check},
        };
        return table;
    }

    bool fail(const std::string& message) {
        host_.line("error: " + message);
        return true;
    }
    // A command without arguments runs when none came.
    bool plain(Arguments& a, void (*action)(AppState&)) {
        if (!a.done()) return fail("this command takes no arguments");
        action(app_);
        return true;
    }

    bool size(Arguments& a) {
        std::optional<int> w = to_int(a.word()), h = to_int(a.word());
        if (!w || !h || !a.done()) return fail("size needs a width and a height");
        app_resize(app_, *w, *h);
        return true;
    }
    bool set(Arguments& a) {
        int field = field_index(a.word());
        if (field < 0) return fail("set needs one of the eight field names");
        host_.type_text(field, a.text());
        return true;
    }
    bool key(Arguments& a) {
        std::u16string way = a.word();
        std::optional<int> n = to_int(a.word());
        if ((way != u"down" && way != u"up") || !n || !a.done())
            return fail("key needs down or up and a key index");
        if (*n < 0 || *n >= KEY_COUNT) return fail("a key index is 0 to 511");
        app_key(app_, *n, way == u"down");
        return true;
    }
    bool evaluate(Arguments& a) {
        app_evaluate(app_, a.text());
        return true;
    }
    bool calc(Arguments& a) { return plain(a, app_calc); }
    bool tick(Arguments& a) {
        int n = 1;
        if (!a.done()) {
            std::optional<int> count = to_int(a.word());
            if (!count || *count < 0 || !a.done()) return fail("tick takes a number of ticks");
            n = *count;
        }
        for (int i = 0; i < n && host_.timer(); ++i)
            app_timer_tick(app_);
        return true;
    }
    bool pause(Arguments& a) { return plain(a, app_toggle_pause); }
    bool reverse(Arguments& a) { return plain(a, app_reverse); }
    bool lower(Arguments& a) { return plain(a, app_lower_period); }
    bool higher(Arguments& a) { return plain(a, app_higher_period); }
    bool enter(Arguments& a) {
        std::u16string field = a.word();
        if (!a.done()) return fail("enter takes one field name");
        if (field == u"time_textfield") {
            app_set_time(app_);
        } else if (field == u"path_textfield") {
            app_show_path(app_);
        } else {
            return fail("enter needs time_textfield or path_textfield");
        }
        return true;
    }
    bool prev(Arguments& a) { return plain(a, app_prev_container); }
    bool next(Arguments& a) { return plain(a, app_next_container); }
    bool remove(Arguments& a) { return plain(a, app_delete_container); }
    bool clear(Arguments& a) { return plain(a, app_clear_path); }
    bool new_document(Arguments& a) {
        return plain(a, [](AppState& app) { doc_new(app); });
    }
    std::optional<std::u16string> optional_path(Arguments& a) {
        std::u16string p = a.text();
        if (p.empty()) return std::nullopt;
        return p;
    }
    bool open(Arguments& a) {
        doc_open(app_, optional_path(a));
        return true;
    }
    bool save(Arguments& a) {
        return plain(a, [](AppState& app) { doc_save(app); });
    }
    bool save_as(Arguments& a) {
        doc_save_as(app_, optional_path(a));
        return true;
    }
    bool reload(Arguments& a) {
        return plain(a, [](AppState& app) { doc_reload(app); });
    }
    bool drop(Arguments& a) {
        std::u16string p = a.text();
        if (p.empty()) return fail("drop needs a path");
        doc_open_by_name(app_, p);
        return true;
    }
    bool exit(Arguments& a) {
        if (!a.done()) return fail("exit takes no arguments");
        return !app_exit(app_);
    }
    bool select(Arguments& a) {
        std::optional<int> s = to_int(a.word()), e = to_int(a.word());
        if (!s || !e || !a.done()) return fail("select needs a start and an end");
        host_.select(MAIN_TEXTFIELD, *s, *e);
        return true;
    }
    bool find(Arguments& a) {
        app_find_next(app_, a.text());
        return true;
    }
    bool replace(Arguments& a) {
        std::u16string what = a.word();
        app_replace_one(app_, what, a.text());
        return true;
    }
    bool replace_all(Arguments& a) {
        std::u16string what = a.word();
        app_replace_all(app_, what, a.text());
        return true;
    }
    bool options(Arguments& a) {
        FindOptions o = app_.find_options;
        for (std::u16string w; !(w = a.word()).empty();) {
            if (w == u"up" || w == u"down") {
                o.down = w == u"down";
            } else if (w == u"word" || w == u"noword") {
                o.whole_word = w == u"word";
            } else if (w == u"case" || w == u"nocase") {
                o.match_case = w == u"case";
            } else {
                return fail("options are up, down, word, noword, case and nocase");
            }
        }
        app_.find_options = o;
        return true;
    }
    bool go_to(Arguments& a) {
        app_go_to(app_, a.text());
        return true;
    }
    bool convert(Arguments& a) {
        std::u16string kind = a.word();
        if (!a.done()) return fail("convert takes one kind");
        if (kind == u"decode") {
            app_convert(app_, Conversion::decode);
        } else if (kind == u"partly") {
            app_convert(app_, Conversion::partly);
        } else if (kind == u"fully") {
            app_convert(app_, Conversion::fully);
        } else if (kind == u"flag") {
            app_convert(app_, Conversion::flag);
        } else {
            return fail("convert needs decode, partly, fully or flag");
        }
        return true;
    }
    bool answer(Arguments& a) {
        std::vector<std::string> answers;
        for (std::u16string w; !(w = a.word()).empty();) {
            std::string s = utf8_text(w);
            if (s != "ok" && s != "cancel" && s != "yes" && s != "no" && s.rfind("file:", 0) != 0)
                return fail("answers are ok, cancel, yes, no and file:PATH");
            answers.push_back(s);
        }
        for (const std::string& s : answers)
            host_.queue_answer(s);
        return true;
    }
    bool print(Arguments& a) {
        std::u16string what = a.word();
        if (!a.done()) return fail("print takes one name");
        int field = field_index(what);
        if (field >= 0) {
            host_.line(utf8_text(escape_text(host_.get_text(field))));
        } else if (what == u"title") {
            host_.line(utf8_text(escape_text(host_.title())));
        } else if (what == u"selection") {
            Selection s = host_.selection(MAIN_TEXTFIELD);
            host_.line(std::to_string(s.start) + " " + std::to_string(s.end));
        } else if (what == u"timer") {
            host_.line(host_.timer() ? std::to_string(*host_.timer()) : "off");
        } else if (what == u"modified") {
            host_.line(host_.is_modified() ? "1" : "0");
        } else {
            return fail("print needs a field name, title, selection, timer or modified");
        }
        return true;
    }
    // The engine's record check, so that a script can end in it in any build.
    bool check(Arguments& a) {
        if (!a.done()) return fail("check takes no arguments");
        host_.line(engine::records_consistent() ? "records ok" : "records broken");
        return true;
    }
    bool layout(Arguments& a) {
        if (!a.done()) return fail("layout takes no arguments");
        for (int i = 0; i < CONTROL_COUNT; ++i) {
            const Rect& r = host_.control(i);
            host_.line(std::string(CONTROLS[i].name) + " " + std::to_string(r.x) + " " +
                       std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                       std::to_string(r.height));
        }
        return true;
    }

    AppState& app_;
    MemoryHost& host_;
};

bool read_line(std::FILE* in, std::string* line) {
    line->clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        *line += char(c);
    if (c == EOF && line->empty()) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

} // namespace

int run_script(const std::vector<std::string>& documents, std::FILE* in, std::FILE* out) {
    int status = 0;
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        MemoryHost host(out);
        AppState app;
        if (!app_create(app, host)) {
            std::fputs("zfet: cannot allocate the evaluation stack\n", stderr);
            status = 1;
            return;
        }
        std::vector<std::u16string> paths;
        for (const std::string& d : documents)
            paths.push_back(from_utf8(d.c_str()));
        app_start(app, paths);
        Script script(app, host);
        std::string line;
        bool going = true;
        while (going && read_line(in, &line))
            going = script.run(from_utf8(line.c_str()));
        app_shutdown(app);
        std::fflush(out);
    });
    return status;
}

int app_main(int argc, const char* const* argv) {
    std::vector<std::string> documents;
    bool only_documents = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (only_documents || arg.size() < 2 || arg[0] != '-') {
            documents.push_back(arg);
        } else if (arg == "--") {
            only_documents = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs("Usage: zfet --app [FILE]...\n"
                       "Runs the calculator without a window: commands from standard input, one\n"
                       "per line, act as the user would; questions, dialogs and messages are\n"
                       "written to standard output, one line each. FILEs are opened by name in\n"
                       "order at start, as on the command line of zfet-calc. The commands are\n"
                       "listed in the README.\n",
                       stdout);
            return 0;
        } else {
            std::fprintf(stderr, "zfet: unknown option '%s' after --app\n", arg.c_str());
            return 2;
        }
    }
    return run_script(documents, stdin, stdout);
}

} // namespace zfet::app
