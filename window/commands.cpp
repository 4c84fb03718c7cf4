// The window's commands: the menus, accelerators and their enabling rules
// built from the command table, and the commands that only a window
// carries out (the clipboard, full screen, the keyboard lock; the dialogs
// are opened in dialogs.cpp).
#include "window/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "window/completion.h"
#include "window/dialogs.h"
#include "window/qt_text.h"

namespace zfet::window {

// Makes the top-level menus first, then goes through the command table once, whose order becomes
// the order of the items. A popup is made when its first command turns up, so its parent menu must
// exist by then.
void MainWindow::create_menus() {
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU)
            menus_[std::size_t(m)] = menuBar()->addMenu(to_q(app::MENUS[std::size_t(m)].text));
    std::array<QActionGroup*, app::MENU_COUNT> groups{};
    for (const app::Command& c : app::COMMANDS) {
        for (const char* name : c.keys) {
            if (name == nullptr) continue;
            QKeyCombination k =
                QKeySequence::fromString(QString::fromLatin1(name), QKeySequence::PortableText)[0];
            // The keys are kept in this list for accelerator() and are not set as shortcuts on the
            // actions. This happens before the menu is looked at, so a command without a menu
            // still has its keys.
            accelerators_.push_back({k.key(), k.keyboardModifiers(), c.id});
        }
        if (c.menu == app::NO_MENU) continue;
        // A popup goes into its menu where its first item is.
        QMenu*& menu = menus_[std::size_t(c.menu)];
        // menu is a reference into menus_, so the popup made here is stored there, and later
        // commands of the same menu find it.
        if (menu == nullptr) {
            const app::MenuInfo& info = app::MENUS[std::size_t(c.menu)];
            menu = menus_[std::size_t(info.parent)]->addMenu(to_q(info.text));
        }
        if (c.separator_before) menu->addSeparator();
        QAction* a = menu->addAction(to_q(app::menu_text(c)));
        actions_[std::size_t(c.id)] = a;
        a->setCheckable(c.check != app::Check::none);
        // The exclusive commands of one menu share one group, made at the first of them, and Qt
        // then keeps at most one of them checked.
        if (c.check == app::Check::exclusive) {
            QActionGroup*& group = groups[std::size_t(c.menu)];
            if (group == nullptr) group = new QActionGroup(this);
            group->addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, id = c.id] { command(id); });
    }
    for (int m = 0; m < app::MENU_COUNT; ++m)
        if (app::MENUS[std::size_t(m)].parent == app::NO_MENU)
            connect(menus_[std::size_t(m)], &QMenu::aboutToShow, this,
                    [this, m] { update_menu(m); });
}

// Runs just before a top-level menu opens and refreshes its items and those of the popups below
// it. Items are not kept up to date between openings, which is why accelerator() asks the enabling
// rule itself.
void MainWindow::update_menu(int index) {
    // Climbs from a menu to its top-level ancestor: a popup whose parent is top-level menu 2 ends
    // at 2 and so belongs to index 2.
    auto in_menu = [index](app::MenuId m) {
        while (m != app::NO_MENU && app::MENUS[std::size_t(m)].parent != app::NO_MENU)
            m = app::MENUS[std::size_t(m)].parent;
        return m == index;
    };
    // Taken once, so that all items of the menu are judged by the same state.
    app::WindowState state = window_state();
    for (const app::Command& c : app::COMMANDS) {
        if (c.menu == app::NO_MENU || !in_menu(c.menu)) continue;
        QAction* a = actions_[std::size_t(c.id)];
        a->setEnabled(app::command_enabled(c, app_, state));
        // setChecked sends toggled but not triggered, so refreshing a mark does not run the
        // command.
        if (c.check != app::Check::none) a->setChecked(app::rule_holds(c.checked, app_, state));
    }
    // A popup's title is no command and has an enabling rule of its own in the menu table.
    for (int m = 0; m < app::MENU_COUNT; ++m) {
        const app::MenuInfo& info = app::MENUS[std::size_t(m)];
        if (info.parent != app::NO_MENU && in_menu(app::MenuId(m)))
            menus_[std::size_t(m)]->menuAction()->setEnabled(
                app::rule_holds(info.enabled, app_, state));
    }
}

// Collects what the enabling and check rules need to know about the window. The modified flag
// comes from whichever kind of field is active; if it is neither kind, or there is none, the flag
// keeps its default.
app::WindowState MainWindow::window_state() {
    app::WindowState s;
    QWidget* w = edit_widget(active_);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
        s.edit_modified = edit->document()->isModified();
    if (auto* line = qobject_cast<QLineEdit*>(w)) s.edit_modified = line->isModified();
    s.selection = selection(active_);
    s.text_length = get_text(active_).size();
    s.maximized = isMaximized();
    s.highlighting = features_.highlighting;
    s.line_numbers = features_.line_numbers;
    s.error_links = features_.error_links;
    s.completion = features_.completion;
    s.help = features_.help;
    return s;
}

// True means the key is used up, false that it goes on to the focused widget as usual. The test
// for docks treats the ids from CMD_UNDO to CMD_SELECT_ALL as one run, so an id placed between
// them in the enumeration gets the same treatment.
bool MainWindow::accelerator(QKeyEvent* event) {
    // A modal dialog runs without the window's accelerators; the modeless
    // Find and Replace dialogs have them.
    if (QApplication::activeModalWidget() != nullptr) return false;
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr ||
        (target->window() != this && (find_dialog_ == nullptr || target->window() != find_dialog_)))
        return false;
    std::optional<app::CommandId> id = accelerator_command(event->key(), event->modifiers());
    if (!id) return false;
    // In a dock (the history's list, the plot's names) the editing keys
    // are the widget's own: the Edit menu acts on the window's fields.
    if (*id >= app::CMD_UNDO && *id <= app::CMD_SELECT_ALL && control_index_of(target) < 0)
        for (QWidget* w = target; w != nullptr; w = w->parentWidget())
            if (qobject_cast<QDockWidget*>(w) != nullptr) return false;
    // The enabling rule decides, as when the menu opens; a grayed item's
    // accelerator does nothing.
    const app::Command& c = app::COMMANDS[std::size_t(*id)];
    if (!app::command_enabled(c, app_, window_state())) return true;
    command(*id);
    return true;
}

