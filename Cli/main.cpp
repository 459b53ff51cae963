/*
 * Entry point of the command line program: it picks the handler for the first word and returns
 * that handler's result as the exit code. Options that only ask for information are answered
 * first, then a missing command is refused, and the remaining words go to the handler as strings
 * without the program name and the command. The commands are tested one after another, and the
 * first match ends the run.
 */
#include "CatalogueCommands.h"
#include "ItemCommands.h"
#include "ParseCommand.h"
#include "ProgramInformation.h"
#include "RefreshCommands.h"
#include "SearchCommand.h"

#include <clocale>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: feedVoltaCli COMMAND [ARGS]\n"
                               "commands:\n"
                               "  parse FILE [--folder DIR] [--mode 1|2|3] [--title] [--quiet]\n"
                               "  import FILE.opml [--root DIR]\n"
                               "  export FILE.opml [--root DIR]\n"
                               "  add URL [--group NAME] [--no-refresh] [--root DIR]\n"
                               "  list [--json] [--root DIR]\n"
                               "  groups [--json] [--root DIR]\n"
                               "  rename-channel INDEX TITLE [--root DIR]\n"
                               "  delete-channel INDEX [--root DIR]\n"
                               "  add-group NAME [--root DIR]\n"
                               "  rename-group POS NAME [--root DIR]\n"
                               "  delete-group POS [--root DIR]\n"
                               "  move-channel FROM TO|up|down [GROUPPOS] [--root DIR]\n"
                               "  sort name|custom [--root DIR]\n"
                               "  settings [--json] [--root DIR]\n"
                               "  set KEY VALUE [--root DIR]\n"
                               "  refresh [--channel INDEX | --group POS] [--force] [--background]"
                               " [--root DIR]\n"
                               "  items INDEX [--json] [--root DIR]\n"
                               "  mark INDEX|--all read|unread [--root DIR]\n"
                               "  search QUERY [--channel INDEX] [--unread] [--json] [--root DIR]\n"
                               "  help, --help, -h    show this text\n"
                               "  --version           show the version\n";

} // namespace

int main(int argc, char** argv) {
    // A C program starts in the "C" locale; this call takes over the user's locale from the
    // environment, and it must come before any output that depends on it.
    std::setlocale(LC_ALL, "");
    // A value here is a finished exit code; an empty result means that the arguments hold an
    // ordinary command.
    if (const auto answered = fv::AnswerInformationOption(argc, argv, "feedVoltaCli", kUsage))
        return *answered;
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string_view command = argv[1];
    // The check above guarantees argc of at least 2, so the range is valid and merely empty when
    // the command stands alone. For "feedVoltaCli search rss --json" it holds "rss" and "--json".
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "help") {
        // Help that was asked for goes to stdout and counts as success if it could be written,
        // whereas the usage after a mistake goes to stderr with exit code 2.
        std::cout << kUsage << std::flush;
        return std::cout ? 0 : 1;
    }
    if (command == "parse")
        return fv::cli::RunParseCommand(args);
    if (fv::cli::IsCatalogueCommand(command))
        return fv::cli::RunCatalogueCommand(command, args);
    if (fv::cli::IsRefreshCommand(command))
        return fv::cli::RunRefreshCommand(command, args);
    if (command == "search")
        return fv::cli::RunSearchCommand(args);
    if (fv::cli::IsItemCommand(command))
        return fv::cli::RunItemCommand(command, args);
    std::cerr << "feedVoltaCli: unknown command '" << command << "'\n" << kUsage;
    return 2;
}
