#include "ClipboardAddress.h"

#include "text/TextCompare.h"

namespace fv {
namespace {

// The clipboard text must fit the wizard's work buffer of 1024 characters with its terminator.
constexpr std::size_t kWorkBufferCapacity = 1024;

} // namespace

std::u16string AddressFromClipboard(std::u16string_view clipboard) {
    if (clipboard.size() <= 6 || clipboard.size() >= kWorkBufferCapacity)
        return std::u16string(kAddressFieldStart);
    std::u16string taken;
    if (StartsWithNoCase(clipboard, u"http://") || StartsWithNoCase(clipboard, u"https:/"))
        taken = clipboard;
    else if (StartsWithNoCase(clipboard, u"www."))
        taken = std::u16string(kAddressFieldStart) + std::u16string(clipboard);
    else
        return std::u16string(kAddressFieldStart);
    const std::size_t cut = taken.find_first_of(u" ,;");
    if (cut != std::u16string::npos)
        taken.resize(cut);
    return taken;
}

} // namespace fv
