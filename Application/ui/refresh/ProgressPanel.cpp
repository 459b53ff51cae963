/*
 * Draws the refresh progress panel over its owner and passes the user's stop and hide on to
 * source_. The panel keeps no refresh state of its own beyond what it last showed: painting and
 * timers take a fresh snapshot from source_. Positions are written in design units, which the
 * painter's scale or unitsToPixels turns into pixels. Separate timers drive the spinner, the bar,
 * the size text, the connection check and the closing of handles after a stop, all through
 * timerEvent, which repaints just the area concerned.
 */
#include "ProgressPanel.h"

#include "ProgressWindow.h"
#include "net/RefreshRun.h"
#include "ui/common/FitTextWithEllipsis.h"
#include "ui/common/IconPicture.h"
#include "ui/common/SharedFont.h"
#include "ui/common/StringTable.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

namespace fv::ui {
namespace {

constexpr int kWidth = 224;
constexpr int kHeight = 118;
constexpr int kSpinnerFrames = 16;
constexpr int kBarFrames = 8;
// Left edges of the eight dots, four on each side of the bar, whose frame runs from 50 to 181.
constexpr int kDotX[] = {36, 39, 42, 45, 185, 188, 191, 194};
// Places 7 units apart from 52: the last starts at 52 + 17 * 7 = 171 and ends at 178, inside the
// frame.
constexpr int kBitPositions = 18;
// A QRect made from two points includes both, so this one is 216 units wide, not 215.
const QRect kStatusRect(QPoint(5, 23), QPoint(220, 50));
const QRect kSizeRect(QPoint(150, 4), QPoint(221, 26));
const QRect kStopRect(92, 88, 51, 20);

// A font of the design's pixel height, drawn through the panel's scaled painter.
QFont DesignFont(int height, bool underline = false) {
    // Default metrics instead of the panel's own, because the painter's scale already enlarges the
    // text and would do so twice.
    QFont font = SharedFont(DisplayMetrics{}, height);
    font.setUnderline(underline);
    return font;
}

// The stop button: its normal, hovered and stopped pictures; once stopped it takes no more presses.
class StopButton : public QAbstractButton {
  public:
    explicit StopButton(QWidget* parent) : QAbstractButton(parent) {
        // Makes Qt repaint the button when the pointer enters or leaves, which the choice by
        // underMouse() in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(QStringLiteral("Stop"));
        setFocusPolicy(Qt::NoFocus);
    }
    // One way: nothing here enables the button again. A disabled button emits no clicked, so a run
    // cannot be stopped twice from it.
    void setStopped() {
        stopped_ = true;
        setEnabled(false);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ArtworkStrip& picture = stopped_ ? stoppedArt_ : underMouse() ? hoveredArt_ : normalArt_;
        picture.draw(painter, 0, QRectF(rect()));
    }

  private:
    bool stopped_ = false;
    ArtworkStrip normalArt_{QStringLiteral(":/res/stop-normal.svg"), 1};
    ArtworkStrip hoveredArt_{QStringLiteral(":/res/stop-hovered.svg"), 1};
    ArtworkStrip stoppedArt_{QStringLiteral(":/res/stop-stopped.svg"), 1};
};

// "Hide": an underlined link, blue, red while pressed.
class LinkButton : public QAbstractButton {
  public:
    LinkButton(const QString& label, int unit, QWidget* parent) : QAbstractButton(parent), unit_(unit) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The text is laid out in units, so the pixel size is divided by unit_ below; the division
        // is exact because unitsToPixels made the size by multiplying.
        painter.scale(unit_, unit_);
        painter.setFont(DesignFont(12, true));
        painter.setPen(isDown() ? QColor(255, 0, 0) : QColor(0, 0, 255));
        painter.drawText(QRect(0, 0, width() / unit_, height() / unit_), Qt::AlignCenter, text());
    }

  private:
    int unit_;
};

} // namespace

