#include "ItemPages.h"

#include "HtmlEscape.h"
#include "PageFragments.h"
#include "PageSink.h"
#include "feed/FeedDate.h"

#include <algorithm>
#include <limits>

namespace fv {
namespace {

void AppendTitle(std::u16string& out, const FeedItem& item) {
    if (!item.title)
        return;
    out += page::kBoldOpen;
    AppendHtmlEscaped(out, *item.title);
    out += page::kBoldClose;
}

void AppendDate(std::u16string& out, FeedItem& item) {
    std::u16string display;
    if (!item.date || !FormatItemDate(*item.date, item.parsedDate, display))
        return;
    out += page::kDateOpen;
    AppendHtmlEscaped(out, display);
    out += page::kDateClose;
}

void AppendLink(std::u16string& out, const FeedItem& item) {
    if (!item.link)
        return;
    out += page::kLinkOpen;
    AppendHtmlEscaped(out, *item.link);
    out += page::kLinkMiddle;
    out += page::kReadMoreOnline;
    out += page::kLinkClose;
}

std::optional<std::u16string> Description(const FeedItem& item, const DescriptionReader& descriptions) {
    if (item.descriptionOffset <= 0 || !descriptions)
        return std::nullopt;
    return descriptions(item.descriptionOffset);
}

// The most units one fragment may hold: the page buffer less its terminating zero.
constexpr std::size_t kFragmentCapacity = page::kPageBufferUnits - 1;

// Sends a piece as fragments that each fit the page buffer, whatever the length of the feed's text in it.
// The viewer joins the fragments into one page, so a cut may fall anywhere.
void SendInFragments(PageSink& sink, std::u16string_view piece) {
    for (std::size_t start = 0; start < piece.size(); start += kFragmentCapacity)
        sink.addText(piece.substr(start, kFragmentCapacity));
}

// The channel page's buffer: pieces are appended whole; a piece that would overflow the buffer first sends
// what it holds as one fragment, and a piece longer than the whole buffer goes out in fragments of its own.
class ChannelPageBuffer {
  public:
    explicit ChannelPageBuffer(PageSink& sink) : sink_(sink) { text_.reserve(kFragmentCapacity); }

    void append(std::u16string_view piece) {
        sent_ += piece.size();
        if (text_.size() + piece.size() > kFragmentCapacity)
            flush();
        if (piece.size() > kFragmentCapacity)
            SendInFragments(sink_, piece);
        else
            text_ += piece;
    }

    void flush() {
        if (!text_.empty())
            sink_.addText(text_);
        text_.clear();
    }

    // The units appended so far.
    std::size_t sent() const { return sent_; }

  private:
    PageSink& sink_;
    std::u16string text_;
    std::size_t sent_ = 0;
};

// One item of the channel page: as on the item page, its description in blocks, and the rule that
// separates it from the next.
void AppendChannelItem(ChannelPageBuffer& buffer, FeedItem& item, const DescriptionReader& descriptions,
                       bool last) {
    std::u16string piece;
    AppendTitle(piece, item);
    buffer.append(piece);
    piece.clear();
    AppendDate(piece, item);
    buffer.append(piece);
    if (const auto description = Description(item, descriptions)) {
        const std::u16string_view text = *description;
        for (std::size_t start = 0; start < text.size(); start += page::kDescriptionBlock)
            buffer.append(text.substr(start, page::kDescriptionBlock));
        buffer.append(page::kLineBreak);
    }
    piece.clear();
    AppendLink(piece, item);
    buffer.append(piece);
    if (!last)
        buffer.append(page::kRule);
}

} // namespace

void SendItemPage(PageSink& sink, FeedItem& item, const DescriptionReader& descriptions) {
    sink.addText(page::kStyle);
    std::u16string piece;
    AppendTitle(piece, item);
    AppendDate(piece, item);
    SendInFragments(sink, piece);
    if (const auto description = Description(item, descriptions)) {
        SendInFragments(sink, *description);
        sink.addText(page::kLineBreak);
    }
    piece.clear();
    AppendLink(piece, item);
    SendInFragments(sink, piece);
    sink.endOfSource();
}

void SendEmptyChannelPage(PageSink& sink) {
    sink.addText(page::kEmpty1);
    sink.addText(page::kEmpty2);
    sink.addText(page::kNoFeedsInChannel);
    sink.addText(page::kEmpty3);
    sink.addText(page::kEmpty4);
    sink.endOfSource();
}

void SendChannelPage(PageSink& sink, FeedItemList& items, const DescriptionReader& descriptions,
                     bool catalogueHasChannels) {
    if (items.empty()) {
        if (catalogueHasChannels)
            SendEmptyChannelPage(sink);
        return;
    }
    ChannelPageSlices slices;
    slices.sendSlice(sink, items, descriptions, std::numeric_limits<std::size_t>::max());
}

bool ChannelPageSlices::sendSlice(PageSink& sink, FeedItemList& items, const DescriptionReader& descriptions,
                                  std::size_t units) {
    if (whole_)
        return false;
    ChannelPageBuffer buffer(sink);
    if (next_ == 0)
        buffer.append(page::kStyle);
    while (next_ < items.size()) {
        const bool last = next_ + 1 == items.size();
        AppendChannelItem(buffer, items[next_++], descriptions, last);
        if (!last && buffer.sent() >= units)
            break;
    }
    buffer.flush();
    if (next_ >= items.size()) {
        whole_ = true;
        sink.endOfSource();
    }
    return true;
}

std::u16string BuildReaderPage(FeedItem& item, const DescriptionReader& descriptions) {
    std::u16string page(page::kStyle);
    AppendTitle(page, item);
    AppendDate(page, item);
    if (const auto description = Description(item, descriptions)) {
        page += page::kLineBreak;
        page += *description;
        page += page::kDoubleBreak;
    }
    AppendLink(page, item);
    return page;
}

std::u16string BuildEmptyReaderPage(bool catalogueHasChannels) {
    std::u16string page;
    if (catalogueHasChannels) {
        page += page::kEmpty1;
        page += page::kEmpty2Reader;
        page += page::kNoFeedsInChannel;
        page += page::kEmpty3;
        page += page::kEmpty4;
    }
    return page;
}

} // namespace fv
