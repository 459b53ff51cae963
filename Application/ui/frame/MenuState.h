#pragma once

#include <cstdint>

class QAction;

namespace fv {
struct AppSettings;
}

namespace fv::ui {

class SoftKeyBar;

// The arrangement the View menu's marks show.
struct ViewState {
    int layoutMode = 2;
    bool landscape = false;
    bool previewFirst = false; // for the current mode and orientation
    bool previewShown = true;  // mode 2, current orientation
};

// Sets the radio and check marks and the enabled state of the View items (or of the sort items of the
// Manage Channels menu) from the settings and the arrangement.
void ApplyViewMarks(SoftKeyBar& bar, const AppSettings& settings, const ViewState& view);

// Whether the command waits for the end of a refresh: it changes the channels or their order, which
// the refresh works through by index.
bool WaitsForRefresh(std::uint16_t command);

// Disables what must not run during a refresh ("Subscribe...", "Sort Channels", "Options", "Manage
// Channels...", "Import Feeds"), or enables it again.
void ApplyRefreshState(SoftKeyBar& bar, bool refreshing);

} // namespace fv::ui
