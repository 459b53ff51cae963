#pragma once

#include "DialogFrame.h"
#include "ProgramInformation.h"

#include <QIcon>
#include <QStringList>

class QPushButton;

namespace fv::ui {

// "About": the program's icon, name, version and build, and the libraries it runs on.
class AboutBox : public DialogFrame {
    Q_OBJECT
  public:
    // The version every program of the system reports.
    static inline const QString kVersionText =
        QStringLiteral("feedVolta v") +
        QString::fromUtf8(ProgramVersion().data(), qsizetype(ProgramVersion().size()));
    static inline const QString kBuildText = QStringLiteral("Build: 3078E");

    AboutBox(QWidget* owner, const QIcon& icon, const DisplayMetrics& metrics, const QFont& font);

    // "Qt 6.4.2", "libcurl 7.88.1, OpenSSL/3.0.11", ...
    const QStringList& libraries() const { return libraries_; }
    QPushButton* okButton() const { return ok_; }

  protected:
    void layOut() override;
    void paintContent(QPainter& painter) override;

  private:
    QIcon icon_;
    QStringList libraries_;
    QPushButton* ok_;
};

} // namespace fv::ui
