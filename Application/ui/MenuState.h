#pragma once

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

// Disables what must not run during a refresh ("Subscribe...", "Sort Channels", "Options", "Manage
// Channels...", "Import Feeds"), or enables it again.
void ApplyRefreshState(SoftKeyBar& bar, bool refreshing);

} // namespace fv::ui
