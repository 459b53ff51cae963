// libFuzzer target: the Atom reader over arbitrary channel documents.
#include "FeedReaderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadChannelDocument(fv::ReadAtomDocument, data, size);
    return 0;
}
