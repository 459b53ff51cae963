// feedVolta: the news-feed reader's window. One window per device root: a second start hands its launch
// word to the running window and ends.

#include "DeviceRoot.h"
#include "DeviceRootLock.h"
#include "ProgramInformation.h"
#include "desktop/DesktopNotifier.h"
#include "dialogs/ScreenMessageBox.h"
#include "process/InstalledPrograms.h"
#include "store/Catalogue.h"
#include "store/SearchIndex.h"
#include "ui/common/Commands.h"
#include "ui/common/DisplayProfile.h"
#include "ui/common/SharedFont.h"
#include "ui/common/ShutdownSignals.h"
#include "ui/common/SingleInstance.h"
#include "ui/common/StringTable.h"
#include "ui/frame/DialogLauncher.h"
#include "ui/frame/LaunchTimers.h"
#include "ui/frame/MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace fv::ui;

constexpr std::string_view kUsage =
    "usage: feedVolta [LAUNCH WORD]\n"
    "Opens the window of the device root (FEEDVOLTA_DEVICE_ROOT); a second start hands its launch word\n"
    "to the window already open and ends. The launch words:\n"
    "  \"ActiveSync Connect\", \"Connect\"   a refresh when one is due, without showing the window\n"
    "  \"Refresh Timer\"                  the automatic refresh, without showing the window\n"
    "  \"Basic Refresh\"                  a refresh of every channel, without showing the window\n"
    "  \"Today Options\"                  the options at their Today page\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n";

// Hands the command line to the window already running on this device root; true when one took it.
bool HandOver(const SingleInstance& instance, const QString& commandLine) {
    return instance.ask(QStringLiteral("word ") + commandLine).has_value();
}

int Refuse(const QString& message, bool visible) {
    std::fprintf(stderr, "feedVolta: %s\n", message.toLocal8Bit().constData());
    if (visible)
        ScreenMessageBox::Show(nullptr, QMessageBox::Critical, text(Text::Title), message);
    return 2;
}

// A word handed over by a second start: the running window shows itself for no word, "Today Options"
// or any other text, and keeps its visibility for a background word. A window the user had open stays
// open after the Today item's options.
void TakeWord(MainWindow& window, const QString& commandLine) {
    const LaunchWord word = ParseLaunchWord(commandLine);
    const bool wasOpen = window.isVisible();
    if (!StartsHidden(word)) {
        window.show();
        window.raise();
        window.activateWindow();
    }
    DeliverLaunchWord(window, word, wasOpen);
}

