#pragma once

#include <QString>
#include <QUrl>

namespace fv {

// Only web and mail addresses leave the program: http, https and mailto.
bool IsOpenableLink(const QUrl& address);

// The user's browser: the program between the first two double quotes of the default value of
// HKEY_CLASSES_ROOT "http\Shell\Open\Command" (the whole value when it has no quotes); xdg-open when the
// registry names none.
QString BrowserProgram();

// Starts the browser with the address as its only argument, in an argument vector, never through a shell.
// False when the address is refused or the program cannot be started; nothing is reported to the user.
bool OpenLink(const QUrl& address);

} // namespace fv
