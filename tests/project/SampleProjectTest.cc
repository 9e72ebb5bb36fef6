// The sample project (samples/router) opened, built and run as the program
// does: loaded by the load command into a workspace (its design tops built
// by the designs list), its make file written, built through its build
// command line with the installation's rules (the path variable MODELS, the
// definition MEMORY_SIZE, TLM support, the link options that link the
// run-time library whole), its designs found on the real objects through
// the launcher, its types data loaded from the build's own database, each
// design's executable (named by its design top) run under qemu-i386, the
// description the run-time library wrote turned into a design database with
// that types database, and its modules listed through the design namespace.
//
// The sample lies in a folder named with a blank, a quote and a make
// reference ("a b'c$(x)"), which every step takes as it is.
//
// The build takes some twenty seconds: it is one test, done once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "project/DesignTop.h"
#include "project/ProjectModelSupport.h"
#include "types/TypesData.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {
namespace {

using _jyx_telva_utl::ShellCommand;

class SampleProjectTest : public ProjectModelTest {};

TEST_F(SampleProjectTest, TheSampleBuildsRunsAndDescribesItsDesign) {
    const std::string project = dir.path("projects/a b'c$(x)");
    ASSERT_EQ(copySample(project), 0);
    testsupport::ScopedEnv typesDb("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    testsupport::ScopedEnv runtime("V2_RUNTIME_LIBRARY", V2_RUNTIME_LIBRARY_FILE);
    testsupport::ScopedEnv runtimeHeaders("V2_RUNTIME_INCLUDE", V2_RUNTIME_INCLUDE_DIR);
    // The launcher, as the installation puts it on PATH.
    testsupport::ScopedEnv launcherPath(
        "PATH", (sourceDir() + "/v2home/bin:" + std::string(std::getenv("PATH"))).c_str());

    _jyx_telva_v2::project::installDesignTops();
    load(project + "/router.v2p");
    Document* document = findByFile(String((project + "/router.v2p").c_str()));
    Project* model = Project::getProject(document);
    ASSERT_NE(model, nullptr) << messages();
    const std::string build = project + "/build";
    EXPECT_EQ(str(model->getWorkingDirectory()), build);

    // Its make file carries the project's values.
    model->ensureMakefileCreation();
    const std::string makefile = readText(str(model->getMakefilePath()));
    for (const char* line :
         {"MODELS = $(PRJDIR)/models\n", "\t\"MEMORY_SIZE=256\"\n", "V2_PROJECT_SUPPORTS_TSV = 1\n",
          "\t-Wl,--whole-archive $(V2_RUNTIME_LIBRARY) -Wl,--no-whole-archive\n",
          "\t\"$(PRJDIR)/designs/two_initiators.cpp\"\n"})
        EXPECT_NE(makefile.find(line), std::string::npos) << line << " in\n" << makefile;

    // Built through the project's build command line.
    const String line = model->getBuildCommandLine("all", nullptr);
    ASSERT_EQ(std::system((std::string(line.c_str()) + " > build.log 2>&1").c_str()), 0)
        << line.c_str() << "\n"
        << readText(dir.path("projects/build.log"));
    EXPECT_TRUE(exists(build + "/librouter.a"));

    // The designs, found on the real objects through the launcher.
    struct Object {
        const char* name;
        bool design;
    };
    for (const Object& object :
         {Object{"one_initiator.o", true}, Object{"two_initiators.o", true},
          Object{"memory.o", false}, Object{"router.o", false}, Object{"initiator.o", false}})
        EXPECT_EQ(model->hasObjectScMainFunction(nullptr, object.name), object.design)
            << object.name;

    // The types data from the build's own database.
    const std::string types = str(model->getTypesDBPath());
    EXPECT_EQ(types, build + "/router.tdb");
    ASSERT_NE(model->getTypesData(), nullptr);
    EXPECT_TRUE(model->isTypesDataLoaded());

    auto* designs = document->getModel(_jyx_telva_v2::project::DesignMapModel::ID);
    ASSERT_NE(designs, nullptr);
    // Each design runs and writes its description.
    struct Run {
        const char* design;  // as written in Designs
        const char* printed;
        const char* modules;  // lines of the description, in order
        // The namespace's modules; a TLM tracer, its own forward and
        // backward interface, is a hierarchical channel there.
        const char* listed;
    };
    const Run runs[] = {
        {"$PRJDIR/designs/one_initiator.cpp", "errors 0 accesses 10 6\nend time 160 ns\n",
         "cpu cpu_tracer bus ram0 ram1", "cpu (hierchannel)cpu_tracer bus ram0 ram1"},
        {"$PRJDIR/designs/two_initiators.cpp", "errors 0 0 accesses 16 16\nend time 160 ns\n",
         "cpu0 cpu0_tracer cpu1 cpu1_tracer bus ram0 ram1",
         "cpu0 (hierchannel)cpu0_tracer cpu1 (hierchannel)cpu1_tracer bus ram0 ram1"},
    };
    for (const Run& run : runs) {
        // The executable its design top names.
        auto* top = _jyx_telva_v2::project::Top::getProjectTop(
            designs->getDesignDocument(String(run.design)));
        ASSERT_NE(top, nullptr) << run.design;
        EXPECT_EQ(str(top->getScMainFormalName()), run.design);
        EXPECT_EQ(top->getProject(), model);
        const std::string executable = str(top->getExecutable());
        ASSERT_TRUE(exists(executable)) << executable;
        const std::string description = executable + ".txt";
        testsupport::ScopedEnv describe("V2SimulationDesignDescription", description.c_str());
        ShellCommand simulate;
        simulate << "qemu-i386"
                 << "-L"
                 << "/" << executable.c_str();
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

        const std::string database = executable + ".dgn";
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
        writeText(requests, "list -tree -unlimited -kind module\n");
        ShellCommand shell;
        shell << "sh"
              << "-c"
              << "exec \"$0\" shell \"$1\" --types \"$2\" < \"$3\"" << V2_DESIGN_TOOL
              << database.c_str() << types.c_str() << requests.c_str();
        std::string listed = output(shell, &status);
        EXPECT_EQ(status, 0) << listed;
        // The lines that end in a module or a hierarchical channel (the
        // modules' data is listed below them).
        std::string namespaceModules;
        for (size_t line = 0; (line = listed.find('(', line)) != std::string::npos;) {
            const size_t end = listed.find('\n', line);
            const std::string rest = listed.substr(line, end - line);
            line = end;
            std::string name;
            if (rest.rfind("(module)", 0) == 0)
                name = rest.substr(8);
            else if (rest.rfind("(hierchannel)", 0) == 0)
                name = rest;
            // The ports, exports and sockets below a module and their
            // bindings are listed too: only the modules count here.
            if (name.empty() || name.find('(', name[0] == '(' ? 1 : 0) != std::string::npos)
                continue;
            namespaceModules += (namespaceModules.empty() ? "" : " ") + name;
        }
        EXPECT_EQ(namespaceModules, run.listed) << listed;
    }
}

}  // namespace
}  // namespace project_test
