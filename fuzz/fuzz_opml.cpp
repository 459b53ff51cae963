// libFuzzer target: the OPML reader over arbitrary subscription lists.
#include "FuzzFolder.h"
#include "feed/OpmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fv::OpmlEntryList entries;
    fv::ReadOpmlFile(entries, FuzzFolder::write("channels.opml", data, size));
    return 0;
}
