// The reading panes at a large size: one channel of 10,000 items (titles, dates, links and descriptions
// of about 600 characters). Prints the time to build and show the channel page, the time to scroll the
// item list from top to bottom a row at a time (each step painted), the window's memory afterwards, and
// how long the window stops answering while a search found in every item of ten such channels shows.
// Runs the real main window on Qt's offscreen platform, on a device root of its own.
#include "bytes/LittleEndian.h"
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueChannels.h"
#include "store/CatalogueItems.h"
#include "store/CatalogueStorage.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/CatalogueSearch.h"
#include "store/SearchIndex.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"
#include "ui/common/DisplayProfile.h"
#include "ui/frame/MainWindow.h"
#include "ui/panes/CataloguePanes.h"
#include "ui/panes/ItemList.h"
#include "view/HtmlView.h"
#include "view/ItemFileDescriptions.h"
#include "view/ItemPages.h"
#include "view/PageSink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kItems = 10'000;
constexpr int kSearchedChannels = 10;

void AddField(std::string& bytes, const std::string& text, std::uint8_t tag) {
    const std::u16string wide = fv::utf8Decode(text);
    fv::WriteItemField(bytes, std::u16string_view(wide), tag);
}

void WriteItems(const std::filesystem::path& path) {
    std::string bytes;
    fv::AppendLittleEndian32(bytes, kItems);
    for (int k = 0; k < kItems; ++k) {
        bytes += {0x09, 0x0D, 0x00, 0x0C, 0x00};
        const std::string number = std::to_string(k);
        AddField(bytes, "Item " + number + ": a headline long enough to take both lines of its row",
                 fv::itemfile::kTitleTag);
        AddField(bytes, "http://example.com/story/" + number, fv::itemfile::kLinkTag);
        AddField(bytes, "Sun, 15 Jan 2006 10:20:30 +0300", fv::itemfile::kDateTag);
        std::string description = "<p>Story " + number + ". ";
        while (description.size() < 600)
            description +=
                "Some <b>marked-up</b> text of the story, with a <a href=\"http://example.com/\">link</a>. ";
        AddField(bytes, description + "</p>", fv::itemfile::kDescriptionTag);
        bytes.push_back(0x0A);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

long ResidentKiB() {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts what the page builder sends, as a viewer that shows nothing.
struct CountingSink : fv::PageSink {
    void clearPage() override {}
    void addText(std::u16string_view fragment) override {
        ++fragments;
        units += fragment.size();
    }
    void endOfSource() override {}
    int fragments = 0;
    std::size_t units = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The longest time the window's event loop took to come round while work runs: a timer asks every 5 ms.
class LoopGapMeter {
  public:
    LoopGapMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start(5);
    }
    double longestMs() const { return longest_; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    double longest_ = 0;
};

// The ten channels, all of whose items have the word "story", searched from the window in both layout
// modes; the index is made before the clock starts.
void MeasureSearch(fv::ui::MainWindow& window, fv::ui::CataloguePanes& panes) {
    fv::ChannelCatalogue& catalogue = window.catalogue();
    fv::SearchItems(fv::SearchedChannelsOf(catalogue), fv::SearchRequest{u"nothing", std::nullopt, false});
    for (const int mode : {2, 1}) {
        window.switchMode(mode);
        panes.showChannel(0);
        QTest::qWait(600);
        std::vector<double> answers;
        std::vector<double> gaps;
        for (int run = 0; run < 3; ++run) {
            panes.search(QStringLiteral("story"));
            QElapsedTimer clock;
            clock.start();
            LoopGapMeter meter;
            while (panes.searchTitle() != QStringLiteral("Search: story") && clock.elapsed() < 60'000)
                QTest::qWait(1);
            answers.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            QTest::qWait(1000); // the page or list settles
            gaps.push_back(meter.longestMs());
            panes.showChannel(0);
            QTest::qWait(600);
        }
        std::printf("search found in %d items, layout mode %d: shown after median %.0f ms, longest wait of the "
                    "window %.0f ms (median of 3)\n",
                    kItems * kSearchedChannels, mode,
                    Median(answers), Median(gaps));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto root = std::filesystem::temp_directory_path() / ("fv-panes-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
    QApplication application(argc, argv);
    {
        fv::AppSettings settings;
        fv::SetDefaultSettings(settings);
        settings.layoutMode = 1;
        settings.markReadEnabled = 0;
        fv::SaveSettings(settings);
        auto catalogue = fv::CreateCatalogue(settings);
        // The first channel is the big one; the others are copies of it for the search.
        for (int k = 0; k < kSearchedChannels; ++k) {
            const std::string number = k == 0 ? std::string() : " " + std::to_string(k);
            fv::AddImportedChannel(*catalogue, u"", fv::utf8Decode("Big channel" + number),
                                   fv::utf8Decode("http://example.com/feed" + number));
            const auto path =
                fv::ChannelItemsPath(fv::GetContentLocation(), catalogue->channels.back().folderName);
            std::filesystem::create_directories(path.parent_path());
            if (k == 0)
                WriteItems(path);
            else
                std::filesystem::copy_file(
                    fv::ChannelItemsPath(fv::GetContentLocation(), catalogue->channels[0].folderName), path);
        }
        const auto path = fv::ChannelItemsPath(fv::GetContentLocation(), catalogue->channels[0].folderName);
        fv::SaveChannels(*catalogue);
        std::printf("items_info.dt: %d items, %.1f MB\n", kItems,
                    static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    }
    const long before = ResidentKiB();
    {
        fv::ui::MainWindow window(fv::ui::ProfileNamed(QStringLiteral("vga")));
        window.show();
        QApplication::processEvents();
        auto& panes = dynamic_cast<fv::ui::CataloguePanes&>(window.panes());

        std::vector<double> pageTimes;
        for (int run = 0; run < 3; ++run) {
            QTest::qWait(600); // past the channel page's throttle
            QElapsedTimer clock;
            clock.start();
            panes.showChannel(0);
            QApplication::processEvents();
            pageTimes.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("channel page, build and show: median %.0f ms of 3 (%zu units)\n", Median(pageTimes),
                    static_cast<std::size_t>(panes.preview().page().size()));
        {
            // The page alone, without the viewer: reading the descriptions and assembling the fragments.
            CountingSink sink;
            fv::ChannelCatalogue& catalogue = window.catalogue();
            const auto path =
                fv::ChannelItemsPath(fv::GetContentLocation(), catalogue.channels[0].folderName);
            QElapsedTimer build;
            build.start();
            const fv::ItemFileDescriptions descriptions(path);
            fv::SendChannelPage(
                sink, catalogue.items, [&descriptions](std::int32_t offset) { return descriptions(offset); },
                true);
            std::printf("channel page, built alone: %.0f ms in %d fragments\n",
                        static_cast<double>(build.nsecsElapsed()) / 1e6, sink.fragments);
        }

        window.switchMode(2);
        QApplication::processEvents();
        fv::ui::ItemList& list = panes.itemList();
        QElapsedTimer clock;
        clock.start();
        int steps = 0;
        for (int offset = 0; offset <= list.scrollRange(); offset += list.rowHeight(), ++steps) {
            list.verticalScrollBar()->setValue(offset);
            list.viewport()->repaint();
        }
        const double scrollMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        std::printf(
            "item list, top to bottom a row at a time: %d painted steps in %.0f ms (%.2f ms a step)\n", steps,
            scrollMs, scrollMs / std::max(1, steps));
        std::printf("memory: resident %ld KiB before the window, %ld KiB after; peak %ld KiB\n", before,
                    ResidentKiB(), PeakKiB());
        MeasureSearch(window, panes);
        window.shutDown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
