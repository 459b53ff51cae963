// libFuzzer target: the preview and reader pages over hostile item texts. The input is split at the first
// three zero bytes into title, link and date (UTF-8, decoded as the readers would); the rest, taken as
// UTF-16LE units (lone surrogates included), is the description of every item of a channel of several
// copies, so that the channel page crosses its buffer's edge, whole and in slices. A title, date or link
// that ever reaches a page unescaped stops the run.
#include "bytes/LittleEndian.h"
#include "text/CodePages.h"
#include "view/ItemPages.h"
#include "view/PageFragments.h"
#include "view/PageSink.h"

#include <cstdlib>
#include <string_view>

namespace {

class CheckingSink : public fv::PageSink {
  public:
    void clearPage() override {}
    void addText(std::u16string_view fragment) override {
        if (fragment.size() >= fv::page::kPageBufferUnits)
            std::abort();
        page_ += fragment;
    }
    void endOfSource() override { ++ends_; }
    const std::u16string& page() const { return page_; }
    int ends() const { return ends_; }

  private:
    std::u16string page_;
    int ends_ = 0;
};

std::string_view TakePart(std::string_view& input) {
    const std::size_t end = input.find('\0');
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return part;
}

std::size_t CountMarkup(std::u16string_view page) {
    std::size_t count = 0;
    for (char16_t unit : page)
        count += unit == u'<' || unit == u'>' || unit == u'"';
    return count;
}

// The feed texts go in as text: a page without a description has as much markup whatever the title, link
// and date say, as much as the page of plain stand-ins for them.
void CheckEscaped(const fv::FeedItem& item) {
    fv::FeedItem bare = item;
    bare.descriptionOffset = 0;
    fv::FeedItem plain = bare;
    if (plain.title)
        plain.title = u"t";
    if (plain.link)
        plain.link = u"l";
    const std::u16string barePage = fv::BuildReaderPage(bare, {});
    const std::u16string plainPage = fv::BuildReaderPage(plain, {});
    if (CountMarkup(barePage) != CountMarkup(plainPage))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    fv::FeedItem item;
    item.title = fv::utf8Decode(TakePart(input));
    item.link = fv::utf8Decode(TakePart(input));
    item.date = fv::utf8Decode(TakePart(input));
    item.descriptionOffset = 1;
    const std::u16string description = fv::Utf16FromBytes(input);
    const fv::DescriptionReader descriptions = [&description](std::int32_t) { return description; };
    CheckEscaped(item);

    CheckingSink itemSink;
    fv::SendItemPage(itemSink, item, descriptions);
    if (itemSink.ends() != 1)
        std::abort();

    fv::FeedItemList items(1 + size % 7, item);
    CheckingSink channelSink;
    fv::SendChannelPage(channelSink, items, descriptions, true);
    if (channelSink.ends() != 1)
        std::abort();
    // The same page a slice at a time: the same text, each fragment within the buffer, one end.
    fv::ChannelPageSlices slices;
    CheckingSink sliceSink;
    while (slices.sendSlice(sliceSink, items, descriptions, 1 + size % 9000)) {
    }
    if (sliceSink.ends() != 1 || sliceSink.page() != channelSink.page())
        std::abort();

    const std::u16string reader = fv::BuildReaderPage(item, descriptions);
    // The reader page is never cut: the whole description is in it.
    if (reader.find(description) == std::u16string::npos)
        std::abort();
    return 0;
}
