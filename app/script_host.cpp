// The scripted host of `zfet --app` and its command interpreter.
#include "app/script_host.h"

#include <map>
#include <optional>

#include "app/browse.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/find.h"
#include "app/history.h"
#include "app/memory_host.h"
#include "app/plot.h"
#include "app/result_text.h"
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
    // Views the caller's line without owning it, so that line must outlive the Arguments. word()
    // passes it as both input and output, which is how each call moves on to the next word.
    std::u16string_view rest;
    // The next word (quotes and backslashes as on a command line), unescaped.
    std::u16string word() { return unescape_text(split_argument(rest, &rest)); }
    // What follows the words: the rest after one separating space, as
    // written, and with its escapes read.
    std::u16string_view raw() const {
        // An unquoted word leaves its separator at the front of rest. Just one is dropped, so
        // further spaces belong to the text: two spaces before "x" give " x".
        std::u16string_view t = rest;
        if (!t.empty() && (t[0] == u' ' || t[0] == u'\t')) t.remove_prefix(1);
        return t;
    }
    std::u16string text() const { return unescape_text(raw()); }
    // Spaces and tabs alone count as nothing left; the commands use this to refuse surplus words.
    bool done() const { return rest.find_first_not_of(u" \t") == std::u16string_view::npos; }
};

std::optional<int> to_int(const std::u16string& s) {
    std::string n = utf8_text(s);
    // Refused first because strtol reads an empty text as 0 with end on the terminator, which
    // would pass the test below.
    if (n.empty()) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(n.c_str(), &end, 10);
    // The whole word must be the number: "12x" leaves end at the x and gives nothing. The range is
    // symmetric, so -2147483648 is refused too.
    if (*end != 0 || v < -2147483647L || v > 2147483647L) return std::nullopt;
    return int(v);
}

// Gives -1 for an unknown name and also for a control whose field number is negative, so callers
// test for a field and not just for a known control.
int field_index(const std::u16string& name) {
    for (const ControlInfo& c : CONTROLS)
        if (c.field >= 0 && utf8_text(name) == c.name) return c.field;
    return -1;
}

// Reads each line into Arguments and hands it to a handler. Handlers return true to go on and
// false to end the script; a mistake in a command is reported as an output line and the script
// continues.
class Script {
  public:
    Script(AppState& app, MemoryHost& host) : app_(app), host_(host) {}

    // Runs one command line; false when it ended the script.
    bool run(std::u16string_view line) {
        Arguments a{line};
        std::u16string command = a.word();
        // A blank line does nothing, nor does one whose first word begins with #.
        if (command.empty() || command[0] == u'#') return true;
        std::string name = utf8_text(command);
        // The script's verbs are looked up before the command table, so a verb hides a table
        // command of the same name.
        auto it = verbs().find(name);
        if (it != verbs().end()) return (this->*(it->second))(a);
        return run_command(name, a);
    }

  private:
    // The script's own verbs: what the user does besides the commands of
    // the menus and buttons (typing, keys, the dialogs' buttons, the clock,
    // answers to questions), and what the script looks at.
    using Verb = bool (Script::*)(Arguments&);

    static const std::map<std::string, Verb>& verbs() {
        // Built on the first call and shared afterwards. Names match exactly, and each handler has
        // to have the signature of Verb.
        static const std::map<std::string, Verb> table = {
            {"size", &Script::size},
            {"font", &Script::font},
            {"set", &Script::set},
            {"key", &Script::key},
            {"tick", &Script::tick},
            {"enter", &Script::enter},
            {"drop", &Script::drop},
            {"select", &Script::select},
            {"find", &Script::find},
            {"replace", &Script::replace},
            {"replace-all", &Script::replace_all},
            {"options", &Script::options},
            {"goto", &Script::go_to},
            {"answer", &Script::answer},
            {"print", &Script::print},
            {"layout", &Script::layout},
            {"check", &Script::check},
            {"meanwhile", &Script::meanwhile},
        };
        return table;
    }

    // Returns true so that a handler can write "return fail(...)" and still let the script go on.
    bool fail(const std::string& message) {
        host_.line("error: " + message);
        return true;
    }

    // A command of the table by its name, or a family's word and the kind
    // after it; false when it ended the application.
    bool run_command(const std::string& name, Arguments& a) {
        // Gathers the commands whose name is this word, a space and a kind, in table order. An
        // exact name wins at once, even after some have been gathered.
        std::vector<const Command*> family;
        for (const Command& c : COMMANDS) {
            if (c.name == nullptr) continue;
            std::string_view n = c.name;
            if (n == name) return run_with(c, a);
            // The length test comes first so that the index is valid, and the space keeps a word
            // from matching a longer word that merely begins with it.
            if (n.size() > name.size() && n.starts_with(name) && n[name.size()] == ' ')
                family.push_back(&c);
        }
        if (family.empty()) return fail("unknown command '" + name + "'");
        // Read only once a family is known. With no kind given this is empty, and the loop goes on
        // to list the choices.
        std::string kind = utf8_text(a.word());
        std::string kinds;
        for (std::size_t i = 0; i < family.size(); ++i) {
            std::string_view k = std::string_view(family[i]->name).substr(name.size() + 1);
            // Surplus words after a kind are refused here, before run_with would give its more
            // general message.
            if (k == kind && family[i]->takes == Takes::nothing && !a.done())
                return fail(name + " takes one kind");
            if (k == kind) return run_with(*family[i], a);
            // Builds the list for the message: two kinds read "a or b", three read "a, b or c".
            kinds += (i == 0 ? "" : i + 1 < family.size() ? ", " : " or ") + std::string(k);
        }
        return fail(name + " needs " + kinds);
    }
    // The namespace is spelled out because the member run_command hides the application's
    // function. That function's result is passed on, so a command can end the script.
    bool run_with(const Command& c, Arguments& a) {
        if (c.takes == Takes::text) return app::run_command(app_, c.id, a.text());
        if (!a.done())
            return fail(c.refusal != nullptr ? c.refusal : "this command takes no arguments");
        return app::run_command(app_, c.id, {});
    }

