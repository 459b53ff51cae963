// libFuzzer target: the RSS reader over arbitrary channel documents.
#include "FeedReaderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadChannelDocument(fv::ReadRssDocument, data, size);
    return 0;
}
