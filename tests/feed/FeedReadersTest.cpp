/*
 * Runs the feed readers on small documents in temporary channel folders and checks the item files
 * they leave. A reader takes channel.xml and writes the new-items file beside it; MergeNewItems
 * then brings that into the items-info file, against which a later reading decides what is already
 * known. Tests that read twice therefore merge in between. The first tests call the RSS or Atom
 * reader directly, the later ones go through ReadChannelDocument, which tries the readers in turn.
 */
#include "feed/FeedReaders.h"

#include "TempDir.h"
#include "feed/AtomReader.h"
#include "feed/RssReader.h"
#include "store/ItemFileFormat.h"
#include "store/ItemFiles.h"
#include "store/ItemMerge.h"
#include "store/NewItemsFile.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fv {
namespace {

// The first item holds a picture and the second none, and both have a link and a description, so
// tests can tell them apart by title, address or text.
constexpr const char* kTwoItems = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Two</title>
<item><title>One</title><link>http://e/1</link><description>first <img src="http://e/1.jpg"></description></item>
<item><title>Two</title><link>http://e/2</link><description>second</description></item>
</channel></rss>
)";

// Records what the readers ask of the network, and cancels after a number of picture loads.
class RecordingLoader : public ItemImageLoader {
  public:
    bool cancelled() const override { return cancel_; }
    // The description is changed in place. The added mark lets a test see that the reader stores
    // the text as the loader left it, not as it stood in the document.
    void loadItemImages(std::u16string& description, const std::filesystem::path&) override {
        descriptions.push_back(description);
        description += u" [loaded]";
        // With cancelAfter at 1 the first call brings it to 0 and sets the flag, so the cancel
        // arrives while an item is being handled.
        if (--cancelAfter == 0)
            cancel_ = true;
    }
    std::vector<std::u16string> descriptions;
    // Starting at -1, the count moves away from zero, so by default nothing is cancelled.
    int cancelAfter = -1;

  private:
    std::atomic<bool> cancel_ = false;
};

// The reading keeps only a pointer, so the loader must outlive every use of the reading.
FeedReading LoadingImagesWith(ItemImageLoader& loader) {
    FeedReading reading;
    reading.loadImages = true;
    reading.loader = &loader;
    return reading;
}

// A channel folder of its own for each test or case, so that items known from one do not count as
// known in another.
class Channel {
  public:
    // The temporary directory is a member and so exists before this body runs and makes the
    // channel folder inside it.
    Channel() { std::filesystem::create_directory(folder()); }
    std::filesystem::path folder() const { return dir_ / "channel3"; }
    std::filesystem::path document() const { return folder() / "channel.xml"; }
    std::filesystem::path newItems() const { return folder() / itemfile::kNewItemsName; }
    std::filesystem::path itemsInfo() const { return folder() / itemfile::kItemsInfoName; }

    // Replaces the document of an earlier call but leaves the item files in place, which is what
    // makes a second reading meaningful. It calls the RSS reader alone.
    ReadOutcome read(std::string_view xml, FeedReading& reading) {
        WriteFileBytes(document(), xml);
        return ReadRssDocument(document(), reading);
    }
    FeedItemList load(const std::filesystem::path& path) const {
        FeedItemList items;
        LoadItemList(items, path);
        return items;
    }

  private:
    TempDir dir_;
};

TEST(RssRootTag, IsTheRssElementWithOrWithoutAVersion) {
    EXPECT_TRUE(IsRssRootTag("<rss version=\"2.0\">"));
    EXPECT_TRUE(IsRssRootTag("<rss xmlns:dc=\"x\" version=\"0.91\">"));
    EXPECT_TRUE(IsRssRootTag("<rss>"));
    EXPECT_TRUE(IsRssRootTag("<rss version>"));
    // A colon after "rss" makes it a namespace prefix and a different element, so matching the
    // first letters is not enough.
    EXPECT_FALSE(IsRssRootTag("<rss:channel>"));
    EXPECT_FALSE(IsRssRootTag("<rdf:RDF version=\"1\">"));
}

