#pragma once

#include <filesystem>
#include <string>

namespace fv {

// What the readers need of the network while they read a document: the cancel byte of the running
// refresh, and the download of an item's pictures. The refresh supplies an implementation; without one
// the readers never cancel and load no pictures.
class ItemImageLoader {
public:
    virtual ~ItemImageLoader() = default;
    virtual bool cancelled() const = 0;
    // Downloads the pictures of a new item's description into channelFolder, rewriting their addresses
    // into local references.
    virtual void loadItemImages(std::u16string& description, const std::filesystem::path& channelFolder) = 0;
};

} // namespace fv
