/*
 * Answers the help and version options from the first argument alone; later arguments are not
 * looked at.
 */
#include "ProgramInformation.h"

#include <cstdio>

namespace fv {

std::string_view ProgramVersion() {
    return FV_PROJECT_VERSION;
}

std::optional<int> AnswerInformationOption(int argc, char** argv, std::string_view program,
                                           std::string_view usage) {
    if (argc < 2)
        return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
    } else if (option == "--version") {
        const std::string_view version = ProgramVersion();
        // A string_view need not end in a zero byte, so the precision passes its length.
        std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                    static_cast<int>(version.size()), version.data());
    } else {
        return std::nullopt;
    }
    // Buffered output that cannot be written, as on a full disk, gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace fv
