// The sample project (samples/router) built for real with the
// installation's rules: its make file as the program writes it for the
// project's values (the path variable MODELS, the include directory, the
// definition MEMORY_SIZE, TLM support, the link options that link the
// run-time library whole), the objects the launcher tells apart, each
// design's executable run under qemu-i386, the description the run-time
// library wrote turned into a design database with the build's types
// database, and its modules listed through the design namespace.
//
// The build takes some twenty seconds: it is one test, done once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "project/MakeRun.h"
#include "project/ProjectTestSupport.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {
namespace {

using _jyx_telva_utl::ShellCommand;
using _jyx_telva_v2::MakeRun;

std::string output(ShellCommand& command, int* status = nullptr) {
    _jyx_telva_utl::StringBuffer out(1024, true);
    int result = command.runAndReadOutput(out);
    if (status != nullptr) *status = result;
    return std::string(String(out).c_str());
}

bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The sample's make file for a copy in `project`, by hand: the values of
// router.v2p as the project make file carries them.
std::string sampleMakefile(const std::string& project) {
    const std::string home = sourceDir() + "/v2home";
    return "include " + home +
           "/make/preMakefile\n\n"
           "export TELVA_PROJECT_NAME = router\n"
           "v2_project_name = router\n"
           "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/build\n"
           "V2_PROJECT_BRASKOLT_LIBRARY_PATH = $(PRJDIR)/$(PRJFILE_BASENAME)/interfaces\n\n"
           "PRJFILE = " +
           project + "/router.v2p\nPRJDIR = " + project +
           "\nPRJFILE_BASENAME = router\nPRJNAME = router\n"
           "MODELS = $(PRJDIR)/models\n\n"
           "V2_PROJECT_SUPPORTS_TSV = 1\n"
           "V2_PROJECT_ALL_FILES_C_PLUS_PLUS = 1\n"
           "V2_PROJECT_COMPILATION_OPTIONS = -O0\n"
           "V2_PROJECT_MAKE_OPTIONS = \n"
           "V2_PROJECT_INCLUDE_DIRECTORIES = \\\n\t\"$(MODELS)/include\"\n\n"
           "V2_PROJECT_PREPROCESSOR_DEFINITIONS = \\\n\tMEMORY_SIZE=256\n\n"
           "V2_PROJECT_SOURCES = \\\n\t\"$(MODELS)/src/memory.cpp\" \\\n"
           "\t\"$(MODELS)/src/router.cpp\" \\\n\t\"$(MODELS)/src/initiator.cpp\" \\\n"
           "\t\"$(PRJDIR)/designs/one_initiator.cpp\" \\\n"
           "\t\"$(PRJDIR)/designs/two_initiators.cpp\"\n\n"
           "V2_PROJECT_PUBLIC_INCLUDES = \\\n\t\"$(MODELS)/include/memory.h\" \\\n"
           "\t\"$(MODELS)/include/router.h\" \\\n\t\"$(MODELS)/include/initiator.h\"\n\n"
           "V2_PROJECT_LINK_OPTIONS = -Wl,--whole-archive $(V2_RUNTIME_LIBRARY) "
           "-Wl,--no-whole-archive\n"
           "V2_PROJECT_LINK_TYPE = static\n\n"
           "TELVA_INVOCATION_DIRECTORY = \"" +
           project + "\"\ninclude " + home + "/make/postMakefile\n";
}

TEST(SampleProjectTest, TheSampleBuildsRunsAndDescribesItsDesign) {
    testsupport::TempDir dir;
    const std::string project = dir.path("router");
    ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/samples/router").c_str() << project.c_str();
    ASSERT_EQ(copy.system(), 0);
    testsupport::ScopedEnv home("V2_HOME", (sourceDir() + "/v2home").c_str());
    testsupport::ScopedEnv typesDb("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    testsupport::ScopedEnv runtime("V2_RUNTIME_LIBRARY", V2_RUNTIME_LIBRARY_FILE);
    const std::string makefile = dir.path("router.gmake");
    writeText(makefile, sampleMakefile(project));
    std::string log;
    try {
        log = MakeRun::run(makefile, {"NEED_CHDIR=1", "TARGET_AFTER_CHDIR=all", "run_with_chdir"});
    } catch (_jyx_telva_utl::Exception* e) {
        FAIL() << e->toString().c_str();
    }
    const std::string build = project + "/build";
    ASSERT_TRUE(exists(build + "/one_initiator")) << log;
    ASSERT_TRUE(exists(build + "/two_initiators")) << log;
    EXPECT_TRUE(exists(build + "/router.tdb")) << log;

    // The launcher tells the designs from the models on the real objects.
    struct Object {
        const char* name;
        const char* entry;
    };
    for (const Object& object :
         {Object{"one_initiator.o", "1\n"}, Object{"two_initiators.o", "1\n"},
          Object{"memory.o", "0\n"}, Object{"router.o", "0\n"}, Object{"initiator.o", "0\n"}}) {
        ShellCommand check;
        check << (sourceDir() + "/v2home/bin/telva_invoke").c_str() << "-v2-generic-perl-script"
              << "make/is_executable.pl" << (build + "/" + object.name).c_str();
        EXPECT_EQ(output(check), object.entry) << object.name;
    }

    // Each design runs and writes its description.
    struct Run {
        const char* design;
        const char* printed;
        const char* modules;  // lines of the description, in order
    };
    const Run runs[] = {
        {"one_initiator", "errors 0 accesses 10 6\nend time 160 ns\n", "cpu bus ram0 ram1"},
        {"two_initiators", "errors 0 0 accesses 16 16\nend time 160 ns\n",
         "cpu0 cpu1 bus ram0 ram1"},
    };
    for (const Run& run : runs) {
        const std::string description = build + "/" + run.design + ".txt";
        testsupport::ScopedEnv describe("V2SimulationDesignDescription", description.c_str());
        ShellCommand simulate;
        simulate << "qemu-i386"
                 << "-L"
                 << "/" << (build + "/" + run.design).c_str();
        int status = -1;
        std::string printed = output(simulate, &status);
        EXPECT_EQ(status, 0) << run.design;
        EXPECT_NE(printed.find(run.printed), std::string::npos) << printed;
        const std::string text = readText(description);
        std::string modules;
        size_t at = 0;
        while ((at = text.find("\nmodule ", at)) != std::string::npos) {
            at += 8;
            modules += (modules.empty() ? "" : " ") + text.substr(at, text.find(' ', at) - at);
        }
        EXPECT_EQ(modules, run.modules) << text;

        const std::string database = build + "/" + run.design + ".dgn";
        const std::string types = build + "/router.tdb";
        ShellCommand write;
        write << V2_DESIGN_TOOL << "write" << description.c_str() << database.c_str() << "--types"
              << types.c_str();
        EXPECT_EQ(write.system(), 0) << run.design;
        ShellCommand check;
        check << V2_DESIGN_TOOL << "check" << database.c_str();
        std::string checked = output(check, &status);
        EXPECT_EQ(status, 0) << checked;
        EXPECT_EQ(checked.rfind("ok:", 0), 0u) << checked;

        // Its modules through the design namespace, with the build's types
        // database.
        const std::string requests = build + "/requests.txt";
        writeText(requests, "list -tree -unlimited\n");
        ShellCommand shell;
        shell << "sh"
              << "-c"
              << "exec \"$0\" shell \"$1\" --types \"$2\" < \"$3\"" << V2_DESIGN_TOOL
              << database.c_str() << types.c_str() << requests.c_str();
        std::string listed = output(shell, &status);
        EXPECT_EQ(status, 0) << listed;
        std::string namespaceModules;
        for (size_t line = 0; (line = listed.find("(module)", line)) != std::string::npos;) {
            line += 8;
            namespaceModules += (namespaceModules.empty() ? "" : " ") +
                                listed.substr(line, listed.find('\n', line) - line);
        }
        EXPECT_EQ(namespaceModules, run.modules) << listed;
    }
}

}  // namespace
}  // namespace project_test