TEST(RssReader, ASecondReadingOfTheSameDocumentFindsNoNewItemsInEveryMode) {
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Channel channel;
        FeedReading first;
        first.mode = mode;
        ASSERT_EQ(channel.read(kTwoItems, first), ReadOutcome::Accepted);
        EXPECT_EQ(first.newItems, 2);
        // Until this merge the items stand only in the new-items file; the second reading is to
        // find them in the items-info file.
        MergeNewItems(channel.itemsInfo(), mode, false);

        FeedReading second;
        second.mode = mode;
        ASSERT_EQ(channel.read(kTwoItems, second), ReadOutcome::Accepted);
        EXPECT_FALSE(second.hasNewItems);
        // The count in the file's header is of new items, not of records: in Synchronize mode it
        // is 0 although two records follow.
        EXPECT_EQ(ReadItemFileCount(channel.newItems()), 0);
        FeedItemList kept = channel.load(channel.newItems());
        if (mode == RefreshMode::Synchronize) {
            // Synchronisation needs every item of the document, known ones without their description.
            ASSERT_EQ(kept.size(), 2u);
            EXPECT_EQ(kept[0].title, u"One");
            // Offset 0 means that no description was stored for this record.
            EXPECT_EQ(kept[0].descriptionOffset, 0);
        } else {
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST(RssReader, LoadsPicturesOfNewItemsOnlyAndStopsWhenCancelled) {
    Channel channel;
    RecordingLoader loader;
    FeedReading reading = LoadingImagesWith(loader);
    ASSERT_EQ(channel.read(kTwoItems, reading), ReadOutcome::Accepted);
    // The loader is asked for each new item, also for the second, whose description has no
    // picture.
    EXPECT_EQ(loader.descriptions,
              (std::vector<std::u16string>{u"first <img src=\"http://e/1.jpg\">", u"second"}));
    MergeNewItems(channel.itemsInfo(), RefreshMode::Synchronize, false);
    FeedItemList items = channel.load(channel.itemsInfo());
    ASSERT_EQ(items.size(), 2u);
    // The item is followed through the merge to see that the loader's change survives it.
    EXPECT_EQ(ReadItemDescription(channel.itemsInfo(), items[1].descriptionOffset), u"second [loaded]");

    RecordingLoader again;
    FeedReading second = LoadingImagesWith(again);
    ASSERT_EQ(channel.read(kTwoItems, second), ReadOutcome::Accepted);
    // Both items are known after the merge, so the loader must not be called once.
    EXPECT_TRUE(again.descriptions.empty());

    // A fresh channel is needed here: in the first one the items are known, the loader would not
    // be called and nothing would cancel.
    Channel cancelled;
    RecordingLoader cancelling;
    cancelling.cancelAfter = 1;
    FeedReading third = LoadingImagesWith(cancelling);
    EXPECT_EQ(cancelled.read(kTwoItems, third), ReadOutcome::Cancelled);
    // The item whose picture download saw the cancel is dropped; the header stays well-formed.
    EXPECT_EQ(ReadItemFileCount(cancelled.newItems()), 0);
    EXPECT_TRUE(cancelled.load(cancelled.newItems()).empty());
}

TEST(RssReader, ChannelTitleIsCutTo99CharactersAndTakenOnlyWhenAsked) {
    Channel channel;
    std::string xml = "<rss version=\"2.0\"><channel><title>" + std::string(120, 'T') +
                      "</title><item><title>i</title></item></channel></rss>";
    FeedReading asked;
    asked.wantTitle = true;
    ASSERT_EQ(channel.read(xml, asked), ReadOutcome::Accepted);
    EXPECT_EQ(asked.title, std::u16string(99, u'T'));
    FeedReading notAsked;
    // The same document is read again without asking, so the empty title can only come from the
    // missing request.
    ASSERT_EQ(channel.read(xml, notAsked), ReadOutcome::Accepted);
    EXPECT_TRUE(notAsked.title.empty());
}

TEST(RssReader, DeclarationAfterTheRootTagHasNoEffect) {
    Channel channel;
    // "Ё" in windows-1251 is the byte 0xA8, which is not valid UTF-8 on its own.
    std::string xml = "<rss version=\"2.0\"><?xml version=\"1.0\" encoding=\"windows-1251\"?><channel>"
                      "<title>\xA8</title><item><title>x</title></item></channel></rss>";
    FeedReading reading;
    reading.wantTitle = true;
    ASSERT_EQ(channel.read(xml, reading), ReadOutcome::Accepted);
    // Read as windows-1251 the byte would give U+0401. The replacement character shows that the
    // text was still taken as UTF-8.
    EXPECT_EQ(reading.title, u"\uFFFD");
}

TEST(RssReader, AnElementNotFollowedByItsClosingTagFailsTheReadingButKeepsCompleteItems) {
    Channel channel;
    FeedReading reading;
    // Text between an element and the next tag of an item ends the reading.
    EXPECT_EQ(channel.read("<rss version=\"2.0\"><channel><item><title>ok</title></item>"
                           "<item><title>bad</title> stray text <link>x</link></item></channel></rss>",
                           reading),
              ReadOutcome::Incomplete);
    // The first item was complete before the stray text and is counted in the header, so a failed
    // reading still leaves a file that loads.
    EXPECT_EQ(ReadItemFileCount(channel.newItems()), 1);
    FeedItemList items = channel.load(channel.newItems());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, u"ok");
}

// Without a declaration XML documents are UTF-8, for the Atom reader too (whose default with a
// declaration that names no encoding stays windows-1251).
TEST(AtomReader, FeedTitleIsCutTo99CharactersAndADocumentWithoutDeclarationIsUtf8) {
    Channel channel;
    std::string body = "<feed><title>" + std::string(120, 'A') +
                       "</title><entry><title>\xD0\x81</title></entry></feed>";
    WriteFileBytes(channel.document(), "<?xml version=\"1.0\"?>" + body);
    FeedReading reading;
    reading.wantTitle = true;
    ASSERT_EQ(ReadAtomDocument(channel.document(), reading), ReadOutcome::Accepted);
    EXPECT_EQ(reading.title, std::u16string(99, u'A'));
    // The bytes D0 81 are one letter, U+0401, in UTF-8 but two, U+0420 and U+0403, in
    // windows-1251. This document has a declaration that names no encoding, so two letters are
    // expected.
    EXPECT_EQ(channel.load(channel.newItems()).at(0).title, u"\u0420\u0403");

    WriteFileBytes(channel.document(), body);
    FeedReading undeclared;
    ASSERT_EQ(ReadAtomDocument(channel.document(), undeclared), ReadOutcome::Accepted);
    // The same body without the declaration gives the single letter.
    EXPECT_EQ(channel.load(channel.newItems()).at(0).title, u"\u0401");
}

// A link whose href follows long attributes is read wherever the scanner's window happens to end.
TEST(AtomReader, ReadsTheHrefOfALinkTagLongerThanWhatIsLeftOfTheWindow) {
    std::string words;
    // 120 words of six characters make 720, and the long token adds 300, so the href stands more
    // than 1000 characters after the start of its tag.
    for (int i = 0; i < 120; ++i)
        words += "word" + std::to_string(i % 10) + " ";
    const std::string longToken(300, 't');
    // The spaces in the comment push the link along in steps of 23, from 0 to 1081, so that the
    // end of the window falls at 48 different places in or around the tag.
    for (std::size_t padding = 0; padding < 1100; padding += 23) {
        SCOPED_TRACE(padding);
        Channel channel;
        WriteFileBytes(channel.document(),
                       "<?xml version=\"1.0\"?><feed><!--" + std::string(padding, ' ') + "-->"
                       "<entry><title>e</title><link rel=\"alternate\" title=\"" + words + "\" class=\"" +
                           longToken + "\"\n   type=\"text/html\" href=\"http://example.com/x\"/></entry></feed>");
        FeedReading reading;
        ASSERT_EQ(ReadAtomDocument(channel.document(), reading), ReadOutcome::Accepted);
        EXPECT_EQ(channel.load(channel.newItems()).at(0).link, u"http://example.com/x");
    }
}

// The readers in turn: the first that accepts a document wins, each starts from the reading as given, and
// a document no reader accepts is refused for the weightiest reason any reader found.
TEST(ReadChannelDocument, TriesRssThenRdfThenAtomEachFromTheReadingAsGiven) {
    struct Case {
        const char* name;
        std::string xml;
        // Empty when no reader accepts the document; refusal then says why, and otherwise stays
        // Accepted.
        std::optional<FeedFormat> format;
        ReadOutcome refusal;
    };
    // In "rss cut" the reader that knows the root reports Incomplete, and this outweighs
    // NotItsFormat from readers that do not. The web page has no known root at all, so
    // NotItsFormat is left.
    const Case cases[] = {
        {"rss", kTwoItems, FeedFormat::Rss, ReadOutcome::Accepted},
        {"rdf",
         "<rdf:RDF><channel><title>c</title></channel><item><title>i</title></item></rdf:RDF>",
         FeedFormat::Rdf, ReadOutcome::Accepted},
        {"atom", "<feed><entry><title>e</title></entry></feed>", FeedFormat::Atom, ReadOutcome::Accepted},
        // The RSS reader finds its root and reads a ttl before the document breaks off; the Atom reader
        // that accepts the rest must not report that ttl.
        {"rss cut, then atom", "<rss><channel><ttl>5</ttl></rss><feed><title>F</title></feed>",
         FeedFormat::Atom, ReadOutcome::Accepted},
        {"rss cut", "<rss><channel><item><title>x</title>", std::nullopt, ReadOutcome::Incomplete},
        {"rdf without items", "<rdf:RDF><channel></channel></rdf:RDF>", std::nullopt,
         ReadOutcome::Incomplete},
        {"a web page", "<html><body>no feed</body></html>", std::nullopt, ReadOutcome::NotItsFormat},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Channel channel;
        WriteFileBytes(channel.document(), test.xml);
        FeedReading reading;
        reading.wantTitle = true;
        const DocumentVerdict verdict = ReadChannelDocument(channel.document(), reading);
        EXPECT_EQ(verdict.format, test.format);
        EXPECT_EQ(verdict.refusal, test.refusal);
        // This matters for "rss cut, then atom": the 5 read by the RSS reader must be gone once
        // the Atom reader has accepted the document.
        EXPECT_FALSE(reading.ttlMinutes.has_value());
        if (!verdict.accepted()) {
            // A refused document must not report new items, whatever a reader had counted before
            // it gave up.
            EXPECT_EQ(reading.newItems, 0);
        }
    }

    // The folder exists but no document was written, so the file cannot be opened.
    Channel missing;
    FeedReading reading;
    EXPECT_EQ(ReadChannelDocument(missing.document(), reading).refusal, ReadOutcome::Unreadable);
}

// Titles are plain text: HTML's named references in them are decoded after the document's own, in every
// reader and for the channel too; addresses keep XML's references only.
TEST(ReadChannelDocument, DecodesHtmlNamesInTitlesButNotInAddresses) {
    // Each name is escaped twice over: XML turns "&amp;nbsp;" into "&nbsp;", and the second step
    // makes U+00A0 of it. "&b=2;" is no HTML name and must stay as it is.
    const std::string title = "a&amp;nbsp;b &amp;eacute;t&amp;eacute; &amp;hellip; ?a=1&amp;b=2;c=3";
    const std::u16string decoded = u"a\u00A0b \u00E9t\u00E9 \u2026 ?a=1&b=2;c=3";
    // After XML's step this holds "&copy=" and "&eacute;", which look like HTML names. Decoding
    // them would change the address, so they must stay as written.
    const std::string address = "http://e/?a=1&amp;b=2;c=3&amp;copy=&amp;eacute;";
    const std::u16string addressRead = u"http://e/?a=1&b=2;c=3&copy=&eacute;";
    struct Case {
        const char* name;
        std::string xml;
        std::u16string channelTitle;
        std::u16string itemTitle;
    };
    // In the last case the paragraph shows 45 + 1 + 4 = 50 characters, and all 50 stand before the
    // dots. With each "&eacute;" counted as eight characters it would come to 78 and be cut among
    // the names.
    const Case cases[] = {
        {"rss",
         "<rss version=\"2.0\"><channel><title>" + title + "</title><item><title>" + title +
             "</title><link>" + address + "</link></item></channel></rss>",
         decoded, decoded},
        {"rdf",
         "<rdf:RDF><channel><title>" + title + "</title></channel><item><title>" + title + "</title><link>" +
             address + "</link></item></rdf:RDF>",
         decoded, decoded},
        // The feed's own title is taken without the document's decoding: its names are HTML's once.
        {"atom",
         "<feed><title>Caf&eacute; &amp;amp; more</title><entry><title>" + title + "</title><link href=\"" +
             address + "\"/></entry></feed>",
         u"Caf\u00E9 &amp; more", decoded},
        // A title made from the description counts the characters shown.
        {"rss, a title from the description",
         "<rss><channel><title>x</title><item><description>&lt;p&gt;" + std::string(45, 'x') +
             " &amp;eacute;&amp;eacute;&amp;eacute;&amp;eacute;&lt;/p&gt;</description><link>" + address +
             "</link></item></channel></rss>",
         u"x", std::u16string(45, u'x') + u" \u00E9\u00E9\u00E9\u00E9..."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Channel channel;
        WriteFileBytes(channel.document(), test.xml);
        FeedReading reading;
        reading.wantTitle = true;
        ASSERT_TRUE(ReadChannelDocument(channel.document(), reading).accepted());
        EXPECT_EQ(reading.title, test.channelTitle);
        const FeedItemList items = channel.load(channel.newItems());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].title, test.itemTitle);
        // One expected address serves all cases, so the Atom link, which comes from an attribute,
        // must decode like the link elements of the others.
        EXPECT_EQ(items[0].link, addressRead);
    }
}

