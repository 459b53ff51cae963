/*
 * Checks the text and bar arithmetic behind a refresh display, then the life of a run: what it
 * reports to its observer, how it is shown on request and how it is cancelled. showCurrentRun and
 * cancelCurrentRun take no run argument, so they find the live one through shared state, and a run
 * left alive by one test would affect the next.
 */
#include "net/RefreshRun.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace fv {
namespace {

TEST(ReceivedSizeTextTest, KilobytesUpTo9999ThenThousandsOfThem) {
    const std::pair<std::int64_t, std::u16string_view> cases[] = {
        {0, u"0 Kb"},           {1023, u"0 Kb"},
        {1024, u"1 Kb"},        {10'239'999, u"9999 Kb"},
        {10'240'000, u"10 Mb"}, {1'048'576'000, u"1024 Mb"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(receivedSizeText(bytes), text) << bytes;
}

TEST(FilledProgressCellsTest, StandsForTheShareOfChannelsDone) {
    EXPECT_EQ(filledProgressCells(2, 4), 13);
    EXPECT_EQ(filledProgressCells(1, 3), 8);
    EXPECT_EQ(filledProgressCells(4, 4), kProgressBarCells);
    // A total of zero must give an empty bar, not a division by zero.
    EXPECT_EQ(filledProgressCells(0, 0), 0);
}

class RecordingObserver : public RefreshRunObserver {
  public:
    void showRun(RefreshRun&) override { events.push_back("show"); }
    void runChanged(const RefreshRun& run) override {
        events.push_back("changed " + std::to_string(run.doneCount()) + "/" +
                         std::to_string(run.targetCount()));
    }
    void runEnded(const RefreshRun&) override { events.push_back("ended"); }

    std::vector<std::string> events;
};

TEST(RefreshRunTest, TellsItsObserverWhatChangesUntilItEnds) {
    HttpFetcher fetcher;
    RecordingObserver observer;
    {
        RefreshRun run(fetcher, &observer, false);
        run.setTargetCount(2);
        run.setStatus(u"Channel", "channel1/favicon.ico");
        run.countDone();
        EXPECT_EQ(run.status().title, u"Channel");
        EXPECT_EQ(run.status().iconPath, "channel1/favicon.ico");
    }
    // Construction gives "show", each of the three calls one "changed", and the destructor
    // "ended", so the list is compared only after the inner scope closes.
    const std::vector<std::string> expected = {"show", "changed 0/2", "changed 0/2", "changed 1/2", "ended"};
    EXPECT_EQ(observer.events, expected);
}

TEST(RefreshRunTest, AHiddenRunIsShownOnlyWhenAskedAgain) {
    HttpFetcher fetcher;
    RecordingObserver observer;
    EXPECT_FALSE(showCurrentRun(false));
    {
        RefreshRun run(fetcher, &observer, true);
        EXPECT_TRUE(observer.events.empty());
        // True means a run exists, not that it was shown; the argument true leaves it hidden.
        EXPECT_TRUE(showCurrentRun(true));
        EXPECT_TRUE(observer.events.empty());
        EXPECT_TRUE(showCurrentRun(false));
        EXPECT_EQ(observer.events, std::vector<std::string>{"show"});
    }
    EXPECT_FALSE(showCurrentRun(false));
}

TEST(RefreshRunTest, StoppingTheCurrentRunSetsTheCancelByteTheFetcherPolls) {
    HttpFetcher fetcher;
    cancelCurrentRun(); // no run: nothing to stop
    std::optional<RefreshRun> run(std::in_place, fetcher, nullptr, true);
    fetcher.setCancelFlag(&run->cancelFlag());
    EXPECT_FALSE(fetcher.cancelled());
    cancelCurrentRun();
    EXPECT_TRUE(run->cancelRequested());
    EXPECT_TRUE(fetcher.cancelled());
    run->clearCancel();
    EXPECT_FALSE(fetcher.cancelled());
    // The fetcher holds a pointer into the run, which is destroyed first, being declared later.
    fetcher.setCancelFlag(nullptr);
}

} // namespace
} // namespace fv
