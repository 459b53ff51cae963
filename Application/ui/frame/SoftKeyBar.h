#pragma once

#include "MenuTable.h"

#include <QBasicTimer>
#include <QMenuBar>
#include <QPixmap>
#include <cstdint>
#include <map>
#include <vector>

namespace fv::ui {

// The strip of soft keys at the bottom of the main window: a menu bar whose menus and items screen
// readers reach. The normal bar ends with the refresh button, whose picture turns while a refresh runs.
class SoftKeyBar : public QMenuBar {
    Q_OBJECT
  public:
    enum class Kind { Normal, ManageChannels };

    // iconSize: the side of the refresh button's frames, 16 or 32 pixels.
    SoftKeyBar(Kind kind, int iconSize, QWidget* parent);

    Kind kind() const { return kind_; }
    // The item or button of a command; null when this bar has none.
    QAction* action(std::uint16_t command) const;
    // The popup of a soft key (MainMenu, ViewMenu, ToolsMenu, ManageMenu).
    QMenu* popup(std::uint16_t softKey) const;

    // Timer 209: the refresh button's animation, which goes on from its last frame at the next refresh.
    void startAnimation();
    void stopAnimation();
    bool animating() const { return animation_.isActive(); }
    int frame() const { return frame_; }

  signals:
    void commandTriggered(std::uint16_t command);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries);
    QAction* addCommand(QAction* action, std::uint16_t command);
    void showFrame();

    Kind kind_;
    std::map<std::uint16_t, QAction*> actions_;
    std::map<std::uint16_t, QMenu*> popups_;
    std::vector<QPixmap> frames_;
    QAction* refreshButton_ = nullptr;
    QBasicTimer animation_;
    int frame_ = 0;
};

} // namespace fv::ui
