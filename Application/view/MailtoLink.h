#pragma once

#include <optional>
#include <string>

namespace fv {

// The address that hands an item to the mail program: "mailto:?body=" and the title, a colon, a line feed
// and the link, percent-encoded as mailto addresses require, so that "&", "#" or "%" in them arrive as
// they are. A missing title or link contributes nothing.
std::u16string MailtoLinkForItem(const std::optional<std::u16string>& title,
                                 const std::optional<std::u16string>& link);

} // namespace fv
