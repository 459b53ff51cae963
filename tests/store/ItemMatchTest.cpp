/*
 * Checks the rule that decides whether two feed items are the same, and the index that answers
 * that question for a whole list. ItemsMatch compares title, link and date, each only where both
 * items have it. The index has to return the position a plain scan from the front would return, so
 * the random test uses such a scan with ItemsMatch as its reference.
 */
#include "store/FeedItem.h"
#include "store/ItemMatchIndex.h"

#include <gtest/gtest.h>
#include <random>

namespace {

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
    // The fixed seed makes a reported round and query repeatable.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        fv::FeedItemList known;
        const std::size_t size = random() % 60;
        for (std::size_t i = 0; i < size; ++i)
            known.push_back(RandomItem(random));
        fv::ItemMatchIndex index(known);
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
    fv::ItemMatchIndex index(known);
    EXPECT_EQ(index.firstMatch(Item(u"B", u"L", u"D")), 1U);
    EXPECT_EQ(index.firstMatch(Item(u"C", none, none)), 3U);
    // The query has only a link, so the differing title and date of item 0 do not count against
    // it, and it comes before the blank item 3.
    EXPECT_EQ(index.firstMatch(Item(none, u"L1", none)), 0U);

    const fv::FeedItemList empty;
    fv::ItemMatchIndex emptyIndex(empty);
    // An item without fields matches any item, but an empty list has none to offer.
    EXPECT_FALSE(emptyIndex.hasMatch(Item(none, none, none)));
}

} // namespace
