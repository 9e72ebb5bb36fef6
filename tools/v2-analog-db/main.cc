// v2_analog_db: the analysis database's files as text (`dump`) and a
// simulation directory's tracks and lines (`query`); see Commands.h and
// `v2_analog_db --help`. Called as v2_db_dump or v2_query (the old names),
// it runs that command.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ToolMain.h"
#include "utl/LineReader.h"
#include "v2-analog-db/Commands.h"

namespace {

using namespace _jyx_telva_v2;
using analog_db_tool::Invocation;

const char* const kUsage =
    "Usage: v2_analog_db dump FILE [--block ADDRESS]\n"
    "       v2_analog_db query [OPTIONS] tracks DIRECTORY\n"
    "       v2_analog_db query [OPTIONS] lines DIRECTORY KIND FROM TO SEGMENTS DESCRIPTOR...\n"
    "\n"
    "dump   prints an analysis database file as it is stored: its header, its\n"
    "       registry of stored classes, its tree header records and, with\n"
    "       --block, one stored block.\n"
    "query  lists the tracks of a simulation directory's analysis database, or\n"
    "       prints the values of its lines.\n"
    "`v2_analog_db COMMAND --help` tells more. The programs v2_db_dump and\n"
    "v2_query are old names of `dump` and `query`, kept for one release.\n"
    "\n"
    "Exit status 0 on success; 1 when a file cannot be read, is damaged or is\n"
    "refused (one line on standard error); 2 for a wrong command line.\n";

// The old program name `argv0` ends in (v2_db_dump or v2_query), or null.
const char* oldName(const char* argv0) {
    const char* slash = std::strrchr(argv0, '/');
    const char* name = slash != nullptr ? slash + 1 : argv0;
    for (const char* old : {"v2_db_dump", "v2_query"})
        if (std::strcmp(name, old) == 0) return old;
    return nullptr;
}

// The command named by the program's old name, or by the first argument.
int run(int argc, char** argv) {
    if (const char* old = oldName(argv[0])) {
        const Invocation how{old, old};
        return std::strcmp(old, "v2_query") == 0 ? analog_db_tool::queryCommand(how, argc, argv)
                                                 : analog_db_tool::dumpCommand(how, argc, argv);
    }
    if (argc < 2) {
        std::fprintf(stderr, "v2_analog_db: missing command\n%s", kUsage);
        return tools::kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return tools::kExitSuccess;
    }
    if (command == "dump")
        return analog_db_tool::dumpCommand({"v2_analog_db", "v2_analog_db dump"}, argc - 1,
                                           argv + 1);
    if (command == "query")
        return analog_db_tool::queryCommand({"v2_analog_db", "v2_analog_db query"}, argc - 1,
                                            argv + 1);
    std::fprintf(stderr, "v2_analog_db: unknown command \"%s\"\n%s",
                 _jyx_telva_utl::shown(command).c_str(), kUsage);
    return tools::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const char* old = oldName(argv[0]);
    return tools::runTool(old != nullptr ? old : "v2_analog_db", argc, argv, run,
                          tools::Needs::Tcl);
}
