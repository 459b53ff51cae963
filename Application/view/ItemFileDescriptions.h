#pragma once

#include "store/FileHandle.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace fv {

// Reads descriptions from a channel's items_info.dt while a page is built: the file is opened once and the
// channel's item files stay locked until the object goes, so a merge cannot rewrite the file between two
// descriptions. A file that cannot be opened yields no descriptions.
class ItemFileDescriptions {
  public:
    explicit ItemFileDescriptions(const std::filesystem::path& itemsInfo);
    std::optional<std::u16string> operator()(std::int32_t offset) const;

  private:
    std::unique_lock<std::recursive_mutex> lock_;
    FileHandle file_;
};

} // namespace fv
