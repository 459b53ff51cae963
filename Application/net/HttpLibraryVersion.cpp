/*
 * Reads curl's own version record at run time; the TLS part is left out when libcurl was built
 * without it.
 */
#include "HttpLibraryVersion.h"

#include <curl/curl.h>

namespace fv {

std::string HttpLibraryVersion() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    std::string version = std::string("libcurl ") + info->version;
    if (info->ssl_version != nullptr)
        version += std::string(", ") + info->ssl_version;
    return version;
}

} // namespace fv
