#pragma once

#include <QString>
#include <cstdint>

class QWidget;

namespace fv {
struct AppSettings;
struct ChannelCatalogue;
struct DisplayMetrics;
} // namespace fv

namespace fv::ui {

class MainLayout;

// What the reading panes need of the window that holds them, and all they know of it; the main window
// implements it.
class PanesHost {
  public:
    virtual ~PanesHost() = default;

    // The window the panes are children of, which owns their windows and message boxes.
    virtual QWidget& paneParent() = 0;
    virtual ChannelCatalogue& catalogue() = 0;
    virtual AppSettings& settings() = 0;
    virtual const DisplayMetrics& metrics() const = 0;
    virtual MainLayout& layout() = 0;

    // Runs a command of the command table at once, or queued so that it runs after the caller's handler.
    virtual int dispatch(std::uint16_t command, std::int32_t parameter = 0) = 0;
    virtual void post(std::uint16_t command, std::int32_t parameter = 0) = 0;

    virtual bool manageChannels() const = 0;
    virtual bool dropDownOpen() const = 0;
    virtual void setDropDownOpen(bool open) = 0;
    // The View menu's marks follow the panes (after the reader closed).
    virtual void updateMenuMarks() = 0;
    // The help window at a topic of the help document ("#Reading").
    virtual void showHelp(const QString& topic) = 0;
    // A question in a message box with OK and Cancel, or as a warning with Yes and No; true for OK or Yes.
    virtual bool ask(const QString& text, const QString& caption, bool yesNo) = 0;
};

} // namespace fv::ui
