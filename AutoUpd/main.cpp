// feedVoltaAutoUpd: the launcher that the notification service starts for an automatic refresh. It
// hands the word "ActiveSync Connect" or "Refresh Timer" to feedVolta after a moment and ends; any other
// command line does nothing. Nothing is reported: the exit code is always 0.
//
// The service removed the time notification that started "Refresh Timer"; feedVolta registers the next
// one when it handles the word. So that automatic refresh never stops for good when feedVolta cannot
// (it does not start, ends at once, finds the device root in use), the launcher registers the next time
// first, as feedVolta would, and feedVolta replaces it.

#include "ProgramInformation.h"
#include "net/AutoUpdateSchedule.h"
#include "process/InstalledPrograms.h"
#include "store/AppSettings.h"
#include "store/StorageLocation.h"
#include "store/TodayItemSwitch.h"
#include "text/CodePages.h"

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The service may start the launcher while the connection or the machine is still settling.
constexpr std::chrono::milliseconds kSettleDelay{1500};

constexpr std::string_view kUsage =
    "usage: feedVoltaAutoUpd \"ActiveSync Connect\"|\"Refresh Timer\"\n"
    "Hands the word to feedVolta after a moment and ends: the notification service starts it for the\n"
    "automatic refresh. Any other word does nothing.\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n";

// The schedule as feedVolta leaves it after "Refresh Timer" when nothing keeps it busy; the settings file
// is not written (feedVolta records the time it sets). Settings without automatic update (switched off,
// or a file that cannot be read) leave the schedule to feedVolta.
void ScheduleNextRefresh() {
    const fv::AppSettings settings = fv::ReadSettingsFile();
    if (settings.autoUpdate == 0 || settings.autoInterval < 1)
        return;
    fv::SystemTime next = settings.nextUpdate;
    fv::scheduleAutoUpdate(settings.autoInterval, next, fv::TodayItemKeepsSchedule());
}

} // namespace

int main(int argc, char* argv[]) {
    if (const auto answered = fv::AnswerInformationOption(argc, argv, "feedVoltaAutoUpd", kUsage))
        return *answered;
    // The arguments joined by single spaces are the word, as feedVolta itself reads them.
    std::string word;
    for (int i = 1; i < argc; ++i)
        word += (i > 1 ? " " : "") + std::string(argv[i]);
    if (word != "ActiveSync Connect" && word != "Refresh Timer")
        return 0;
    std::this_thread::sleep_for(kSettleDelay);
    if (word == "Refresh Timer")
        ScheduleNextRefresh();
    const std::u16string devicePath = fv::GetInstallDir() + u"\\feedVolta.exe";
    if (const auto program = fv::HostProgram(devicePath)) {
        std::string ignored;
        fv::StartProgram(*program, {word}, ignored);
    }
    return 0;
}