// Items stored with the HTML names of their titles still written out are shown decoded, and the same
// items in the feed are known: no mode brings them again, and synchronisation keeps their read marks
// and descriptions.
TEST(ReadChannelDocument, ItemsStoredWithHtmlNamesInTheirTitlesStayKnown) {
    // The title is escaped twice here, so the reader arrives at the decoded form, while the stored
    // record below holds the names written out. The two must be taken for the same item.
    const std::string xml = "<rss version=\"2.0\"><channel><item><title>Caf&amp;eacute; &amp;hellip;</title>"
                            "<link>http://e/1</link><description>d</description></item>"
                            "<item><title>New</title><link>http://e/2</link></item></channel></rss>";
    for (RefreshMode mode : {RefreshMode::Synchronize, RefreshMode::ClearRead, RefreshMode::ClearAll}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Channel channel;
        // The record is written directly, because a reader would decode the title before storing
        // it. The calls go in order: create, begin a record, write its fields, end it, then finish
        // with the number of new items.
        NewItemsFile stored;
        ASSERT_TRUE(stored.create(channel.newItems()));
        stored.beginRecord();
        stored.writeField(itemfile::kTitleTag, u"Caf&eacute; &hellip;");
        stored.writeField(itemfile::kLinkTag, u"http://e/1");
        stored.writeField(itemfile::kDescriptionTag, u"kept");
        stored.endRecord();
        stored.finish(1);
        MergeNewItems(channel.itemsInfo(), mode, false);
        const FeedItemList before = channel.load(channel.itemsInfo());
        ASSERT_EQ(before.size(), 1u);
        // The names are decoded on loading, so the item shows properly although its title was
        // stored with them.
        EXPECT_EQ(before[0].title, u"Caf\u00E9 \u2026");
        // Marked read only where the test later looks for the mark. In ClearRead the item stays
        // unread and is expected to remain.
        if (mode == RefreshMode::Synchronize)
            SetItemReadFlag(channel.itemsInfo(), before[0].recordOffset, 1);

        FeedReading reading;
        reading.mode = mode;
        WriteFileBytes(channel.document(), xml);
        ASSERT_TRUE(ReadChannelDocument(channel.document(), reading).accepted());
        EXPECT_EQ(reading.newItems, 1);
        MergeNewItems(channel.itemsInfo(), mode, false);
        const FeedItemList after = channel.load(channel.itemsInfo());
        // Counts by link, so an item that came in a second time would show as 2 and not be hidden
        // by the first.
        const auto old = std::count_if(after.begin(), after.end(),
                                       [](const FeedItem& item) { return item.link == u"http://e/1"; });
        // ClearAll drops the old item, and since it is known the reading does not bring it back:
        // 0. In the other modes the stored one stays, alone.
        EXPECT_EQ(old, mode == RefreshMode::ClearAll ? 0 : 1);
        if (mode == RefreshMode::Synchronize) {
            ASSERT_EQ(after.size(), 2u);
            EXPECT_EQ(after[0].readFlag, 1);
            // The document offers "d", but a known item keeps the description it was stored with.
            EXPECT_EQ(ReadItemDescription(channel.itemsInfo(), after[0].descriptionOffset), u"kept");
        }
    }
}

