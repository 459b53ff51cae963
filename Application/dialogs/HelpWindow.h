#pragma once

#include "DialogFrame.h"

class QPushButton;
class QTextBrowser;

namespace fv::ui {

// The program's help document in a window of its own, opened at a topic.
class HelpWindow : public DialogFrame {
    Q_OBJECT
  public:
    // The topic shown when none is asked for.
    static inline const QString kContents = QStringLiteral("#Main_Contents");

    // The help document: feedVolta.htm beside the program (a build folder), or in share/feedVolta of the
    // installation the program runs from; empty when neither exists.
    static QString documentPath();

    // Shows the help modally over owner at the topic ("#Options"; empty for the contents). A missing
    // document is said instead.
    static void open(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& topic);

    HelpWindow(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& documentPath,
               const QString& topic);

    QTextBrowser* browser() const { return browser_; }
    QPushButton* okButton() const { return ok_; }

    void showHelp() override {} // this is the help

  protected:
    void layOut() override;

  private:
    QTextBrowser* browser_;
    QPushButton* ok_;
};

} // namespace fv::ui
