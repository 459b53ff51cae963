/*
 * Checks how feed items are turned into HTML for a single item, a whole channel, a channel sent in
 * slices, and the reader. An item holds only the offset of its description, and the builders ask a
 * callable for the text at that offset, which may give nothing. A RecordingSink keeps the
 * fragments and counts the ends and clears, so the tests can judge the joined text apart from how
 * it was cut. The last test replaces the prepared descriptions with ones read from an item file.
 */
#include "view/ItemPages.h"

#include "ItemFileBuilder.h"
#include "RecordingSink.h"
#include "TempDir.h"
#include "feed/FeedDate.h"
#include "store/ItemFiles.h"
#include "text/CodePages.h"
#include "view/ItemFileDescriptions.h"
#include "view/PageFragments.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using namespace fv;

// Comparing and printing in UTF-8 keeps the text readable when an expectation fails.
std::string Utf8(std::u16string_view text) {
    return utf8Encode(text);
}

// How many times the part occurs, without overlaps.
std::size_t Count(std::u16string_view text, std::u16string_view part) {
    // The search goes on behind each hit, so "aa" is found twice in "aaaa". The part must not be
    // empty, since its length is what moves the search forward.
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::u16string_view::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Descriptions by offset, as the item file would give them.
struct TextDescriptions {
    // An offset without a text gives nothing, which is how the tests play a description that
    // cannot be read.
    std::optional<std::u16string> operator()(std::int32_t offset) const {
        const auto found = texts.find(offset);
        if (found == texts.end())
            return std::nullopt;
        return found->second;
    }
    std::map<std::int32_t, std::u16string> texts;
};

// A part given as nullopt is missing from the item. The tests pass offset 0 for an item without a
// description.
FeedItem MakeItem(std::optional<std::u16string> title, std::optional<std::u16string> link,
                  std::optional<std::u16string> date, std::int32_t descriptionOffset) {
    FeedItem item;
    item.title = std::move(title);
    item.link = std::move(link);
    item.date = std::move(date);
    item.descriptionOffset = descriptionOffset;
    return item;
}

// The expected date comes from FormatItemDate itself, so the tests fix where the date stands on
// the page and not how it is written.
std::u16string DisplayDate(std::u16string_view stored) {
    SystemTime cache{};
    std::u16string display;
    EXPECT_TRUE(FormatItemDate(stored, cache, display));
    return display;
}

const std::u16string kDate = u"Sun, 15 Jan 2006 10:20:30 +0300";

TEST(ItemPage, FullItemIsStyleTitleDateDescriptionAndLinkThenTheEnd) {
    TextDescriptions descriptions{{{40, u"<p>Body <img src=\"-?-1_0.jpg\"></p>"}}};
    FeedItem item = MakeItem(u"Title", u"http://example.com/a", kDate, 40);
    RecordingSink sink;
    SendItemPage(sink, item, descriptions);

    ASSERT_FALSE(sink.fragments.empty());
    // The style arrives as a fragment of its own here, while a small channel page has it in its
    // single fragment.
    EXPECT_EQ(sink.fragments.front(), page::kStyle);
    const std::u16string expected = std::u16string(page::kStyle) + u"<B>Title</B><BR />" +
                                    u"<SMALL><SPAN style=\"color:#A2A2A2\">" + DisplayDate(kDate) +
                                    u"</SPAN></SMALL><BR />" + u"<p>Body <img src=\"-?-1_0.jpg\"></p>" +
                                    u"<BR />" + u"<A href=\"http://example.com/a\">Read More Online...</A>";
    EXPECT_EQ(Utf8(sink.joined()), Utf8(expected));
    // The builder ends the page exactly once and leaves clearing to its caller.
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(sink.clears, 0);
}

TEST(ItemPage, MissingPartsLeaveTheirLinesOut) {
    struct Case {
        const char* name;
        FeedItem item;
        // Whether each part is expected on the page, in the order date, link, title, description.
        bool date, link, title, description;
    };
    Case cases[] = {
        {"no date", MakeItem(u"T", u"http://x/", std::nullopt, 40), false, true, true, true},
        {"date that does not convert", MakeItem(u"T", u"http://x/", u"yesterday", 40), false, true, true,
         true},
        {"no link", MakeItem(u"T", std::nullopt, kDate, 40), true, false, true, true},
        {"no title", MakeItem(std::nullopt, u"http://x/", kDate, 40), true, true, false, true},
        {"no description", MakeItem(u"T", u"http://x/", kDate, 0), true, true, true, false},
        {"description unreadable", MakeItem(u"T", u"http://x/", kDate, 99), true, true, true, false},
    };
    // Only offset 40 has a text, so 99 stands for a description that should be there but cannot be
    // read. It is left out just like the one at offset 0.
    const TextDescriptions descriptions{{{40, u"DESC"}}};
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecordingSink sink;
        SendItemPage(sink, test.item, descriptions);
        const std::u16string page = sink.joined();
        EXPECT_EQ(page.find(u"<SMALL>") != std::u16string::npos, test.date);
        EXPECT_EQ(page.find(u"Read More Online...") != std::u16string::npos, test.link);
        EXPECT_EQ(page.find(u"<B>") != std::u16string::npos, test.title);
        // The description is looked for together with the break behind it.
        EXPECT_EQ(page.find(u"DESC<BR />") != std::u16string::npos, test.description);
        EXPECT_EQ(sink.ends, 1);
    }
}

