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
// "newfile.txt".
std::u16string document_title(std::u16string_view path);
std::u16string document_name(std::u16string_view path);

// The host operations of the document: the path, and New as the main-text
// rule asks for it (false when the user cancelled).
const std::u16string& document_path(AppState& app);
bool close_document(AppState& app);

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

// Exit: the save question, then the shut-down unless cancelled. True when
// the application was shut down.
bool app_exit(AppState& app);

} // namespace zfet::app
