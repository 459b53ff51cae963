// The channel tree at a large size: 10,000 channels in 100 groups, the real main window in layout mode 1
// (the tree beside the preview) on Qt's offscreen platform, on a device root of its own. Prints the
// longest single step of each thing a user does to the tree, since a step is what the user waits for:
// the window's start, scrolling a page at a time (each step painted), collapsing and expanding a group,
// renaming a channel (and, beside it, building the whole tree, which a rename used to do), and the
// announcements a refresh of all sends the window for 1,000 channels.
#include "store/AppSettings.h"
#include "store/Catalogue.h"
#include "store/CatalogueStorage.h"
#include "store/ChannelRecords.h"
#include "text/CodePages.h"
#include "ui/common/Commands.h"
#include "ui/common/DisplayProfile.h"
#include "ui/frame/MainWindow.h"
#include "ui/panes/CatalogueModel.h"
#include "ui/panes/CataloguePanes.h"
#include "ui/panes/ChannelTree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kChannels = 10'000;
constexpr int kGroups = 100;
constexpr int kRefreshedChannels = 1'000;

double Milliseconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The longest of count runs of step, each followed by the events it left (its painting included).
template <typename Step>
double LongestStep(int count, Step&& step) {
    double longest = 0;
    for (int k = 0; k < count; ++k) {
        QElapsedTimer clock;
        clock.start();
        step(k);
        QApplication::processEvents();
        longest = std::max(longest, Milliseconds(clock));
    }
    return longest;
}

void StoreCatalogue() {
    fv::AppSettings settings;
    fv::SetDefaultSettings(settings);
    settings.layoutMode = 1;
    settings.customSort = 1;
    settings.markReadEnabled = 0;
    fv::SaveSettings(settings);
    fv::ChannelCatalogue catalogue{settings};
    for (int group = 0; group < kGroups; ++group)
        catalogue.groups.push_back({group + 1, u"Group " + fv::utf8Decode(std::to_string(group))});
    for (int index = 0; index < kChannels; ++index) {
        fv::ChannelRecord channel;
        fv::InitChannelRecord(channel);
        const std::u16string number = fv::utf8Decode(std::to_string(index + 1));
        channel.groupId = index % (kGroups + 1); // every 101st channel belongs to no group
        channel.title = u"Channel with a title of some length " + number;
        channel.folderName = u"channel" + number;
        channel.url = u"http://feeds.example.com/" + number + u"/rss.xml";
        channel.allRead = index % 3 == 0;
        catalogue.channels.push_back(std::move(channel));
    }
    if (!fv::SaveGroups(catalogue) || !fv::SaveChannels(catalogue))
        std::abort();
}

} // namespace

int main(int argc, char* argv[]) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto root = std::filesystem::temp_directory_path() / ("fv-tree-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    setenv("FEEDVOLTA_DEVICE_ROOT", root.c_str(), 1);
    QApplication application(argc, argv);
    StoreCatalogue();
    {
        QElapsedTimer start;
        start.start();
        fv::ui::MainWindow window(fv::ui::ProfileNamed(QStringLiteral("vga")));
        window.show();
        QApplication::processEvents();
        std::printf("%d channels in %d groups: window shown after %.0f ms\n", kChannels, kGroups,
                    Milliseconds(start));
        auto& panes = dynamic_cast<fv::ui::CataloguePanes&>(window.panes());
        fv::ui::ChannelTree& tree = panes.tree();
        fv::ui::CatalogueModel& model = panes.model();

        QScrollBar* bar = tree.verticalScrollBar();
        const int pages = bar->maximum() / std::max(1, bar->pageStep()) + 1;
        const double scroll = LongestStep(pages, [&](int page) {
            bar->setValue(page * bar->pageStep());
            tree.viewport()->repaint();
        });
        std::printf("tree, top to bottom a page at a time: %d painted steps, longest %.1f ms\n", pages, scroll);

        const double expand = LongestStep(20, [&](int k) {
            QTreeWidgetItem* group = tree.topLevelItem(k / 2);
            group->setExpanded(!group->isExpanded());
        });
        std::printf("collapsing and expanding a group of %d channels: longest %.1f ms\n", kChannels / (kGroups + 1),
                    expand);

        const double rename = LongestStep(10, [&](int k) {
            model.renameChannel(k * 997, u"Renamed " + fv::utf8Decode(std::to_string(k)));
        });
        const double rebuild = LongestStep(3, [&](int) { tree.rebuild(); });
        std::printf("renaming a channel: longest %.1f ms (the whole tree built again: %.1f ms)\n", rename,
                    rebuild);

        const double refreshed = LongestStep(kRefreshedChannels, [&](int k) {
            window.dispatch(fv::ui::command::ChannelRefreshed, k * (kChannels / kRefreshedChannels));
        });
        std::printf("a refreshed channel announced to the window, %d times: longest %.1f ms\n",
                    kRefreshedChannels, refreshed);
        window.shutDown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
