// feedVoltaNotify: the notification service of a device root, and its commands.
//   feedVoltaNotify run [--clock-offset SECONDS]   serve the notifications until stopped
//   feedVoltaNotify raise network-connected|serial-device
//   feedVoltaNotify list

#include "NotifyDaemon.h"
#include "ProgramInformation.h"
#include "notify/NotificationService.h"
#include "text/CodePages.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Printed by Usage and also passed to AnswerInformationOption, so a new command or option is
// described in this one place.
constexpr const char* kUsage = "usage: feedVoltaNotify run [--clock-offset SECONDS]\n"
                               "       feedVoltaNotify raise network-connected|serial-device\n"
                               "       feedVoltaNotify list\n"
                               "  -h, --help    show this text\n"
                               "  --version     show the version\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Runs the programs from this process, with no need for a running service. The exit code is 0 even
// when no notification waits for the event or a program could not be started; the printed lines
// tell which.
int Raise(std::string_view name) {
    const auto event = fv::EventFromName(name);
    if (!event)
        return Usage();
    for (const fv::NotificationRun& run : fv::RunEventNotifications(*event))
        std::printf("%s\n", fv::DescribeRun(run).c_str());
    return 0;
}

int List() {
    const auto notifications = fv::ListUserNotifications();
    if (!notifications) {
        std::fputs("feedVoltaNotify: the notification database cannot be read\n", stderr);
        return 2;
    }
    for (const fv::StoredNotification& stored : *notifications) {
        const fv::NotificationTrigger& trigger = stored.trigger;
        std::string when;
        // The time is shown from the fields as they were set, not from startTime, so one that is
        // no valid date can still be recognised.
        if (trigger.type == fv::NotificationType::Time) {
            // Six fields of 16 bits have at most five digits each, so the longest text is 40
            // characters and fits.
            char text[64];
            std::snprintf(text, sizeof text, "time %04u-%02u-%02u %02u:%02u:%02u", trigger.start.year,
                          trigger.start.month, trigger.start.day, trigger.start.hour, trigger.start.minute,
                          trigger.start.second);
            when = text;
        } else {
            when = "event " + std::to_string(trigger.event);
        }
        // One line per notification with tabs between the columns: handle 3 waiting for a network
        // connection starts with "3", then "event 5".
        std::printf("%u\t%s\t%s\t%s\n", stored.handle, when.c_str(), fv::utf8Encode(trigger.application).c_str(),
                    fv::utf8Encode(trigger.arguments).c_str());
    }
    return 0;
}

int Run(int argc, char* argv[]) {
    std::int64_t offset = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--clock-offset" && i + 1 < argc) {
            char* end = nullptr;
            // The index moves on to the value, so that the loop does not take it for an option.
            // The check below refuses a value without digits and one with something after them:
            // "-3600" is taken, "60s" is not. When the option is repeated, the last value counts.
            offset = std::strtoll(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0')
                return Usage();
        } else {
            return Usage();
        }
    }
    // Made before the daemon, whose timer and socket watches need Qt's event loop, and so
    // destroyed after it. Wrong options have returned by now.
    QCoreApplication application(argc, argv);
    fv::notify::NotifyDaemon daemon(offset);
    if (!daemon.start())
        return 1;
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Asked before the argument count is checked; a value means the option has been dealt with and
    // is the exit code.
    if (const auto answered = fv::AnswerInformationOption(argc, argv, "feedVoltaNotify", kUsage))
        return *answered;
    if (argc < 2)
        return Usage();
    const std::string_view command = argv[1];
    if (command == "run")
        return Run(argc, argv);
    // The exact count sends "raise" without a name, or with a word too many, to the usage text;
    // only run reads further options.
    if (command == "raise" && argc == 3)
        return Raise(argv[2]);
    if (command == "list" && argc == 2)
        return List();
    return Usage();
}
