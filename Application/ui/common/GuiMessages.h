#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <vector>

class QWidget;

namespace fv::ui {

// Shows the core's messages as message boxes and its waits as the wait cursor, for as long as it
// exists. Messages from other threads are shown by the window's thread while the reporting thread waits
// for the answer. While the window is hidden (a start by the system, which nobody watches) a box would
// wait for ever: the messages go to stderr, the journal of such a start, and show once the window does.
class GuiMessages : public QObject {
    Q_OBJECT
  public:
    explicit GuiMessages(QWidget& owner);
    ~GuiMessages() override;
    GuiMessages(const GuiMessages&) = delete;
    GuiMessages& operator=(const GuiMessages&) = delete;

    // From now on messages go to stderr, as without a window: nobody is left to answer a message box.
    void sendToStandardError();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Message {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    void showHeldMessages();
    void showBox(const Message& message);

    QWidget& owner_;
    std::vector<Message> held_;
};

} // namespace fv::ui
