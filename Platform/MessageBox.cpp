/*
 * Passes a message to the installed handler or, without one, to stderr; one mutex guards the
 * handler that InstallMessageHandler stores and ShowMessage reads.
 */
#include "MessageBox.h"

#include "text/CodePages.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace fv {
namespace {

// Worker threads may report while the main window installs its handler.
std::mutex messageHandlerMutex;
MessageHandler installedHandler;

} // namespace

void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon) {
    MessageHandler handler;
    {
        // The handler is copied under the mutex but called after its release: one that waits for
        // the user's answer would otherwise block InstallMessageHandler and other reporting
        // threads.
        std::lock_guard<std::mutex> guard(messageHandlerMutex);
        handler = installedHandler;
    }
    if (handler) {
        handler(text, caption, icon);
        return;
    }
    PrintMessage(text, caption);
}

void PrintMessage(std::u16string_view text, std::u16string_view caption) {
    std::cerr << utf8Encode(caption) << ": " << utf8Encode(text) << std::endl;
}

void InstallMessageHandler(MessageHandler handler) {
    std::lock_guard<std::mutex> guard(messageHandlerMutex);
    installedHandler = std::move(handler);
}

} // namespace fv
