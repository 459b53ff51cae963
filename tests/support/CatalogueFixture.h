#pragma once

#include "DeviceRootFixture.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/StorageLocation.h"

#include <string>
#include <vector>

// A catalogue on a device root of its own, starting empty in the custom order.
class CatalogueFixture : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        fv::SetDefaultSettings(settings);
    }

    // Appends a channel of the group of that name (none for an empty name), titled title.
    void addChannel(std::u16string_view groupName, std::u16string_view title) {
        fv::AddImportedChannel(catalogue, groupName, title, u"http://example.com/" + std::u16string(title));
    }

    std::vector<std::u16string> titles() const {
        std::vector<std::u16string> result;
        for (const fv::ChannelRecord& channel : catalogue.channels)
            result.push_back(channel.title);
        return result;
    }

    std::vector<std::u16string> groupNames() const {
        std::vector<std::u16string> result;
        for (const fv::GroupRecord& group : catalogue.groups)
            result.push_back(group.name);
        return result;
    }

    // The host folder of a channel, with one file in it so that its removal shows.
    std::filesystem::path makeChannelFolder(std::u16string_view folderName) {
        const std::filesystem::path items = fv::ChannelItemsPath(fv::GetContentLocation(), folderName);
        std::filesystem::create_directories(items.parent_path());
        WriteFileBytes(items, std::string(4, '\0'));
        return items.parent_path();
    }

    fv::AppSettings settings;
    fv::ChannelCatalogue catalogue{settings};
};
