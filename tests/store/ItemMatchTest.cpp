#include "ItemFileBuilder.h"
#include "store/FeedItem.h"
#include "store/ItemMatchIndex.h"
#include "store/KnownItemFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

using namespace std::string_literals;

using Text = std::optional<std::u16string>;

fv::FeedItem Item(Text title, Text link, Text date) {
    fv::FeedItem item;
    item.title = std::move(title);
    item.link = std::move(link);
    item.date = std::move(date);
    return item;
}

TEST(ItemsMatchTest, OnlyValuesPresentOnBothSidesDecide) {
    const Text none;
    struct Case {
        fv::FeedItem a;
        fv::FeedItem b;
        bool match;
    };
    // An empty string counts as a present value, so "" and "T" differ, whereas a missing value
    // decides nothing. Items without any field in common therefore match.
    const std::vector<Case> cases = {
        {Item(u"T", none, none), Item(u"T", none, none), true},
        {Item(u"T", none, none), Item(u"t", none, none), false},
        {Item(none, none, none), Item(none, none, none), true},
        {Item(u"T", u"L", u"D"), Item(u"T", u"L", u"D"), true},
        {Item(u"T", u"L", u"D"), Item(u"T", u"L", u"D2"), false},
        {Item(u"T", u"L", u"D"), Item(u"T", u"L2", u"D"), false},
        {Item(u"T", u"L", none), Item(u"T", none, u"D"), true},
        {Item(none, u"L", u"D"), Item(u"other", u"L", none), true},
        {Item(u"", none, none), Item(u"T", none, none), false},
        {Item(u"", none, none), Item(none, u"", none), true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fv::ItemsMatch(cases[i].a, cases[i].b), cases[i].match) << "case " << i;
        // The rule is symmetric, so swapping the items must not change the answer.
        EXPECT_EQ(fv::ItemsMatch(cases[i].b, cases[i].a), cases[i].match) << "case " << i << " reversed";
    }
}

// The items of a list as an index's source, positions being their indexes.
class KnownList final : public fv::KnownItemSource {
  public:
    explicit KnownList(const fv::FeedItemList& items) : items_(items) {}

    void forEach(const std::function<void(std::uint32_t, const fv::FeedItem&)>& visit) override {
        for (std::size_t i = 0; i < items_.size(); ++i)
            visit(static_cast<std::uint32_t>(i), items_[i]);
    }
    bool matches(std::uint32_t position, const fv::FeedItem& item) override {
        return fv::ItemsMatch(items_[position], item);
    }

  private:
    const fv::FeedItemList& items_;
};

fv::ItemMatchIndex IndexOf(const fv::FeedItemList& items) {
    return fv::ItemMatchIndex(std::make_unique<KnownList>(items));
}

std::optional<std::size_t> FirstMatchByRule(const fv::FeedItemList& known, const fv::FeedItem& item) {
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (fv::ItemsMatch(known[i], item))
            return i;
    }
    return std::nullopt;
}

// Items drawn from few values, with each field absent now and then, so that every combination of present
// fields meets every other, and equal and differing values both occur often.
fv::FeedItem RandomItem(std::mt19937& random) {
    auto field = [&random](char16_t name) -> Text {
        // A field is missing in about one of three draws; otherwise it has one of three values,
        // such as t0, t1 or t2.
        if (random() % 3 == 0)
            return std::nullopt;
        return std::u16string(1, name) + std::u16string(1, char16_t(u'0' + random() % 3));
    };
    // Title and link are drawn in statements of their own because the order in which call
    // arguments are evaluated is unspecified. Drawing them inside the call could give other items
    // with another compiler.
    auto title = field(u't');
    auto link = field(u'l');
    return Item(std::move(title), std::move(link), field(u'd'));
}

TEST(ItemMatchIndexTest, FindsTheSameFirstMatchAsTheRule) {
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        fv::FeedItemList known;
        const std::size_t size = random() % 60;
        for (std::size_t i = 0; i < size; ++i)
            known.push_back(RandomItem(random));
        fv::ItemMatchIndex index = IndexOf(known);
        for (int query = 0; query < 200; ++query) {
            const fv::FeedItem item = RandomItem(random);
            const auto expected = FirstMatchByRule(known, item);
            ASSERT_EQ(index.firstMatch(item), expected) << "round " << round << " query " << query;
            ASSERT_EQ(index.hasMatch(item), expected.has_value());
        }
    }
}

