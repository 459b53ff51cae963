// libFuzzer target: the search for a feed link in web pages. The first line is the page's address, the
// rest the page.
#include "dialogs/FeedLinkDiscovery.h"
#include "text/CodePages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view address = lineEnd == std::string_view::npos ? std::string_view() : input.substr(0, lineEnd);
    const std::string_view page = lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);
    const std::u16string base = fv::utf8Decode(address);
    if (const auto feed = fv::FindFeedLink(page, base))
        fv::ResolveAddress(*feed, base);
    return 0;
}
