// The document in main_textfield: its path, the window title, the file
// dialogs' filters, the save question, and New, Open, Save, Save As, Reload
// and opening by name. The dialogs and the question are host operations.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/host_ui.h"

namespace zfet::app {

struct AppState;

struct Document {
    std::u16string path; // empty for a new document
    std::optional<std::u16string> extension;
    // The editor's text as it was last loaded or saved (empty for a new
    // document): the document has unsaved changes while the text differs.
    std::u16string saved;
    // The loaded file wrote its line breaks as CR LF; the editor holds plain
    // line feeds, and a save writes CR LF again.
    bool crlf = false;
};

// Description and pattern of one filter of a file dialog.
struct FileFilter {
    const char16_t* description;
    const char16_t* pattern;
};
extern const std::array<FileFilter, 4> DEFINITION_FILTERS;
extern const std::array<FileFilter, 2> IMAGE_FILTERS;

// The filter list and the initial filter index (from 1) for an extension.
struct FilterChoice {
    FilterList list;
    int index;
};
FilterChoice filter_for(const std::optional<std::u16string>& extension);
// The extension of a path (the text after its last dot in the file name),
// or none.
std::optional<std::u16string> extension_of(std::u16string_view path);

// "NAME - Zendravoxil Calculator", NAME the file-name part of the path or
// "newfile.txt", with "*" before it while there are unsaved changes.
std::u16string document_title(std::u16string_view path, bool modified = false);
std::u16string document_name(std::u16string_view path);

// True when the editor's text differs from the document's as last loaded or
// saved; a new document has unsaved changes once it holds any text.
// Evaluating does not change it.
bool document_modified(AppState& app);
// Sets the window title when the name or the mark of changes differs from
// the one shown.
void update_title(AppState& app);

// Whether to go on after asking to save unsaved changes.
bool ask_save_changes(AppState& app);
bool doc_new(AppState& app);
// Without a path the Open dialog chooses one. True when a text was loaded.
bool doc_open(AppState& app, std::optional<std::u16string> path);
bool doc_save(AppState& app);
// Without a path the Save dialog chooses one. True when the file was saved.
bool doc_save_as(AppState& app, std::optional<std::u16string> path);
bool doc_reload(AppState& app);
// Opens the path, makes its folder the base directory for later relative
// paths, and evaluates a .zfet or .zodt file as the container named after
// the file.
bool doc_open_by_name(AppState& app, std::u16string_view path);
// A file dropped on the window: opened by name, after the operation in
// progress if there is one.
void app_drop(AppState& app, std::u16string_view path);

// Exit: the save question, then the shut-down unless cancelled. True when
// the application was shut down. Nothing happens while an operation runs
// (the window stops the evaluation and closes after it).
bool app_exit(AppState& app);

} // namespace zfet::app
