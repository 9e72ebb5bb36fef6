// One run of GNU make on a generated make file, and the reading of what the
// installation's printing targets print (v2home/make/postMakefile).
//
// make runs without a shell: "gmake", "-f", the make file and each argument
// are separate words of its command line (posix_spawnp, "gmake" found
// through PATH), so no quote, blank, ";", "$()" or backquote of a project's
// value ever reaches a shell; make functions stay make's, as in any make
// file. Its standard output is read whole, its standard error kept, and its
// exit status read: a run that cannot start or that ends with another status
// than 0 throws an Exception whose first line names the command and whose
// further lines are make's standard error.
//
// MAKELEVEL and MAKEFLAGS are removed from the environment for the run, so
// that a run started from inside another make run does not inherit that
// run's level and flags, and put back afterwards (also when the run throws).
//
// Printed values: each is one line, in which a backslash is written "\\" and
// a line end "\n" (postMakefile's v2_encode); decodeLine reverses that, and
// splitLines cuts an output into its lines.
//
// Main thread only: the environment is changed for the run.
#ifndef PROJECT_MAKERUN_H
#define PROJECT_MAKERUN_H

#include <string>
#include <vector>

namespace _jyx_telva_v2 {

class MakeRun {
  public:
    // Runs make on `makefile` with the arguments and returns its standard
    // output, unchanged. Throws as described above; make's standard error
    // of a successful run is dropped.
    static std::string run(const std::string& makefile, const std::vector<std::string>& arguments);

    // The command as one line, for messages and the debug stream: the words
    // joined by blanks (not quoted: it is never given to a shell).
    static std::string describe(const std::string& makefile,
                                const std::vector<std::string>& arguments);

    // The lines of `output`, without their line ends; a last line without
    // one counts; an empty output has none.
    static std::vector<std::string> splitLines(const std::string& output);
    // One printed value decoded: "\\" gives a backslash, "\n" a line end;
    // any other backslash stays.
    static std::string decodeLine(const std::string& line);
};

}  // namespace _jyx_telva_v2

#endif  // PROJECT_MAKERUN_H
