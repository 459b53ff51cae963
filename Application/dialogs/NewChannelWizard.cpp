/*
 * Subscribes to a channel in up to two steps: page 0 offers four ways, page 1 takes an address,
 * page 2 a keyword, and showPage switches one set of controls between them. nextOrFinish acts on
 * the page in view; the two import choices hand over to importOpml_ and close the wizard only when
 * it reports success. Finish and "Test" share addChannel, which first swaps a web page's address
 * for that of its feed; "Test" also refreshes the channel and can be stopped. While it runs,
 * runningTest_ points at a local of addChannel, so endTest must come before that function returns.
 */
#include "NewChannelWizard.h"

#include "ClipboardAddress.h"
#include "DeviceRoot.h"
#include "EditFieldMenu.h"
#include "NewChannelAdding.h"
#include "ScreenTitle.h"
#include "SearchAddress.h"
#include "net/RefreshRun.h"
#include "store/AddressField.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueStorage.h"
#include "store/StorageLocation.h"
#include "store/WholeFileWrite.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

// Resources of a static library are registered by hand, outside any namespace.
static void InitDialogResources() {
    // The macro declares the resource's init function where it is used; inside a namespace that
    // declaration would name another function and the link would fail.
    Q_INIT_RESOURCE(dialogs);
}

namespace fv::ui {
namespace {

// A keyword is cut at 50 characters as the user types. The address field cuts nothing (a pasted address
// cut short would be another address): one longer than a channel's address holds is refused when it is
// added.
constexpr int kKeywordLength = 50;

const QString kTestingText = QStringLiteral("Testing the channel...");
const QString kValidText = QStringLiteral("Valid Channel");
const QString kAddAnywayQuestion = QStringLiteral("Error in file struct. Add channel?");

// A reason as a sentence of its own: a capital first letter and a full stop.
QString AsSentence(const std::u16string& reason) {
    // Trimmed first, so that the capital and the full stop meet real text: " no connection "
    // becomes "No connection.", while "Try again!" keeps its own mark.
    QString sentence = QString::fromStdU16String(reason).trimmed();
    // Nothing left after trimming: there is no first letter to raise, and indexing it would be out
    // of range.
    if (sentence.isEmpty())
        return sentence;
    sentence[0] = sentence[0].toUpper();
    if (!sentence.endsWith(QLatin1Char('.')) && !sentence.endsWith(QLatin1Char('!')) &&
        !sentence.endsWith(QLatin1Char('?')))
        sentence += QLatin1Char('.');
    return sentence;
}

// The device path of the list of known channels in the installation folder, where the program puts its
// own copy when there is none (the user may replace it with a list of their own).
std::u16string KnownChannelsList() {
    // Must come before the ":/dialogs/" path is opened below, which finds nothing until the
    // resource is registered.
    InitDialogResources();
    const std::u16string devicePath = GetInstallDir() + u"\\channels.opml";
    const std::filesystem::path path = ToHostPath(devicePath);
    std::error_code error;
    // Only a missing file is written, so a list already in place is never overwritten. The path is
    // returned even when the copy could not be made; the import then has to deal with the absent
    // file.
    if (!std::filesystem::exists(path, error)) {
        QFile shipped(QStringLiteral(":/dialogs/channels.opml"));
        if (shipped.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = shipped.readAll();
            std::filesystem::create_directories(path.parent_path(), error);
            ReplaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
    }
    // The device path goes back, not the host path used for the file work here, because the import
    // callback takes a device path.
    return devicePath;
}

} // namespace

NewChannelWizard::NewChannelWizard(QWidget* owner, ChannelCatalogue& catalogue, const DisplayMetrics& metrics,
                                   const QFont& font, std::int32_t groupId, OpmlImportRun importOpml)
    : DialogFrame(owner, metrics, font, QStringLiteral("New Channel Wizard")), catalogue_(catalogue),
      groupId_(groupId), importOpml_(std::move(importOpml)) {
    // Coordinates are in unscaled units and pass through S(). Those given here are starting
    // values: layOut moves the buttons, "Test" included, to fit the window's real size.
    const auto button = [this](const QString& label, int x, int y, int width) {
        QPushButton* push = createButton(label, width);
        push->move(S(x), S(y));
        return push;
    };
    cancel_ = button(QStringLiteral("Cancel"), 55, 240, 55);
    back_ = button(QStringLiteral("Back"), 115, 240, 55);
    next_ = button(QStringLiteral("Next"), 175, 240, 55);
    const QString choiceTexts[] = {
        QStringLiteral("I'll enter the address"), QStringLiteral("I want to create a keyword search feed"),
        QStringLiteral("Import from a file (OPML)"), QStringLiteral("Choose from a list of known Channels")};
    for (int k = 0; k < 4; ++k) {
        choices_[k] = new QRadioButton(choiceTexts[k], this);
        choices_[k]->setAccessibleName(choiceTexts[k]);
        choices_[k]->setGeometry(S(15), S(50 + 20 * k), S(220), S(18));
    }
    // One choice has to be checked from the start: showPage(0) gives the focus to the checked one,
    // and Next acts on it.
    choices_[0]->setChecked(true);

    address_ = new QLineEdit(this);
    address_->setAccessibleName(QStringLiteral("Enter the URL for the new Channel:"));
    address_->setGeometry(S(25), S(50), S(206), S(20));
    address_->setText(QString::fromStdU16String(
        AddressFromClipboard(QGuiApplication::clipboard()->text().toStdU16String())));
    test_ = button(QStringLiteral("Test"), 0, 150, 55);
    status_ = new QLabel(this);
    status_->setAccessibleName(QStringLiteral("Channel test"));
    status_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    status_->setGeometry(0, S(110), width(), S(20));
    status_->hide();
    // The timer only repeats the request to stop, every 50 ms; stopTest starts it and endTest
    // stops it.
    cancelling_.setInterval(50);
    connect(&cancelling_, &QTimer::timeout, this, [] { cancelCurrentRun(); });

    keyword_ = new QLineEdit(this);
    keyword_->setAccessibleName(QStringLiteral("Enter a keyword or phrase:"));
    keyword_->setGeometry(S(25), S(50), S(206), S(20));
    keyword_->setMaxLength(kKeywordLength);
    services_ = new QComboBox(this);
    services_->setAccessibleName(QStringLiteral("Choose a search engine:"));
    services_->setGeometry(S(25), S(95), S(100), S(20));
    // Entries go in by the service's number, so the row in the list equals the SearchService
    // value. nextOrFinish casts currentIndex() straight back; sorting the list or adding a row in
    // front would pick the wrong service.
    for (int k = 0; k < kSearchServiceCount; ++k)
        services_->addItem(QString::fromStdU16String(std::u16string(SearchServiceName(static_cast<SearchService>(k)))));
    services_->setCurrentIndex(0);
    EditFieldMenu::attach(address_);
    EditFieldMenu::attach(keyword_);
    setHelpTopic(QStringLiteral("#Subscription"));

    connect(next_, &QPushButton::clicked, this, [this] { nextOrFinish(); });
    connect(back_, &QPushButton::clicked, this, [this] {
        if (page_ != 0)
            showPage(0);
    });
    // During a test the button stops the test and leaves the wizard open; otherwise it closes with
    // 0, meaning nothing was added. testAddress disables it after a success, since 0 would then be
    // untrue.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (testing())
            stopTest();
        else
            done(0);
    });
    connect(test_, &QPushButton::clicked, this, [this] { testAddress(); });
    showPage(0);
}

