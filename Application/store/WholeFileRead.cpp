/*
 * Sorts a path into missing, unreadable or read; bytes holds file content only in the last case.
 */
#include "WholeFileRead.h"

#include <fstream>
#include <system_error>

namespace fv {

WholeFileRead ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as Unreadable, not Missing.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        return WholeFileRead::Missing;
    if (!std::filesystem::is_regular_file(path, error))
        return WholeFileRead::Unreadable;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return WholeFileRead::Unreadable;
    bytes.assign(limit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(limit));
    // A file shorter than limit sets eof and fail but not bad; gcount then trims the buffer.
    if (file.bad())
        return WholeFileRead::Unreadable;
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return WholeFileRead::Read;
}

} // namespace fv