// A zero byte in a document is passed over wherever it stands: the items read as without it, none
// swallows the next, and a short document is not refused.
TEST(ReadChannelDocument, ReadsADocumentWithZeroBytesAsIfTheyWereNotThere) {
    // Built by length, because a string made from the literal "\0" would be empty.
    const std::string zero(1, '\0');
    std::string items;
    // Forty items come to 2300 characters, which puts later items well away from the start of the
    // document.
    for (int i = 0; i < 40; ++i)
        items += "<item><title>U" + std::to_string(i) + " m</title><link>http://e/" + std::to_string(i) +
                 "</link></item>\n";
    const std::string longer =
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>";
    // Puts a zero before the first place the given text occurs and returns a changed copy. The
    // text must occur in the document, as insert throws when given the position of a failed
    // search.
    const auto with = [&zero](std::string document, std::string_view before) {
        return document.insert(document.find(before), zero);
    };
    struct Case {
        const char* name;
        std::string xml;
        std::string clean;
    };
    // The marker decides which spot is hit. "Two" is also the channel's title, so the tag case
    // adds "<link>" to reach the item's title tag, giving "<t", a zero, then "itle>". The last
    // case nests two calls and so places zeros before items 7 and 30.
    const Case cases[] = {
        {"at the start", zero + kTwoItems, kTwoItems},
        {"inside a title", with(kTwoItems, "ne</title>"), kTwoItems},
        {"inside a tag", with(kTwoItems, "itle>Two</title><link>"), kTwoItems},
        {"between items", with(kTwoItems, "<item><title>Two"), kTwoItems},
        {"inside a title of a longer document", with(longer, "5 m</title>"), longer},
        {"between items of a longer document", with(with(longer, "<item><title>U7 "), "<item><title>U30 "),
         longer},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The clean text is read in a folder of its own, so what is expected comes from the same
        // readers and no item is known beforehand.
        Channel clean;
        WriteFileBytes(clean.document(), test.clean);
        FeedReading cleanReading;
        ASSERT_TRUE(ReadChannelDocument(clean.document(), cleanReading).accepted());

        Channel channel;
        WriteFileBytes(channel.document(), test.xml);
        FeedReading reading;
        EXPECT_TRUE(ReadChannelDocument(channel.document(), reading).accepted());
        const FeedItemList read = channel.load(channel.newItems());
        const FeedItemList expected = clean.load(clean.newItems());
        // Stops here when the numbers differ, as the loop below uses one index for both lists.
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].title, expected[i].title);
            EXPECT_EQ(read[i].link, expected[i].link);
        }
    }
}

} // namespace
} // namespace fv
