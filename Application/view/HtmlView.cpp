#include "HtmlView.h"

#include "LinkOpener.h"
#include "RemoteImageCache.h"
#include "net/TransferLimits.h"
#include "store/ItemImages.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

namespace fv {
namespace {

// Font sizes of the five text sizes, relative to the viewer's normal size.
constexpr float kTextSizeFactors[] = {0.75F, 0.875F, 1.0F, 1.25F, 1.5F};

// The bytes a "data:" address carries: base64 when its header says so, else the text percent-decoded.
QByteArray DataUrlBytes(const QUrl& address) {
    const QByteArray content = address.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = content.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray payload = QByteArray::fromPercentEncoding(content.mid(comma + 1));
    if (content.left(comma).toLower().endsWith(";base64"))
        return QByteArray::fromBase64(payload);
    return payload;
}

// Where a picture keeps the size it had before it was fitted to the view.
constexpr int kNaturalWidth = QTextFormat::UserProperty + 1;
constexpr int kNaturalHeight = QTextFormat::UserProperty + 2;
// Where it keeps the size the page gave it (0 for none), for a web picture that comes later and then
// takes its own size where the page gave none.
constexpr int kPageWidth = QTextFormat::UserProperty + 3;
constexpr int kPageHeight = QTextFormat::UserProperty + 4;

// A picture of the page: where it stands and how it is drawn.
struct PicturePlace {
    int start, length;
    QTextImageFormat format;
};

std::vector<PicturePlace> PicturePlaces(const QTextDocument& document) {
    std::vector<PicturePlace> places;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat())
                places.push_back(
                    {fragment.fragment().position(), fragment.fragment().length(), format.toImageFormat()});
        }
    return places;
}

// One slice of a long page, as the viewer takes it.
class SliceText : public PageSink {
  public:
    void clearPage() override { text.clear(); }
    void addText(std::u16string_view fragment) override {
        text.append(QString::fromUtf16(fragment.data(), static_cast<qsizetype>(fragment.size())));
    }
    void endOfSource() override { ended = true; }

    QString text;
    bool ended = false;
};

// A long page is laid out ahead of the view by this many view heights.
constexpr int kViewsAhead = 2;

} // namespace

HtmlView::HtmlView(QWidget* parent, RemoteImageCache* remoteImages)
    : QTextBrowser(parent), remoteImages_(remoteImages),
      pictureLimit_(TransferLimitsFromRegistry().pictureBytes), baseFont_(font()) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setAccessibleName(QStringLiteral("Preview"));
    // Pictures are fitted by editing the page; nothing of that is to be undone.
    document()->setUndoRedoEnabled(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::openLink);
    pictureReload_.setSingleShot(true);
    pictureReload_.setInterval(150);
    connect(&pictureReload_, &QTimer::timeout, this, &HtmlView::showArrivedPictures);
    // Each further slice of a long page in an event of its own, so that input is answered in between.
    sliceFill_.setSingleShot(true);
    sliceFill_.setInterval(0);
    connect(&sliceFill_, &QTimer::timeout, this, &HtmlView::fillTowardEnd);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (slices_)
            sliceFill_.start();
    });
    if (remoteImages_ != nullptr)
        connect(remoteImages_, &RemoteImageCache::arrived, this, [this](const QUrl& address) {
            arrivedPictures_.insert(address.toString());
            pictureReload_.start();
        });
}

void HtmlView::changeEvent(QEvent* event) {
    // A font given by the window becomes the normal size.
    if (event->type() == QEvent::FontChange && !applyingTextSize_) {
        baseFont_ = font();
        applyingTextSize_ = true;
        setTextSize(textSize_);
        applyingTextSize_ = false;
    }
    QTextBrowser::changeEvent(event);
}

void HtmlView::setImageFolder(std::filesystem::path channelFolder) {
    imageFolders_.clear();
    if (!channelFolder.empty())
        imageFolders_.push_back(std::move(channelFolder));
}

void HtmlView::setImageFolders(std::vector<std::filesystem::path> channelFolders) {
    imageFolders_ = std::move(channelFolders);
}

void HtmlView::setTextSize(int size) {
    textSize_ = std::clamp(size, 0, 4);
    // The window's fonts are sized in pixels, the default one in points.
    QFont sized = baseFont_;
    const double factor = static_cast<double>(kTextSizeFactors[textSize_]);
    if (baseFont_.pixelSize() > 0)
        sized.setPixelSize(std::max(1, static_cast<int>(baseFont_.pixelSize() * factor + 0.5)));
    else
        sized.setPointSizeF(baseFont_.pointSizeF() * factor);
    // A new default font lays the whole document out again: only for a real change.
    if (sized == font() && sized == document()->defaultFont())
        return;
    const bool applying = applyingTextSize_;
    applyingTextSize_ = true;
    setFont(sized);
    applyingTextSize_ = applying;
    document()->setDefaultFont(sized);
}