// Feed text must stay text: a title, a date or a link address can never open a tag or leave its attribute.
TEST(ItemPage, FeedTextIsEscapedAndDescriptionsStayMarkup) {
    // The description holds both a tag and a bare ampersand, and both must reach the page
    // unchanged.
    const TextDescriptions descriptions{{{8, u"<b>bold</b> & more"}}};
    FeedItem item =
        MakeItem(u"a<script>x</script> & \"q\" 'r'", u"http://e.com/?a=1&b=\"><img src=x>", kDate, 8);
    RecordingSink sink;
    SendItemPage(sink, item, descriptions);
    const std::u16string page = sink.joined();
    // In the title the angle brackets, the ampersand and both kinds of quotes become entities, so
    // the script tag is shown as text.
    EXPECT_NE(page.find(u"<B>a&lt;script&gt;x&lt;/script&gt; &amp; &quot;q&quot; &#39;r&#39;</B>"),
              std::u16string::npos)
        << Utf8(page);
    // The quote in the address would end the href attribute and let the img tag begin; as &quot;
    // it stays part of the address.
    EXPECT_NE(page.find(u"<A href=\"http://e.com/?a=1&amp;b=&quot;&gt;&lt;img src=x&gt;\">"),
              std::u16string::npos)
        << Utf8(page);
    EXPECT_EQ(page.find(u"<script>"), std::u16string::npos);
    EXPECT_NE(page.find(u"<b>bold</b> & more<BR />"), std::u16string::npos);

    // The reader page is built by another function, so its escaping is checked separately.
    const std::u16string reader = BuildReaderPage(item, descriptions);
    EXPECT_EQ(reader.find(u"<script>"), std::u16string::npos);
    EXPECT_EQ(reader.find(u"<img src=x>"), std::u16string::npos);
}

TEST(ChannelPage, ItemsAreSeparatedByRulesWithNoneAfterTheLast) {
    const TextDescriptions descriptions{{{10, u"one"}, {20, u"two"}}};
    // The three items differ in their parts: A has all of them, B has no link and no date, C has
    // no description and no date.
    FeedItemList items{MakeItem(u"A", u"http://a/", kDate, 10),
                       MakeItem(u"B", std::nullopt, std::nullopt, 20),
                       MakeItem(u"C", u"http://c/", std::nullopt, 0)};
    RecordingSink sink;
    SendChannelPage(sink, items, descriptions, true);
    const std::u16string page = sink.joined();
    EXPECT_EQ(sink.fragments.size(), 1u);
    EXPECT_EQ(sink.ends, 1);
    // Three items need two rules. The rule goes between items whatever the one before it ends
    // with: a link for A, a break for B.
    EXPECT_EQ(Count(page, page::kRule), 2u);
    EXPECT_FALSE(page.ends_with(page::kRule));
    EXPECT_TRUE(page.starts_with(page::kStyle));
    EXPECT_EQ(Count(page, page::kStyle), 1u);
    EXPECT_NE(page.find(u"<B>A</B><BR />"), std::u16string::npos);
    EXPECT_NE(
        page.find(
            u"one<BR /><A href=\"http://a/\">Read More Online...</A><HR /><B>B</B><BR />two<BR /><HR />"),
        std::u16string::npos)
        << Utf8(page);
    EXPECT_TRUE(page.ends_with(u"<A href=\"http://c/\">Read More Online...</A>"));
}

