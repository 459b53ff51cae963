#pragma once

#include "store/AppSettings.h"
#include "ui/common/DisplayProfile.h"
#include "ui/common/MainLayout.h"
#include "ui/panes/PanesHost.h"

#include <QFont>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace fv {
struct ChannelCatalogue;
}

namespace fv::desktop {
class DesktopNotifier;
}

namespace fv::ui {

class ArtworkStrip;
class CommandDispatcher;
class DialogLauncher;
class GuiMessages;
class ProgressWindow;
class ReadingPanes;
class RefreshController;
class SearchBar;
class SoftKeyBar;

// The program's main window: the handheld's screen with the panes, the splitter, the channel header of
// layout mode 2 and the soft-key bar at the bottom. It builds its parts in order, hands every command to
// the dispatcher, and runs the shut-down sequence once. Its channel header repaints from the catalogue
// model's signals.
class MainWindow : public QWidget, public PanesHost {
    Q_OBJECT
  public:
    explicit MainWindow(const DisplayProfile& profile);
    ~MainWindow() override;

    // Runs a command of the command table; the result is 0 for every command but IsRefreshing.
    int dispatch(std::uint16_t command, std::int32_t parameter = 0) override;
    // Queues a command, as a part of the window that must not run it inside its own handler does.
    void post(std::uint16_t command, std::int32_t parameter = 0) override;

    QWidget& paneParent() override { return *this; }
    AppSettings& settings() override { return settings_; }
    const DisplayMetrics& metrics() const override { return profile_.metrics; }
    ChannelCatalogue& catalogue() override { return *catalogue_; }
    // False when the stored catalogue could not be read: the window then never saves over it.
    bool catalogueReadable() const { return catalogueReadable_; }
    MainLayout& layout() override { return *layout_; }
    ReadingPanes& panes() { return *panes_; }
    SoftKeyBar& softKeys() { return *softKeys_; }
    RefreshController& refresh() { return *refresh_; }
    ProgressWindow& progress() { return *progress_; }
    DialogLauncher& dialogs() { return *dialogs_; }
    // The search field ("Find...").
    SearchBar& searchBar() { return *searchBar_; }
    // Where the new items of a refresh nobody watched are told; none, and nothing is told.
    desktop::DesktopNotifier* desktopNotifier() const { return desktopNotifier_; }
    void setDesktopNotifier(desktop::DesktopNotifier* notifier) { desktopNotifier_ = notifier; }
    const QFont& sharedFont() const { return font_; }
    // The channel header of layout mode 2 as screen readers find it: the channel's title as its name,
    // the item position while the reader is open as its description.
    QWidget& channelHeader() { return *channelHeader_; }

    bool manageChannels() const override;
    // Switches to layout mode 1 or 2 (a repaint only when it is current).
    void switchMode(int mode);
    void enterManageChannels();
    void leaveManageChannels();
    // Mode 2: the tree below the channel header.
    bool dropDownOpen() const override;
    void setDropDownOpen(bool open) override;
    void updateMenuMarks() override;
    void showHelp(const QString& topic) override;
    bool ask(const QString& text, const QString& caption, bool yesNo) override;

    // Stops a running refresh, writes setting.conf, saves the catalogue and ends the program; once. With
    // a dialog or message box open it closes them first and comes again once they have returned.
    void shutDown();
    // The end a signal asks for (SIGTERM, SIGINT): nobody answers a message box any more, so what the
    // shut-down has to say goes to stderr.
    void endBySignal();
    bool shutDownDone() const { return shutDown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Loads the catalogue; the messages, with those of the catalogue, are shown once the window is up.
    void loadCatalogue(std::vector<std::u16string> startMessages);
    void createSoftKeys(bool manageChannels);
    void addShortcuts();
    void paintSplitter(QPainter& painter);
    void paintHeader(QPainter& painter);
    void paintManageTitle(QPainter& painter);
    // Closes the open dialogs and message boxes; false when none was open.
    bool closeModalWindows();
    // Saves in the background what could not be saved before, while the window goes on.
    void saveUnsavedCatalogue();
    void describeHeader(const QString& title, const QString& position);

    DisplayProfile profile_;
    QFont font_;
    AppSettings settings_;
    std::unique_ptr<GuiMessages> messages_;
    std::unique_ptr<ChannelCatalogue> catalogue_;
    bool catalogueReadable_ = true;
    std::unique_ptr<ReadingPanes> panes_;
    std::unique_ptr<MainLayout> layout_;
    SoftKeyBar* softKeys_ = nullptr;
    QWidget* channelHeader_ = nullptr;
    SearchBar* searchBar_ = nullptr;
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<RefreshController> refresh_;
    std::unique_ptr<DialogLauncher> dialogs_;
    std::unique_ptr<CommandDispatcher> dispatcher_;
    desktop::DesktopNotifier* desktopNotifier_ = nullptr;
    std::unique_ptr<ArtworkStrip> splitterArt_;
    std::unique_ptr<ArtworkStrip> headerArt_;
    std::unique_ptr<ArtworkStrip> openArrowArt_;
    std::unique_ptr<ArtworkStrip> closedArrowArt_;
    QPoint dragAnchor_{-1, -1};
    bool manageChannels_ = false;
    bool shutDown_ = false;
};

} // namespace fv::ui
