/*
 * Draws the feed reader's line or lines in the Today strip, keeps them current and starts the main
 * program on a tap, key, menu choice or due time. Settings, line configuration and unread counts
 * are read from storage, and the main program is asked over its single-instance channel whether it
 * is refreshing. Two timers take turns, a slow one while idle and a faster one while the spinner
 * turns. Others only set a flag or check the due time. A flagged recount happens in the next
 * paint, which then draws what lines() returns; the same lines serve as the accessible name.
 */
#include "TodayItemWindow.h"

#include "DeviceRoot.h"
#include "bytes/LittleEndian.h"
#include "ipc/SocketFolder.h"
#include "net/AutoUpdateSchedule.h"
#include "net/Connection.h"
#include "process/InstalledPrograms.h"
#include "qtipc/LineRequestServer.h"
#include "store/ItemFileFormat.h"
#include "store/StorageLocation.h"
#include "store/TodayItemSwitch.h"
#include "text/CodePages.h"
#include "time/LocaleFormat.h"
#include "ui/common/DisplayProfile.h"
#include "ui/common/SharedFont.h"
#include "ui/common/SingleInstance.h"
#include "ui/common/TapAndHold.h"

#include <QAccessible>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fv::today {
namespace {

constexpr int kIdleMs = 1000;
// Each animation frame also asks the main program whether it still refreshes, so this is the
// polling interval during a refresh too.
constexpr int kAnimationMs = 300;
// Age at which the count is marked stale; the counting itself waits for the next paint.
constexpr int kRecountMs = 30000;
constexpr int kAutoRefreshMs = 10000;
constexpr int kFrames = 16;
// The count stops adding once it has reached this.
constexpr std::int64_t kCountLimit = 1500;
// The main program's answer to "is a refresh running" must come quickly, or the strip would freeze.
constexpr int kQuestionTimeoutMs = 500;
constexpr int kIsRefreshingCommand = 112;
constexpr int kActionKey = 13;
constexpr qint64 kMaxRequestLength = 256;

// Each label must end in its first ": ", because paintEvent splits a finished line there into
// label and value.
const QString kUnreadLabel = QStringLiteral("Unread News: ");
const QString kNextLabel = QStringLiteral("Further Update: ");
const QString kLastLabel = QStringLiteral("Last Updated: ");
const QString kNotAvailable = QStringLiteral("N/A");
const QString kRefreshingText = QStringLiteral("Refreshing... Please wait...");

QString TimeText(const SystemTime& time) {
    return QString::fromStdU16String(FormatShortDate(time) + u" " + FormatTimeWithoutSeconds(time));
}

// The unread count of every channel folder in the content location: the first four bytes of each
// items_info.dt; a file shorter than that adds nothing.
std::int64_t CountUnread() {
    // With the error code overload a folder that cannot be opened gives an empty loop, and so a
    // count of 0.
    const std::filesystem::path channels = ToHostPath(GetContentLocation() + std::u16string(kChannelsFolder));
    std::int64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(channels, error)) {
        // Tested before a folder is added, so the result can pass the limit: 1400 and then a
        // folder of 300 gives 1700, and the next folder is not read.
        if (total >= kCountLimit)
            break;
        if (!entry.is_directory(error) || !entry.path().filename().string().starts_with("channel"))
            continue;
        std::ifstream file(entry.path() / itemfile::kItemsInfoName, std::ios::binary);
        unsigned char count[4];
        if (file.read(reinterpret_cast<char*>(count), sizeof count))
            total += static_cast<std::int32_t>(DecodeLittleEndian32(count));
    }
    // The stored counts are read as signed numbers, so a negative one lowers the sum; the result
    // is held at 0.
    return total < 0 ? 0 : total;
}

} // namespace

