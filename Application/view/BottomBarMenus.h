#pragma once

class QMenuBar;

namespace fv {

// The menus of a bar along the bottom of its window (the soft keys, the reader's menu bar) open upward
// from the bar and stay inside the window, whatever room the screen around the window leaves: the window
// stands for the handheld's whole screen. Submenus are kept inside the window above the bar as well.
// Call it once the bar's menus exist; menus added later are not handled.
void OpenMenusUpward(QMenuBar& bar);

} // namespace fv
