// Runs of v2_simulate on one program, each in a new simulation directory,
// with the folder of kept types databases V2_TYPES_CACHE: the first run
// imports the program's types and keeps them, the next one takes the kept
// copy (no import) and still has the run's design; a program built again
// and a kept database that is damaged are imported again. The importer is a
// script that logs each run, then runs the tool the tests hand the debugger
// side (V2_TYPES_DB).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempDir.h"

namespace {

using testsupport::ProgramRun;
using testsupport::quote;

class KeptTypesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* importer = std::getenv("V2_TYPES_DB");
        ASSERT_TRUE(importer != nullptr && *importer != '\0') << "V2_TYPES_DB is not set";
        ASSERT_TRUE(testsupport::writeFile(
            dir.path("importer"),
            "#!/bin/sh\necho \"$1\" >> \"$KEPT_TEST_LOG\"\nexec \"$KEPT_TEST_IMPORTER\" \"$@\"\n"));
        ::chmod(dir.path("importer").c_str(), 0755);
        realImporter = importer;
        // The program under a name of its own, a blank in it.
        program = dir.path("my program");
        ASSERT_EQ(
            testsupport::runProgram("cp " + quote(V2_CONTROL_CHECK) + " " + quote(program)).status,
            0);
        ::mkdir(dir.path("tmp").c_str(), 0700);
        commandsFile = dir.path("commands.txt");
        ASSERT_TRUE(testsupport::writeFile(commandsFile, "break-process clocked.tick\nquit\n"));
    }
    // One run: the process breakpoint needs the run's design.
    ProgramRun run() {
        return testsupport::runProgram("env -u DISPLAY TMPDIR=" + quote(dir.path("tmp")) +
                                       " V2_TYPES_CACHE=" + quote(dir.path("kept")) +
                                       " V2_TYPES_DB=" + quote(dir.path("importer")) +
                                       " KEPT_TEST_LOG=" + quote(dir.path("log")) +
                                       " KEPT_TEST_IMPORTER=" + quote(realImporter) + " " +
                                       V2_SIMULATE + " run " + quote(program) + " " +
                                       quote(commandsFile));
    }
    // The imports so far.
    size_t imports() {
        size_t count = 0;
        for (const std::string& line : testsupport::lines(testsupport::readFile(dir.path("log"))))
            if (line == "import") ++count;
        return count;
    }
    // The kept databases.
    std::vector<std::string> kept(const char* extension) {
        std::vector<std::string> found;
        for (const std::string& name : testsupport::namesIn(dir.path("kept")))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, extension) == 0)
                found.push_back(name);
        return found;
    }
    testsupport::TempDir dir;
    std::string realImporter;
    std::string program;
    std::string commandsFile;
};

TEST_F(KeptTypesTest, RunsOfOneProgramImportItsTypesOnce) {
    struct Case {
        const char* what;
        const char* change;  // a shell command on the program ($P) and the kept database ($K)
        size_t imports;
    } cases[] = {
        {"the first run imports", "", 1},
        {"the next run takes the kept copy", "", 1},
        {"a program built again is imported again", "touch -d '+5 seconds' \"$P\"", 2},
        {"its import is taken by the run after", "", 2},
        {"a damaged kept database is imported again",
         "printf 'damaged' | dd of=\"$K\" bs=1 seek=4096 conv=notrunc status=none", 3},
        {"a cut one too", "truncate -s 100000 \"$K\"", 4},
        {"and the import replacing it is taken", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.change != '\0') {
            std::vector<std::string> databases = kept(".tdb");
            ASSERT_EQ(databases.size(), 1u);
            ASSERT_EQ(testsupport::runProgram("P=" + quote(program) +
                                              " K=" + quote(dir.path("kept/" + databases[0])) +
                                              " sh -c " + quote(c.change))
                          .status,
                      0);
        }
        ProgramRun ran = run();
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        EXPECT_NE(ran.out.find("\nbreakpoint process clocked.tick\n"), std::string::npos)
            << ran.out << ran.err;
        EXPECT_EQ(imports(), c.imports) << ran.err;
        // One program, one kept database; nothing of the run left.
        EXPECT_EQ(kept(".tdb").size(), 1u);
        EXPECT_TRUE(testsupport::namesIn(dir.path("tmp")).empty());
    }
}

}  // namespace