// The order at the end matters: computeHeight loads config_, which recount consults to decide
// whether the unread line needs counting.
TodayItemWindow::TodayItemWindow(QWidget* host, TodayHostServices& services)
    : TodayItem(host), services_(services), metrics_(ui::ProfileFromEnvironment().metrics),
      animation_(QStringLiteral(":/today/spinner.svg"), kFrames), idleIcon_(QStringLiteral(":/today/feedVolta.svg"), 1),
      refreshAction_(QStringLiteral("Refresh Channels")), optionsAction_(QStringLiteral("Options")) {
    setWindowTitle(QStringLiteral("feedVolta Today"));
    setAccessibleDescription(QStringLiteral("feedVolta Today"));
    setFocusPolicy(Qt::StrongFocus);
    settings_ = ReadSettingsFile();
    listen();
    connect(&refreshAction_, &QAction::triggered, this, [this] { startMainProgram(QStringLiteral("Basic Refresh")); });
    connect(&optionsAction_, &QAction::triggered, this, [this] { startMainProgram(QStringLiteral("Today Options")); });
    tapAndHold_ = new ui::TapAndHold(*this);
    connect(tapAndHold_, &ui::TapAndHold::triggered, this, [this](QPoint point) { showMenu(point); });

    connect(&idleTimer_, &QTimer::timeout, this, [this] { pollMainProgram(); });
    connect(&animationTimer_, &QTimer::timeout, this, [this] { animate(); });
    recountTimer_.setSingleShot(true);
    connect(&recountTimer_, &QTimer::timeout, this, [this] { recountNeeded_ = true; });
    connect(&autoTimer_, &QTimer::timeout, this, [this] { checkAutomaticRefresh(); });
    idleTimer_.start(kIdleMs);
    autoTimer_.start(kAutoRefreshMs);
    computeHeight();
    recount();
}

TodayItemWindow::~TodayItemWindow() {
    RemoveTodayItemEndpoint();
}

void TodayItemWindow::listen() {
    // Every request is answered "0", known or not; only the reload command has an effect, and it
    // has been carried out by the time the answer goes back.
    endpoint_ = new LineRequestServer(kMaxRequestLength, [this](const QByteArray& line) {
        if (line.trimmed() == QByteArray("command ") + QByteArray::number(kTodayItemReloadCommand))
            reload();
        return QByteArray("0");
    }, this);
    const std::filesystem::path path = DeviceSocketPath("feedVoltaToday");
    // Without a socket the item still works, but it gets no reload requests and picks up changed
    // times at its next recount.
    if (!endpoint_->listen(path)) {
        std::fprintf(stderr, "feedVolta Today item: %s\n", qPrintable(endpoint_->error()));
        return;
    }
    // Written only once the socket listens, so whoever reads the path finds it ready to answer.
    WriteTodayItemEndpoint(path.string());
}

void TodayItemWindow::reload() {
    settings_ = ReadSettingsFile();
    computeHeight();
    recountNeeded_ = true;
    update();
}

// Unscaled, three shown lines ask for 42, two for 28, and one or none for the minimum of 20.
// paintEvent recognises the single line by that minimum. The change is flagged before the host is
// told, so that its next queryRefresh returns the height.
void TodayItemWindow::computeHeight() {
    config_ = LoadTodayConfig();
    int lines = 0;
    for (std::uint8_t shown : config_.shown)
        lines += shown;
    height_ = std::max(lines * Scale(metrics_, 14), Scale(metrics_, 20));
    heightChanged_ = true;
    services_.itemChanged();
}

bool TodayItemWindow::queryRefresh(TodayItemRecord& record) {
    // A height of 0 marks a record not filled in yet. Otherwise a change is reported once, as the
    // flag is cleared here.
    if (record.height != 0 && !heightChanged_)
        return false;
    heightChanged_ = false;
    record.height = height_;
    return true;
}

bool TodayItemWindow::actionKey(int key) {
    if (key == kActionKey)
        startMainProgram(QString());
    // Other keys count as taken too, though they do nothing.
    return true;
}