    bool size(Arguments& a) {
        // Separate declarators are evaluated left to right, so the width is taken before the
        // height; as arguments of one call their order would not be fixed.
        std::optional<int> w = to_int(a.word()), h = to_int(a.word());
        if (!w || !h || !a.done()) return fail("size needs a width and a height");
        app_resize(app_, *w, *h);
        return true;
    }
    // A font of that many pixels chosen in View, Font.
    bool font(Arguments& a) {
        std::optional<int> pixels = to_int(a.word());
        // Heights below 1 are refused here because app_font_height ignores them silently.
        if (!pixels || *pixels < 1 || !a.done()) return fail("font needs a height in pixels");
        app_font_height(app_, *pixels);
        return true;
    }
    bool set(Arguments& a) {
        int field = field_index(a.word());
        if (field < 0) return fail("set needs one of the eight field names");
        // Goes straight to the host, not through set_field, so no question about replacing the
        // text is asked. known_main stays as it was, and a differing main text therefore counts as
        // not evaluated.
        host_.type_text(field, a.text());
        if (field == MAIN_TEXTFIELD) app_text_edited(app_);
        return true;
    }
    bool key(Arguments& a) {
        std::u16string way = a.word();
        std::optional<int> n = to_int(a.word());
        if ((way != u"down" && way != u"up") || !n || !a.done())
            return fail("key needs down or up and a key index");
        // app_key drops an index out of range without a word, so the script reports it here.
        if (*n < 0 || *n >= KEY_COUNT) return fail("a key index is 0 to 511");
        // When no operation is in progress, this runs a refresh, which ends by copying key_now to
        // key_before. A second down without an up is then not a new press.
        app_key(app_, *n, way == u"down");
        return true;
    }
    bool tick(Arguments& a) {
        int n = 1;
        if (!a.done()) {
            std::optional<int> count = to_int(a.word());
            if (!count || *count < 0 || !a.done()) return fail("tick takes a number of ticks");
            n = *count;
        }
        // The timer is asked before every tick: if the second tick of "tick 5" turns it off, the
        // other three do not run. With the timer off from the start nothing runs, and that is no
        // error.
        for (int i = 0; i < n && host_.timer(); ++i)
            app_timer_tick(app_);
        return true;
    }
    bool enter(Arguments& a) {
        std::u16string field = a.word();
        if (!a.done()) return fail("enter takes one field name");
        if (field == u"time_textfield") {
            app_set_time(app_);
        } else if (field == u"path_textfield") {
            app_show_path(app_);
        } else if (field == u"calc_input") {
            // The one field here whose command can end the script; the other two ignore any result
            // and go on.
            return app::run_command(app_, CMD_CALC, {});
        } else {
            return fail("enter needs time_textfield, path_textfield or calc_input");
        }
        return true;
    }
    bool drop(Arguments& a) {
        // The whole rest of the line is the path, so spaces in it need no quotes.
        std::u16string p = a.text();
        if (p.empty()) return fail("drop needs a path");
        app_drop(app_, p);
        return true;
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
        // Taken in its own statement, since word() moves the position that text() reads from. In:
        // replace "a b" c d, the text sought is "a b" and the replacement "c d"; the replacement
        // may be empty.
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
        // Works on a copy stored only after the last word is accepted, so a wrong word leaves the
        // options unchanged. Of two opposite words the later one counts.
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
    bool answer(Arguments& a) {
        // Collected first and queued only when all are valid, so a wrong word queues none of them.
        std::vector<std::string> answers;
        for (std::u16string w; !(w = a.word()).empty();) {
            std::string s = utf8_text(w);
            // The prefix must stand at the start of the word. A path with spaces needs the quote
            // before it, as in "file:a b", because a quote inside an unquoted word ends that word.
            if (s != "ok" && s != "cancel" && s != "yes" && s != "no" && s != "evaluate" &&
                s != "discard" && s.rfind("file:", 0) != 0)
                return fail("answers are ok, cancel, yes, no, evaluate, discard and file:PATH");
            answers.push_back(s);
        }
        for (const std::string& s : answers)
            host_.queue_answer(s);
        return true;
    }
    bool print(Arguments& a) {
        std::u16string what = a.word();
        if (!a.done()) return fail("print takes one name");
        // Field names are tried first; the other words are compared only when no field matches.
        int field = field_index(what);
        if (field >= 0) {
            // Escaped on output, as the counterpart of the unescaping that word() and text() do on
            // input.
            host_.line(utf8_text(escape_text(host_.get_text(field))));
        } else if (what == u"title") {
            host_.line(utf8_text(escape_text(host_.title())));
        } else if (what == u"selection") {
            Selection s = host_.selection(MAIN_TEXTFIELD);
            host_.line(std::to_string(s.start) + " " + std::to_string(s.end));
        } else if (what == u"timer") {
            host_.line(host_.timer() ? std::to_string(*host_.timer()) : "off");
        } else if (what == u"modified") {
            host_.line(document_modified(app_) ? "1" : "0");
        } else if (what == u"minimum") {
            host_.line(std::to_string(host_.minimum().width) + " " +
                       std::to_string(host_.minimum().height));
        } else if (what == u"history") {
            for (const HistoryEntry& e : app_.history.entries)
                host_.line(utf8_text(escape_text(history_line(e))));
        } else if (what == u"plot") {
            for (const PlotSeries& s : app_.plot.series)
                host_.line(utf8_text(escape_text(series_line(s))));
        } else {
            return fail("print needs a field name, title, selection, timer, modified, minimum, "
                        "history or plot");
        }
        return true;
    }
    // "NAME KIND: X Y; X Y", or "NAME: PROBLEM" when it draws nothing new.
    static std::u16string series_line(const PlotSeries& s) {
        // Indexed by the numeric value of the series' kind, so the order here must follow that
        // enumeration, and a kind added there needs its entry here.
        static const char16_t* const KINDS[] = {u"none", u"time",  u"trail",
                                                u"line", u"curve", u"plane"};
        std::u16string line = s.name;
        // A problem replaces both the kind and the points.
        if (!s.problem.empty()) return line + u": " + s.problem;
        line += u' ';
        line += KINDS[int(s.kind)];
        line += u':';
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            line += i == 0 ? u" " : u"; ";
            line += float_text(s.points[i].x, 6) + u" " + float_text(s.points[i].y, 6);
        }
        return line;
    }
    // A command line that runs while the engine next works, as what the user
    // does while an evaluation runs; several run in the order given.
    bool meanwhile(Arguments& a) {
        if (a.done()) return fail("meanwhile needs a command line");
        // Copied, because the line's buffer does not last until the engine works. Kept as written,
        // so that run() reads the escapes once.
        meanwhile_.emplace_back(a.raw());
        host_.during_engine = [this] {
            // Moved out of the member so that the lines run once; later engine work finds the list
            // empty unless more are added.
            std::vector<std::u16string> lines = std::move(meanwhile_);
            // A moved-from vector has an unspecified content, so it is emptied explicitly.
            meanwhile_.clear();
            for (const std::u16string& line : lines)
                run(line);
        };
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
            // The same index addresses the host's rectangle and the control's entry in CONTROLS.
            const Rect& r = host_.control(i);
            host_.line(std::string(CONTROLS[i].name) + " " + std::to_string(r.x) + " " +
                       std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                       std::to_string(r.height));
        }
        return true;
    }

    // Both are borrowed: run_script declares them before the Script, so they outlive it.
    AppState& app_;
    MemoryHost& host_;
    std::vector<std::u16string> meanwhile_;
};

