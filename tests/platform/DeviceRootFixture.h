#pragma once

#include "TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// Gives each test a device root of its own in a temporary folder, and restores FEEDVOLTA_DEVICE_ROOT
// afterwards.
class DeviceRootFixture : public testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("FEEDVOLTA_DEVICE_ROOT"))
            saved_ = old;
        UseDeviceRoot(root_.path());
    }
    void TearDown() override {
        if (saved_)
            setenv("FEEDVOLTA_DEVICE_ROOT", saved_->c_str(), 1);
        else
            unsetenv("FEEDVOLTA_DEVICE_ROOT");
    }

    static void UseDeviceRoot(const std::filesystem::path& root) {
        setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
    }

    const std::filesystem::path& root() const { return root_.path(); }

  private:
    TempDir root_;
    std::optional<std::string> saved_;
};