// A hidden start needs no screen: without one (a service started before the desktop, a server) it runs
// on Qt's offscreen platform instead of ending at the first window. A platform named by the user stands.
void UseOffscreenWithoutADisplay(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    const auto isSet = [](const char* name) { return !qEnvironmentVariableIsEmpty(name); };
    if (StartsHidden(ParseLaunchWord(words.join(QLatin1Char(' ')))) && !isSet("DISPLAY") &&
        !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// How long a notification of new items left by a window that has ended still opens the window.
constexpr std::chrono::minutes kNotificationKept{5};

// The window has ended, but its notification of new items is still on the desktop: chosen within
// kNotificationKept it starts the window again, and after that it is taken back, so that it never
// promises what nobody is left to keep. The device root is free meanwhile.
void KeepNotificationPromise(fv::desktop::DesktopNotifier& notifier) {
    QEventLoop loop;
    QObject::connect(&notifier, &fv::desktop::DesktopNotifier::finished, &loop, &QEventLoop::quit);
    QObject::connect(&notifier, &fv::desktop::DesktopNotifier::activated, &loop, [] {
        std::string error;
        const auto program = fv::InstalledProgram("feedVolta");
        if (!program)
            error = "the program is not where it was installed";
        if (!program || !fv::StartProgram(*program, {}, error))
            std::fprintf(stderr, "feedVolta: cannot open the window again: %s\n", error.c_str());
    });
    QTimer::singleShot(kNotificationKept, &notifier, &fv::desktop::DesktopNotifier::close);
    if (notifier.pending())
        loop.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application connects to a display: no window opens for them.
    if (const auto answered = fv::AnswerInformationOption(argc, argv, "feedVolta", kUsage))
        return *answered;
    UseOffscreenWithoutADisplay(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("feedVolta"));
    // The window ends the program itself, after its shut-down sequence.
    QApplication::setQuitOnLastWindowClosed(false);

    // The arguments joined by single spaces are the command line that the launch words are compared with.
    const QString commandLine = QApplication::arguments().mid(1).join(QLatin1Char(' '));
    const LaunchWord word = ParseLaunchWord(commandLine);
    const bool visible = !StartsHidden(word);

    std::optional<SingleInstance> instance(std::in_place, fv::DeviceRoot());
    if (HandOver(*instance, commandLine))
        return 0;
    const DisplayProfile profile = ProfileFromEnvironment();
    // Messages shown before the window exists take its scale too.
    UseSharedFontEverywhere(profile.metrics);
    // The window changes the catalogue and the settings for as long as it runs: it holds the device
    // root's writer lock all that time, and the command line's changing commands wait for it and refuse.
    fv::DeviceRootLock lock("feedVolta window");
    if (!lock.Acquire()) {
        // Another window may have been starting meanwhile.
        if (HandOver(*instance, commandLine))
            return 0;
        const QString holder = QString::fromStdString(lock.holder());
        return Refuse(lock.state() == fv::DeviceRootLock::State::Unavailable
                          ? QStringLiteral("cannot lock the device root %1: %2")
                                .arg(QString::fromStdString(fv::DeviceRoot().string()),
                                     QString::fromStdString(lock.failure()))
                          : QStringLiteral("the device root %1 is in use (%2); try again when it is free")
                                .arg(QString::fromStdString(fv::DeviceRoot().string()),
                                     holder.isEmpty() ? QStringLiteral("another program") : holder),
                      visible);
    }
    if (!instance->listen())
        return Refuse(QStringLiteral("cannot listen for other starts: %1").arg(instance->error()), visible);

    fv::desktop::DesktopNotifier notifier;
    // The search index follows the refreshes' merges for as long as the window lives, so that no refresh
    // waits for it; it has followed them all before the device root is let go.
    std::optional<fv::SearchIndexFollower> indexFollower(std::in_place);
    std::optional<MainWindow> window(std::in_place, profile);
    window->setDesktopNotifier(&notifier);
    // Choosing the notification of new items opens the window as a start without a word does.
    QObject::connect(&notifier, &fv::desktop::DesktopNotifier::activated, &*window,
                     [&window] { TakeWord(*window, QString()); });
    // Once the user turns to the window, its notification has done its work.
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &notifier,
                     [&window, &notifier](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive && window && window->isVisible() && !window->isMinimized())
                             notifier.close();
                     });
    instance->wordReceived = [&window](const QString& handed) { TakeWord(*window, handed); };
    instance->commandReceived = [&window](int command) {
        // Other programs may only ask; commands that change something come from the user.
        return command == command::IsRefreshing ? window->dispatch(command::IsRefreshing) : 0;
    };
    // A session that ends or a signal ends the program with the window, notification or not.
    bool keepPromise = true;
    const ShutdownSignals terminationSignals([&window, &keepPromise] {
        keepPromise = false;
        if (window)
            window->endBySignal();
        else
            QCoreApplication::quit();
    });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &*window, [&window, &keepPromise] {
        keepPromise = false;
        window->shutDown();
    });

    if (visible) {
        window->show();
        // A first start offers the wizard at once; a hidden start never does, and neither does a start
        // whose stored catalogue could not be read (a channel added then would be saved over it).
        if (window->catalogueReadable() && window->catalogue().channels.empty())
            window->post(command::Subscribe);
    }
    DeliverLaunchWord(*window, word);
    const int exitCode = QApplication::exec();

    window.reset();
    indexFollower.reset();
    instance.reset();
    lock.Release();
    if (keepPromise)
        KeepNotificationPromise(notifier);
    return exitCode;
}
