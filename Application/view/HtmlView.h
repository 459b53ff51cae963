#pragma once

#include "PageSink.h"

#include <QFont>
#include <QString>
#include <QTextBrowser>
#include <QTextImageFormat>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

namespace fv {

class RemoteImageCache;

// The HTML viewer of the preview pane and of the reader. It shows pages without running anything in them:
// pictures come only from the folder of the channel shown, or of the channels a page of search results
// shows ("-?-" references of stored pictures, through the item files' reference rules, regular files
// only), from "data:" addresses, or, for web addresses, from the remote picture cache, each no larger than
// the picture download limit; any other resource, a local file above all, is refused. Links go to the
// user's browser, never into the viewer.
//
// The arrow keys and Enter drive the program's navigation: Up at the top of a page and Down at its bottom
// ask for the previous and next item (commands 104 and 105), Enter, Left and Right for 106, 102 and 103.
class HtmlView : public QTextBrowser, public PageSink {
    Q_OBJECT
  public:
    // Navigation commands sent through the command signal.
    enum Command {
        kPreviousChannel = 102,
        kNextChannel = 103,
        kPreviousItem = 104,
        kNextItem = 105,
        kEnter = 106
    };

    explicit HtmlView(QWidget* parent = nullptr, RemoteImageCache* remoteImages = nullptr);

    // The channel folder whose stored pictures the next pages may show; none (empty) shows none.
    void setImageFolder(std::filesystem::path channelFolder);
    // A page of several channels' items (search results): each stored picture comes from the folder of
    // the channel its reference names, when that folder is one of these.
    void setImageFolders(std::vector<std::filesystem::path> channelFolders);

    // Text size 0 (smallest) to 4 (largest), 2 being the viewer's normal size.
    void setTextSize(int size);
    int textSize() const { return textSize_; }

    // The whole page at once.
    void showPage(std::u16string_view page);

    // Sends the next slice of a long page to the sink: fragments, and the end of the page with the last
    // one. False when nothing more comes (the page is whole, or what it was built from went away).
    using PageSlices = std::function<bool(PageSink& sink)>;
    // A long page, laid out a slice at a time: at once as much as fills the view twice over, further
    // slices while the reader scrolls toward the end of what is there, each in an event of its own, so
    // that the window never waits for a whole page it may never scroll through. The next page, or
    // clearPage, drops the slices not taken yet.
    void showSlicedPage(PageSlices slices);
    // Whether slices of the page shown are still to come.
    bool pageHasMore() const { return static_cast<bool>(slices_); }
    // The page last shown, as it was given.
    const QString& page() const { return page_; }

    void clearPage() override;
    void addText(std::u16string_view fragment) override;
    void endOfSource() override;

  signals:
    void command(int id);

  protected:
    QVariant loadResource(int type, const QUrl& name) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The bytes of a picture a page names, from where pictures may come; empty for anything else.
    QByteArray pictureBytes(const QUrl& name) const;
    void openLink(const QUrl& address);
    // Shows the web pictures that came from the cache since the last call in their places.
    void showArrivedPictures();
    void setPageHtml();
    // Pictures wider than the view are drawn at its width, keeping their proportions; narrower ones
    // keep the size the page or the picture itself gives them.
    void fitPictures();
    QSizeF pictureSize(const QTextImageFormat& picture);
    // Appends the next slice; false when none came.
    bool appendSlice();
    // Appends slices while the end of what is laid out is near the view.
    void fillTowardEnd();
    bool nearEnd() const;
    void dropSlices();

    RemoteImageCache* remoteImages_;
    std::int64_t pictureLimit_;
    std::vector<std::filesystem::path> imageFolders_;
    QString pending_;
    QString page_;
    bool pageEnded_ = true;
    int textSize_ = 2;
    bool applyingTextSize_ = false;
    QFont baseFont_;
    QTimer pictureReload_;
    std::set<QString> arrivedPictures_; // web pictures come since the last showArrivedPictures
    PageSlices slices_;
    // The style sheet the page began with, for the slices appended to it.
    QString sliceStyle_;
    QTimer sliceFill_;
};

} // namespace fv