// Members are initialised in the order of their declaration, so unit_ must be declared before
// hideButton_, which is given its value.
ProgressPanel::ProgressPanel(ProgressWindow& source, const DisplayMetrics& metrics, QWidget& owner)
    : QFrame(&owner), source_(source), metrics_(metrics), unit_(Scale(metrics, 1)),
      stopButton_(new StopButton(this)), hideButton_(new LinkButton(text(Text::Hide), unit_, this)),
      background_(QStringLiteral(":/res/progress-background.svg"), 2),
      ornament_(QStringLiteral(":/res/progress-ornament.svg"), 1),
      spinner_(QStringLiteral(":/res/spinner.svg"), kSpinnerFrames),
      dots_(QStringLiteral(":/res/progress-dots.svg"), kBarFrames),
      bits_(QStringLiteral(":/res/progress-bits.svg"), 2), cell_(QStringLiteral(":/res/progress-cell.svg"), 1),
      defaultIcon_(QStringLiteral(":/res/channel.svg"), 1),
      random_(std::random_device{}()) {
    setAccessibleName(text(Text::DownloadChannels));
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(Scale(metrics, kWidth), Scale(metrics, kHeight));
    stopButton_->setGeometry(unitsToPixels(kStopRect));
    hideButton_->setGeometry(unitsToPixels(QRect(170, 95, 50, 14)));
    connect(stopButton_, &QAbstractButton::clicked, this, [this] { stop(); });
    connect(hideButton_, &QAbstractButton::clicked, this, [this] { source_.hide(); });
    spinnerTimer_.start(200, this);
    barTimer_.start(200, this);
    sizeTimer_.start(1000, this);
    // The first connection check thus comes four seconds after the panel is made. The handles
    // timer is not started here but in stop().
    connectionTimer_.start(4000, this);
    // Taken now so that the first paint shows the right size instead of waiting for the size
    // timer.
    shownBytes_ = source_.snapshot().bytes;
    // The panel can be made for a run that was stopped earlier; the button then shows this from
    // the start.
    if (source_.snapshot().stopped)
        static_cast<StopButton*>(stopButton_)->setStopped();
    describeStatus();
}

ProgressPanel::~ProgressPanel() = default;

// With unit_ at 2, the stop button's 92, 88, 51, 20 becomes 184, 176, 102, 40.
QRect ProgressPanel::unitsToPixels(const QRect& units) const {
    return QRect(units.x() * unit_, units.y() * unit_, units.width() * unit_, units.height() * unit_);
}

void ProgressPanel::showCentred() {
    const QWidget* owner = parentWidget();
    // 112 is half the width of 224, but 65 exceeds half the height of 118 by 6, so the panel sits
    // 6 units above the middle.
    move(owner->width() / 2 - Scale(metrics_, 112), owner->height() / 2 - Scale(metrics_, 65));
    show();
    // As a child widget it could otherwise lie beneath its siblings.
    raise();
}

void ProgressPanel::statusChanged() {
    update(unitsToPixels(kStatusRect));
    update(unitsToPixels(QRect(QPoint(36, 58), QPoint(197, 74))));
    describeStatus();
}