bool read_line(std::FILE* in, std::string* line) {
    line->clear();
    // An int, so that EOF stays distinct from every byte value.
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n')
        *line += char(c);
    // A last line without a newline is still delivered; only the end of input with nothing read
    // returns false. An empty line in between returns true.
    if (c == EOF && line->empty()) return false;
    // Drops the carriage return of a CR LF line end.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

} // namespace

int run_script(const std::vector<std::string>& documents, std::FILE* in, std::FILE* out) {
    // Set from inside the lambda, whose own return leaves only the lambda.
    int status = 0;
    run_with_stack(ENGINE_STACK_BYTES, [&] {
        // Declared before app, which keeps a pointer to it, so that it is destroyed after app.
        MemoryHost host(out);
        AppState app;
        // No shutdown is needed on this path: app_create has already freed the input record, and
        // app.started is still false.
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
        // going is tested first, so after a command that ends the script no further line is read
        // from the input.
        while (going && read_line(in, &line))
            going = script.run(from_utf8(line.c_str()));
        // Reached both when a command ends the script and when the input runs out. It empties the
        // main text directly, so unsaved changes raise no question here.
        app_shutdown(app);
        std::fflush(out);
    });
    return status;
}

int app_main(int argc, const char* const* argv) {
    std::vector<std::string> documents;
    bool only_documents = false;
    // Starts at 0 because argv holds only what follows --app, with no program name.
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument are documents too. After "--" everything is, so "-- -x"
        // opens "-x".
        if (only_documents || arg.size() < 2 || arg[0] != '-') {
            documents.push_back(arg);
        } else if (arg == "--") {
            only_documents = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help and an unknown option both return before the application starts, so documents
            // named earlier on the line are not opened.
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