// Shows the controls of one page and hides the rest. Texts and checks are left alone, so going
// Back and forward again finds the typed address, the keyword and the choice as they were.
void NewChannelWizard::showPage(int page) {
    page_ = page;
    back_->setEnabled(page != 0);
    next_->setText(page == 0 ? QStringLiteral("Next") : QStringLiteral("Finish"));
    // The accessible name is set apart from the text and has to follow it, or a screen reader
    // could go on saying "Next" on a button that reads "Finish".
    next_->setAccessibleName(next_->text());
    for (QRadioButton* choice : choices_)
        choice->setVisible(page == 0);
    address_->setVisible(page == 1);
    test_->setVisible(page == 1);
    // An empty status keeps the label hidden even on its own page; showStatus applies the same
    // rule when the text changes.
    status_->setVisible(page == 1 && !status_->text().isEmpty());
    keyword_->setVisible(page == 2);
    services_->setVisible(page == 2);
    if (page == 0) {
        for (QRadioButton* choice : choices_) {
            if (choice->isChecked())
                choice->setFocus();
        }
    } else {
        QLineEdit* field = page == 1 ? address_ : keyword_;
        field->setFocus();
        // Puts the cursor behind the text without selecting it, so that typing adds to a prefilled
        // address instead of replacing it.
        field->end(false);
    }
    update();
}

