#pragma once

#include "DeviceRoot.h"
#include "DeviceRootFixture.h"
#include "ModalSteps.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueStorage.h"
#include "store/StorageLocation.h"

#include <QFont>
#include <QWidget>
#include <cstdlib>
#include <memory>

// A dialog test on a device root of its own: a catalogue loaded from it and a stand-in for the main
// window of the double-resolution screen, whose area the dialogs fill.
class DialogFixture : public DeviceRootFixture {
  protected:
    void SetUp() override {
        DeviceRootFixture::SetUp();
        unsetenv("FEEDVOLTA_CONNECTION_STATUS");
        fv::SetDefaultSettings(settings);
        settings.loadImages = 0;
        catalogue = fv::CreateCatalogue(settings);
        owner = std::make_unique<QWidget>();
        owner->resize(480, 640);
        owner->show();
        font.setPixelSize(fv::Scale(metrics, 13));
    }
    void TearDown() override {
        owner.reset();
        catalogue.reset();
        DeviceRootFixture::TearDown();
    }

    // The host folder of the channel at index.
    std::filesystem::path channelFolder(std::int32_t index) const {
        return fv::ToHostPath(fv::GetContentLocation() + u"\\Channels\\" + catalogue->channels[index].folderName);
    }

    fv::AppSettings settings;
    std::unique_ptr<fv::ChannelCatalogue> catalogue;
    fv::DisplayMetrics metrics = fv::ComputeDisplayMetrics(480, 640, 192);
    QFont font;
    std::unique_ptr<QWidget> owner;
};
