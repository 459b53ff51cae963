// feedVoltaTodayHost: the Today screen, a strip of the Today items enabled in the registry. At its first
// start it registers the feedVolta item, as an installation does.

#include "ProgramInformation.h"
#include "TodayHost.h"
#include "registry/Registry.h"
#include "ui/common/ShutdownSignals.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QStringList>
#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "usage: feedVoltaTodayHost\n"
    "Shows the Today strip of the device root (FEEDVOLTA_DEVICE_ROOT): the Today items enabled in its\n"
    "registry, with a tray icon where the desktop has a tray.\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n";

constexpr std::u16string_view kFeedVoltaItemKey = u"Software\\Microsoft\\Today\\Items\\feedVolta";

// The width of the handheld screen that FEEDVOLTA_PROFILE names (as the window takes it).
int ProfileWidth() {
    const QString profile = qEnvironmentVariable("FEEDVOLTA_PROFILE");
    if (profile == QLatin1String("qvga") || profile == QLatin1String("square"))
        return 240;
    if (profile == QLatin1String("landscape"))
        return 320;
    return 480;
}

void RegisterFeedVoltaItem() {
    using namespace fv;
    bool created = false;
    if (!OpenOrCreateKey(RegistryRoot::LocalMachine, kFeedVoltaItemKey, created))
        return;
    std::u16string library;
    if (!GetString(RegistryRoot::LocalMachine, kFeedVoltaItemKey, u"DLL", library))
        SetString(RegistryRoot::LocalMachine, kFeedVoltaItemKey, u"DLL", u"\\Windows\\feedVolta.dll");
    if (created)
        SetDword(RegistryRoot::LocalMachine, kFeedVoltaItemKey, u"Enabled", 1);
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the application connects to a display.
    if (const auto answered = fv::AnswerInformationOption(argc, argv, "feedVoltaTodayHost", kUsage))
        return *answered;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("feedVoltaTodayHost"));
    // With a tray icon the strip may be closed and the items keep running.
    QApplication::setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());
    RegisterFeedVoltaItem();
    const int width = ProfileWidth();
    // The strip and the items' menus take the screen's scale: text twice as high on the dense screen.
    QFont font = QApplication::font();
    font.setPixelSize(width > 400 ? 26 : 13);
    QApplication::setFont(font);
    fv::today::TodayHost host(width);
    // Ended by a signal (logging out), the items are still unloaded in order.
    const fv::ui::ShutdownSignals terminationSignals([] { QApplication::quit(); });
    host.reloadItems();
    host.show();
    return QApplication::exec();
}
