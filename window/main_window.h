// The main window: the Qt host of the calculator application. It holds the
// 18 controls at the rectangles that the layout gives, the menu bar with
// its enabling rules, the accelerators, the active edit control and the
// status bar, the dialogs and the timer, and turns every event into a call
// of the application. Its members are defined by concern: construction and
// events in main_window.cpp, the host interface in host_ui.cpp, the
// commands in commands.cpp, the dialogs' wiring in dialogs.cpp, the
// editor's features and their switches in editor_features.cpp, the errors
// that point in error_links.cpp.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QSettings>
#include <QTextCursor>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/error_place.h"
#include "app/find.h"
#include "app/host_ui.h"
#include "app/scope_names.h"
#include "app/state.h"
#include "window/engine_thread.h"
#include "window/view_settings.h"

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace zfet::window {

class CodeEditor;
class Completion;
class FindDialog;
class HistoryDock;
class PlotDock;
class StillStyle;
class HelpWindow;
class Highlighter;
class Reference;
struct CompletionItem;

// The preferred font when it shows narrow and wide letters at one width,
// else the first known fixed-width family that does, at the same size and
// named by the family shown.
QFont fixed_width_font(const QFont& preferred);

class MainWindow : public QMainWindow, public app::HostUi {
    Q_OBJECT
  public:
    // The View menu's choices are read from the settings and kept there;
    // without settings every one starts off and none is kept.
    explicit MainWindow(std::unique_ptr<QSettings> settings = nullptr);
    ~MainWindow() override;

    // The creation step of the application (engine, interface definition,
    // layout, empty document). False when the engine could not start.
    bool create_application();
    // After the window is shown: the documents opened by name, the first
    // refresh.
    void start(const std::vector<std::u16string>& documents);

    // A command as the menu, an accelerator or a button gives it.
    void command(app::CommandId id);

    // What the tests look at.
    QWidget* control(int index) const { return controls_[index]; }
    QAction* action(app::CommandId id) const { return actions_[id]; }
    QMenu* menu(int index) const { return menus_[index]; }
    // The command of a key with the Shift, Ctrl and Alt states given.
    std::optional<app::CommandId> accelerator_command(int key,
                                                      Qt::KeyboardModifiers modifiers) const;
    QWidget* client_area() const { return client_; }
    FindDialog* find_dialog() const { return find_dialog_; }
    app::AppState& state() { return app_; }
    // The sign over the message field while an evaluation runs long.
    QLabel* busy_sign() const { return busy_sign_; }
    // Runs the enabling rules of a menu of the menu bar (0 File ... 4
    // Help) and of the popups inside it.
    void update_menu(int index);
    // The docks of the View menu, once it has shown them.
    HistoryDock* history_dock() const { return history_dock_; }
    PlotDock* plot_dock() const { return plot_dock_; }
    // The editor's features as the View menu has them.
    const EditorFeatures& features() const { return features_; }
    HelpWindow* help_window() const { return help_window_; }
    Completion* completion(int field) const;
    // The places of the error last shown that the window can point at, in
    // the order F8 goes to them.
    int error_link_count() const;

    // HostUi.
    std::u16string get_text(int field) override;
    void set_text(int field, std::u16string_view text) override;
    void revise_text(int field, std::u16string_view text) override;
    bool message_box(std::u16string_view caption, std::u16string_view text,
                     bool with_cancel) override;
    app::Answer ask(std::u16string_view caption, std::u16string_view text,
                    std::u16string_view first, std::u16string_view second) override;
    void print_line(std::u16string_view text) override;
    void start_timer(int milliseconds) override;
    void stop_timer() override;
    void move_control(int index, const app::Rect& rect) override;
    void set_minimum_size(const app::Size& size) override;
    std::optional<std::u16string> file_dialog(bool save, std::u16string_view buffer,
                                              app::FilterList list, int filter_index) override;
    void set_title(std::u16string_view title) override;
    app::Selection selection(int control) override;
    void select(int control, int start, int end) override;
    void replace_selection(int control, std::u16string_view text) override;
    int active_edit() override { return active_; }
    void focus(int control) override;
    void show_find_notice(std::u16string_view text) override;
    void run_engine(const std::function<void()>& work) override;
    void view_changed() override;
    void history_changed() override;
    void plot_changed() override;
    void error_shown(int field) override;

  signals:
    // The busy sign has come up: an evaluation has run for a while.
    void busy_sign_shown();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Construction and events.
    void create_controls();
    void install_font(const QFont& font);
    QWidget* edit_widget(int control) const;
    int control_index_of(const QWidget* widget) const;
    void focus_changed(QWidget* now);
    void update_status();
    bool client_key(QKeyEvent* event);
    // Enter in the calc line computes it, Shift+Enter breaks its line.
    bool calc_line_key(QKeyEvent* event);
    bool drop(QEvent* event);
    void show_busy_sign(bool on);
    // A message that comes before the window is on the screen (a
    // document's, at start) waits until the window manager has placed the
    // window, so that it is centred on the window where it is.
    void wait_until_placed();

    // Commands.
    void create_menus();
    app::WindowState window_state();
    bool accelerator(QKeyEvent* event);
    void window_command(app::CommandId id);
    void edit_command(app::CommandId id);
    void toggle_full_screen();
    void choose_significant_digits();

    // The View menu's docks and settings.
    void read_settings();
    void write_settings();
    void show_docks();
    // Shows or hides a dock; the window grows or shrinks by its room, so
    // that the client area keeps its size (unless the window fills the
    // screen).
    void show_dock(QDockWidget* dock, bool on);
    void delete_docks();

    // The dialogs.
    void open_find(bool replace);
    void close_find_dialog();
    void go_to();
    void choose_font();
    void print_document();
    void about();

    // The editor's features (editor_features.cpp): the switches, the help
    // and its tooltips, completion's names.
    void apply_features();
    void drop_highlighter(Highlighter** highlighter);
    void switch_feature(app::CommandId id);
    const Reference& reference();
    void show_help();
    QString tooltip_at(const QTextCursor& cursor);
    std::vector<CompletionItem> completion_items(int field, int line, int column);
    void read_names();

    // Errors that point (error_links.cpp).
    struct ErrorLink {
        app::ErrorPlace place;
        app::PlaceText text;
        QTextCursor mark; // the token in the field's text (empty for a container's)
    };
    struct ShownError {
        QString message;
        std::vector<ErrorLink> links;
    };
    ShownError& shown_error(int field);
    void clear_error_links(int field);
    void mark_error_links(int field);
    void show_error_links(int field);
    void go_to_error_link(int field, std::size_t index);
    void next_error();
    bool error_link_event(QObject* watched, QEvent* event);
    app::AppState app_;
    bool created_ = false;
    QWidget* client_ = nullptr;
    std::array<QWidget*, app::CONTROL_COUNT> controls_{};
    CodeEditor* main_text_ = nullptr;
    QPlainTextEdit* mesg_text_ = nullptr;
    QLineEdit* path_text_ = nullptr;
    QLineEdit* time_text_ = nullptr;
    CodeEditor* calc_input_ = nullptr;
    QPlainTextEdit* calc_result_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* forward_button_ = nullptr;
    QLabel* status_bar_ = nullptr;
    std::array<QMenu*, app::MENU_COUNT> menus_{};
    std::array<QAction*, app::COMMAND_COUNT> actions_{};
    // The accelerators read from the command table.
    struct Accelerator {
        int key;
        Qt::KeyboardModifiers modifiers;
        app::CommandId command;
    };
    std::vector<Accelerator> accelerators_;
    QTimer timer_;
    QFont font_;
    int active_ = app::MAIN_TEXTFIELD;
    app::LineColumn last_status_{0, 0};
    FindDialog* find_dialog_ = nullptr;
    std::u16string find_buffer_, replace_buffer_;

    // While the engine's thread works, eval_button shows Stop and the busy
    // sign covers the message field, once the work has taken a moment (a
    // tick's short evaluation does not flicker them).
    EngineThread engine_thread_;
    QTimer busy_timer_;
    QLabel* busy_sign_ = nullptr;
    bool stop_shown_ = false;
    // A close that came during an evaluation: the window closes after it.
    bool close_waiting_ = false;

    std::unique_ptr<QSettings> settings_;
    HistoryDock* history_dock_ = nullptr;
    PlotDock* plot_dock_ = nullptr;
    StillStyle* still_style_ = nullptr;
    QString saved_plot_names_;
    EditorFeatures features_;
    Highlighter* main_highlighter_ = nullptr;
    Highlighter* calc_highlighter_ = nullptr;
    bool dropping_formats_ = false;
    Completion* main_completion_ = nullptr;
    Completion* calc_completion_ = nullptr;
    std::unique_ptr<Reference> reference_; // read on first use
    HelpWindow* help_window_ = nullptr;
    // The names in scope, read while the engine is idle; stale after engine
    // work, kept while it runs.
    app::NameSnapshot names_;
    bool names_stale_ = true;
    // The errors of mesg_textfield and calc_result, and the one F8 follows.
    ShownError mesg_error_, calc_error_;
    int last_error_field_ = -1;
    std::size_t next_error_link_ = 0;
};

} // namespace zfet::window