TEST(ItemMatchIndexTest, PrefersTheEarliestItemAcrossGroups) {
    const Text none;
    const fv::FeedItemList known = {
        Item(u"A", u"L1", u"D"), // full group, title differs
        Item(u"B", none, none),  // title-only group, matches
        Item(u"B", u"L", u"D"),  // full group, matches too but later
        Item(none, none, none),  // matches everything
    };
    fv::ItemMatchIndex index = IndexOf(known);
    EXPECT_EQ(index.firstMatch(Item(u"B", u"L", u"D")), 1U);
    EXPECT_EQ(index.firstMatch(Item(u"C", none, none)), 3U);
    EXPECT_EQ(index.firstMatch(Item(none, u"L1", none)), 0U);

    const fv::FeedItemList empty;
    fv::ItemMatchIndex emptyIndex = IndexOf(empty);
    EXPECT_FALSE(emptyIndex.hasMatch(Item(none, none, none)));
}

// The index keeps 32-bit hashes: among 70,000 different titles some share theirs ("title 629" and
// "title 21568" do), and only the comparison of the texts tells those items apart.
TEST(ItemMatchIndexTest, TellsItemsApartWhoseHashesAreEqual) {
    constexpr std::size_t kItems = 70000;
    fv::FeedItemList known;
    const auto title = [](std::size_t number) {
        const std::string text = "title " + std::to_string(number);
        return std::u16string(text.begin(), text.end());
    };
    for (std::size_t i = 0; i < kItems; ++i)
        known.push_back(Item(title(i), std::nullopt, std::nullopt));
    fv::ItemMatchIndex index = IndexOf(known);
    for (std::size_t i = 0; i < kItems; ++i)
        ASSERT_EQ(index.firstMatch(Item(title(i), std::nullopt, std::nullopt)), i) << "title " << i;
    EXPECT_FALSE(index.hasMatch(Item(title(kItems), std::nullopt, std::nullopt)));
}

// The index of an item file answers with record offsets, what the rule finds over the file's list as the
// program loads it: titles with HTML's named references decoded, a damaged record with what was read of it.
TEST(ItemFileIndexTest, FindsTheRecordOfTheFirstMatchAsTheRuleOverTheLoadedList) {
    std::mt19937 random(23);
    TempDir dir;
    const auto path = dir / "items_info.dt";
    for (int round = 0; round < 10; ++round) {
        std::vector<TestItem> records;
        const std::size_t size = random() % 60;
        for (std::size_t i = 0; i < size; ++i) {
            const fv::FeedItem item = RandomItem(random);
            // Some titles are stored with a named reference that loading decodes; a description lies
            // between the texts of one record and the next.
            Text title = item.title;
            if (title && random() % 4 == 0)
                title = *title + u"&eacute;";
            records.push_back({title, item.link, item.date, u"<p>words</p>", 0, 0});
        }
        std::string bytes = EncodeItemFile(0, records);
        if (round % 3 == 2)
            bytes += "\x09\x0D\x00\x0C\x00"s + EncodeField(1, u"t1") + "\x02\xFF\xFF"; // a link cut off
        WriteFileBytes(path, bytes);

        fv::FeedItemList loaded;
        fv::LoadItemList(loaded, path);
        fv::ItemMatchIndex index = fv::IndexItemFile(path);
        for (int query = 0; query < 200; ++query) {
            fv::FeedItem item = RandomItem(random);
            if (item.title && random() % 4 == 0)
                *item.title += u"\u00E9";
            const auto expected = FirstMatchByRule(loaded, item);
            ASSERT_EQ(index.firstMatch(item),
                      expected ? std::optional<std::size_t>(loaded[*expected].recordOffset) : std::nullopt)
                << "round " << round << " query " << query;
        }
    }
}

TEST(ItemFileIndexTest, KeepsAnsweringFromTheFileItWasMadeFromAfterAReplacement) {
    TempDir dir;
    const auto path = dir / "items_info.dt";
    fv::ItemMatchIndex missing = fv::IndexItemFile(path);
    EXPECT_FALSE(missing.hasMatch(Item(std::nullopt, std::nullopt, std::nullopt)));

    WriteItemFile(path, 2, {{u"A", u"L1", u"D1", u"first", 0, 0}, {u"B", u"L2", u"D2", std::nullopt, 0, 0}});
    fv::ItemMatchIndex index = fv::IndexItemFile(path);
    // A merge renames its new list over the old one while the reading still asks.
    const auto replacement = dir / "~items_info.dt";
    WriteItemFile(replacement, 1, {{u"C", u"L3", u"D3", std::nullopt, 0, 0}});
    std::filesystem::rename(replacement, path);

    EXPECT_TRUE(index.hasMatch(Item(u"B", u"L2", u"D2")));
    EXPECT_TRUE(index.hasMatch(Item(u"A", std::nullopt, std::nullopt)));
    EXPECT_FALSE(index.hasMatch(Item(u"C", u"L3", u"D3")));
}

} // namespace