void TodayItemWindow::recount() {
    // While the unread line is hidden no folder is read and unread_ keeps its last value.
    if (config_.shown[TodayConfig::Unread])
        unread_ = CountUnread();
    // The times too: the main program writes them.
    settings_ = ReadSettingsFile();
    recountNeeded_ = false;
    // The timer is single-shot and restarted here, so the interval runs from the latest count,
    // whatever caused it.
    recountTimer_.start(kRecountMs);
    updateAccessibleText();
    // Told after the paint that may have asked for the count.
    QTimer::singleShot(0, this, [this] { services_.itemChanged(); });
}

QStringList TodayItemWindow::lines() const {
    if (refreshing_)
        return {kRefreshingText};
    const bool lastKnown = settings_.lastRefresh.year != 0 && settings_.lastRefresh.month != 0;
    const QString lastText = lastKnown ? TimeText(settings_.lastRefresh) : kNotAvailable;
    // A next time is shown only with automatic updating on and some last refresh recorded.
    const bool nextKnown = (settings_.lastRefresh.year != 0 || settings_.lastRefresh.month != 0) &&
                           settings_.autoUpdate != 0 && settings_.nextUpdate.year != 0 && settings_.nextUpdate.month != 0;
    const QString nextText = nextKnown ? TimeText(settings_.nextUpdate) : kNotAvailable;
    QStringList result;
    // When two lines claim one position the later one in this chain is left out: with unread and
    // next update both at 0, only unread appears. A position above 2 is not shown.
    for (std::uint8_t position = 0; position < 3; ++position) {
        // The first matching line takes a position.
        if (config_.position[TodayConfig::Unread] == position && config_.shown[TodayConfig::Unread])
            result += kUnreadLabel + QString::number(unread_);
        else if (config_.position[TodayConfig::NextUpdate] == position && config_.shown[TodayConfig::NextUpdate])
            result += kNextLabel + nextText;
        else if (config_.position[TodayConfig::LastUpdated] == position && config_.shown[TodayConfig::LastUpdated])
            result += kLastLabel + lastText;
    }
    return result;
}

int TodayItemWindow::badgeCount() const {
    return static_cast<int>(unread_);
}

QList<QAction*> TodayItemWindow::menuActions() {
    // The actions are members of this window, so the pointers hold only as long as it lives.
    return {&refreshAction_, &optionsAction_};
}

