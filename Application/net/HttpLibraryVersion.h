#pragma once

#include <string>

namespace fv {

// The HTTP library in use with its version and TLS library ("libcurl 7.88.1, OpenSSL/3.0.11").
std::string HttpLibraryVersion();

} // namespace fv
