#pragma once

#include <QDialog>
#include <array>
#include <filesystem>
#include <string>

class QAction;
class QActionGroup;
class QMenuBar;
class QToolBar;

namespace fv {

struct AppSettings;
class HtmlView;
class RemoteImageCache;

// The full-screen reader of one item: its page in an HTML view, a tool bar with previous and next channel
// and item, and a "View" menu with the five text sizes. The buttons stay enabled; one whose move is not
// available shows so (and its press reaches the main window, which answers with a beep). Enter, the tool
// bar's and the keyboard's moves and the text sizes act as in the preview.
class ReaderWindow : public QDialog {
    Q_OBJECT
  public:
    // Navigation flags: which moves are available when the reader opens.
    enum Flag { kNextItem = 1, kPreviousItem = 2, kNextChannel = 4, kPreviousChannel = 8 };

    ReaderWindow(QWidget* owner, AppSettings& settings, int scaleFactor,
                 RemoteImageCache* remoteImages = nullptr);

    HtmlView& view() { return *view_; }

    // A new page (the item moved), with the folder of its channel's stored pictures.
    void showPage(std::u16string_view page, const std::filesystem::path& imageFolder);
    // Shows whether the move of command 102 to 105 is available.
    void setMoveAvailable(int command, bool available);
    bool moveAvailable(int command) const;
    void setNavigationFlags(int flags);

    // The text size actions of the "View" menu, largest first, as the menu shows them.
    const std::array<QAction*, 5>& textSizeActions() const { return textSizes_; }
    QAction* moveAction(int command) const;

  signals:
    // 102 previous channel, 103 next channel, 104 previous item, 105 next item.
    void command(int id);
    // F1: the help about reading.
    void helpRequested();

  private:
    void chooseTextSize(int size);
    void placeOverOwner();

    AppSettings& settings_;
    HtmlView* view_;
    QMenuBar* menuBar_;
    QToolBar* toolBar_;
    std::array<QAction*, 4> moves_{};
    std::array<bool, 4> available_{true, true, true, true};
    std::array<QAction*, 5> textSizes_{};
    QActionGroup* textSizeGroup_;
};

} // namespace fv
