#pragma once

#include <array>
#include <string>
#include <string_view>

namespace fv {

// The wizard's keyword-search services, in the order of its list.
enum class SearchService : int { GoogleNews = 0, GoogleBlog = 1, MsnSearch = 2, Feedster = 3 };

inline constexpr int kSearchServiceCount = 4;

// "Google News", ...: the names the wizard lists.
std::u16string_view SearchServiceName(SearchService service);

// Registry value under the program's key that names the service's host ("Search Host Google News"),
// and the host used when the value is missing or empty.
std::u16string SearchHostValueName(SearchService service);
std::u16string_view DefaultSearchHost(SearchService service);
// The host of the service: the registry value when it names one, otherwise the default.
std::u16string SearchHost(SearchService service);

// The keyword as a query value: a space becomes "+", ASCII letters and digits stay, every other ASCII
// character becomes "%" and two lowercase hexadecimal digits, and a character beyond ASCII becomes the
// percent escapes of its UTF-8 bytes.
std::u16string EncodeSearchKeyword(std::u16string_view keyword);

// "http://" + host + the service's path and query with the encoded keyword.
std::u16string SearchAddress(SearchService service, std::u16string_view host, std::u16string_view keyword);

} // namespace fv