void NewChannelWizard::layOut() {
    const int width = this->width();
    // The top edge of the button row, not the window's height. With buttons 55 wide, a window 240
    // wide puts them at 55, 115 and 175, which leaves gaps of 5 and a right margin of 10.
    const int height = this->height() - S(25);
    test_->move(width - S(65), S(77));
    cancel_->move(width - S(185), height);
    back_->move(width - S(125), height);
    next_->move(width - S(65), height);
    address_->resize(width - S(35), S(20));
    status_->resize(width, S(20));
    // The choices take the width there is.
    for (QRadioButton* choice : choices_)
        choice->resize(std::max(S(220), width - S(20)), S(18));
    fitText({choices_[0], choices_[1], choices_[2], choices_[3]});
}

void NewChannelWizard::paintContent(QPainter& painter) {
    switch (page_) {
    case 0:
        drawLabel(painter, S(10), S(30), QStringLiteral("How should the Channel be created?"));
        break;
    case 1:
        drawLabel(painter, S(10), S(30), QStringLiteral("Enter the URL for the new Channel:"));
        break;
    case 2:
        drawLabel(painter, S(10), S(30), QStringLiteral("Enter a keyword or phrase:"));
        drawLabel(painter, S(10), S(77), QStringLiteral("Choose a search engine:"));
        break;
    default:
        break;
    }
}

// Handles Next on page 0 and Finish on the other two. Each path that adds or imports something
// ends in done(1); a refused address, an empty keyword or an import that did not happen leaves the
// wizard open.
void NewChannelWizard::nextOrFinish() {
    if (page_ == 0) {
        if (choices_[0]->isChecked()) {
            showPage(1);
        } else if (choices_[1]->isChecked()) {
            showPage(2);
        } else if (choices_[2]->isChecked()) {
            if (importOpml_ && importOpml_(parentWidget(), QString()))
                done(1);
        } else if (choices_[3]->isChecked()) {
            if (importOpml_ && importOpml_(this, QString::fromStdU16String(KnownChannelsList())))
                done(1);
        }
        update();
        return;
    }
    // The lookup uses the field's present text. That matches a tested channel because addChannel
    // writes the feed's address back into the field.
    if (page_ == 1) {
        const std::u16string address = address_->text().toStdU16String();
        // After a successful "Test" the channel is there already.
        if (ChannelIndexOfAddress(catalogue_, address) >= 0 || addChannel(address, false))
            done(1);
        return;
    }
    const std::u16string keyword = keyword_->text().toStdU16String();
    if (keyword.empty())
        return;
    // The keyword search is added without a download or refresh, as its address is built here and
    // not typed.
    const auto service = static_cast<SearchService>(services_->currentIndex());
    AddChannel(catalogue_, SearchAddress(service, SearchHost(service), keyword), groupId_, {});
    done(1);
}

// An address already in the catalogue counts as valid without a new download. After success only
// Finish is left of the buttons: it finds the channel by its address and closes with 1.
bool NewChannelWizard::testAddress() {
    const std::u16string address = address_->text().toStdU16String();
    if (ChannelIndexOfAddress(catalogue_, address) < 0 && !addChannel(address, true))
        return false;
    channelAdded_ = true;
    back_->setEnabled(false);
    test_->setEnabled(false);
    cancel_->setEnabled(false);
    showStatus(kValidText, true);
    return true;
}

