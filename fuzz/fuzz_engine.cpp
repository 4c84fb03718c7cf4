// The shared engine of the fuzz targets, its host and its checks.
#include "fuzz/fuzz_engine.h"

#include <dirent.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "components/check.h"
#include "components/component.h"
#include "components/entry.h"
#include "components/update.h"
#include "engine/api.h"
#include "interpreter/interpret.h"
#include "support/text.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/host.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::fuzz {

namespace {

// Every question is cancelled, so that a runaway recursion stops at the
// recursion question and a vector longer than the limit is refused; a
// removal is confirmed, so that every input can be cleaned away.
class FuzzHost : public MinimalHost {
  public:
    // A box without a cancel button has nothing to refuse and gets true. With one, the answer is
    // true only for the removal caption: the 16 units compared are its 15 characters and the
    // closing 0, so a longer caption that merely begins the same way is refused.
    bool message_box(const char16_t* caption, const char16_t*, bool with_cancel) override {
        if (!with_cancel) return true;
        return std::char_traits<char16_t>::compare(caption, u"Confirm removal", 16) == 0;
    }
};

FuzzHost host;
bool started = false;

// Empty until scratch_folder has made the folder; remove_scratch is registered only after that, so
// it never runs on an empty path.
std::string scratch;

// The files go first because rmdir removes only an empty folder.
void remove_scratch() {
    if (DIR* d = opendir(scratch.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((scratch + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(scratch.c_str());
}

// Runs as a signal handler, so it does no more than set the request, which the evaluation sees at
// its next step.
void on_time_up(int) {
    request_cancel(true);
}

// The interval stays zero, so the timer fires once; 0 seconds disarms it. It counts the process's
// user-mode time, not time spent waiting.
void set_timer(long seconds) {
    itimerval t{};
    t.it_value.tv_sec = seconds;
    setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

} // namespace

const std::string& scratch_folder() {
    if (scratch.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zfet-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern holds the real folder name afterwards.
        require(mkdtemp(pattern.data()) != nullptr, "a folder for the files is made");
        scratch = pattern;
        std::atexit(remove_scratch);
    }
    return scratch;
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void begin_input() {
    static bool handled = false;
    if (!handled) {
        // The handler must stand before the timer is first armed: by default SIGVTALRM ends the
        // process.
        handled = true;
        struct sigaction a {};
        a.sa_handler = on_time_up;
        sigaction(SIGVTALRM, &a, nullptr);
    }
    request_cancel(false);
    set_timer(2);
}

void end_input() {
    // The timer stops before the request is withdrawn; the other way round, a signal in between
    // would leave a request standing after the input.
    set_timer(0);
    request_cancel(false);
}

void start_engine() {
    if (started) return;
    started = true;
    engine::start(10000000);
    require(stack_array() != nullptr, "the evaluation stack was allocated");
    set_engine_host(&host);
}

std::vector<std::u16string> texts_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::u16string> texts;
    std::size_t start = 0;
    // The step at i == size closes the last text as a 0 byte would: the bytes 1 0 0 2 with '1' and
    // '2' as characters give "1", "" and "2", and empty input gives one empty text.
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) continue;
        std::string bytes(reinterpret_cast<const char*>(data) + start, i - start);
        // The first call, with no target, only measures the length that the second one fills.
        std::u16string text(utf8_decode(nullptr, bytes.c_str()), u'\0');
        utf8_decode(text.data(), bytes.c_str());
        texts.push_back(std::move(text));
        start = i + 1;
    }
    return texts;
}

void show(Word* out, Word* end) {
    require(end != nullptr && end > out, "a result was written");
    Word* v = value_resolve(out);
    if (v != nullptr && is_error_header(*v)) {
        // Only the conversion is exercised here; its text is dropped.
        error_text(v);
        return;
    }
    Word* top = value_to_string(end, VTS_MULTI_LINE);
    const Word* text = value_back(top);
    // The conversion may itself end in an error value, which is accepted like a string.
    require(is_error_header(text[0]) || is_string(text), "the result converts to a string");
}

void remove_containers() {
    Word* out = stack_array();
    // The first entry is fetched anew each round, since a removal also takes the containers that
    // inherit from the removed one and could leave a saved position dangling.
    while (list_first(&container_list()) != nullptr) {
        auto* c = *static_cast<component**>(list_first(&container_list()));
        require(remove_container(out, c), "a container is removed");
    }
    require(root_container()->inners.count == 0, "no component is left under the root");
}

void check_engine(const char* where) {
    // Between evaluations no update may be pending, so a leftover record is reported with the
    // count before the abort.
    if (change_set_count() != 0) {
        std::fprintf(stderr, "after %s: the change set holds %d records\n", where,
                     change_set_count());
        require(false, "the change set is empty");
    }
    component* root = root_container();
    require(component_check(root, false, true), "the root passes its check");
    for (void* it = avl_first(&root->inners); it != nullptr; it = avl_next(it)) {
        if (component_check(static_cast<component*>(it), true, true)) continue;
        std::fprintf(stderr, "after %s: a record fails its check\n", where);
        component_dump("fuzz ", -1, static_cast<component*>(it));
        require(false, "every record passes its check");
    }
}

} // namespace zfet::fuzz
