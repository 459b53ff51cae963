// libFuzzer target: favicon.ico files as a site serves them, read at the sizes the channel tree asks for
// (16 and 32 pixels wide, in cells one row taller) and at a square size.
#include "FuzzFolder.h"
#include "net/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = FuzzFolder::write("favicon.ico", data, size);
    fv::IconImage icon;
    for (auto [width, height] : {std::pair{16, 17}, std::pair{32, 34}, std::pair{16, 16}})
        fv::loadIconFile(icon, path, width, height);
    return 0;
}
