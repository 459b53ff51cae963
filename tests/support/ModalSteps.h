#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

// Plays the user's part in the modal windows the code under test opens, in order: each step waits until
// a new modal window is on top and acts on it. The texts of the message boxes met are kept.
class ModalSteps {
  public:
    ModalSteps() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // Answers the next message box with the button.
    ModalSteps& answer(QMessageBox::StandardButton button) {
        steps_.push_back([this, button](QWidget* window) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box == nullptr)
                return false;
            messages_.push_back(box->text());
            box->button(button)->click();
            return true;
        });
        return *this;
    }

    // Acts on the next modal window of type Dialog.
    template <typename Dialog>
    ModalSteps& on(std::function<void(Dialog&)> act) {
        steps_.push_back([act = std::move(act)](QWidget* window) {
            auto* dialog = dynamic_cast<Dialog*>(window);
            if (dialog == nullptr)
                return false;
            // Later, outside the timer: the action may open a modal window of its own.
            QTimer::singleShot(0, dialog, [act, dialog] { act(*dialog); });
            return true;
        });
        return *this;
    }

    bool done() const { return steps_.empty(); }
    const std::vector<QString>& messages() const { return messages_; }

  private:
    void poll() {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr || window == last_ || steps_.empty() || !window->isVisible())
            return;
        if (steps_.front()(window)) {
            last_ = window;
            steps_.pop_front();
        }
    }

    QTimer timer_;
    std::deque<std::function<bool(QWidget*)>> steps_;
    QPointer<QWidget> last_;
    std::vector<QString> messages_;
};
