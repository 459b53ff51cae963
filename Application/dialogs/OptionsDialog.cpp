/*
 * Shows the settings on four tab pages and hands the edited values to SaveOptions in one step. The
 * constructor creates the controls of all pages at once and fills them; showPage then only changes
 * which are visible, so entries on a hidden page are kept and saved too. Plain labels are not
 * widgets but are painted by paintContent, at places that have to agree with layOut. Edits stay in
 * the controls and in todayConfig_ until save gathers them into an OptionsChange; the dialog ends
 * with 1 when that was saved, stays open when it failed, and ends with 0 on Cancel.
 */
#include "OptionsDialog.h"

#include "EditFieldMenu.h"
#include "net/OptionsSaving.h"
#include "store/ChannelRecords.h"
#include "store/NewItemsNotifySwitch.h"
#include "store/StorageLocation.h"
#include "store/TodayItemSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

namespace fv::ui {
namespace {

const QColor kGreyText(187, 187, 187);
const QColor kSeparatorColour(200, 200, 200);
const QString kClearAllFeeds = QStringLiteral(" Clear all feeds");
const QString kAutoUpdateImpossible = QStringLiteral(
    "Auto update is impossible in the selected mode (\"Clear All Feeds\", see Refresh Options on General Tab).");
// Indexed by the line number that also indexes position and shown in TodayConfig, so the order of
// these texts is tied to the stored settings.
const QString kTodayLineTexts[] = {QStringLiteral("Count Unread News"), QStringLiteral("Last Updated Date"),
                                   QStringLiteral("Further Update Date")};
constexpr int kClearAllIndex = 2; // the default mode list starts at " Synchronize", mode 1
constexpr int kPortLength = 4;

// The line (0 to 2) at the place.
std::size_t LineAt(const TodayConfig& config, int place) {
    for (std::size_t line = 0; line < config.position.size(); ++line) {
        if (config.position[line] == place)
            return line;
    }
    return 0;
}

QCheckBox* CheckBox(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    return box;
}

QComboBox* List(const QString& name, const QStringList& entries, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setAccessibleName(name);
    list->setAccessibleDescription(name); // a list is read by its current entry
    list->addItems(entries);
    return list;
}

QLineEdit* Field(const QString& name, int maxLength, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setAccessibleName(name);
    field->setMaxLength(maxLength);
    EditFieldMenu::attach(field);
    return field;
}

} // namespace

// The signals are connected after the controls have their first values, so filling them runs no
// handler; what the handlers would do at the start, such as disabling dependent fields, is
// therefore done by hand. showPage comes last because it touches the controls of all pages. The
// settings are kept by reference and have to outlive the dialog.
OptionsDialog::OptionsDialog(QWidget* owner, AppSettings& settings, int firstPage, const DisplayMetrics& metrics,
                             const QFont& font)
    : DialogFrame(owner, metrics, font, QStringLiteral("Options")), settings_(settings) {
    setHelpTopic(QStringLiteral("#Options"));
    setAccessibleDescription(LastRefreshText(settings.lastRefresh));
    tabs_ = createTabs({QStringLiteral("General"), QStringLiteral("Auto Update"), QStringLiteral("Connection"),
                        QStringLiteral("Today")});

    // General.
    modes_ = List(QStringLiteral("Refresh Options:"),
                  {QStringLiteral(" Synchronize"), QStringLiteral(" Clear only read feeds"), kClearAllFeeds}, this);
    // Modes count from 1 and list entries from 0: mode 3 selects entry 2. A stored value outside 1
    // to 3 shows the first entry.
    modes_->setCurrentIndex(settings.defaultRefreshMode >= 1 && settings.defaultRefreshMode <= 3
                                ? settings.defaultRefreshMode - 1
                                : 0);
    loadImages_ = CheckBox(QStringLiteral("Load images while refreshing"), this);
    loadImages_->setChecked(settings.loadImages != 0);
    markRead_ = CheckBox(QStringLiteral("Mark as read after"), this);
    markRead_->setChecked(settings.markReadEnabled != 0);
    delay_ = new QSpinBox(this);
    delay_->setAccessibleName(QStringLiteral("sec."));
    delay_->setRange(0, 99);
    delay_->setValue(settings.markReadDelay);
    delay_->setEnabled(markRead_->isChecked());
    markOnSwitch_ = CheckBox(QStringLiteral("Mark channel as read when switching"), this);
    markOnSwitch_->setChecked(settings.markOnSwitch != 0);
    const StorageCardChoices cards = ListStorageCards();
    QStringList locations{QStringLiteral(" Main Memory")};
    for (const std::u16string& card : cards.entries)
        locations << QString::fromStdU16String(card);
    locations_ = List(QStringLiteral("Content Location:"), locations, this);
    // Remembered so that save can tell a newly chosen location from the one already in use. The
    // number is an index into this list, in which main memory is 0 and the first card is 1.
    shownLocation_ = cards.selected;
    locations_->setCurrentIndex(shownLocation_);

    // Auto Update.
    autoUpdate_ = CheckBox(QStringLiteral("Enable Auto Update"), this);
    autoUpdate_->setChecked(settings.autoUpdate != 0);
    interval_ = new QSpinBox(this);
    interval_->setAccessibleName(QStringLiteral("Refresh every:"));
    units_ = List(QStringLiteral("Unit"),
                  {QStringLiteral("  Minute(s)"), QStringLiteral("  Hour(s)"), QStringLiteral("  Day(s)")}, this);
    const IntervalEntry shown = ShowInterval(settings.autoInterval);
    units_->setCurrentIndex(static_cast<int>(shown.unit));
    // The range is set before the value, because a spin box forces a value into the range it has.
    // The upper end stretches to the stored number when that exceeds the unit's maximum, so
    // showing it does not cut it.
    interval_->setRange(1, std::max(UnitMaximum(shown.unit), shown.number));
    interval_->setValue(shown.number);
    applyUnitRule();
    // Read back from the controls after the unit rule has run: if the rule altered the number,
    // that must not look like a change by the user when save compares.
    shownInterval_ = {interval_->value(), static_cast<IntervalUnit>(units_->currentIndex())};
    connection_ = List(QStringLiteral("Connection:"),
                       {QStringLiteral("  Any available"), QStringLiteral("  ActiveSync only")}, this);
    connection_->setCurrentIndex(settings.activeSyncOnly != 0 ? 1 : 0);
    // Any refresh nobody watched may bring the notification, not only the automatic one: it stays
    // enabled whatever the automatic refresh is.
    notify_ = CheckBox(QStringLiteral("Notify about new items"), this);
    notify_->setChecked(NotifiesAboutNewItems());
    // Also sets the first enabled state of the interval, unit and connection controls, since the
    // toggled signal is not connected yet.
    applyEnablingRule(modes_->currentIndex() + 1);

    // Connection.
    proxy_ = CheckBox(QStringLiteral("Uses a proxy server"), this);
    proxy_->setChecked(settings.useProxy != 0);
    server_ = Field(QStringLiteral("Proxy Server:"), static_cast<int>(kProxyServerCapacity - 1), this);
    server_->setText(QString::fromStdU16String(settings.proxyServer));
    port_ = Field(QStringLiteral("Port:"), kPortLength, this);
    // The validator is a child of the field and goes with it. It still lets the field be empty,
    // which save handles.
    port_->setValidator(new QIntValidator(0, 9999, port_));
    port_->setText(QString::number(settings.proxyPort));
    user_ = Field(QStringLiteral("Login:"), static_cast<int>(kProxyCredentialCapacity - 1), this);
    user_->setText(QString::fromStdU16String(settings.proxyUser));
    password_ = Field(QStringLiteral("Password:"), static_cast<int>(kProxyCredentialCapacity - 1), this);
    password_->setEchoMode(QLineEdit::Password);
    password_->setText(QString::fromStdU16String(settings.proxyPassword));
    for (QWidget* field : std::initializer_list<QWidget*>{server_, port_, user_, password_})
        field->setEnabled(proxy_->isChecked());

    // Today.
    today_ = CheckBox(QStringLiteral("Enable Today Plugin"), this);
    today_->setChecked(IsTodayItemEnabled());
    std::string todayDamage;
    todayConfig_ = LoadTodayConfig(&todayDamage);
    // A damaged today.conf is never saved over: the Today page shows the defaults, and says so once.
    if (!todayDamage.empty()) {
        // The zero timer puts the message off until the event loop runs, so it does not interrupt
        // the constructor. The text is captured by copy because the local string is gone by then,
        // and with the dialog as context the call is dropped if the dialog no longer exists.
        QTimer::singleShot(0, this, [this, todayDamage] {
            message(QMessageBox::Warning,
                    QStringLiteral("The Today settings file %1 is damaged (%2). The Today item shows its default "
                                   "lines, and OK leaves the file as it is; remove it to save the Today settings "
                                   "again.")
                        .arg(QString::fromStdString(TodayConfigPath().string()), QString::fromStdString(todayDamage)));
        });
    }
    lines_ = new QListWidget(this);
    lines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines_->setAccessibleName(QStringLiteral("Checked items appear on the Today Plugin:"));
    sizeListChecks(lines_);
    up_ = createButton(QStringLiteral("Up"), 55);
    down_ = createButton(QStringLiteral("Down"), 55);
    fonts_ = List(QStringLiteral("Font Type:"), {QStringLiteral("  Normal"), QStringLiteral("  Bold")}, this);
    fonts_->setCurrentIndex(todayConfig_.bold != 0 ? 1 : 0);
    fillTodayLines();

    ok_ = createButton(QStringLiteral("OK"), 55);
    cancel_ = createButton(QStringLiteral("Cancel"), 55);
    ok_->setDefault(true);

    connect(markRead_, &QCheckBox::toggled, delay_, &QWidget::setEnabled);
    // The labels of this page are painted in grey or black by the state of the box, so a toggle
    // needs a repaint as well as the enabling of the fields.
    connect(proxy_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* field : std::initializer_list<QWidget*>{server_, port_, user_, password_})
            field->setEnabled(on);
        if (on)
            server_->setFocus();
        update();
    });
    // activated is sent for a choice by the user and not for setCurrentIndex, so modeChosen can
    // set the list back without being called again.
    connect(modes_, &QComboBox::activated, this, &OptionsDialog::modeChosen);
    connect(autoUpdate_, &QCheckBox::toggled, this, [this] { applyEnablingRule(modes_->currentIndex() + 1); });
    connect(units_, &QComboBox::activated, this, &OptionsDialog::applyUnitRule);
    // Showing the current page again brings in or hides the controls that depend on the box.
    connect(today_, &QCheckBox::toggled, this, [this] { showPage(page_); });
    connect(up_, &QPushButton::clicked, this, [this] { moveTodayLine(true); });
    connect(down_, &QPushButton::clicked, this, [this] { moveTodayLine(false); });
    connect(tabs_, &QTabBar::currentChanged, this, &OptionsDialog::showPage);
    connect(ok_, &QPushButton::clicked, this, &OptionsDialog::save);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
    // A page number outside 0 to kTodayPage opens the first page.
    showPage(firstPage >= 0 && firstPage <= kTodayPage ? firstPage : 0);
}

