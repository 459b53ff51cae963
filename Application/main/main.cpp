// feedVolta: the news-feed reader's window.

#include "ui/DisplayProfile.h"
#include "ui/LaunchTimers.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("feedVolta"));
    // The window ends the program itself, after its shut-down sequence.
    QApplication::setQuitOnLastWindowClosed(false);

    // The arguments joined by single spaces are the command line that the launch words are compared with.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    const fv::ui::LaunchWord word = fv::ui::ParseLaunchWord(commandLine);

    fv::ui::MainWindow window(fv::ui::ProfileFromEnvironment());
    if (!fv::ui::StartsHidden(word))
        window.show();
    fv::ui::DeliverLaunchWord(window, word);
    return QApplication::exec();
}