// Looks through the keys in the order of the command table; if two commands share a key, the first
// one wins.
std::optional<app::CommandId>
MainWindow::accelerator_command(int key, Qt::KeyboardModifiers modifiers) const {
    // The Enter key of the keypad counts as the main one.
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // Other modifiers are dropped, above all the keypad flag. Shift with the keypad's Enter
    // arrives with Shift and that flag set, and compares equal to Shift+Return.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    for (const Accelerator& a : accelerators_)
        if (a.key == key && a.modifiers == modifiers) return a.command;
    return std::nullopt;
}

// The way in for menu items and accelerators alike. It does not check the enabling rule; the
// callers that need it have done so.
void MainWindow::command(app::CommandId id) {
    // Handled ahead of the table lookup, so neither the stale mark nor the reading of names below
    // takes place for it.
    if (id == app::CMD_DIGITS_SIGNIFICANT) {
        choose_significant_digits();
        return;
    }
    // The id is used as the index, so each entry of the table must stand at the position of its
    // own id.
    const app::Command& c = app::COMMANDS[std::size_t(id)];
    // A command may change the containers without running the engine's
    // work (Delete): completion reads their names again.
    names_stale_ = true;
    // An entry without an action is one that the window carries out itself.
    if (c.action == nullptr) {
        window_command(id);
        return;
    }
    // Exit has asked its question and shut the application down: the
    // window closes.
    if (!app::run_command(app_, id, {})) {
        close();
        return;
    }
    // The names an evaluation made are ready for completion while the next
    // one runs.
    read_names();
}

// Reached from command() for the table entries that have no action.
void MainWindow::window_command(app::CommandId id) {
    switch (id) {
        case app::CMD_PRINT: print_document(); break;
        case app::CMD_UNDO:
        case app::CMD_REDO:
        case app::CMD_CUT:
        case app::CMD_COPY:
        case app::CMD_PASTE:
        case app::CMD_DELETE:
        case app::CMD_SELECT_ALL: edit_command(id); break;
        case app::CMD_FIND: open_find(false); break;
        case app::CMD_REPLACE: open_find(true); break;
        case app::CMD_GO_TO: go_to(); break;
        case app::CMD_FULL_SCREEN: toggle_full_screen(); break;
        case app::CMD_FONT: choose_font(); break;
        case app::CMD_HIGHLIGHTING:
        case app::CMD_LINE_NUMBERS:
        case app::CMD_ERROR_LINKS:
        case app::CMD_COMPLETION:
        case app::CMD_HELP_AND_TIPS: switch_feature(id); break;
        case app::CMD_HELP: show_help(); break;
        case app::CMD_NEXT_ERROR: next_error(); break;
        case app::CMD_COMPLETE:
            // The active field may have no completion, and then the command does nothing.
            if (Completion* c = completion(active_)) c->complete();
            break;
        case app::CMD_ABOUT: about(); break;
        // The lock consists only of moving the keyboard focus to client_; no flag is set here.
        case app::CMD_LOCK: client_->setFocus(); break;
        default: break; // the keypads do nothing
    }
}

// Carries out the editing commands on the active field, with the same set of cases for the two
// kinds of widget, which share no editing interface in Qt. With no field, or one of another kind,
// nothing happens.
void MainWindow::edit_command(app::CommandId id) {
    QWidget* w = edit_widget(active_);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        switch (id) {
            case app::CMD_UNDO:
                // One step that undoes, and undoes the undo.
                if (edit->document()->isUndoAvailable()) {
                    // After two edits, two Undo commands take both back; the third finds nothing
                    // left to undo and redoes one edit.
                    edit->undo();
                } else {
                    edit->redo();
                }
                break;
            case app::CMD_REDO: edit->redo(); break;
            case app::CMD_CUT: edit->cut(); break;
            case app::CMD_COPY: edit->copy(); break;
            case app::CMD_PASTE: edit->paste(); break;
            // textCursor() returns a copy, but the removal acts on the document. Without a
            // selection nothing is removed.
            case app::CMD_DELETE: edit->textCursor().removeSelectedText(); break;
            case app::CMD_SELECT_ALL: edit->selectAll(); break;
            default: break;
        }
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        switch (id) {
            case app::CMD_UNDO:
                if (line->isUndoAvailable()) {
                    line->undo();
                } else {
                    line->redo();
                }
                break;
            case app::CMD_REDO: line->redo(); break;
            case app::CMD_CUT: line->cut(); break;
            case app::CMD_COPY: line->copy(); break;
            case app::CMD_PASTE: line->paste(); break;
            // Unlike the editor's case, del() without a selection removes the character to the
            // right of the cursor.
            case app::CMD_DELETE: line->del(); break;
            case app::CMD_SELECT_ALL: line->selectAll(); break;
            default: break;
        }
    }
}

// Full screen here means the maximized state, the same one that window_state() reports. A window
// the user has maximized by other means is therefore brought back to normal size by the command.
void MainWindow::toggle_full_screen() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

} // namespace zfet::window
