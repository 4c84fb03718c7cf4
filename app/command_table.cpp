// The command table and its rules.
#include "app/command_table.h"

#include "app/browse.h"
#include "app/code_numbers.h"
#include "app/document.h"
#include "app/evaluate.h"
#include "app/history.h"
#include "app/plot.h"
#include "app/state.h"
#include "app/timer.h"
#include "app/view.h"

namespace zfet::app {

namespace {

// Turns a function that takes only the application into one with the signature of Command::action.
// F is a template argument because action is a bare function pointer and can carry no data: each F
// makes a function of its own. The text is ignored, and true says that the application goes on.
template <auto F> bool plain(AppState& app, std::u16string_view) {
    F(app);
    return true;
}

// The kind is fixed at compile time for the same reason as F in plain. A refused conversion also
// gives true, since app_convert has shown its message itself.
template <Conversion K> bool convert(AppState& app, std::u16string_view) {
    app_convert(app, K);
    return true;
}

// Without a path the file dialog asks for one.
std::optional<std::u16string> path_of(std::u16string_view text) {
    // Only an empty text counts as no path. Blanks are not trimmed here and go on as part of the
    // path.
    if (text.empty()) return std::nullopt;
    return std::u16string(text);
}

bool open_document(AppState& app, std::u16string_view path) {
    doc_open(app, path_of(path));
    return true;
}

bool save_document_as(AppState& app, std::u16string_view path) {
    doc_save_as(app, path_of(path));
    return true;
}

bool evaluate_container(AppState& app, std::u16string_view name) {
    app_evaluate(app, name);
    return true;
}

// The result is turned around: app_exit gives true when the application ends, while an action
// gives false for that. This is the only action in the table that can give false.
bool exit_application(AppState& app, std::u16string_view) {
    return !app_exit(app);
}

// D is the value that app_set_digits stores for a fixed choice, DIGITS_MESSAGE or DIGITS_FULL; a
// number that the user chooses goes through significant instead.
template <int D> bool digits(AppState& app, std::u16string_view) {
    app_set_digits(app, D);
    return true;
}

// Three cases: a text of blanks and tabs, or none, takes the number chosen last from
// app.view.significant; a text that significant_digits accepts sets that number; one that it
// refuses only shows the message and leaves the digits as they were. The blank case must come
// first, or choosing the item without a number would end in the message.
bool significant(AppState& app, std::u16string_view text) {
    if (text.find_first_not_of(u" \t") == std::u16string_view::npos) {
        app_set_digits(app, app.view.significant);
    } else if (std::optional<int> n = significant_digits(text)) {
        app_set_digits(app, *n);
    } else {
        show_message(app, u"Error: significant digits are 1 to 17.");
    }
    return true;
}

bool plot_series(AppState& app, std::u16string_view names) {
    plot_set_names(app, names);
    return true;
}

// Entries stand in the order of CommandId, since a command is found by using its id as the index;
// a new command needs its enumerator and its entry at the same place. Within an entry the fields
// must follow their order in Command, as designated initializers require. A field left out takes
// its default there: enabled by Rule::always, not checked, no text taken, not while busy, and no
// action, which leaves the command to the window.
constexpr std::array<Command, COMMAND_COUNT> TABLE = {{
    {.id = CMD_NEW,
     .name = "new",
     .menu = FILE_MENU,
     .text = u"&New",
     .keys = {"Ctrl+N"},
     .action = plain<doc_new>},
    {.id = CMD_OPEN,
     .name = "open",
     .menu = FILE_MENU,
     .text = u"&Open...",
     .keys = {"Ctrl+O"},
     .takes = Takes::text,
     .action = open_document},
    {.id = CMD_SAVE,
     .name = "save",
     .menu = FILE_MENU,
     .text = u"&Save",
     .keys = {"Ctrl+S"},
     .enabled = Rule::document_modified,
     .action = plain<doc_save>},
    {.id = CMD_SAVE_AS,
     .name = "save-as",
     .menu = FILE_MENU,
     .text = u"Save &As...",
     .takes = Takes::text,
     .action = save_document_as},
    {.id = CMD_RELOAD,
     .name = "reload",
     .menu = FILE_MENU,
     .separator_before = true,
     .text = u"&Reload",
     .enabled = Rule::document_has_file,
     .action = plain<doc_reload>},
    // The print dialog only: nothing is printed.
    {.id = CMD_PRINT,
     .menu = FILE_MENU,
     .text = u"&Print...",
     .keys = {"Ctrl+P"},
     .enabled = Rule::never},
    {.id = CMD_EXIT,
     .name = "exit",
     .menu = FILE_MENU,
     .separator_before = true,
     .text = u"E&xit",
     .refusal = "exit takes no arguments",
     .action = exit_application},

    // One step that undoes, and undoes the undo.
    {.id = CMD_UNDO,
     .menu = EDIT_MENU,
     .text = u"&Undo Redo",
     .keys = {"Ctrl+Z"},
     .enabled = Rule::edit_modified,
     .while_busy = true},
    // Redo of the active edit control: keys only, beside Undo Redo.
    {.id = CMD_REDO, .keys = {"Ctrl+Y", "Ctrl+Shift+Z"}, .while_busy = true},
    {.id = CMD_CUT,
     .menu = EDIT_MENU,
     .separator_before = true,
     .text = u"Cu&t",
     .keys = {"Ctrl+X"},
     .enabled = Rule::edit_has_selection,
     .while_busy = true},
    {.id = CMD_COPY,
     .menu = EDIT_MENU,
     .text = u"&Copy",
     .keys = {"Ctrl+C"},
     .enabled = Rule::edit_has_selection,
     .while_busy = true},
    {.id = CMD_PASTE, .menu = EDIT_MENU, .text = u"&Paste", .keys = {"Ctrl+V"}, .while_busy = true},
    {.id = CMD_DELETE,
     .menu = EDIT_MENU,
     .text = u"&Delete",
     .keys = {"Ctrl+Del"},
     .shown_keys = u"Del",
     .enabled = Rule::edit_has_selection,
     .while_busy = true},
    {.id = CMD_SELECT_ALL,
     .menu = EDIT_MENU,
     .separator_before = true,
     .text = u"Select &All",
     .keys = {"Ctrl+A"},
     .enabled = Rule::edit_not_all_selected,
     .while_busy = true},
    {.id = CMD_DECODE,
     .name = "convert decode",
     .menu = CONVERT_MENU,
     .text = u"Partly Code Number to &Character",
     .while_busy = true,
     .action = convert<Conversion::decode>},
    {.id = CMD_PARTLY,
     .name = "convert partly",
     .menu = CONVERT_MENU,
     .text = u"Character to &Partly Code Number",
     .while_busy = true,
     .action = convert<Conversion::partly>},
    {.id = CMD_FULLY,
     .name = "convert fully",
     .menu = CONVERT_MENU,
     .text = u"Character to &Fully Code Number",
     .while_busy = true,
     .action = convert<Conversion::fully>},
    {.id = CMD_FLAG,
     .name = "convert flag",
     .menu = CONVERT_MENU,
     .text = u"&Set Partly is Fully Code Number",
     .while_busy = true,
     .action = convert<Conversion::flag>},
    {.id = CMD_FIND,
     .menu = EDIT_MENU,
     .separator_before = true,
     .text = u"&Find...",
     .keys = {"Ctrl+F"},
     .while_busy = true},
    {.id = CMD_REPLACE,
     .menu = EDIT_MENU,
     .text = u"&Replace...",
     .keys = {"Ctrl+H"},
     .while_busy = true},
    {.id = CMD_GO_TO, .menu = EDIT_MENU, .text = u"&Go To...", .keys = {"Ctrl+G"}},

    {.id = CMD_FULL_SCREEN,
     .menu = VIEW_MENU,
     .text = u"F&ull Screen",
     .keys = {"F11", "Alt+Shift+Return"},
     .check = Check::toggle,
     .checked = Rule::maximized,
     .while_busy = true},
    // The keypads: shown, grayed, with None chosen.
    {.id = CMD_KEYPAD_STANDARD,
     .menu = KEYPAD_MENU,
     .text = u"&Standard",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_SCIENTIFIC,
     .menu = KEYPAD_MENU,
     .text = u"S&cientific",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_STATISTICS,
     .menu = KEYPAD_MENU,
     .text = u"St&atistics",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_PROGRAMMING,
     .menu = KEYPAD_MENU,
     .text = u"&Programming",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_BASIC_TEXT,
     .menu = KEYPAD_MENU,
     .separator_before = true,
     .text = u"&Basic Text",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_UNICODE_TEXT,
     .menu = KEYPAD_MENU,
     .text = u"&Unicode Text",
     .enabled = Rule::never,
     .check = Check::exclusive},
    {.id = CMD_KEYPAD_NONE,
     .menu = KEYPAD_MENU,
     .separator_before = true,
     .text = u"&None",
     .enabled = Rule::never,
     .check = Check::exclusive,
     .checked = Rule::always},
    {.id = CMD_FONT, .menu = VIEW_MENU, .text = u"&Font..."},
    {.id = CMD_HISTORY,
     .name = "history",
     .menu = VIEW_MENU,
     .separator_before = true,
     .text = u"Result &History",
     .check = Check::toggle,
     .checked = Rule::history_on,
     .action = plain<app_toggle_history>},
    {.id = CMD_PLOT,
     .name = "plot",
     .menu = VIEW_MENU,
     .text = u"P&lot",
     .check = Check::toggle,
     .checked = Rule::plot_on,
     .action = plain<app_toggle_plot>},
    {.id = CMD_DIGITS_DECIMALS,
     .name = "digits decimals",
     .menu = DIGITS_MENU,
     .text = u"Six &Decimals",
     .check = Check::exclusive,
     .checked = Rule::digits_decimals,
     .action = digits<DIGITS_MESSAGE>},
    // The window asks for N; without one the last N chosen stands.
    {.id = CMD_DIGITS_SIGNIFICANT,
     .name = "digits significant",
     .menu = DIGITS_MENU,
     .text = u"&Significant Digits...",
     .check = Check::exclusive,
     .checked = Rule::digits_significant,
     .takes = Takes::text,
     .action = significant},
    {.id = CMD_DIGITS_FULL,
     .name = "digits full",
     .menu = DIGITS_MENU,
     .text = u"&Full Precision",
     .check = Check::exclusive,
     .checked = Rule::digits_full,
     .action = digits<DIGITS_FULL>},
    // The editor's features, each kept on or off in the window's settings.
    {.id = CMD_HIGHLIGHTING,
     .menu = VIEW_MENU,
     .separator_before = true,
     .text = u"&Highlighting",
     .check = Check::toggle,
     .checked = Rule::highlighting_on,
     .while_busy = true},
    {.id = CMD_LINE_NUMBERS,
     .menu = VIEW_MENU,
     .text = u"Line &Numbers",
     .check = Check::toggle,
     .checked = Rule::line_numbers_on,
     .while_busy = true},
    {.id = CMD_ERROR_LINKS,
     .menu = VIEW_MENU,
     .text = u"&Error Links",
     .check = Check::toggle,
     .checked = Rule::error_links_on,
     .while_busy = true},
    {.id = CMD_COMPLETION,
     .menu = VIEW_MENU,
     .text = u"&Completion",
     .check = Check::toggle,
     .checked = Rule::completion_on,
     .while_busy = true},
    {.id = CMD_HELP_AND_TIPS,
     .menu = VIEW_MENU,
     .text = u"Help and &Tooltips",
     .check = Check::toggle,
     .checked = Rule::help_on,
     .while_busy = true},

    {.id = CMD_EVALUATE,
     .name = "evaluate",
     .menu = TOOLS_MENU,
     .text = u"&Evaluate",
     .keys = {"Shift+Return"},
     .shown_keys = u"Shift+Enter",
     .button = "eval_button",
     .takes = Takes::text,
     .action = evaluate_container},
    {.id = CMD_PREV,
     .name = "prev",
     .menu = TOOLS_MENU,
     .separator_before = true,
     .text = u"&Previous container",
     .button = "prev_button",
     .action = plain<app_prev_container>},
    {.id = CMD_NEXT,
     .name = "next",
     .menu = TOOLS_MENU,
     .text = u"&Next container",
     .button = "next_button",
     .action = plain<app_next_container>},
    {.id = CMD_DELETE_CONTAINER,
     .name = "delete",
     .menu = TOOLS_MENU,
     .text = u"&Delete container",
     .button = "delete_button",
     .action = plain<app_delete_container>},
    {.id = CMD_CLEAR_PATH,
     .name = "clear",
     .menu = TOOLS_MENU,
     .text = u"&Clear container path",
     .button = "clear_button",
     .action = plain<app_clear_path>},

    // The reference of the language, at the word under the caret; grayed
    // while the help is switched off.
    {.id = CMD_HELP,
     .menu = HELP_MENU,
     .text = u"&Help...",
     .keys = {"F1", "Help"},
     .enabled = Rule::help_on,
     .while_busy = true},
    {.id = CMD_ABOUT, .menu = HELP_MENU, .text = u"&About..."},

    // The keyboard goes to the window itself, and keys reach the definitions.
    {.id = CMD_LOCK,
     .button = "lock_button",
     .tip = u"Give the keyboard to the definitions (Key_A, Key_Up, ...)",
     .while_busy = true},
    {.id = CMD_PAUSE,
     .name = "pause",
     .keys = {"Ctrl+Space"},
     .button = "pause_button",
     .tip = u"Start or pause the clock",
     .while_busy = true,
     .action = plain<app_toggle_pause>},
    {.id = CMD_REVERSE,
     .name = "reverse",
     .button = "forward_button",
     .tip = u"Reverse the clock",
     .while_busy = true,
     .action = plain<app_reverse>},
    {.id = CMD_LOWER,
     .name = "lower",
     .button = "lower_button",
     .tip = u"Lower the period of the clock",
     .action = plain<app_lower_period>},
    {.id = CMD_HIGHER,
     .name = "higher",
     .button = "higher_button",
     .tip = u"Raise the period of the clock",
     .action = plain<app_higher_period>},
    // Also Enter in the calc line.
    {.id = CMD_CALC,
     .name = "calc",
     .shown_keys = u"Enter",
     .button = "calc_button",
     .tip = u"Evaluate the calc line",
     .action = plain<app_calc>},
    // Esc, and eval_button while it shows Stop.
    {.id = CMD_STOP,
     .name = "stop",
     .shown_keys = u"Esc",
     .tip = u"Stop the evaluation",
     .while_busy = true,
     .action = plain<app_stop>},
    // The plot's field of names, and the history's Clear.
    {.id = CMD_PLOT_SERIES, .name = "plot-series", .takes = Takes::text, .action = plot_series},
    {.id = CMD_CLEAR_HISTORY, .name = "clear-history", .action = plain<history_clear>},
    // The caret to the next place of the error shown, and the names to
    // complete at the caret (Ctrl+Space is the clock's).
    {.id = CMD_NEXT_ERROR, .keys = {"F8"}, .enabled = Rule::error_links_on},
    {.id = CMD_COMPLETE, .keys = {"Ctrl+."}, .enabled = Rule::completion_on, .while_busy = true},
}};

// Runs at compile time, which is why TABLE is constexpr. An entry left out moves the later ones
// down and leaves a last element with id 0, so some position no longer matches its id and the
// build stops.
constexpr bool in_id_order(const std::array<Command, COMMAND_COUNT>& table) {
    for (int i = 0; i < COMMAND_COUNT; ++i)
        if (table[std::size_t(i)].id != i) return false;
    return true;
}
static_assert(in_id_order(TABLE), "COMMANDS[id] is the command id");

} // namespace

// The public copy of TABLE, which has internal linkage. The extern declaration in the header gives
// this const array external linkage. Its elements stay in place for the whole run, so references
// to them, such as those in queued commands, remain valid.
const std::array<Command, COMMAND_COUNT> COMMANDS = TABLE;

// Rows stand in the order of MenuId, which is their index: CONVERT_MENU is 5 and so the sixth row.
// A popup names its parent by id, and a menu of the bar has NO_MENU. The array's size does not
// guard the order, so a new menu must go to the same place in both.
const std::array<MenuInfo, MENU_COUNT> MENUS = {{
    {u"&File", NO_MENU, Rule::always},
    {u"&Edit", NO_MENU, Rule::always},
    {u"&View", NO_MENU, Rule::always},
    {u"&Tools", NO_MENU, Rule::always},
    {u"&Help", NO_MENU, Rule::always},
    {u"C&onvert Text", EDIT_MENU, Rule::always},
    {u"&Keypad", VIEW_MENU, Rule::never},
    {u"&Digits", VIEW_MENU, Rule::always},
}};

// Serves both the enabled and the checked rule of a command. What the application knows is read
// from app at the time of the call; what only the window knows comes in as a WindowState, which
// the caller must fill afresh. The switch has no default, so that a compiler can warn about a rule
// added without a case.
bool rule_holds(Rule rule, AppState& app, const WindowState& window) {
    const Selection& s = window.selection;
    switch (rule) {
        case Rule::always: return true;
        case Rule::never: return false;
        case Rule::document_modified: return document_modified(app);
        case Rule::document_has_file: return !app.document.path.empty();
        case Rule::edit_modified: return window.edit_modified;
        // Equal ends are only a caret, with nothing selected, wherever it stands.
        case Rule::edit_has_selection: return s.start != s.end;
        case Rule::edit_not_all_selected:
            // Both ends must match: of 10 characters, 0 to 10 is all and 0 to 9 is not. In an
            // empty text 0 to 0 counts as all, so Select All is grayed there.
            return !(s.start == 0 && std::size_t(s.end) == window.text_length);
        case Rule::maximized: return window.maximized;
        case Rule::history_on: return app.view.history;
        case Rule::plot_on: return app.view.plot;
        case Rule::digits_decimals: return app.view.digits == DIGITS_MESSAGE;
        // A positive value is the number of significant digits itself. The three digits items are
        // exclusive, so DIGITS_MESSAGE and DIGITS_FULL must stay outside the positive numbers, or
        // two items would be checked together.
        case Rule::digits_significant: return app.view.digits > 0;
        case Rule::digits_full: return app.view.digits == DIGITS_FULL;
        case Rule::highlighting_on: return window.highlighting;
        case Rule::line_numbers_on: return window.line_numbers;
        case Rule::error_links_on: return window.error_links;
        case Rule::completion_on: return window.completion;
        case Rule::help_on: return window.help;
    }
    return false;
}

// Both parts must hold. While an operation runs, Open is off although its rule is always, and Undo
// Redo, which may act meanwhile, still needs a changed edit control.
bool command_enabled(const Command& command, AppState& app, const WindowState& window) {
    return (command.while_busy || app.busy == 0) && rule_holds(command.enabled, app, window);
}

// The enabling rule is not tested here; a caller that wants it kept asks command_enabled first.
// Only the state of the engine decides whether the action runs now, waits or is dropped.
bool run_command(AppState& app, CommandId id, std::u16string_view text) {
    const Command& c = COMMANDS[std::size_t(id)];
    // Must come before the queue: a command without an action would otherwise be queued and called
    // through a null pointer later. True, because the application goes on.
    if (c.action == nullptr) return true;
    if (app.busy > 0 && !c.while_busy) {
        // A queued action's result goes nowhere, so the false by which Exit reports the end would
        // be lost; Exit is dropped instead of queued.
        if (id != CMD_EXIT) {
            // The text is only a view and may be gone when the queue runs, so the action gets its
            // own copy. Capturing c by reference is enough, as it refers to an element of
            // COMMANDS; app must outlive the queue.
            std::u16string kept(text);
            app.queued.push_back([&app, &c, kept] { c.action(app, kept); });
        }
        // Given for a queued command as well as for a dropped Exit, so true does not mean that the
        // action has run.
        return true;
    }
    return c.action(app, text);
}

namespace {

// The shortcut that menus and tips show, or nothing.
std::u16string shown_shortcut(const Command& command) {
    // A written form wins over the key name: Delete has the key Ctrl+Del but shows Del, and
    // Evaluate shows Shift+Enter for Shift+Return. It also serves commands without keys here, such
    // as Calc with Enter.
    if (command.shown_keys != nullptr) return command.shown_keys;
    std::u16string keys;
    // Only the first key is shown, so Full Screen gives F11 and not its second shortcut. Widening
    // character by character is enough because key names are plain ASCII.
    if (command.keys[0] != nullptr)
        for (const char* c = command.keys[0]; *c != 0; ++c)
            keys += char16_t(*c);
    return keys;
}

} // namespace

std::u16string menu_text(const Command& command) {
    // A command without a menu text has a null pointer here, from which no string may be built, so
    // it is replaced by an empty text.
    std::u16string text = command.text != nullptr ? command.text : u"";
    std::u16string keys = shown_shortcut(command);
    // The tab parts the text from the shortcut: Save gives &Save, a tab and Ctrl+S. Without a
    // shortcut there is no tab either.
    if (!keys.empty()) text += u'\t' + keys;
    return text;
}

// A written tip is taken as it is, while a menu text loses each & since a tip has no mnemonic.
// Pause gives "Start or pause the clock (Ctrl+Space)", and Prev, which has no tip or shortcut,
// gives "Previous container".
std::u16string button_tip(const Command& command) {
    std::u16string tip;
    if (command.tip != nullptr) {
        tip = command.tip;
    } else if (command.text != nullptr) {
        for (const char16_t* c = command.text; *c != 0; ++c)
            if (*c != u'&') tip += *c;
    }
    std::u16string keys = shown_shortcut(command);
    if (!keys.empty()) tip += u" (" + keys + u")";
    return tip;
}

std::optional<CommandId> command_of_button(std::string_view control) {
    // The null test must come first, as most commands outside the button rows have no button and
    // comparing with a null pointer is undefined. The first match wins, so a button name belongs
    // in one entry only. For eval_button that is CMD_EVALUATE, also while it shows Stop; choosing
    // CMD_STOP then is up to the caller.
    for (const Command& c : COMMANDS)
        if (c.button != nullptr && control == c.button) return c.id;
    // The control is no command button; the caller must test for this before it uses the id.
    return std::nullopt;
}

} // namespace zfet::app