TEST(ChannelPage, PageBeyondTheBufferArrivesInFragmentsAndWhole) {
    TextDescriptions descriptions;
    FeedItemList items;
    std::u16string expected(page::kStyle);
    for (int i = 0; i < 150; ++i) {
        // 1,234 units each, so that blocks of 500 and the buffer's edge fall at odd places.
        std::u16string description(1234, static_cast<char16_t>(u'a' + i % 26));
        description.front() = u'<';
        // Neighbouring items use different letters, so a piece that was lost, repeated or swapped
        // shows in the comparison.
        descriptions.texts[100 + i] = description;
        const std::u16string title = u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        items.push_back(MakeItem(title, std::nullopt, std::nullopt, 100 + i));
        expected += u"<B>" + title + u"</B><BR />" + description + u"<BR />";
        if (i + 1 < 150)
            expected += page::kRule;
    }
    RecordingSink sink;
    SendChannelPage(sink, items, descriptions, true);
    // The descriptions alone come to 150 times 1,234, or 185,100 units, which must take more than
    // two fragments. Each has to stay strictly below the buffer size, and joined they must give
    // the page without a gap at the cuts.
    EXPECT_GT(sink.fragments.size(), 2u);
    for (const auto& fragment : sink.fragments)
        EXPECT_LT(fragment.size(), page::kPageBufferUnits);
    EXPECT_EQ(sink.joined(), expected);
    EXPECT_EQ(sink.ends, 1);
}

// Slices of any size make the same page as the whole build, each a run of whole items with the end only
// after the last, and a list that shrank between two slices ends the page where it now ends.
TEST(ChannelPage, SlicesJoinIntoTheWholePageItemByItem) {
    TextDescriptions descriptions;
    FeedItemList items;
    for (int i = 0; i < 40; ++i) {
        // The descriptions grow from 100 to 3,883 units, so the slices end at uneven distances.
        descriptions.texts[100 + i] = std::u16string(100 + 97 * i, static_cast<char16_t>(u'a' + i % 26));
        items.push_back(MakeItem(u"Item " + utf8Decode(std::to_string(i)), u"http://x/", kDate, 100 + i));
    }
    RecordingSink whole;
    SendChannelPage(whole, items, descriptions, true);

    for (const std::size_t units : {std::size_t{1}, std::size_t{800}, std::size_t{16000}, page::kPageBufferUnits * 3}) {
        SCOPED_TRACE(units);
        ChannelPageSlices slices;
        RecordingSink sink;
        int count = 0;
        // The slices object remembers the next item between calls. The call that sends the last
        // item still returns true; the one after it returns false, which ends the loop.
        while (slices.sendSlice(sink, items, descriptions, units)) {
            ++count;
            // The end has to come in the same call that makes the page whole, neither earlier nor
            // in an extra call.
            EXPECT_EQ(sink.ends, slices.whole() ? 1 : 0);
            // A slice ends between items: after a rule, or at the end of the page.
            const std::u16string sofar = sink.joined();
            EXPECT_TRUE(slices.whole() || sofar.ends_with(page::kRule));
        }
        EXPECT_EQ(sink.joined(), whole.joined());
        EXPECT_EQ(sink.ends, 1);
        for (const auto& fragment : sink.fragments)
            EXPECT_LT(fragment.size(), page::kPageBufferUnits);
        // A slice holds at least one whole item however small the limit, so a limit of 1 gives one
        // slice for each of the 40 items.
        if (units == 1) {
            EXPECT_EQ(count, 40);
        }
        // The descriptions add up to 79,660 units and the other parts add little, so a limit above
        // 160,000 takes the whole page at once.
        if (units > 40 * 4000) {
            EXPECT_EQ(count, 1);
        }
    }

    ChannelPageSlices slices;
    RecordingSink sink;
    ASSERT_TRUE(slices.sendSlice(sink, items, descriptions, 1));
    ASSERT_TRUE(slices.sendSlice(sink, items, descriptions, 1));
    // Two items have been sent when the list shrinks to one, so the position is already past its
    // end. The next call adds no item but still ends the page and returns true; only the call
    // after that returns false.
    items.resize(1);
    EXPECT_TRUE(slices.sendSlice(sink, items, descriptions, 1));
    EXPECT_TRUE(slices.whole());
    EXPECT_EQ(sink.ends, 1);
    EXPECT_FALSE(slices.sendSlice(sink, items, descriptions, 1));
    // What was sent before the list shrank is not taken back.
    EXPECT_EQ(Count(sink.joined(), u"<B>Item "), 2u);
}

