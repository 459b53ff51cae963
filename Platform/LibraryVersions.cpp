/*
 * Gathers the version strings that SQLite, libsodium and glibc themselves report at run time, not
 * header constants.
 */
#include "LibraryVersions.h"

#include <gnu/libc-version.h>
#include <sodium.h>
#include <sqlite3.h>

namespace fv {

std::vector<std::string> PlatformLibraryVersions() {
    return {std::string("SQLite ") + sqlite3_libversion(), std::string("libsodium ") + sodium_version_string(),
            std::string("GNU C Library ") + gnu_get_libc_version() + " (iconv)"};
}

} // namespace fv
