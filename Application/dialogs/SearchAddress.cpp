/*
 * Builds the web address of a feed search from a fixed table of services. SearchHost supplies a
 * host, preferring a registry value to the table's default, and SearchAddress joins a host with
 * the service's path, the encoded keyword and the closing parameters. Each lookup goes through
 * FormOf, which treats an out-of-range service as the first row.
 */
#include "SearchAddress.h"

#include "registry/Registry.h"
#include "store/StorageLocation.h"
#include "text/CodePages.h"

namespace fv {
namespace {

struct ServiceForm {
    std::u16string_view name;
    std::u16string_view defaultHost;
    std::u16string_view pathBeforeKeyword;
    std::u16string_view afterKeyword;
};

// FormOf indexes by the enum's numeric value, so the rows must keep the order of SearchService.
constexpr std::array<ServiceForm, kSearchServiceCount> kServices = {{
    {u"Google News", u"news.google.com", u"/news?q=", u"&output=rss"},
    {u"Google Blog", u"blogsearch.google.com", u"/blogsearch_feeds?q=", u"&num=15&output=rss"},
    {u"MSN Search", u"search.msn.com", u"/results.aspx?q=", u"&format=rss"},
    {u"Feedster", u"www.feedster.com", u"/search.php?q=", u"&sort=date&content=full&type=rss&limit=15"},
}};

const ServiceForm& FormOf(SearchService service) {
    const int index = static_cast<int>(service);
    return kServices[index >= 0 && index < kSearchServiceCount ? index : 0];
}

void AppendEscape(std::u16string& out, unsigned byte) {
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    out += u'%';
    out += kDigits[(byte >> 4) & 0xF];
    out += kDigits[byte & 0xF];
}

bool IsAsciiAlphanumeric(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

std::u16string_view SearchServiceName(SearchService service) {
    return FormOf(service).name;
}

// The table's name is part of the registry value's name, so renaming a service there would leave
// its stored host unread.
std::u16string SearchHostValueName(SearchService service) {
    return u"Search Host " + std::u16string(FormOf(service).name);
}

std::u16string_view DefaultSearchHost(SearchService service) {
    return FormOf(service).defaultHost;
}

std::u16string SearchHost(SearchService service) {
    std::u16string host;
    if (GetString(RegistryRoot::LocalMachine, kProgramKey, SearchHostValueName(service), host) && !host.empty())
        return host;
    return std::u16string(DefaultSearchHost(service));
}

// Works left to right, so "C++ é" becomes "C%2b%2b+%c3%a9": a space turns into a plus, which is
// why a typed plus has to be escaped.
std::u16string EncodeSearchKeyword(std::u16string_view keyword) {
    std::u16string out;
    std::size_t start = 0;
    while (start < keyword.size()) {
        const char16_t c = keyword[start];
        if (c == u' ') {
            out += u'+';
            ++start;
        } else if (IsAsciiAlphanumeric(c)) {
            out += c;
            ++start;
        } else if (c < 0x80) {
            AppendEscape(out, c);
            ++start;
        } else {
            // A surrogate pair is one character: its UTF-8 form is one sequence of four bytes.
            const bool pair = c >= 0xD800 && c <= 0xDBFF && start + 1 < keyword.size() &&
                              keyword[start + 1] >= 0xDC00 && keyword[start + 1] <= 0xDFFF;
            // Both halves of a pair must reach utf8Encode together; an unpaired surrogate is
            // passed on alone.
            const std::size_t length = pair ? 2 : 1;
            for (const char byte : utf8Encode(keyword.substr(start, length)))
                AppendEscape(out, static_cast<unsigned char>(byte));
            start += length;
        }
    }
    return out;
}

std::u16string SearchAddress(SearchService service, std::u16string_view host, std::u16string_view keyword) {
    const ServiceForm& form = FormOf(service);
    return u"http://" + std::u16string(host) + std::u16string(form.pathBeforeKeyword) +
           EncodeSearchKeyword(keyword) + std::u16string(form.afterKeyword);
}

} // namespace fv
