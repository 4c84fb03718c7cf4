// Documents: loading and saving the text of main_textfield, the title, and
// the question about unsaved changes.
#include "app/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/evaluate.h"
#include "app/state.h"
#include "support/text.h"
#include "support/textfile.h"
#include "values/convert.h"
#include "values/error.h"
#include "values/file_text.h"
#include "values/stack.h"
#include "values/value.h"

namespace zfet::app {

// Moves the main text between the editor and files, and keeps the document's path, extension,
// line-break style and window title in step with it. Commands that would discard text first pass
// through ask_save_changes, which may itself run a save. Opening and reloading meet in doc_open,
// saving in doc_save_as, and both use the shared value stack, where a failure shows as an error
// value at its start. The document's state is changed after the file operation has succeeded, so a
// failed load or save leaves the old path in place.
const std::array<FileFilter, 4> DEFINITION_FILTERS = {{
    {u"Zendravoxil Function Expression Text (*.zfet)", u"*.zfet"},
    {u"Zendravoxil Objects Definition Text (*.zodt)", u"*.zodt"},
    {u"Text File (*.txt)", u"*.txt"},
    {u"All Files (*.*)", u"*.*"},
}};

const std::array<FileFilter, 2> IMAGE_FILTERS = {{
    {u"Portable Network Graphics (*.png)", u"*.png"},
    {u"All Files (*.*)", u"*.*"},
}};

namespace {

constexpr char16_t NEW_FILE_NAME[] = u"newfile.txt";

// Line feeds for the editor; true when the text had CR LF line breaks.
bool to_editor_lines(std::u16string& text) {
    if (text.find(u"\r\n") == std::u16string::npos) return false;
    std::u16string out;
    out.reserve(text.size());
    // A carriage return is dropped just when a line feed follows it; one standing alone stays in
    // the text.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) out += text[i];
    text = std::move(out);
    return true;
}

std::u16string to_crlf_lines(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A line feed that already has its carriage return is left alone, so a mixed "a\nb\r\nc"
        // becomes "a\r\nb\r\nc" without doubled returns.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

// The text as a string value at p (it may hold the character 0); returns the
// position after it.
Word* push_text(Word* p, std::u16string_view text) {
    // Room is checked before anything is written. The 3 extra words cover the terminator, the
    // rounding and the trailer: 5 characters ask for 7 words, one more than string_value_words
    // counts.
    if (!stack_fits(p, 2 + text.size() / 2 + 3)) return stack_full_error(p);
    char16_t* chars = string_chars(p);
    text.copy(chars, text.size());
    // The end is passed as a position, not searched for, which is why a character 0 inside the
    // text does not cut it short.
    return string_finish(p, chars + text.size());
}

// The path as the file commands resolve it, made absolute against the
// working folder, so that a later change of the base directory cannot send
// Save or Reload to another file.
std::u16string absolute_path(const std::u16string& path) {
    std::u16string full = full_path(path.c_str());
    if (!full.empty() && full[0] == u'/') return full;
    // Called this way, getcwd allocates the buffer itself, so it has to be released with free. If
    // it fails, the path stays relative.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return full;
    std::u16string folder = from_utf8(cwd);
    std::free(cwd);
    // The root folder already ends in a slash and must not get a second one.
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    return folder + full;
}

// The system's words for an error, as a sentence.
std::u16string system_reason(int error) {
    std::u16string text = from_utf8(std::strerror(error));
    if (!text.empty() && text[0] >= u'a' && text[0] <= u'z') text[0] = char16_t(text[0] - 32);
    return text + u".";
}

// What the path names, through the file calls that loading uses: 0 when
// it opens, with its kind in *mode, else the error.
int probe(const std::u16string& path, mode_t* mode) {
    const file_calls& calls = current_file_calls();
    int fd = calls.open(to_utf8(path.c_str()), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    struct stat st;
    int result = calls.fstat(fd, &st) == 0 ? 0 : errno;
    if (result == 0) *mode = st.st_mode;
    calls.close(fd);
    return result;
}

// Why a file could not be read or saved, as far as the file system tells
// after the failure; empty when it tells nothing more than the error.
std::u16string file_error_reason(const std::u16string& path, bool saving) {
    std::u16string full = full_path(path.c_str());
    mode_t mode = 0;
    int error = probe(full, &mode);
    if (error == 0 && S_ISDIR(mode)) return u"That is a folder, not a file.";
    if (!saving) {
        if (error == ENOENT || error == ENOTDIR) return u"The file does not exist.";
        if (error == EACCES) return u"Permission to read it is denied.";
        if (error != 0) return system_reason(error);
        if (!S_ISREG(mode)) return u"That is not a regular file.";
        return {};
    }
    // A save writes a new file in the folder and puts it in the old one's
    // place: the folder counts.
    std::u16string folder = path_directory(full.c_str());
    if (folder.empty()) folder = u"./";
    error = probe(folder, &mode);
    if (error == ENOENT || error == ENOTDIR || (error == 0 && !S_ISDIR(mode)))
        return u"Its folder does not exist.";
    if (error == 0 && access(to_utf8(folder.c_str()), W_OK) != 0) error = errno;
    if (error == EACCES) return u"Permission to write in its folder is denied.";
    if (error != 0) return system_reason(error);
    return {};
}

// The error in a message box, with the reason on a line of its own.
void show_file_error(AppState& app, const Word* v, const std::u16string& path, bool saving) {
    const char16_t* text = error_text(v);
    std::u16string message = text != nullptr ? text : u"";
    std::u16string reason = file_error_reason(path, saving);
    if (!reason.empty()) message += u"\r\n" + reason;
    app.ui->message_box(u"Error", message, false);
}

// The editor's text is another document's now: the container it was
// evaluated as is no longer shown, and its result (nor, on the clock's
// ticks, its := values) does not come back over the new text.
void let_go_of_container(AppState& app) {
    app.current_container = {};
    set_field(app, MESG_TEXTFIELD, u"");
}

void take_path(AppState& app, const std::u16string& full) {
    if (full == app.document.path) return;
    app.document.path = full;
    app.document.extension = extension_of(full);
}

} // namespace

// The definition indices count the entries of DEFINITION_FILTERS from 1, so the order there and
// the numbers here must change together: "zodt" gives 2, its second entry. The comparison is
// exact, and no extension or one not listed gives 4, All Files.
FilterChoice filter_for(const std::optional<std::u16string>& extension) {
    if (extension) {
        const std::u16string& e = *extension;
        if (e == u"zfet") return {FilterList::definition, 1};
        if (e == u"zodt") return {FilterList::definition, 2};
        if (e == u"txt") return {FilterList::definition, 3};
        if (e == u"png") return {FilterList::image, 1};
        if (e == u"bmp") return {FilterList::image, 2};
        if (e == u"jpg") return {FilterList::image, 3};
        if (e == u"jpeg") return {FilterList::image, 4};
    }
    return {FilterList::definition, 4};
}

std::optional<std::u16string> extension_of(std::u16string_view path) {
    std::u16string p(path);
    const char16_t* e = path_extension(p.c_str());
    if (e == nullptr) return std::nullopt;
    // The extension is copied into a string of its own before the local copy of the path goes
    // away.
    return std::u16string(e);
}

std::u16string document_name(std::u16string_view path) {
    if (path.empty()) return NEW_FILE_NAME;
    std::u16string p(path);
    return path_file_name(p.c_str());
}

std::u16string document_title(std::u16string_view path, bool modified) {
    return (modified ? u"*" : u"") + document_name(path) + u" - Zendravoxil Calculator";
}

bool document_modified(AppState& app) {
    // Before the application is created there is no document yet.
    return app.ui != nullptr && app.ui->get_text(MAIN_TEXTFIELD) != app.document.saved;
}

void update_title(AppState& app) {
    std::u16string title = document_title(app.document.path, document_modified(app));
    if (title == app.shown_title) return;
    app.shown_title = title;
    app.ui->set_title(title);
}

bool ask_save_changes(AppState& app) {
    HostUi& ui = *app.ui;
    if (!document_modified(app)) return true;
    Answer a = ui.ask(u"Save changes?",
                      u"Do you want to save changes to " + document_name(app.document.path) + u" ?",
                      u"Yes", u"No");
    if (a == Answer::no || (a == Answer::yes && doc_save(app))) return true;
    ui.focus(ui.active_edit());
    return false;
}

bool doc_new(AppState& app) {
    Operation op(app);
    if (!ask_save_changes(app)) return false;
    app.document = Document{};
    app.ui->set_text(MAIN_TEXTFIELD, u"");
    app.known_main = app.ui->get_text(MAIN_TEXTFIELD);
    set_field(app, PATH_TEXTFIELD, u"");
    let_go_of_container(app);
    app.main_source.clear();
    update_title(app);
    return true;
}

bool doc_open(AppState& app, std::optional<std::u16string> path) {
    Operation op(app);
    HostUi& ui = *app.ui;
    if (!ask_save_changes(app)) return false;
    if (!path) {
        // The dialog starts in the document's folder.
        std::u16string folder =
            app.document.path.empty() ? u"" : path_directory(app.document.path.c_str());
        path = ui.file_dialog(false, folder, filter_for(app.document.extension).list,
                              filter_for(app.document.extension).index);
        if (!path) return false;
    }
    std::u16string full = absolute_path(*path);
    Word* out = stack_array();
    load_text_file(path->c_str(), out);
    if (is_error_header(out[0])) {
        show_file_error(app, out, *path, false);
        return false;
    }
    std::u16string text(string_chars(out), string_length(out));
    bool crlf = to_editor_lines(text);
    // The save question has been asked: the loaded text takes the place of
    // the previous document's at once.
    ui.set_text(MAIN_TEXTFIELD, text);
    app.known_main = ui.get_text(MAIN_TEXTFIELD);
    app.main_source.clear();
    set_field(app, PATH_TEXTFIELD, u"");
    let_go_of_container(app);
    if (full != app.document.path) app.document = Document{};
    app.document.crlf = crlf;
    app.document.saved = app.known_main;
    take_path(app, full);
    update_title(app);
    return true;
}

bool doc_save(AppState& app) {
    if (app.document.path.empty()) return doc_save_as(app, std::nullopt);
    return doc_save_as(app, app.document.path);
}

bool doc_save_as(AppState& app, std::optional<std::u16string> path) {
    Operation op(app);
    HostUi& ui = *app.ui;
    if (!path) {
        std::u16string buffer = app.document.path.empty() ? NEW_FILE_NAME : app.document.path;
        FilterChoice f = filter_for(extension_of(buffer));
        path = ui.file_dialog(true, buffer, f.list, f.index);
        if (!path) return false;
    }
    std::u16string text = ui.get_text(MAIN_TEXTFIELD);
    if (app.document.crlf) text = to_crlf_lines(text);
    Word* out = stack_array();
    Word* top = push_text(out, text);
    if (!is_error_header(out[0])) save_text_file(path->c_str(), top);
    if (is_error_header(out[0])) {
        show_file_error(app, out, *path, true);
        return false;
    }
    take_path(app, absolute_path(*path));
    app.document.saved = ui.get_text(MAIN_TEXTFIELD);
    update_title(app);
    return true;
}

bool doc_reload(AppState& app) {
    if (app.document.path.empty()) return doc_open(app, std::nullopt);
    // The path is passed as a copy, so it survives a reset of the document. The save question
    // comes first here too; answering Yes writes the editor's text to the file, which is then read
    // back.
    return doc_open(app, app.document.path);
}

bool doc_open_by_name(AppState& app, std::u16string_view path) {
    Operation op(app);
    std::u16string p(path);
    std::u16string full = absolute_path(p);
    if (!doc_open(app, p)) return false;
    // The base directory changes after the load. Set earlier, it would make a relative
    // "sub/a.zfet" be looked for in sub inside sub.
    set_base_directory(path_directory(full.c_str()));
    std::optional<std::u16string> e = extension_of(p);
    // An evaluation error does not change the result, which tells only that the file was opened.
    if (e && (*e == u"zfet" || *e == u"zodt")) app_evaluate(app, document_name(p));
    return true;
}

void app_drop(AppState& app, std::u16string_view path) {
    std::u16string p(path);
    if (wait_for_operation(app, [&app, p] { doc_open_by_name(app, p); })) return;
    doc_open_by_name(app, p);
}

bool app_exit(AppState& app) {
    if (app.busy > 0 || !ask_save_changes(app)) return false;
    app.ui->set_text(MAIN_TEXTFIELD, u"");
    app_shutdown(app);
    return true;
}

} // namespace zfet::app
