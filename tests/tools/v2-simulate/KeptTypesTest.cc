// Runs of v2_simulate on one program, each in a new simulation directory,
// with the folder of kept types databases V2_TYPES_CACHE: the first run
// imports the program's types and keeps them, the next one takes the kept
// copy (no import) and still has the run's design; a program built again
// and a kept database that is damaged are imported again. Without
// V2_TYPES_CACHE the folder is the user's cache folder ($XDG_CACHE_HOME's,
// else $HOME's); set empty, nothing is kept. The importer is a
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
    // One run: the process breakpoint needs the run's design. `folder` is
    // the env words that name the folder of kept databases.
    ProgramRun run(const std::string& folder) {
        return testsupport::runProgram(
            "env -u DISPLAY " + folder + " TMPDIR=" + quote(dir.path("tmp")) + " V2_TYPES_DB=" +
            quote(dir.path("importer")) + " KEPT_TEST_LOG=" + quote(dir.path("log")) +
            " KEPT_TEST_IMPORTER=" + quote(realImporter) + " " + V2_SIMULATE + " run " +
            quote(program) + " " + quote(commandsFile));
    }
    ProgramRun run() { return run("V2_TYPES_CACHE=" + quote(dir.path("kept"))); }
    // The imports so far.
    size_t imports() {
        size_t count = 0;
        for (const std::string& line : testsupport::lines(testsupport::readFile(dir.path("log"))))
            if (line == "import") ++count;
        return count;
    }
    // The kept databases (in the folder `folder` of the test's).
    std::vector<std::string> kept(const char* extension, const std::string& folder = "kept") {
        std::vector<std::string> found;
        for (const std::string& name : testsupport::namesIn(dir.path(folder)))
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

// Unless V2_TYPES_CACHE is set, the tool keeps the imports in the user's
// cache folder; set empty, nowhere.
TEST_F(KeptTypesTest, TheFolderIsTheUsersCacheUnlessNamed) {
    const std::string home = "HOME=" + quote(dir.path("home"));
    const std::string xdg = "XDG_CACHE_HOME=" + quote(dir.path("xdg"));
    struct Case {
        const char* what;
        std::string environment;
        const char* folder;  // the test's folder that holds the database, "" for none
    } cases[] = {
        {"HOME's", "-u XDG_CACHE_HOME -u V2_TYPES_CACHE " + home, "home/.cache/telva/types"},
        {"XDG_CACHE_HOME's", "-u V2_TYPES_CACHE " + home + " " + xdg, "xdg/telva/types"},
        {"none", home + " " + xdg + " V2_TYPES_CACHE=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::removeTree(dir.path("home"));
        testsupport::removeTree(dir.path("xdg"));
        ::mkdir(dir.path("home").c_str(), 0700);
        ProgramRun ran = run(c.environment);
        EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
        if (*c.folder != '\0') {
            EXPECT_EQ(kept(".tdb", c.folder).size(), 1u);
        } else {
            EXPECT_TRUE(testsupport::namesIn(dir.path("home")).empty());
            EXPECT_TRUE(testsupport::namesIn(dir.path("xdg")).empty());
        }
    }
}

}  // namespace