// Checks the length, looks up the feed, then adds. Finish adds without refreshing, with the whole
// dialog disabled meanwhile; "Test" leaves Cancel usable. Each way out calls endWork once, and
// before any message box, so the controls are back when the user answers.
bool NewChannelWizard::addChannel(const std::u16string& typed, bool refreshNow) {
    if (!AddressFitsRecord(typed)) {
        message(QMessageBox::Warning, QStringLiteral("This address cannot be subscribed: %1.")
                                          .arg(QString::fromStdString(AddressTooLongText(typed.size()))));
        return false;
    }
    ChannelTest test;
    if (refreshNow)
        beginTest(test);
    else
        setEnabled(false);
    const auto endWork = [this, refreshNow] {
        if (refreshNow)
            endTest();
        else
            setEnabled(true);
    };
    // A web page that names its feed stands for that feed.
    std::u16string address =
        refreshNow ? whileStoppable([this, typed, &test] { return FeedAddressFor(catalogue_, typed, &test.cancel); })
                   : whileResponsive([this, typed] { return FeedAddressFor(catalogue_, typed); });
    // Stopped during the lookup: no channel has been added yet, so there is nothing to take back.
    if (test.cancel) {
        endWork();
        return false;
    }
    // The feed's address may be longer than the typed one or belong to a channel already there, so
    // both checks are made again for it. Without the second, a page and its feed could give two
    // channels for one address.
    if (address != typed) {
        if (!AddressFitsRecord(address)) {
            endWork();
            message(QMessageBox::Warning,
                    QStringLiteral("The feed this page names cannot be subscribed: %1.")
                        .arg(QString::fromStdString(AddressTooLongText(address.size()))));
            return false;
        }
        address_->setText(QString::fromStdU16String(address));
        if (ChannelIndexOfAddress(catalogue_, address) >= 0) {
            endWork();
            return true;
        }
    }
    if (!refreshNow) {
        AddChannel(catalogue_, address, groupId_, {});
        endWork();
        return true;
    }
    // Stays -1 until AddRefreshedChannel sets it. A Cancel that lands between the two waits skips
    // the call, and the test below then knows there is no channel to remove.
    std::int32_t index = -1;
    const int result = whileStoppable([this, address, &index, &test] {
        return test.cancel ? -1 : AddRefreshedChannel(catalogue_, address, groupId_, index, &test);
    });
    endWork();
    // Cancel wins over the result: even when the refresh had just succeeded, the channel is
    // removed again.
    if (test.cancel) {
        if (index >= 0)
            removeChannel(index);
        return false;
    }
    if (result == 0)
        return true;
    // A document that came but is no feed is the question's own case; any other failure is named first.
    QString question = kAddAnywayQuestion;
    if (!test.failure.empty())
        question = AsSentence(test.failure) + QStringLiteral("\n\n") + question;
    const QMessageBox::StandardButton answer =
        message(QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Keeping the failed channel closes the wizard at once. Any other answer removes it, because
    // the refresh added it before its outcome was known.
    if (answer == QMessageBox::Yes) {
        done(1);
        return true;
    }
    removeChannel(index);
    return false;
}

// Disables everything that could start a second run or change the address under test, and leaves
// Cancel to stop it.
void NewChannelWizard::beginTest(ChannelTest& test) {
    runningTest_ = &test;
    for (QWidget* control : std::initializer_list<QWidget*>{address_, test_, back_, next_})
        control->setEnabled(false);
    cancel_->setEnabled(true);
    showStatus(kTestingText, false);
}

void NewChannelWizard::endTest() {
    runningTest_ = nullptr;
    cancelling_.stop();
    for (QWidget* control : std::initializer_list<QWidget*>{address_, test_, back_, next_})
        control->setEnabled(true);
    showStatus(QString(), false);
}

// Valid only during a test, as it follows runningTest_; both callers ask testing() first. The flag
// stops the feed lookup and keeps a refresh from starting, while cancelCurrentRun reaches a
// refresh in progress.
void NewChannelWizard::stopTest() {
    runningTest_->cancel = true;
    // The run may not have begun yet, or may clear its cancel byte as it begins: it is told until the
    // test has ended.
    cancelCurrentRun();
    cancelling_.start();
}

void NewChannelWizard::removeChannel(std::int32_t index) {
    // The run stored the channel: it goes from the store too, not only from memory.
    DeleteChannel(catalogue_, kChannelIndexGiven, index);
    SaveChannels(catalogue_);
}

void NewChannelWizard::showStatus(const QString& status, bool valid) {
    QFont font = controlFont();
    font.setBold(valid);
    status_->setFont(font);
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, valid ? kTitleBlue : QColor(Qt::black));
    status_->setPalette(palette);
    status_->setText(status);
    status_->setVisible(page_ == 1 && !status.isEmpty());
    // The accessible name doubles as the memory of what was last announced, so an unchanged text
    // raises no second event.
    if (!status.isEmpty() && status != status_->accessibleName()) {
        // Screen readers hear the new state of the test.
        status_->setAccessibleName(status);
        QAccessibleEvent event(status_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Closing the window during a test only stops the test; the wizard stays open, because addChannel
// is still waiting for the run and uses this object afterwards.
void NewChannelWizard::reject() {
    if (testing()) {
        stopTest();
        return;
    }
    // Closed by its title bar: a channel that "Test" added stays, and the caller must know it.
    done(channelAdded_ ? 1 : 0);
}

} // namespace fv::ui