void OptionsDialog::showPage(int page) {
    page_ = page;
    // Changing the tab sends currentChanged, which calls this method once more with the same page;
    // that inner call finds the tab already right and the recursion ends there.
    if (tabs_->currentIndex() != page)
        tabs_->setCurrentIndex(page);
    // The rows stand in the order of the tabs, as the row number is compared with the page number.
    // A new control has to be entered here, or it stays visible on every page.
    const std::initializer_list<QWidget*> pages[] = {
        {modes_, loadImages_, markRead_, delay_, markOnSwitch_, locations_},
        {autoUpdate_, interval_, units_, connection_, notify_},
        {proxy_, server_, port_, user_, password_},
        {today_, lines_, up_, down_, fonts_},
    };
    for (int k = 0; k < 4; ++k) {
        for (QWidget* control : pages[k])
            control->setVisible(k == page);
    }
    // Runs after the loop, which has just made these controls visible again.
    if (page == kTodayPage && !today_->isChecked()) {
        for (QWidget* control : std::initializer_list<QWidget*>{lines_, up_, down_, fonts_})
            control->hide();
    }
    if (page == 1)
        applyEnablingRule(modes_->currentIndex() + 1);
    update();
}

void OptionsDialog::modeChosen(int index) {
    if (index == kClearAllIndex && autoUpdate_->isChecked()) {
        const auto answer =
            message(QMessageBox::Warning,
                    QStringLiteral("Cannot auto update in the mode (Clear All Feeds) selected. Do you want to proceed?"),
                    QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // Clearing the box sends toggled and so already applies the enabling rule; the call at
            // the end covers the cases in which the box does not change.
            autoUpdate_->setChecked(false);
        } else {
            // A refusal goes back to the mode in the settings, not to the one shown just before.
            // Stored mode 2 gives entry 1; stored mode 3 is the refused one itself, so the first
            // entry is taken instead.
            const int stored = settings_.defaultRefreshMode;
            modes_->setCurrentIndex(stored >= 1 && stored < 3 ? stored - 1 : 0);
        }
    }
    applyEnablingRule(modes_->currentIndex() + 1);
    update();
}

