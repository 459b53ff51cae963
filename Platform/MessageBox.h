#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace fv {

// The caption of the program's message boxes, which is also its windows' title.
inline constexpr std::u16string_view kMessageCaption = u"feedVolta";

enum class MessageIcon : std::uint8_t { None, Error, Warning, Information };

using MessageHandler =
    std::function<void(std::u16string_view text, std::u16string_view caption, MessageIcon icon)>;

// Shows a message to the user through the installed handler and returns once the user has answered it.
// Without a handler (the command line, tests) it prints "caption: text" and a line end on stderr. This is
// the core's only way to the user interface besides ScopedWaitCursor: it may be called from any thread,
// the refresh worker's included; the handler carries the message to the thread of the window and the
// calling thread waits there for the answer, so a caller must hold no lock that the window's thread takes
// (the refresh run lets go of the catalogue before it reports).
void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon);

// The main window installs the handler that shows a message box (modal over the active dialog, on the
// window's thread, blocking the caller when called from another thread); an empty handler restores the
// default.
void InstallMessageHandler(MessageHandler handler);

// Prints "caption: text" and a line end on stderr, as ShowMessage does without a handler.
void PrintMessage(std::u16string_view text, std::u16string_view caption);

} // namespace fv
