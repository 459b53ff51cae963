#pragma once

#include <cstdint>
#include <string_view>

namespace fv {

// The main window's commands that a refresh run gives, by their numbers in the window's command table.
inline constexpr std::uint16_t kRefreshFinishedCommand = 1010;  // parameter 1 after a connected run, else 0
inline constexpr std::uint16_t kChannelReadStateCommand = 1013; // parameter: the channel's index
// Sent by the run for the shown channel when it has new items: the receiver merges them and reloads the
// list at once, and answers 0, or the errno of a merge that could not be written.
inline constexpr std::uint16_t kShownChannelNewItemsCommand = 111; // parameter 0
// The window's background merge of another channel's new items (the run merges those itself).
inline constexpr std::uint16_t kChannelNewItemsCommand = 113; // parameter: the channel's index

// Where a refresh run reports: the main window, or the command line in its place.
class RefreshReceiver {
  public:
    virtual ~RefreshReceiver() = default;
    // A person sees the receiver: connection failures are reported to them and the run is shown.
    virtual bool isVisible() const = 0;
    // The receiver acts on the command later, on its own thread; the run goes on at once.
    virtual void postCommand(std::uint16_t command, std::int32_t parameter) = 0;
    // The run waits until the receiver has acted on the command, and gets its answer. The run holds no
    // lock meanwhile.
    virtual std::int32_t sendCommand(std::uint16_t command, std::int32_t parameter) = 0;
    // The channel at index could not be refreshed, or only in part: its download failed, it was no feed,
    // its new items could not be written (it keeps its list as it was), or a picture or its icon went
    // over a limit. reason says why, in words for the user. The run holds
    // the catalogue during the call, so index names that channel until the call returns; the run goes
    // on with the next channel.
    virtual void channelFailed(std::int32_t index, std::u16string_view reason) = 0;
    // The channel at index got count items that it did not know, now in its list (merged by the run or
    // by the receiver). The run holds the catalogue during the call, as for channelFailed. Only a
    // receiver that tells someone about new items needs to hear of them.
    virtual void channelGotNewItems(std::int32_t /*index*/, std::int32_t /*count*/) {}
};

} // namespace fv
