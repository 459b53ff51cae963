/*
 * Edits a private copy of a channel's record on three pages. The controls of all pages exist from
 * construction on and showPage() changes only which are visible, so entries survive a change of
 * page; layOut() places them and paintContent() draws the labels of the current page. accept()
 * moves the controls' values into the copy, while Cancel leaves it as it was. The interval passes
 * through showInterval() into a number and a unit, and enteredInterval() reads it back to be
 * compared with what was shown at the start.
 */
#include "ChannelPropertiesDialog.h"

#include "AddressEdit.h"
#include "EditFieldMenu.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>

namespace fv::ui {
namespace {

const QString kPageTitles[] = {QStringLiteral("General Properties"), QStringLiteral("Refresh Properties"),
                               QStringLiteral("Access Properties")};
constexpr int kDefaultTtl = 60;

// The fields take what the record's fields hold, the terminator aside.
int FieldLength(std::size_t capacity) {
    // A capacity of 32 gives 31. The capacity must be at least 1, as the subtraction is unsigned.
    return static_cast<int>(capacity - 1);
}

} // namespace

ChannelPropertiesDialog::ChannelPropertiesDialog(QWidget* owner, const ChannelRecord& channel, bool autoUpdate,
                                                 const DisplayMetrics& metrics, const QFont& font)
    : DialogFrame(owner, metrics, font, kPageTitles[0]), channel_(channel) {
    setHelpTopic(QStringLiteral("#Properties"));
    setAccessibleDescription(LastRefreshText(channel.lastRefresh));
    tabs_ = createTabs({QStringLiteral("General"), QStringLiteral("Refresh"), QStringLiteral("Password")});

    title_ = new QLineEdit(QString::fromStdU16String(channel.title), this);
    title_->setAccessibleName(QStringLiteral("Title:"));
    title_->setMaxLength(FieldLength(kTitleCapacity));
    title_->setGeometry(S(50), S(30), S(180), S(20));
    address_ = new AddressEdit(FieldLength(kUrlCapacity), this);
    address_->setAccessibleName(QStringLiteral("URL:"));
    address_->setText(QString::fromStdU16String(channel.url));
    address_->setGeometry(S(50), S(55), S(175), S(60));

    modes_ = new QComboBox(this);
    modes_->setAccessibleName(QStringLiteral("Refresh Mode:"));
    modes_->setAccessibleDescription(modes_->accessibleName()); // a list is read by its current entry
    // The order of the entries is that of the RefreshMode values, since the index is cast to the
    // mode and back. The optional entry has to stay last, so that leaving it out does not shift
    // the others.
    modes_->addItems({QStringLiteral(" Default"), QStringLiteral(" Synchronize"), QStringLiteral(" Clear only read feeds")});
    if (!autoUpdate)
        modes_->addItem(QStringLiteral(" Clear all feeds"));
    const int mode = static_cast<int>(channel.refreshMode);
    // A mode without an entry, such as 3 while automatic updating is on, selects nothing; accept()
    // then keeps the record's mode unless the user picks another.
    modes_->setCurrentIndex(mode >= 0 && mode < modes_->count() ? mode : -1);
    modes_->setGeometry(S(80), S(30), S(150), S(20));
    number_ = new QSpinBox(this);
    number_->setAccessibleName(QStringLiteral("Don't refresh more than once every:"));
    number_->setGeometry(S(110), S(75), S(40), S(20));
    units_ = new QComboBox(this);
    units_->setAccessibleName(QStringLiteral("Unit"));
    units_->setAccessibleDescription(units_->accessibleName());
    units_->addItems({QStringLiteral("  Minute(s)"), QStringLiteral("  Hour(s)"), QStringLiteral("  Day(s)")});
    units_->setGeometry(S(155), S(75), S(75), S(20));
    default_ = createButton(QStringLiteral("Default"), 55, 20);
    default_->move(S(175), S(100));
    showInterval(channel.refreshInterval);
    // Read back from the controls rather than taken from the record, so that rounding done for
    // display does not count as a change by the user.
    shownInterval_ = enteredInterval();

    user_ = new QLineEdit(QString::fromStdU16String(channel.user), this);
    user_->setAccessibleName(QStringLiteral("User:"));
    user_->setMaxLength(FieldLength(kCredentialCapacity));
    user_->setGeometry(S(60), S(30), S(170), S(20));
    password_ = new QLineEdit(QString::fromStdU16String(channel.password), this);
    password_->setAccessibleName(QStringLiteral("Password:"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setMaxLength(FieldLength(kCredentialCapacity));
    password_->setGeometry(S(60), S(60), S(170), S(20));

    for (QLineEdit* field : {title_, user_, password_})
        EditFieldMenu::attach(field);
    EditFieldMenu::attach(address_, address_->maxLength());

    ok_ = createButton(QStringLiteral("OK"), 55);
    cancel_ = createButton(QStringLiteral("Cancel"), 55);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &ChannelPropertiesDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
    connect(tabs_, &QTabBar::currentChanged, this, &ChannelPropertiesDialog::showPage);
    // activated comes from a choice by the user, not from setCurrentIndex(), so showInterval() can
    // set the unit without the rule being applied to the number that belonged to the previous one.
    connect(units_, &QComboBox::activated, this, &ChannelPropertiesDialog::applyUnitRule);
    connect(default_, &QPushButton::clicked, this, [this] { showInterval(0); });
    showPage(0);
}

void ChannelPropertiesDialog::showPage(int page) {
    page_ = page;
    // Setting the index emits currentChanged and so enters this method once more; by then the
    // index equals page, which ends the recursion.
    if (tabs_->currentIndex() != page)
        tabs_->setCurrentIndex(page);
    setTitle(kPageTitles[page]);
    for (QWidget* control : std::initializer_list<QWidget*>{title_, address_})
        control->setVisible(page == 0);
    for (QWidget* control : std::initializer_list<QWidget*>{modes_, number_, units_, default_})
        control->setVisible(page == 1);
    for (QWidget* control : std::initializer_list<QWidget*>{user_, password_})
        control->setVisible(page == 2);
    (page == 0 ? static_cast<QWidget*>(title_) : page == 1 ? static_cast<QWidget*>(modes_) : user_)->setFocus();
}

void ChannelPropertiesDialog::showInterval(std::int32_t minutes) {
    // An interval of 0 with a lastTtl of 120 is shown as 120 minutes, and with no ttl as 60. The
    // Default button relies on this by passing 0.
    if (minutes <= 0)
        minutes = channel_.lastTtl > 0 ? channel_.lastTtl : kDefaultTtl;
    const IntervalEntry entry = ShowInterval(minutes);
    units_->setCurrentIndex(static_cast<int>(entry.unit));
    // The range is set before the value because a spin box clamps what it is given. It stretches
    // to entry.number where that lies above the unit's maximum, so that applyUnitRule() gets the
    // number unclamped.
    number_->setRange(1, std::max(UnitMaximum(entry.unit), entry.number));
    number_->setValue(entry.number);
    applyUnitRule();
}

void ChannelPropertiesDialog::applyUnitRule() {
    const auto unit = static_cast<IntervalUnit>(units_->currentIndex());
    // The number is adjusted first and the range then built around the result, so setValue()
    // cannot cut it further.
    const int number = ApplyUnitRule(number_->value(), unit);
    number_->setRange(1, std::max(UnitMaximum(unit), number));
    number_->setValue(number);
}

IntervalEntry ChannelPropertiesDialog::enteredInterval() const {
    return {number_->value(), static_cast<IntervalUnit>(units_->currentIndex())};
}

void ChannelPropertiesDialog::layOut() {
    const int w = width();
    const int h = height();
    // The tabs take the bottom S(22) of the dialog; the buttons further down start another S(22)
    // above them, so a change of the tab height has to be made in both places.
    tabs_->setGeometry(-S(2), h - S(22), w + S(2), S(22));
    // The wider of the two labels decides, so both fields share one left edge; in a narrow face it
    // stays at S(50).
    const int generalLeft = std::max(besideLabel(S(5), QStringLiteral("Title:"), S(50)),
                                     besideLabel(S(5), QStringLiteral("URL:"), S(50)));
    title_->setGeometry(generalLeft, S(30), w - S(10) - generalLeft, S(20));
    address_->setGeometry(generalLeft, S(55), w - S(10) - generalLeft, S(60));
    const int modeLeft = besideLabel(S(5), QStringLiteral("Refresh Mode:"), S(80));
    modes_->setGeometry(modeLeft, S(30), w - S(10) - modeLeft, S(20));
    // The unit list as wide as its longest entry, the number before it, both ending at the right.
    const int unitWidth = std::max(S(75), units_->sizeHint().width());
    units_->setGeometry(w - S(10) - unitWidth, S(75), unitWidth, S(20));
    number_->setGeometry(units_->x() - S(5) - S(45), S(75), S(45), S(20));
    default_->move(w - S(10) - default_->width(), S(100));
    const int accessLeft = std::max(besideLabel(S(5), QStringLiteral("User:"), S(60)),
                                    besideLabel(S(5), QStringLiteral("Password:"), S(60)));
    user_->setGeometry(accessLeft, S(30), w - S(10) - accessLeft, S(20));
    password_->setGeometry(accessLeft, S(60), w - S(10) - accessLeft, S(20));
    const int buttonTop = h - S(22) - S(22);
    cancel_->move(w - S(125), buttonTop);
    ok_->move(w - S(65), buttonTop);
}

void ChannelPropertiesDialog::paintContent(QPainter& painter) {
    // The cases have to match the pages in showPage(), which decides the visible controls. Its
    // setTitle() call requests the repaint that replaces the previous page's labels.
    switch (page_) {
    case 0:
        drawLabel(painter, S(5), S(32), QStringLiteral("Title:"));
        drawLabel(painter, S(5), S(57), QStringLiteral("URL:"));
        break;
    case 1: {
        drawLabel(painter, S(5), S(32), QStringLiteral("Refresh Mode:"));
        drawLabel(painter, S(5), S(57), QStringLiteral("Don't refresh more than once every:"));
        drawLastRefresh(painter, QRect(S(5), S(127), S(230) - S(5), S(20)), channel_.lastRefresh);
        break;
    }
    case 2:
        drawLabel(painter, S(5), S(32), QStringLiteral("User:"));
        drawLabel(painter, S(5), S(64), QStringLiteral("Password:"));
        break;
    default:
        break;
    }
}

// A field newly edited in accept() needs a line here as well, or its change is lost when a caller
// copies the edits through this function.
void ChannelPropertiesDialog::TakeEditedFields(const ChannelRecord& edited, ChannelRecord& record) {
    record.title = edited.title;
    record.takeTitleFromFeed = edited.takeTitleFromFeed;
    record.url = edited.url;
    record.user = edited.user;
    record.password = edited.password;
    record.refreshMode = edited.refreshMode;
    record.refreshInterval = edited.refreshInterval;
}

void ChannelPropertiesDialog::accept() {
    const std::u16string title = title_->text().toStdU16String();
    // Only a title that was really changed stops the feed from supplying it; without the
    // comparison, pressing OK after editing another field would fix the title for good.
    if (title != channel_.title) {
        channel_.title = CapText(title, kTitleCapacity);
        channel_.takeTitleFromFeed = false;
    }
    channel_.url = CapText(address_->text().toStdU16String(), kUrlCapacity);
    channel_.user = CapText(user_->text().toStdU16String(), kCredentialCapacity);
    channel_.password = CapText(password_->text().toStdU16String(), kCredentialCapacity);
    if (modes_->currentIndex() >= 0)
        channel_.refreshMode = static_cast<RefreshMode>(modes_->currentIndex());
    // Shown in whole hours or days, an interval such as 90 minutes would come back as 60: only a number
    // or unit the user changed is stored.
    const IntervalEntry entered = enteredInterval();
    // The comparison also protects an interval of 0: it is shown as the feed's ttl or 60, and if
    // left untouched it stays 0 in the record, so the channel goes on following its feed.
    if (entered != shownInterval_ && IntervalMinutes(entered) > 0)
        channel_.refreshInterval = IntervalMinutes(entered);
    done(1);
}

} // namespace fv::ui
