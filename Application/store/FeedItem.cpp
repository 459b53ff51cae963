/*
 * Compares two items field by field; one lacking title, link and date therefore matches any other
 * item.
 */
#include "FeedItem.h"

namespace fv {

namespace {

bool ValuesAgree(const std::optional<std::u16string>& a, const std::optional<std::u16string>& b) {
    return !a || !b || *a == *b;
}

} // namespace

bool ItemsMatch(const FeedItem& a, const FeedItem& b) {
    return ValuesAgree(a.title, b.title) && ValuesAgree(a.link, b.link) && ValuesAgree(a.date, b.date);
}

} // namespace fv
