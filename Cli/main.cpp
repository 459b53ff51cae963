#include "ParseCommand.h"

#include <clocale>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: feedVoltaCli COMMAND [ARGS]\n"
                               "commands:\n"
                               "  parse FILE [--folder DIR] [--mode 1|2|3] [--title] [--quiet]\n";

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string_view command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "parse")
        return fv::cli::RunParseCommand(args);
    std::cerr << "feedVoltaCli: unknown command '" << command << "'\n" << kUsage;
    return 2;
}
