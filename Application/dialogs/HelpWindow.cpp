/*
 * Shows the installed help document in a modal dialog with a text browser and an OK button. open()
 * looks the document up, builds the window on the stack and either reports that the document is
 * missing or runs the dialog until it is closed.
 */
#include "HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

namespace fv::ui {
namespace {

const QString kDocumentName = QStringLiteral("feedVolta.htm");

} // namespace

QString HelpWindow::documentPath() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (const QString& candidate :
         {programFolder.filePath(kDocumentName), programFolder.filePath(QStringLiteral("../share/feedVolta/") + kDocumentName)}) {
        // The folder of the program comes before the share folder. The canonical path has the ".."
        // resolved, and an empty result means neither place has the file.
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

void HelpWindow::open(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& topic) {
    const QString path = documentPath();
    // The window is built even without a document, because it is the owner of the warning; its
    // browser then stays empty.
    HelpWindow window(owner, metrics, font, path, topic);
    if (path.isEmpty()) {
        window.message(QMessageBox::Warning,
                       QStringLiteral("The help document %1 is not installed beside the program.").arg(kDocumentName));
        return;
    }
    window.exec();
}

HelpWindow::HelpWindow(QWidget* owner, const DisplayMetrics& metrics, const QFont& font, const QString& documentPath,
                       const QString& topic)
    : DialogFrame(owner, metrics, font, QStringLiteral("feedVolta Help")) {
    browser_ = new QTextBrowser(this);
    browser_->setAccessibleName(QStringLiteral("Help"));
    browser_->setOpenExternalLinks(true);
    browser_->document()->setIndentWidth(S(16)); // lists indented for a narrow screen
    ok_ = createButton(QStringLiteral("OK"), 55);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { done(0); });
    if (!documentPath.isEmpty()) {
        QUrl source = QUrl::fromLocalFile(documentPath);
        // Topics carry a leading "#", while setFragment wants the bare name: "#Options" becomes
        // "Options".
        source.setFragment((topic.isEmpty() ? kContents : topic).mid(1));
        browser_->setSource(source);
    }
    browser_->setFocus();
}

void HelpWindow::layOut() {
    const int top = S(23);
    const int buttonTop = height() - S(23);
    // At a scale of 1 and a height of 320 the button row starts at 297 and the browser is 272
    // high, from 23 to 295.
    browser_->setGeometry(0, top, width(), buttonTop - S(2) - top);
    ok_->move(width() - S(60), buttonTop);
}

} // namespace fv::ui
