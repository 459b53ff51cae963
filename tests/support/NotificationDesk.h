#pragma once

// A desktop of its own for the tests of notifications: an Xvfb screen, a private session bus (dbus-daemon)
// and the notification service dunst on them. dunst records every notification it receives; the
// session bus is DBUS_SESSION_BUS_ADDRESS while the object lives.

#include "ProgramProcess.h"
#include "ScopedVariable.h"
#include "TempDir.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class NotificationDesk {
  public:
    // One notification as dunst received it: its DUNST_* variables without the prefix (SUMMARY, BODY,
    // APP_NAME, DESKTOP_ENTRY, ID...).
    using Notification = std::map<std::string, std::string>;

    NotificationDesk() {
        screen_ = std::make_unique<ProgramProcess>(
            "/usr/bin/Xvfb", std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp"}, dir_.path(), "xvfb");
        bus_ = std::make_unique<ProgramProcess>(
            "/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--print-address=1"},
            dir_.path(), "bus");
        const std::optional<std::string> display = firstLine(*screen_);
        address_ = firstLine(*bus_).value_or("");
        if (!display || address_.empty())
            return;
        busVariable_ = std::make_unique<ScopedVariable>("DBUS_SESSION_BUS_ADDRESS", address_.c_str());
        WriteFileBytes(dir_ / "dunstrc", "[global]\n    markup = full\n"
                                         "[record]\n    summary = \"*\"\n    script = " +
                                             (dir_ / "record.sh").string() + "\n");
        WriteFileBytes(dir_ / "record.sh", "#!/bin/sh\n{ env | grep '^DUNST_' | sed 's/^DUNST_//'; echo ---; } >> '" +
                                               (dir_ / "received").string() + "'\n");
        std::filesystem::permissions(dir_ / "record.sh", std::filesystem::perms::owner_all);
        {
            const ScopedVariable screen("DISPLAY", (":" + *display).c_str());
            service_ = std::make_unique<ProgramProcess>(
                "/usr/bin/dunst", std::vector<std::string>{"-config", (dir_ / "dunstrc").string()}, dir_.path(),
                "dunst");
        }
        // Ready once it answers on the bus.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ready_ && std::chrono::steady_clock::now() < deadline) {
            ready_ = control({"is-paused"}) == 0;
            if (!ready_)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    NotificationDesk(const NotificationDesk&) = delete;
    NotificationDesk& operator=(const NotificationDesk&) = delete;

    bool ready() const { return ready_; }
    const std::string& busAddress() const { return address_; }

    std::vector<Notification> received() const {
        std::vector<Notification> notifications(1);
        const std::string text = ReadFileBytes(dir_ / "received");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = text.substr(start, end - start);
            if (line == "---") {
                notifications.emplace_back();
            } else if (const std::size_t equals = line.find('='); equals != std::string::npos) {
                notifications.back()[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        notifications.pop_back(); // the one after the last separator
        return notifications;
    }

    // The number of notifications on the screen now.
    int displayed() {
        ProgramProcess count("/usr/bin/dunstctl", {"count", "displayed"}, dir_.path(), "count");
        if (count.waitForExit(std::chrono::seconds(10)) != 0)
            return -1;
        return std::stoi(count.output());
    }

    // Runs dunstctl with the arguments: "action 0" chooses the top notification as a click does, "close"
    // dismisses it. Its exit code.
    int control(std::vector<std::string> args) {
        ProgramProcess process("/usr/bin/dunstctl", std::move(args), dir_.path(), "control");
        return process.waitForExit(std::chrono::seconds(10));
    }

  private:
    // The first line the process writes on stdout, once it is whole.
    static std::optional<std::string> firstLine(const ProgramProcess& process) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const std::string out = process.output();
            if (const std::size_t end = out.find('\n'); end != std::string::npos)
                return out.substr(0, end);
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TempDir dir_;
    std::unique_ptr<ProgramProcess> screen_;
    std::unique_ptr<ProgramProcess> bus_;
    std::string address_;
    std::unique_ptr<ScopedVariable> busVariable_;
    std::unique_ptr<ProgramProcess> service_;
    bool ready_ = false;
};