void TodayItemWindow::updateAccessibleText() {
    const QString text = lines().join(QLatin1Char('\n'));
    // Assistive programs are notified only when the text differs, not at every recount.
    if (text == accessibleName())
        return;
    setAccessibleName(text);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

bool TodayItemWindow::mainProgramRefreshing() const {
    const auto answer = ui::SingleInstance(DeviceRoot())
                            .ask(QStringLiteral("command %1").arg(kIsRefreshingCommand), kQuestionTimeoutMs);
    // No answer in time, or one that is not a number, counts as not refreshing.
    return answer && answer->toInt() != 0;
}

void TodayItemWindow::pollMainProgram() {
    if (!mainProgramRefreshing())
        return;
    refreshing_ = true;
    // Just one of the idle and animation timers runs at a time; animate switches back.
    idleTimer_.stop();
    animationTimer_.start(kAnimationMs);
    updateAccessibleText();
    update();
}

void TodayItemWindow::animate() {
    if (!mainProgramRefreshing()) {
        refreshing_ = false;
        animationTimer_.stop();
        idleTimer_.start(kIdleMs);
        // The refresh may have changed counts and times, so the repaint requested below recounts
        // before it draws.
        recountNeeded_ = true;
        update();
        return;
    }
    frame_ = (frame_ + 1) % kFrames;
    // Only the icon's corner is repainted: its offset of 2 plus its size of 16, unscaled.
    update(0, 0, Scale(metrics_, 18), Scale(metrics_, 18));
}

void TodayItemWindow::checkAutomaticRefresh() {
    // These are the settings as last read by recount or reload, so a newly scheduled time counts
    // only after one of them.
    if (settings_.autoUpdate == 0 || (settings_.activeSyncOnly != 0 && !isCradled()))
        return;
    if (compareTimes(GetLocalTime(), settings_.nextUpdate) < 0)
        return;
    // Once for each due time, and not while a refresh runs: the main program writes the next time when
    // it has scheduled it.
    if (refreshing_ || startedFor_ == settings_.nextUpdate)
        return;
    // Noted before the start, so a start that fails is not repeated for the same time. With 10:00
    // due, the check just after it starts the program and later checks do nothing until nextUpdate
    // changes.
    startedFor_ = settings_.nextUpdate;
    startMainProgram(QStringLiteral("Refresh Timer"));
}

// The word becomes the program's only argument; an empty one starts it without arguments. If the
// program is not found nothing happens, and the error text of a failed start is dropped.
void TodayItemWindow::startMainProgram(const QString& word) const {
    const auto program = HostProgram(GetInstallDir() + u"\\feedVolta.exe");
    if (!program)
        return;
    std::vector<std::string> arguments;
    if (!word.isEmpty())
        arguments.push_back(word.toStdString());
    std::string ignored;
    StartProgram(*program, arguments, ignored);
}

void TodayItemWindow::showMenu(QPoint point) {
    if (refreshing_)
        return;
    QMenu menu;
    // The menu does not take over the actions, so they outlive this local object.
    menu.addActions(menuActions());
    menu.exec(mapToGlobal(point));
}

void TodayItemWindow::mouseReleaseEvent(QMouseEvent* event) {
    // The release that ends a hold, or one while the main program refreshes, opens nothing.
    if (event->button() == Qt::LeftButton && !tapAndHold_->held())
        startMainProgram(QString());
    TodayItem::mouseReleaseEvent(event);
}

void TodayItemWindow::paintEvent(QPaintEvent*) {
    // Done before drawing, so that this paint already shows the new numbers.
    if (recountNeeded_)
        recount();
    QPainter painter(this);
    services_.drawBackground(painter, rect(), *this);
    painter.setPen(services_.textColor());
    // Tahoma of Scale(11) + 2 pixels; SharedFont takes the unscaled height and scales it.
    QFont font = ui::SharedFont(metrics_, 11, config_.bold != 0);
    font.setPixelSize(Scale(metrics_, 11) + 2);
    painter.setFont(font);
    const int icon = Scale(metrics_, 16);
    // The spinner says "busy" even standing still: it is drawn only while a refresh runs.
    const QRectF iconRect(Scale(metrics_, 2), Scale(metrics_, 2), icon, icon);
    if (refreshing_)
        animation_.draw(painter, frame_, iconRect);
    else
        idleIcon_.draw(painter, 0, iconRect);

    if (refreshing_) {
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(Scale(metrics_, 16), 0, width() - Scale(metrics_, 16), height()), Qt::AlignCenter,
                         kRefreshingText);
        return;
    }
    const int lineHeight = Scale(metrics_, 14);
    // A single line gets the full minimum height, 20 against 14 unscaled, and is thereby centred
    // vertically.
    QRect line(Scale(metrics_, 33) - 5, 0, width(), height() == Scale(metrics_, 20) ? height() : lineHeight);
    // The rectangle was made as wide as the window but begins further right, so its right edge is
    // pulled back.
    line.setRight(width());
    // The value column of the handheld's Tahoma, moved right when a face draws the labels wider.
    const QFontMetrics measure(font);
    int valueOffset = Scale(metrics_, config_.bold != 0 ? 94 : 82);
    for (const QString& label : {kUnreadLabel, kNextLabel, kLastLabel})
        valueOffset = std::max(valueOffset, measure.horizontalAdvance(label));
    for (const QString& text : lines()) {
        // The first ": " ends the label, so colons in a time do no harm: "Unread News: 12" has it
        // at 11, and the value starts at 13.
        const qsizetype split = text.indexOf(QStringLiteral(": ")) + 2;
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text.left(split));
        painter.drawText(line.adjusted(valueOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text.mid(split));
        line.translate(0, lineHeight);
    }
}

} // namespace fv::today
