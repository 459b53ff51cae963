/*
 * Points an environment variable at a temporary directory, a fresh one for each test, and gathers
 * messages in a vector for the test to inspect. SetUp saves the old value and installs the
 * handler, and TearDown undoes both, so a derived fixture that overrides either one has to call
 * this version too.
 */
#pragma once

#include "MessageBox.h"
#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// A test on a device root of its own (FEEDVOLTA_DEVICE_ROOT is restored afterwards), with the messages
// shown to the user collected instead of printed.
class DeviceRootFixture : public ::testing::Test {
  protected:
    struct ShownMessage {
        std::u16string text;
        std::u16string caption;
        fv::MessageIcon icon;
    };

    void SetUp() override {
        // The value is copied into a string because the setenv that follows may invalidate
        // getenv's pointer. An unset variable leaves the optional empty, and TearDown then unsets
        // it again.
        if (const char* previous = std::getenv("FEEDVOLTA_DEVICE_ROOT"))
            previousRoot_ = previous;
        UseDeviceRoot(root_.path());
        fv::InstallMessageHandler(
            [this](std::u16string_view text, std::u16string_view caption, fv::MessageIcon icon) {
                messages_.push_back({std::u16string(text), std::u16string(caption), icon});
            });
    }

    void TearDown() override {
        // The installed handler captures this, so it must be replaced before the fixture is
        // destroyed.
        fv::InstallMessageHandler({});
        if (previousRoot_)
            setenv("FEEDVOLTA_DEVICE_ROOT", previousRoot_->c_str(), 1);
        else
            unsetenv("FEEDVOLTA_DEVICE_ROOT");
    }

    static void UseDeviceRoot(const std::filesystem::path& root) {
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
    }

    const std::filesystem::path& root() const { return root_.path(); }
    const std::vector<ShownMessage>& messages() const { return messages_; }

  private:
    TempDir root_;
    std::optional<std::string> previousRoot_;
    std::vector<ShownMessage> messages_;
};
