#pragma once

#include <QObject>

class QWidget;

namespace fv::ui {

// Shows the core's messages as message boxes and its waits as the wait cursor, for as long as it
// exists. Messages from other threads are shown by the window's thread while the reporting thread waits
// for the answer.
class GuiMessages : public QObject {
    Q_OBJECT
  public:
    explicit GuiMessages(QWidget& owner);
    ~GuiMessages() override;
    GuiMessages(const GuiMessages&) = delete;
    GuiMessages& operator=(const GuiMessages&) = delete;

    // From now on messages go to stderr, as without a window: nobody is left to answer a message box.
    void sendToStandardError();

  private:
    QWidget& owner_;
};

} // namespace fv::ui
