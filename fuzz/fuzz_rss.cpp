// libFuzzer target: the RSS reader over arbitrary channel documents.
#include "FeedReaderTarget.h"
#include "feed/RssReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadFuzzDocument(fv::ReadRssDocument, data, size);
    return 0;
}
