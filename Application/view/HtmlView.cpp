#include "HtmlView.h"

#include "LinkOpener.h"
#include "RemoteImageCache.h"
#include "store/ItemImages.h"

#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace fv {
namespace {

// Font sizes of the five text sizes, relative to the viewer's normal size.
constexpr float kTextSizeFactors[] = {0.75F, 0.875F, 1.0F, 1.25F, 1.5F};

// Pictures a page may hold: a stored picture is at most as large as the downloads allowed.
constexpr qint64 kLargestStoredPicture = 8 * 1024 * 1024;

} // namespace

HtmlView::HtmlView(QWidget* parent, RemoteImageCache* remoteImages)
    : QTextBrowser(parent), remoteImages_(remoteImages), baseFont_(font()) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setAccessibleName(QStringLiteral("Preview"));
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlView::openLink);
    pictureReload_.setSingleShot(true);
    pictureReload_.setInterval(150);
    connect(&pictureReload_, &QTimer::timeout, this, &HtmlView::reloadForPictures);
    if (remoteImages_ != nullptr)
        connect(remoteImages_, &RemoteImageCache::arrived, this, [this] { pictureReload_.start(); });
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
    imageFolder_ = std::move(channelFolder);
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

void HtmlView::clearPage() {
    pending_.clear();
    page_.clear();
    pageEnded_ = true;
    QTextBrowser::clear();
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
    page_ = pending_;
    pending_.clear();
    pageEnded_ = true;
    setHtml(page_);
}

QVariant HtmlView::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource)
        return {};
    const QString reference = name.toString();
    if (reference.startsWith(QString::fromStdU16String(std::u16string(kLocalImagePrefix)))) {
        std::filesystem::path path;
        if (imageFolder_.empty() || !localImagePath(reference.toStdU16String(), imageFolder_, path))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestStoredPicture)
            return {};
        return file.readAll();
    }
    if (remoteImages_ == nullptr)
        return {};
    const QByteArray picture = remoteImages_->lookup(name);
    if (picture.isEmpty())
        return {};
    return picture;
}

void HtmlView::openLink(const QUrl& address) {
    if (!address.isEmpty())
        OpenLink(address);
}

void HtmlView::reloadForPictures() {
    if (page_.isEmpty())
        return;
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();
    setHtml(page_);
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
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
        else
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