void HtmlView::showPage(std::u16string_view page) {
    clearPage();
    addText(page);
    endOfSource();
}

void HtmlView::showSlicedPage(PageSlices slices) {
    clearPage();
    slices_ = std::move(slices);
    if (appendSlice() && slices_)
        sliceFill_.start();
}

bool HtmlView::appendSlice() {
    if (!slices_)
        return false;
    SliceText slice;
    const bool sent = slices_(slice);
    if (!sent || slice.ended) {
        slices_ = nullptr;
        sliceFill_.stop();
    }
    if (slice.text.isEmpty())
        return sent;
    if (page_.isEmpty()) {
        page_ = slice.text;
        // A style sheet holds only for the text it is parsed with: each later slice brings it along.
        if (page_.startsWith(QLatin1String("<style"), Qt::CaseInsensitive)) {
            const qsizetype end = page_.indexOf(QLatin1String("</style>"), 0, Qt::CaseInsensitive);
            if (end > 0)
                sliceStyle_ = page_.left(end + 8);
        }
        setPageHtml();
        return true;
    }
    page_ += slice.text;
    // A slice starts a block of its own, as the whole page would break there (the rule before it is a
    // block); inserted at the end of the last one, its first line would join it.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertBlock(QTextBlockFormat(), QTextCharFormat());
    end.insertHtml(sliceStyle_ + slice.text);
    fitPictures();
    return true;
}

bool HtmlView::nearEnd() const {
    const qreal laidOut = document()->documentLayout()->documentSize().height();
    const int ahead = (kViewsAhead + 1) * std::max(1, viewport()->height());
    return verticalScrollBar()->value() + ahead > laidOut;
}

void HtmlView::fillTowardEnd() {
    if (slices_ && nearEnd() && appendSlice() && slices_)
        sliceFill_.start();
}

void HtmlView::dropSlices() {
    slices_ = nullptr;
    sliceFill_.stop();
    sliceStyle_.clear();
}

void HtmlView::clearPage() {
    dropSlices();
    pending_.clear();
    page_.clear();
    pageEnded_ = true;
    QTextBrowser::clear();
    document()->clear();
}

void HtmlView::addText(std::u16string_view fragment) {
    if (pageEnded_) {
        pending_.clear();
        pageEnded_ = false;
    }
    pending_.append(QString::fromUtf16(fragment.data(), static_cast<qsizetype>(fragment.size())));
}

void HtmlView::endOfSource() {
    if (pageEnded_)
        pending_.clear();
    dropSlices();
    page_ = pending_;
    pending_.clear();
    pageEnded_ = true;
    setPageHtml();
}

void HtmlView::setPageHtml() {
    // The web pictures given to the last page as they came go with it (setHtml alone keeps them).
    document()->clear();
    setHtml(page_);
    fitPictures();
}

void HtmlView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    fitPictures();
    // A taller view may show the end of what is laid out.
    if (slices_)
        sliceFill_.start();
}

QSizeF HtmlView::pictureSize(const QTextImageFormat& picture) {
    if (picture.hasProperty(kNaturalWidth))
        return {picture.doubleProperty(kNaturalWidth), picture.doubleProperty(kNaturalHeight)};
    const QVariant resource = document()->resource(QTextDocument::ImageResource, QUrl(picture.name()));
    QSizeF own;
    if (resource.typeId() == QMetaType::QImage) {
        own = resource.value<QImage>().size();
    } else if (resource.typeId() == QMetaType::QPixmap) {
        own = resource.value<QPixmap>().size();
    } else {
        // Only the header is read for the size.
        QByteArray bytes = resource.toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        own = QImageReader(&buffer).size();
    }
    const qreal width = picture.hasProperty(QTextFormat::ImageWidth) ? picture.width() : 0;
    const qreal height = picture.hasProperty(QTextFormat::ImageHeight) ? picture.height() : 0;
    if (width > 0 && height > 0)
        return {width, height};
    if (own.isEmpty())
        return {};
    if (width > 0)
        return {width, width * own.height() / own.width()};
    if (height > 0)
        return {height * own.width() / own.height(), height};
    return own;
}

