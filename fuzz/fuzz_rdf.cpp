// libFuzzer target: the RDF reader over arbitrary channel documents.
#include "FeedReaderTarget.h"
#include "feed/RdfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadFuzzDocument(fv::ReadRdfDocument, data, size);
    return 0;
}
