// libFuzzer target: the Atom reader over arbitrary channel documents.
#include "FeedReaderTarget.h"
#include "feed/AtomReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadFuzzDocument(fv::ReadAtomDocument, data, size);
    return 0;
}
