/*
 * Joins title and link into one UTF-16 text, then percent-encodes its UTF-8 bytes, so the finished
 * address is plain ASCII.
 */
#include "MailtoLink.h"

#include "text/CodePages.h"

namespace fv {
namespace {

bool IsUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

void AppendPercentEncoded(std::u16string& out, std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (const char byte : utf8Encode(text)) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast, the shift below
        // would index outside kHex.
        const auto value = static_cast<unsigned char>(byte);
        if (IsUnreserved(value)) {
            out.push_back(static_cast<char16_t>(value));
        } else {
            // The line feed 0x0A becomes %0A: its high half is 0, its low half 10 picks "A".
            out.push_back(u'%');
            out.push_back(kHex[value >> 4]);
            out.push_back(kHex[value & 0x0F]);
        }
    }
}

} // namespace

std::u16string MailtoLinkForItem(const std::optional<std::u16string>& title,
                                 const std::optional<std::u16string>& link) {
    std::u16string body = title.value_or(u"");
    body += u":\n";
    body += link.value_or(u"");
    std::u16string address = u"mailto:?body=";
    AppendPercentEncoded(address, body);
    return address;
}

} // namespace fv
