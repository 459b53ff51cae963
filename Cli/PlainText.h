#pragma once

#include <string>
#include <string_view>

namespace fv::cli {

// A text from a feed, a subscription list or the user, as UTF-8 fit for a terminal line: control
// characters (C0, DEL, C1) never reach it, so that a title cannot move the cursor, clear the screen or
// retitle the terminal. Tabs and line breaks become spaces, which keeps words apart and a line one line;
// the other control characters are dropped.
std::string PlainText(std::u16string_view text);

} // namespace fv::cli
