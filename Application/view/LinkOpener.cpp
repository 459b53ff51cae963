/*
 * Hands web and mail addresses to a separate browser process. Opening a link first checks its
 * scheme, then looks the program up in the registry anew.
 */
#include "LinkOpener.h"

#include "registry/Registry.h"

#include <QProcess>

namespace fv {
namespace {

constexpr std::u16string_view kBrowserCommandKey = u"http\\Shell\\Open\\Command";
constexpr std::u16string_view kDefaultValue = u"Default";

} // namespace

bool IsOpenableLink(const QUrl& address) {
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

QString BrowserProgram() {
    std::u16string command;
    if (!GetString(RegistryRoot::ClassesRoot, kBrowserCommandKey, kDefaultValue, command))
        return QStringLiteral("xdg-open");
    const QString value = QString::fromStdU16String(command).trimmed();
    const qsizetype open = value.indexOf(u'"');
    if (open < 0)
        return value.isEmpty() ? QStringLiteral("xdg-open") : value;
    // With the value "/opt/b/run" %1, quotes included, this gives /opt/b/run; without a closing
    // quote, the length -1 takes everything after the opening one.
    const qsizetype close = value.indexOf(u'"', open + 1);
    const QString program = value.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
    return program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

bool OpenLink(const QUrl& address) {
    if (!IsOpenableLink(address))
        return false;
    // FullyEncoded keeps percent escapes, so a %26 written by MailtoLinkForItem is not turned back
    // into "&".
    return QProcess::startDetached(BrowserProgram(), {address.toString(QUrl::FullyEncoded)});
}

} // namespace fv
