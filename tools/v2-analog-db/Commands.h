// The commands of v2_analog_db, the tool of the analysis database's files:
// `dump` (Dump.cc) prints one file as it is stored, `query` (Query.cc) reads
// a simulation directory's tracks and lines through the query facade.
//
// The programs v2_db_dump and v2_query of before are names of the same
// program (links made by the build) that run `dump` and `query` as they
// always did; they are kept for one release.
#ifndef V2_ANALOG_DB_COMMANDS_H
#define V2_ANALOG_DB_COMMANDS_H

namespace _jyx_telva_v2 {
namespace analog_db_tool {

// How a command was called: `tool` starts every line it writes on standard
// error ("v2_analog_db", or the old program's name), `usage` is the command
// as its usage text shows it ("v2_analog_db query", or "v2_query").
struct Invocation {
    const char* tool;
    const char* usage;
};

// The commands, given their arguments as a main is (argv[0] is the command
// or program name, not looked at); each returns the exit status or ends the
// process with it (tools/common/ToolMain.h). `query` needs the stand-alone
// interpreter set up.
int dumpCommand(const Invocation& how, int argc, char** argv);
int queryCommand(const Invocation& how, int argc, char** argv);

}  // namespace analog_db_tool
}  // namespace _jyx_telva_v2

#endif  // V2_ANALOG_DB_COMMANDS_H