// Gives screen readers the status as text, such as "News, 3 of 10 channels", or the counts alone
// without a title. The description set last serves as the memory of what was announced, so an
// unchanged status sends no event.
void ProgressPanel::describeStatus() {
    const ProgressSnapshot shot = source_.snapshot();
    const QString counts = QStringLiteral("%1 of %2 channels").arg(shot.done).arg(shot.target);
    const QString status = shot.title.isEmpty() ? counts : shot.title + QStringLiteral(", ") + counts;
    if (status == accessibleDescription())
        return;
    setAccessibleDescription(status);
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QString ProgressPanel::sizeText() const {
    return QString::fromStdU16String(receivedSizeText(shownBytes_));
}

int ProgressPanel::filledCells() const {
    const ProgressSnapshot shot = source_.snapshot();
    // No cells while the run has no target yet (it is waiting for a connection) or an empty group.
    return std::clamp(filledProgressCells(shot.done, shot.target), 0, kProgressBarCells);
}

// Asks the run to stop first, then gives it four seconds before timerEvent closes its handles.
void ProgressPanel::stop() {
    source_.stop();
    static_cast<StopButton*>(stopButton_)->setStopped();
    handlesTimer_.start(4000, this);
}

void ProgressPanel::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == spinnerTimer_.timerId()) {
        spinnerFrame_ = (spinnerFrame_ + 1) % kSpinnerFrames;
        update(unitsToPixels(QRect(9, 53, 32, 32)));
    } else if (id == barTimer_.timerId()) {
        barFrame_ = (barFrame_ + 1) % kBarFrames;
        // A new random bit enters at place 0 and the others move up one, so the pattern in the bar
        // drifts right by one place at each tick.
        randomBits_ = (randomBits_ << 1) | (random_() & 1u);
        update(unitsToPixels(QRect(QPoint(36, 58), QPoint(197, 74))));
        // The check started by the connection timer is polled here, so its answer is noticed at
        // the next bar tick; an empty result means there is none yet. On a lost connection the
        // checks end and the stop button is disabled, though it keeps its usual picture.
        if (const std::optional<ConnectionCheck> check = source_.connectionCheckResult();
            check && *check != ConnectionCheck::Connected) {
            connectionTimer_.stop();
            stopButton_->setEnabled(false);
            source_.connectionLost();
        }
    } else if (id == sizeTimer_.timerId()) {
        const std::int64_t bytes = source_.snapshot().bytes;
        // sizeText() reads shownBytes_, so the text changes together with this repaint, and an
        // idle download costs none.
        if (bytes != shownBytes_) {
            shownBytes_ = bytes;
            update(unitsToPixels(kSizeRect));
        }
    } else if (id == connectionTimer_.timerId()) {
        source_.startConnectionCheck();
    } else if (id == handlesTimer_.timerId()) {
        // Basic timers repeat; stopping this one makes closeHandles() run once for a stop.
        handlesTimer_.stop();
        source_.closeHandles();
    } else {
        QFrame::timerEvent(event);
    }
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    const ProgressSnapshot shot = source_.snapshot();
    QPainter painter(this);
    painter.scale(unit_, unit_);
    painter.setFont(DesignFont(13));
    painter.setPen(Qt::black);

    background_.draw(painter, 0, QRectF(0, 0, 25, kHeight));
    // The tile's left 15 columns, stretched between the ends.
    painter.save();
    painter.setClipRect(QRectF(25, 0, kWidth - 50, kHeight));
    // The middle is 174 units wide and the 25-column tile is drawn 174 * 25 / 15 = 290 wide, so
    // its first 15 columns fill exactly 174 and the clip cuts off the rest.
    background_.draw(painter, 1, QRectF(25, 0, (kWidth - 50) * 25.0 / 15.0, kHeight));
    painter.restore();
    background_.draw(painter, 1, QRectF(kWidth - 25, 0, 25, kHeight));
    ornament_.draw(painter, 0, QRectF(198, 50, 19, 19));

    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(24, 4), QPoint(210, 60)), Qt::AlignLeft | Qt::AlignTop, text(Text::DownloadChannels));
    painter.setPen(Qt::black);

    // The icon file is read when the channel changes, not at every turn of the spinner.
    if (shot.iconPath != iconPath_) {
        // The path is remembered even when loading gives no picture, so a bad icon is not read
        // again at every paint and the default one stands in.
        iconPath_ = shot.iconPath;
        icon_ = LoadIconPicture(iconPath_, 16, 16);
    }
    if (!icon_.isNull())
        painter.drawImage(QRectF(14, 30, 16, 16), icon_);
    else
        defaultIcon_.draw(painter, 0, QRectF(14, 30, 16, 17));
    if (!shot.title.isEmpty()) {
        // The 176 units between the text's left and right edges; the painter's font metrics
        // measure in the same units.
        const int room = 210 - 34;
        painter.drawText(QRect(QPoint(34, 31), QPoint(210, 60)), Qt::AlignLeft | Qt::AlignTop,
                         FitTextWithEllipsis(painter.fontMetrics(), shot.title, room));
    }

    spinner_.draw(painter, spinnerFrame_, QRectF(9, 53, 26, 26));

    // Raises the bottom line by two device pixels, whatever the scale: 71 at unit_ 1, 72 at unit_
    // 2.
    const qreal bottom = 73 - 2.0 / unit_;
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawLine(QPointF(50, 60), QPointF(181, 60));
    painter.drawLine(QPointF(50, bottom), QPointF(181, bottom));
    painter.drawLine(QPointF(50, 60), QPointF(50, bottom));
    painter.drawLine(QPointF(181, 60), QPointF(181, bottom + 1));
    paintBar(painter, std::clamp(filledProgressCells(shot.done, shot.target), 0, kProgressBarCells));

    painter.setPen(Qt::white);
    painter.drawText(kSizeRect, Qt::AlignRight | Qt::AlignTop, sizeText());
}

// Paints in layers: white ground, dots, random bits, then the filled cells over them. fillEnd lies
// one unit left of the last filled cell: 4 cells give 65, and that cell starts at 66. With no
// cells it is 45, hence the lower bound of 51 that keeps the white inside the frame.
void ProgressPanel::paintBar(QPainter& painter, int cells) {
    // The dots beside the bar stand on the panel's own background, painted anew beneath them each time.
    const int fillEnd = 50 + (cells - 1) * 5;
    painter.fillRect(QRect(QPoint(std::max(51, fillEnd), 61), QPoint(179, 70)), Qt::white);
    // Draws four neighbouring dots starting at barFrame_ and wraps round: frame 6 draws 6, 7, 0
    // and 1, so the group seems to travel through the bar.
    for (int step = 0, i = barFrame_; step < 4; ++step, i = (i + 1) % kBarFrames)
        dots_.draw(painter, i, QRectF(kDotX[i], 58, 2, 16));
    for (int j = 0; j < kBitPositions; ++j) {
        const int x = 52 + 7 * j;
        // Bits appear just in the unfilled part: with fillEnd at 65, those at 52 and 59 are left
        // out and 66 is the first drawn. The last cell then covers the start of that bit, so the
        // cells must come after.
        if (x > fillEnd)
            bits_.draw(painter, static_cast<int>((randomBits_ >> j) & 1u), QRectF(x, 62, 7, 9));
    }
    for (int j = 0; j < cells && j < kProgressBarCells; ++j)
        cell_.draw(painter, 0, QRectF(51 + 5 * j, 61, 5, 10));
}

} // namespace fv::ui
