// The commands of the calculator, each written once: its name in
// `zfet --app`, its place and text in the menus, its shortcuts, the button
// that gives it, its enabling rule and its action. The window builds its
// menus, accelerators and button clicks from this table; the script host
// finds its commands here by name. Shortcuts are key names ("Ctrl+Shift+Z")
// that the window reads, so that no Qt is needed here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/host_ui.h"

namespace zfet::app {

struct AppState;

// In menu order, then the commands that only a button or a key gives.
enum CommandId : int {
    CMD_NEW,
    CMD_OPEN,
    CMD_SAVE,
    CMD_SAVE_AS,
    CMD_RELOAD,
    CMD_PRINT,
    CMD_EXIT,
    CMD_UNDO,
    CMD_REDO,
    CMD_CUT,
    CMD_COPY,
    CMD_PASTE,
    CMD_DELETE,
    CMD_SELECT_ALL,
    CMD_DECODE,
    CMD_PARTLY,
    CMD_FULLY,
    CMD_FLAG,
    CMD_FIND,
    CMD_REPLACE,
    CMD_GO_TO,
    CMD_FULL_SCREEN,
    CMD_KEYPAD_STANDARD,
    CMD_KEYPAD_SCIENTIFIC,
    CMD_KEYPAD_STATISTICS,
    CMD_KEYPAD_PROGRAMMING,
    CMD_KEYPAD_BASIC_TEXT,
    CMD_KEYPAD_UNICODE_TEXT,
    CMD_KEYPAD_NONE,
    CMD_FONT,
    CMD_HISTORY,
    CMD_PLOT,
    CMD_DIGITS_DECIMALS,
    CMD_DIGITS_SIGNIFICANT,
    CMD_DIGITS_FULL,
    CMD_HIGHLIGHTING,
    CMD_LINE_NUMBERS,
    CMD_ERROR_LINKS,
    CMD_COMPLETION,
    CMD_HELP_AND_TIPS,
    CMD_EVALUATE,
    CMD_PREV,
    CMD_NEXT,
    CMD_DELETE_CONTAINER,
    CMD_CLEAR_PATH,
    CMD_HELP,
    CMD_ABOUT,
    CMD_LOCK,
    CMD_PAUSE,
    CMD_REVERSE,
    CMD_LOWER,
    CMD_HIGHER,
    CMD_CALC,
    CMD_STOP,
    CMD_PLOT_SERIES,
    CMD_CLEAR_HISTORY,
    CMD_NEXT_ERROR,
    CMD_COMPLETE,
    COMMAND_COUNT,
};

// The five menus of the menu bar, then the popups inside them.
enum MenuId : int {
    FILE_MENU,
    EDIT_MENU,
    VIEW_MENU,
    TOOLS_MENU,
    HELP_MENU,
    CONVERT_MENU,
    KEYPAD_MENU,
    DIGITS_MENU,
    MENU_COUNT,
    NO_MENU = -1,
};

// What enables a menu item (or checks it), read when its menu opens and
// when its accelerator is pressed.
enum class Rule {
    always,
    never,
    document_modified,     // main_textfield changed since it was loaded or saved
    document_has_file,     // the document was loaded from or saved to a file
    edit_modified,         // the active edit control changed
    edit_has_selection,    // something is selected in the active edit control
    edit_not_all_selected, // not all of the active edit control is selected
    maximized,             // the window fills the screen
    history_on,            // the result history is shown (and `ans` known)
    plot_on,               // the plot is shown
    digits_decimals,       // results show floats with six decimals
    digits_significant,    // ... with the significant digits chosen
    digits_full,           // ... in full
    // The editor's features that the View menu switches on and off.
    highlighting_on,
    line_numbers_on,
    error_links_on,
    completion_on,
    help_on,
};

// What the rules read of the window, as it is at that moment.
struct WindowState {
    bool edit_modified = false;
    Selection selection;         // of the active edit control
    std::size_t text_length = 0; // of the active edit control
    bool maximized = false;
    // The editor's features, as the window's settings keep them.
    bool highlighting = false;
    bool line_numbers = false;
    bool error_links = false;
    bool completion = false;
    bool help = false;
};

bool rule_holds(Rule rule, AppState& app, const WindowState& window);

struct MenuInfo {
    const char16_t* text; // & before the mnemonic
    MenuId parent;        // NO_MENU for a menu of the menu bar
    Rule enabled;
};
extern const std::array<MenuInfo, MENU_COUNT> MENUS;

enum class Check {
    none,
    toggle,    // checked or not by itself
    exclusive, // one of the exclusive items of its menu
};

// What `zfet --app` gives a command after its name.
enum class Takes {
    nothing,
    text, // the rest of the line, possibly empty
};

struct Command {
    CommandId id;
    // Its name in zfet --app: one word, or a family's word and the kind
    // that chooses one of the family ("convert decode"). Null when scripts
    // cannot give it.
    const char* name = nullptr;
    MenuId menu = NO_MENU;
    bool separator_before = false;  // in its menu
    const char16_t* text = nullptr; // in its menu, & before the mnemonic
    // The accelerators, with Shift, Ctrl and Alt exactly as written.
    std::array<const char*, 2> keys{};
    // The shortcut shown after the menu text (and in the button's tip) when
    // it is not the first key.
    const char16_t* shown_keys = nullptr;
    const char* button = nullptr; // the control whose click gives it
    // What the button does, shown when the pointer rests on it; without
    // one, the menu text.
    const char16_t* tip = nullptr;
    Rule enabled = Rule::always;
    Check check = Check::none;
    Rule checked = Rule::never;
    Takes takes = Takes::nothing;
    // What zfet --app says to words after a command that takes nothing,
    // when not the common refusal.
    const char* refusal = nullptr;
    // It needs no engine and acts at once, also while an evaluation runs;
    // the others are grayed then, and one that comes all the same (by its
    // button) waits for the evaluation's end.
    bool while_busy = false;
    // The application's part, given the text that `takes` allows (empty
    // from the window); false when it ended the application. Null for the
    // commands that only a window carries out: the clipboard, the dialogs,
    // the font, full screen and the keyboard lock.
    bool (*action)(AppState& app, std::u16string_view text) = nullptr;
};
extern const std::array<Command, COMMAND_COUNT> COMMANDS;

// Whether the command's menu item and accelerator are enabled: its rule,
// and no operation in progress unless it acts while one runs.
bool command_enabled(const Command& command, AppState& app, const WindowState& window);
// Gives the command as the user does, with the text that `takes` allows:
// it acts, or, while an operation runs and it does not act meanwhile, waits
// for its end (Exit then does nothing: it would end the application in the
// middle of it). False when it ended the application.
bool run_command(AppState& app, CommandId id, std::u16string_view text);

// The text of a command's menu item: its text, and after a tab the shortcut
// shown.
std::u16string menu_text(const Command& command);
// The command that a button's click gives.
std::optional<CommandId> command_of_button(std::string_view control);
// The tip of a command's button: what it does, and its shortcut in brackets.
std::u16string button_tip(const Command& command);

} // namespace zfet::app