void HtmlView::fitPictures() {
    // The text's width: the viewport less the document's margins on both sides, and less the vertical
    // scroll bar that a long page will show, so that a picture fitted before it came needs no sideways
    // scrolling after.
    QScrollBar* bar = verticalScrollBar();
    const int barRoom =
        bar->isVisible() || verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : bar->sizeHint().width();
    const qreal available = viewport()->width() - barRoom - 2 * document()->documentMargin();
    if (available <= 0)
        return;
    std::vector<PicturePlace> pictures = PicturePlaces(*document());
    if (pictures.empty())
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (PicturePlace& picture : pictures) {
        const QSizeF natural = pictureSize(picture.format);
        if (natural.isEmpty())
            continue;
        const QSizeF fitted = natural.width() > available
                                  ? QSizeF(available, natural.height() * available / natural.width())
                                  : natural;
        if (picture.format.hasProperty(kNaturalWidth) && picture.format.width() == fitted.width() &&
            picture.format.height() == fitted.height())
            continue;
        if (!picture.format.hasProperty(kNaturalWidth)) {
            picture.format.setProperty(kPageWidth, picture.format.hasProperty(QTextFormat::ImageWidth)
                                                       ? picture.format.width()
                                                       : 0.0);
            picture.format.setProperty(kPageHeight, picture.format.hasProperty(QTextFormat::ImageHeight)
                                                        ? picture.format.height()
                                                        : 0.0);
        }
        picture.format.setProperty(kNaturalWidth, natural.width());
        picture.format.setProperty(kNaturalHeight, natural.height());
        picture.format.setWidth(fitted.width());
        picture.format.setHeight(fitted.height());
        cursor.setPosition(picture.start);
        cursor.setPosition(picture.start + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
    cursor.endEditBlock();
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    // What this gives is final. A null answer would let the document open the name as a local file
    // itself (an absolute path, "file:", a path from the working folder), and so would a picture that
    // does not decode: a picture that is missing or refused is an empty one.
    if (type != QTextDocument::ImageResource)
        return QByteArray();
    QImage picture;
    picture.loadFromData(pictureBytes(name));
    if (picture.isNull()) {
        picture = QImage(1, 1, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    }
    return picture;
}

QByteArray HtmlView::pictureBytes(const QUrl& name) const {
    const QString reference = name.toString();
    if (reference.startsWith(QString::fromStdU16String(std::u16string(kLocalImagePrefix)))) {
        // A reference resolves only in the folder of the channel it names.
        const std::u16string wide = reference.toStdU16String();
        std::filesystem::path path;
        const auto folder =
            std::find_if(imageFolders_.begin(), imageFolders_.end(), [&wide, &path](const auto& candidate) {
                return localImagePath(wide, candidate, path);
            });
        std::string bytes;
        if (folder == imageFolders_.end() || !ReadLocalImage(wide, *folder, pictureLimit_, bytes))
            return {};
        return QByteArray::fromStdString(bytes);
    }
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        const QByteArray bytes = DataUrlBytes(name);
        return bytes.size() <= pictureLimit_ ? bytes : QByteArray();
    }
    // Only web addresses are looked up; the cache refuses every other scheme.
    return remoteImages_ != nullptr ? remoteImages_->lookup(name) : QByteArray();
}

void HtmlView::openLink(const QUrl& address) {
    if (!address.isEmpty())
        OpenLink(address);
}

void HtmlView::showArrivedPictures() {
    std::set<QString> arrived;
    arrived.swap(arrivedPictures_);
    if (page_.isEmpty() || arrived.empty())
        return;
    // Only the places of the pictures that came are laid out again: the rest of a long page, however far
    // the reader has scrolled into it, stays as it is.
    for (const QString& name : arrived) {
        const QUrl address(name);
        document()->addResource(QTextDocument::ImageResource, address,
                                loadResource(QTextDocument::ImageResource, address));
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (PicturePlace& place : PicturePlaces(*document())) {
        if (arrived.count(QUrl(place.format.name()).toString()) == 0)
            continue;
        // The stand-in's size goes: the picture is fitted again from the size the page gave, or its own.
        if (place.format.hasProperty(kNaturalWidth)) {
            for (const auto& [size, given] : {std::pair{QTextFormat::ImageWidth, kPageWidth},
                                              std::pair{QTextFormat::ImageHeight, kPageHeight}}) {
                if (place.format.doubleProperty(given) > 0)
                    place.format.setProperty(size, place.format.doubleProperty(given));
                else
                    place.format.clearProperty(size);
            }
            place.format.clearProperty(kNaturalWidth);
            place.format.clearProperty(kNaturalHeight);
            cursor.setPosition(place.start);
            cursor.setPosition(place.start + place.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(place.format);
        }
        document()->markContentsDirty(place.start, place.length);
    }
    cursor.endEditBlock();
    fitPictures();
}

void HtmlView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        if (bar->value() > bar->minimum())
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            emit command(kPreviousItem);
        return;
    case Qt::Key_Down:
        if (bar->value() < bar->maximum())
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (!appendSlice())
            emit command(kNextItem);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // They act when released.
        return;
    default:
        QTextBrowser::keyPressEvent(event);
    }
}

void HtmlView::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        QTextBrowser::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit command(kEnter);
        return;
    case Qt::Key_Left:
        emit command(kPreviousChannel);
        return;
    case Qt::Key_Right:
        emit command(kNextChannel);
        return;
    default:
        QTextBrowser::keyReleaseEvent(event);
    }
}

} // namespace fv
