#pragma once

#include <string_view>

namespace fv {

// Where the page builders send a page: fragments of HTML in order, then the end of the page. A viewer
// starts a new page with the first fragment after an end (or after clearPage).
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void clearPage() = 0;
    virtual void addText(std::u16string_view fragment) = 0;
    virtual void endOfSource() = 0;
};

} // namespace fv