// Takes the mode counted from 1, so callers pass the list index plus 1. Mode 3 disables the
// automatic refresh without clearing its box, and the interval, unit and connection need both a
// possible mode and a checked box. The notification box is left alone on purpose of the rule
// stated where it is created.
void OptionsDialog::applyEnablingRule(int mode) {
    const bool possible = mode != 3;
    autoUpdate_->setEnabled(possible);
    const bool on = possible && autoUpdate_->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{interval_, units_, connection_})
        control->setEnabled(on);
    update();
}

// The list index is cast straight to IntervalUnit, so the entries of the unit list have to keep
// the order of that enumeration. The number is worked out before the range changes, since a
// narrower range would already alter the value in the box.
void OptionsDialog::applyUnitRule() {
    const auto unit = static_cast<IntervalUnit>(units_->currentIndex());
    const int number = ApplyUnitRule(interval_->value(), unit);
    interval_->setRange(1, std::max(UnitMaximum(unit), number));
    interval_->setValue(number);
}

// Rebuilds the list from todayConfig_, so that row and place are the same number. Check marks not
// yet read back with readTodayChecks are lost by this. Each item enters the list through its
// constructor, and the list owns it.
void OptionsDialog::fillTodayLines() {
    lines_->clear();
    for (int place = 0; place < 3; ++place) {
        const std::size_t line = LineAt(todayConfig_, place);
        auto* item = new QListWidgetItem(kTodayLineTexts[line], lines_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(todayConfig_.shown[line] != 0 ? Qt::Checked : Qt::Unchecked);
    }
    lines_->setCurrentRow(0);
}

// Finds the line of each row through the current positions, so it has to run while these still
// match the rows, that is before a move changes them.
void OptionsDialog::readTodayChecks() {
    for (int place = 0; place < lines_->count(); ++place)
        todayConfig_.shown[LineAt(todayConfig_, place)] = lines_->item(place)->checkState() == Qt::Checked ? 1 : 0;
}

void OptionsDialog::moveTodayLine(bool up) {
    const int place = lines_->currentRow();
    // The first line cannot go up nor the last one down, and without a current row, which is -1,
    // nothing moves.
    const int other = up ? place - 1 : place + 1;
    if (place < 0 || other < 0 || other > 2)
        return;
    readTodayChecks();
    for (std::uint8_t& position : todayConfig_.position) {
        if (position == place)
            position = static_cast<std::uint8_t>(other);
        else if (position == other)
            position = static_cast<std::uint8_t>(place);
    }
    fillTodayLines();
    // The refill selects the first row; the selection is put back on the moved line so that it can
    // be moved on with further clicks.
    lines_->setCurrentRow(other);
}

// Places the controls of all pages, also the hidden ones, so changing the page needs no new
// layout. Some positions are reckoned from controls placed just before, which fixes the order of
// those lines.
void OptionsDialog::layOut() {
    const int w = width();
    const int h = height();
    tabs_->setGeometry(-S(2), h - S(22), w + S(2), S(22));
    const int buttonTop = h - S(22) - S(22);
    cancel_->move(w - S(125), buttonTop);
    ok_->move(w - S(65), buttonTop);
    const int right = w - S(10);

    // General.
    const int modeLeft = besideLabel(S(10), QStringLiteral("Refresh Options:"), S(100));
    modes_->setGeometry(modeLeft, S(29), right - modeLeft, S(20));
    loadImages_->setGeometry(S(10), S(55), right - S(10), S(20));
    markRead_->setGeometry(S(10), S(87), markRead_->sizeHint().width(), S(20));
    // Stands at its usual place, or further right when the text of the check box needs more room.
    delay_->setGeometry(std::max(S(128), markRead_->x() + markRead_->width() + S(4)), S(87), S(45), S(20));
    markOnSwitch_->setGeometry(S(10), S(107), right - S(10), S(20));
    const int locationLeft = besideLabel(S(10), QStringLiteral("Content Location:"), S(100));
    locations_->setGeometry(locationLeft, S(139), right - locationLeft, S(20));

    // Auto Update.
    autoUpdate_->setGeometry(S(10), S(30), right - S(10), S(20));
    // The number keeps room for three digits and its arrows; the unit list takes what is left, up to the
    // width its longest unit asks for.
    const int intervalLeft = besideLabel(S(20), QStringLiteral("Refresh every:"), S(100));
    const int unitLeftmost = intervalLeft + S(36) + S(5);
    // With S(n) equal to n, a right edge of 230 and the number starting at 100, the units may
    // start at 141 at the earliest and have 89 to use. A hint of 80 is granted and leaves the
    // number 150 - 5 - 100 = 45; a hint of 120 is cut to 89 and leaves it 36.
    const int unitWidth = std::min(std::max(S(75), units_->sizeHint().width()), right - unitLeftmost);
    units_->setGeometry(right - unitWidth, S(52), unitWidth, S(20));
    interval_->setGeometry(intervalLeft, S(52), units_->x() - S(5) - intervalLeft, S(20));
    // Starts no further left than the number above it, so the two line up unless the label of this
    // row is the wider one.
    const int connectionLeft = std::max(intervalLeft, besideLabel(S(20), QStringLiteral("Connection:"), S(100)));
    connection_->setGeometry(connectionLeft, S(75), right - connectionLeft, S(20));
    notify_->setGeometry(S(10), S(98), right - S(10), S(20));

    // Connection.
    proxy_->setGeometry(S(10), S(30), right - S(10), S(20));
    port_->setGeometry(right - S(40), S(65), S(40), S(20));
    // Fills the space up to the port field, which therefore has to be placed first; login and
    // password then take over its width.
    server_->setGeometry(S(30), S(65), port_->x() - S(10) - S(30), S(20));
    user_->setGeometry(S(30), S(102), server_->width(), S(20));
    password_->setGeometry(S(30), S(139), server_->width(), S(20));

    // Today.
    today_->setGeometry(S(10), S(30), right - S(10), S(20));
    for (QPushButton* button : {up_, down_})
        button->resize(S(45), S(18));
    up_->move(right - S(45), S(75));
    down_->move(right - S(45), S(95));
    // The three lines whole, without scrolling.
    const int linesHeight = std::max(S(57), 3 * lines_->sizeHintForRow(0) + 2 * lines_->frameWidth());
    lines_->setGeometry(S(10), S(75), up_->x() - S(5) - S(10), linesHeight);
    const int fontLeft = besideLabel(S(10), QStringLiteral("Font Type:"), S(70));
    fonts_->setGeometry(fontLeft, S(139), std::max(S(90), fonts_->sizeHint().width()), S(20));

    fitText({loadImages_, markOnSwitch_, autoUpdate_, notify_, proxy_, today_});
}

// For labels whose colour follows the state of a check box. The text may run to S(5) before the
// right edge and stays on one line.
void OptionsDialog::drawText(QPainter& painter, int x, int y, const QString& text, const QColor& colour) {
    painter.setFont(controlFont());
    painter.setPen(colour);
    painter.drawText(QRect(x, y, width() - x - S(5), S(20)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void OptionsDialog::paintContent(QPainter& painter) {
    // Paints just the page in front. The coordinates repeat those of layOut, a few units lower
    // than the control so that label and entry align; moving a control there means moving its
    // label here.
    switch (page_) {
    case 0:
        drawLabel(painter, S(10), S(33), QStringLiteral("Refresh Options:"));
        drawLabel(painter, S(10), S(143), QStringLiteral("Content Location:"));
        drawLabel(painter, delay_->x() + delay_->width() + S(5), S(90), QStringLiteral("sec."));
        painter.setPen(QPen(kSeparatorColour, S(1)));
        painter.drawLine(0, S(132), width(), S(132));
        painter.drawLine(0, S(80), width(), S(80));
        break;
    case 1: {
        const bool clearAll = modes_->currentIndex() == kClearAllIndex;
        // The same condition as in applyEnablingRule, written with the list index: the labels are
        // grey exactly when their controls are disabled.
        const QColor colour = !autoUpdate_->isChecked() || clearAll ? kGreyText : QColor(Qt::black);
        drawText(painter, S(20), S(55), QStringLiteral("Refresh every:"), colour);
        drawText(painter, S(20), S(78), QStringLiteral("Connection:"), colour);
        // Runs down the page as parts are added. With S(n) equal to n it starts at 101; a last
        // refresh is drawn at 122 and the note then at 158, while without one the note comes at
        // 143.
        int y = S(78) + S(23); // below "Notify about new items"
        if (!LastRefreshText(settings_.lastRefresh).isEmpty()) {
            y += S(21);
            drawLastRefresh(painter, QRect(S(10), y, width() - S(20), S(20)), settings_.lastRefresh);
        } else {
            y += S(6);
        }
        if (clearAll) {
            y += S(16) + S(20);
            QFont bold = controlFont();
            bold.setBold(true);
            painter.setFont(bold);
            painter.setPen(Qt::black);
            painter.drawText(QRect(S(15), y, S(60), S(20)), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Note:"));
            painter.setFont(controlFont());
            painter.drawText(QRect(S(53), y, width() - S(10) - S(53), S(100)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             kAutoUpdateImpossible);
        }
        break;
    }
    case 2: {
        const QColor colour = proxy_->isChecked() ? QColor(Qt::black) : kGreyText;
        drawText(painter, S(30), S(50), QStringLiteral("Proxy Server:"), colour);
        drawText(painter, port_->x(), S(50), QStringLiteral("Port:"), colour);
        drawText(painter, S(30), S(87), QStringLiteral("Login:"), colour);
        drawText(painter, S(30), S(124), QStringLiteral("Password:"), colour);
        // The colon between server and port stays black, also while the proxy is off.
        drawText(painter, port_->x() - S(7), S(69), QStringLiteral(":"), Qt::black);
        break;
    }
    case kTodayPage:
        // Without the check mark showPage has hidden the controls these labels belong to.
        if (today_->isChecked()) {
            drawLabel(painter, S(10), S(55), QStringLiteral("Checked items appear on the Today Plugin:"));
            drawLabel(painter, S(10), S(142), QStringLiteral("Font Type:"));
        }
        break;
    default:
        break;
    }
}

bool OptionsDialog::save() {
    // next refers into change, so the values assigned through it are what SaveOptions receives;
    // settings_ itself is not written here. Fields of all pages are read, whichever is in front.
    OptionsChange change = ChangeToSettings(settings_);
    AppSettings& next = change.settings;
    next.defaultRefreshMode = static_cast<std::uint8_t>(modes_->currentIndex() + 1);
    next.loadImages = loadImages_->isChecked() ? 1 : 0;
    next.markReadEnabled = markRead_->isChecked() ? 1 : 0;
    // The spin box allows 0 to 99, which fits the narrow type.
    next.markReadDelay = static_cast<std::int8_t>(delay_->value());
    next.markOnSwitch = markOnSwitch_->isChecked() ? 1 : 0;
    next.useProxy = proxy_->isChecked() ? 1 : 0;
    next.proxyServer = CapText(server_->text().toStdU16String(), kProxyServerCapacity);
    // An empty field or a 0 converts to 0 and leaves the port that change already holds.
    if (port_->text().toInt() > 0)
        next.proxyPort = port_->text().toInt();
    next.proxyUser = CapText(user_->text().toStdU16String(), kProxyCredentialCapacity);
    next.proxyPassword = CapText(password_->text().toStdU16String(), kProxyCredentialCapacity);
    next.activeSyncOnly = connection_->currentIndex() == 1 ? 1 : 0;
    // Left unset when the location is the one already shown, so that no move is asked for.
    if (locations_->currentIndex() != shownLocation_)
        change.contentLocation = locations_->currentIndex();
    // The check marks live in the list items until now; they have to be in todayConfig_ before it
    // is copied into the change.
    readTodayChecks();
    todayConfig_.bold = fonts_->currentIndex() == 1 ? 1 : 0;
    change.today = todayConfig_;
    change.todayEnabled = today_->isChecked();
    change.notifyNewItems = notify_->isChecked();
    // Shown in whole hours or days, an interval such as 90 minutes would come back as 60: only a number
    // or unit the user changed is stored.
    const IntervalEntry entered{interval_->value(), static_cast<IntervalUnit>(units_->currentIndex())};
    change.autoInterval = entered == shownInterval_ ? settings_.autoInterval : IntervalMinutes(entered);
    // In the mode that clears all feeds the box can still be checked but is disabled, and then
    // counts as off.
    change.autoUpdate = autoUpdate_->isChecked() && autoUpdate_->isEnabled();

    // Every outcome but Saved leaves the switch with a message shown and the dialog open, so the
    // user can correct the entries or try again.
    const OptionsResult result = SaveOptions(change, settings_);
    switch (result.outcome) {
    case OptionsOutcome::Saved:
        done(1);
        return true;
    case OptionsOutcome::SettingsDamaged:
        message(QMessageBox::Critical,
                QStringLiteral("The settings file %1 is damaged (%2); nothing was saved. Restore it, or remove it "
                               "to save the settings again.")
                    .arg(QString::fromStdString(SettingsFilePath().string()), QString::fromStdString(result.detail)));
        break;
    case OptionsOutcome::AutoUpdateImpossible:
        message(QMessageBox::Critical, kAutoUpdateImpossible);
        break;
    case OptionsOutcome::ContentNotMoved:
        message(QMessageBox::Critical,
                QStringLiteral("The channels could not be moved to%1. They stay where they were, whole, and "
                               "nothing was saved.")
                    .arg(locations_->currentText()));
        break;
    case OptionsOutcome::TodayNotSaved:
        message(QMessageBox::Critical, QStringLiteral("The Today settings could not be saved; the settings stay as they were."));
        break;
    case OptionsOutcome::SettingsNotSaved:
        message(QMessageBox::Critical, QStringLiteral("The settings could not be saved; they stay as they were."));
        break;
    }
    // The channels stay where they were moved to, also when a later step failed.
    const bool moved = result.outcome == OptionsOutcome::TodayNotSaved || result.outcome == OptionsOutcome::SettingsNotSaved;
    // The moved-to location becomes the one in use, so that another press of OK does not ask for
    // the same move again. The optional is tested first because it is empty when no move was
    // wanted.
    if (moved && change.contentLocation)
        shownLocation_ = *change.contentLocation;
    return false;
}

} // namespace fv::ui
