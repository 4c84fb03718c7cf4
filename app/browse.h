// Browsing the containers: the path field, Prev and Next through the
// container list, Delete and Clear.
#pragma once

namespace zfet::app {

struct AppState;

void app_show_path(AppState& app);
void app_prev_container(AppState& app);
void app_next_container(AppState& app);
void app_delete_container(AppState& app);
void app_clear_path(AppState& app);

} // namespace zfet::app