// The page builders keep every fragment within the buffer themselves, however long a feed's title, link or
// description is: nothing else may be relied on to have cut them.
TEST(Pages, PartsLongerThanTheBufferArriveInFragmentsThatFitAndJoinWhole) {
    // Two buffers and 17 units need at least three fragments, as each must be shorter than the
    // buffer. The letter x is not escaped, so the text can be found again at its full length.
    const std::u16string huge(2 * page::kPageBufferUnits + 17, u'x');
    struct Case {
        const char* name;
        FeedItem item;
        std::u16string description;
    };
    const Case cases[] = {
        {"title", MakeItem(huge, u"http://x/", std::nullopt, 40), u"d"},
        {"link", MakeItem(u"t", huge, std::nullopt, 40), u"d"},
        {"description", MakeItem(u"t", u"http://x/", std::nullopt, 40), huge},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const TextDescriptions descriptions{{{40, test.description}}};
        FeedItem item = test.item;
        RecordingSink itemSink;
        SendItemPage(itemSink, item, descriptions);
        // The three items share one offset, so the same description is asked for and sent three
        // times.
        FeedItemList items(3, test.item);
        RecordingSink channelSink;
        SendChannelPage(channelSink, items, descriptions, true);
        for (const RecordingSink* sink : {&itemSink, &channelSink}) {
            for (const auto& fragment : sink->fragments)
                EXPECT_LT(fragment.size(), page::kPageBufferUnits);
            EXPECT_EQ(sink->ends, 1);
        }
        // Finding the long text whole in the joined page shows that nothing was lost or put in
        // between where it was cut.
        EXPECT_EQ(Count(itemSink.joined(), huge), 1u);
        EXPECT_EQ(Count(channelSink.joined(), huge), 3u);
    }
}

TEST(ChannelPage, EmptyChannelShowsTheGreyNoticeAndNoChannelsShowNothing) {
    FeedItemList none;
    RecordingSink withChannels;
    // No descriptions are needed as there is no item to ask for one. The last argument tells
    // whether there are channels at all: with true the notice is sent and the page ended, with
    // false the sink receives nothing, not even an end.
    SendChannelPage(withChannels, none, {}, true);
    const std::vector<std::u16string> expected{std::u16string(page::kEmpty1), std::u16string(page::kEmpty2),
                                               u"No feeds in selected channel", std::u16string(page::kEmpty3),
                                               std::u16string(page::kEmpty4)};
    // The fragments are compared one by one, so the notice must arrive as exactly these five
    // pieces.
    EXPECT_EQ(withChannels.fragments, expected);
    EXPECT_EQ(withChannels.ends, 1);

    RecordingSink withoutChannels;
    SendChannelPage(withoutChannels, none, {}, false);
    EXPECT_TRUE(withoutChannels.fragments.empty());
    EXPECT_EQ(withoutChannels.ends, 0);
}

TEST(ReaderPage, DescriptionSitsBetweenBreaksAndIsNeverCut) {
    const std::u16string longText(100000, u'x');
    const TextDescriptions descriptions{{{4, longText}}};
    FeedItem item = MakeItem(u"T", u"http://t/", std::nullopt, 4);
    // The reader page is returned as one string and does not pass through a sink, so even 100,000
    // units stay in one piece. The title brings its own break, hence the two before the
    // description.
    const std::u16string page = BuildReaderPage(item, descriptions);
    EXPECT_EQ(page, std::u16string(page::kStyle) + u"<B>T</B><BR /><BR />" + longText +
                        u"<BR /><BR /><A href=\"http://t/\">Read More Online...</A>");

    EXPECT_EQ(BuildEmptyReaderPage(false), u"");
    // The notice differs from that of the channel page only in its second piece, which is the
    // reader's own.
    EXPECT_EQ(BuildEmptyReaderPage(true), std::u16string(page::kEmpty1) +
                                              std::u16string(page::kEmpty2Reader) +
                                              u"No feeds in selected channel" +
                                              std::u16string(page::kEmpty3) + std::u16string(page::kEmpty4));
}

TEST(ItemFileDescriptionsTest, ReadsTheStoredDescriptionsAndNothingFromAMissingFile) {
    TempDir folder;
    const auto path = folder / "items_info.dt";
    WriteItemFile(path, 2,
                  {TestItem{u"First", u"http://1/", std::nullopt, u"<i>one</i>", 0, 0},
                   TestItem{u"Second", std::nullopt, std::nullopt, std::nullopt, 1, 0}});
    FeedItemList items;
    // Loading the list gives the items the offsets at which this file holds their descriptions, so
    // both have to come from the same file.
    ASSERT_TRUE(LoadItemList(items, path));
    ASSERT_EQ(items.size(), 2u);
    {
        const ItemFileDescriptions descriptions(path);
        RecordingSink sink;
        // The lambda holds the descriptions by reference, so they must outlive the call.
        SendChannelPage(
            sink, items, [&descriptions](std::int32_t offset) { return descriptions(offset); }, true);
        EXPECT_NE(sink.joined().find(u"<i>one</i><BR /><A href=\"http://1/\">"), std::u16string::npos);
    }
    const ItemFileDescriptions missing(folder / "gone.dt");
    // The offset is good for the file written above, so only the missing file accounts for getting
    // nothing. Making the object for such a file succeeds; the absence shows when a text is asked
    // for.
    EXPECT_FALSE(missing(items[0].descriptionOffset));
}

} // namespace
