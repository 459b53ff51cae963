#pragma once

#include "DeviceRootFixture.h"
#include "ItemFileBuilder.h"
#include "store/Catalogue.h"
#include "store/CatalogueItems.h"
#include "store/StorageLocation.h"
#include "ui/common/Commands.h"
#include "ui/common/DisplayProfile.h"
#include "ui/frame/MainWindow.h"
#include "ui/frame/SoftKeyBar.h"
#include "ui/panes/ReadingPanes.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A main window on a device root of its own, shown on the offscreen screen.
class WindowFixture : public DeviceRootFixture {
  protected:
    void TearDown() override {
        window_.reset();
        DeviceRootFixture::TearDown();
    }

    fv::ui::MainWindow& open(const char* profile = "vga") {
        window_ = std::make_unique<fv::ui::MainWindow>(fv::ui::ProfileNamed(QString::fromLatin1(profile)));
        // The window shows the core's messages in message boxes, some of them once it is shown; the tests
        // read them instead.
        fv::InstallMessageHandler([this](std::u16string_view text, std::u16string_view, fv::MessageIcon) {
            shown_.emplace_back(text);
        });
        window_->show();
        QApplication::processEvents();
        return *window_;
    }

    const std::vector<std::u16string>& shownMessages() const { return shown_; }

    fv::ui::MainWindow& window() { return *window_; }

    // Runs the command, then what it posted.
    int run(std::uint16_t command, std::int32_t parameter = 0) {
        const int result = window_->dispatch(command, parameter);
        QApplication::processEvents();
        return result;
    }

    QRect geometryOf(QWidget* pane) const { return pane->isVisible() ? pane->geometry() : QRect(); }
    QRect tree() const { return geometryOf(window_->panes().widgets().tree); }
    QRect itemList() const { return geometryOf(window_->panes().widgets().itemList); }
    QRect preview() const { return geometryOf(window_->panes().widgets().preview); }

    QAction* item(std::uint16_t command) { return window_->softKeys().action(command); }

    // A channel's item file, and the read flags of its records in file order.
    std::filesystem::path itemsPath(int channel) {
        return fv::ChannelItemsPath(fv::GetContentLocation(),
                                    window().catalogue().channels[channel].folderName);
    }
    std::vector<int> fileFlags(int channel) {
        std::vector<int> flags;
        for (const TestItem& item : ReadItems(itemsPath(channel)))
            flags.push_back(item.readFlag);
        return flags;
    }

  private:
    std::unique_ptr<fv::ui::MainWindow> window_;
    std::vector<std::u16string> shown_;
};
