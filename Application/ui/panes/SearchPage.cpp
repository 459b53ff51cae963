#include "SearchPage.h"

#include "ui/common/StringTable.h"
#include "view/HtmlEscape.h"
#include "view/ItemFileDescriptions.h"
#include "view/PageFragments.h"
#include "view/PageSink.h"

namespace fv::ui {
namespace {

// Text a sink counts as sent while a slice is built; what a slice of hits adds up to.
class CountingSink : public PageSink {
  public:
    explicit CountingSink(PageSink& sink) : sink_(sink) {}
    void clearPage() override { sink_.clearPage(); }
    void addText(std::u16string_view fragment) override {
        sent_ += fragment.size();
        sink_.addText(fragment);
    }
    void endOfSource() override { sink_.endOfSource(); }
    std::size_t sent() const { return sent_; }

  private:
    PageSink& sink_;
    std::size_t sent_ = 0;
};

} // namespace

QString SearchTitle(std::u16string_view query) {
    return text(Text::SearchTitle).arg(QString::fromStdU16String(std::u16string(query)));
}

QString NoHitsText(std::u16string_view query) {
    return text(Text::NoSearchHits).arg(QString::fromStdU16String(std::u16string(query)));
}

void SendNoHitsPage(PageSink& sink, std::u16string_view query) {
    std::u16string line;
    AppendHtmlEscaped(line, NoHitsText(query).toStdU16String());
    sink.addText(page::kEmpty1);
    sink.addText(page::kEmpty2);
    sink.addText(line);
    sink.addText(page::kEmpty3);
    sink.addText(page::kEmpty4);
    sink.endOfSource();
}

SearchPageSlices::SearchPageSlices(std::u16string_view query) {
    heading_ = page::kBoldOpen;
    AppendHtmlEscaped(heading_, SearchTitle(query).toStdU16String());
    heading_ += page::kBoldClose;
    heading_ += page::kLineBreak;
}

bool SearchPageSlices::sendSlice(PageSink& sink, FeedItemList& hits, const ItemFileOf& itemFileOf,
                                 std::size_t units) {
    CountingSink counted(sink);
    if (next_ == 0 && !heading_.empty()) {
        counted.addText(heading_);
        heading_.clear();
    }
    bool sent = false;
    // The descriptions of one slice of the channel page come from one item file: the hits, each of its
    // own channel, go one to a slice of the page (a slice of units 0 is one item).
    while (next_ < hits.size() && (!sent || counted.sent() < units)) {
        const ItemFileDescriptions descriptions(itemFileOf(static_cast<int>(next_)));
        if (!slices_.sendSlice(
                counted, hits, [&descriptions](std::int32_t offset) { return descriptions(offset); }, 0))
            break;
        ++next_;
        sent = true;
    }
    return sent;
}

} // namespace fv::ui
