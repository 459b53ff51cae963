#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace fv {

enum class MessageIcon : std::uint8_t { None, Error, Warning, Information };

using MessageHandler =
    std::function<void(std::u16string_view text, std::u16string_view caption, MessageIcon icon)>;

// Shows a message to the user through the installed handler. Without one (the command line, tests) it
// prints "caption: text" and a line end on stderr.
void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon);

// The main window installs the handler that shows a message box; an empty handler restores the default.
void InstallMessageHandler(MessageHandler handler);

} // namespace fv
