// The installation's launcher and build rules on real 32-bit programs: the
// entry-point test of make/is_executable.pl through bin/telva_invoke, and a
// hand-written project make file that builds a SystemC design (objects, the
// archive, the executable, its types database) which runs under qemu-i386,
// whose types database v2_types_db dumps and the code-file map reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "project/CodeFileMap.h"
#include "project/FilesMap.h"
#include "project/MakeRun.h"
#include "project/ProjectTestSupport.h"
#include "types/TypesDataLoader.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ShellCommand;
using _jyx_telva_v2::MakeRun;

class BuildRulesTest : public ProjectTest {
  protected:
    // The launcher is taken from the source tree, so the tests run the scripts and make rules as
    // they stand there.
    std::string invoke() const { return sourceDir() + "/v2home/bin/telva_invoke"; }
};

// Each case compiles a small source to an object file and asks the script about it; the answer is
// a line with 1 or 0. The end of the test checks how the launcher refuses an option it does not
// know.
TEST_F(BuildRulesTest, TheLauncherFindsEntryPoints) {
    // The blank, the single quote and the double quote must survive the ShellCommand, the launcher
    // and the script, or the object is not found.
    const std::string odd = dir.path("a b 'q\" dir");
    ::mkdir(odd.c_str(), 0755);
    struct Case {
        const char* what;
        const char* source;
        std::string object;
        const char* expected;
    };
    // The third case has C++ linkage, so its symbol is mangled: _Z, the length 7 and the name
    // sc_main, then i for int and PPKc for const char**. The last case has the symbol sc_main_not,
    // which begins with sc_main; a search for the bare prefix would wrongly answer 1.
    const Case cases[] = {
        {"sc_main (extern \"C\")", "extern \"C\" int sc_main(int, char**) { return 0; }\n",
         odd + "/sc main.o", "1\n"},
        {"main", "int main() { return 0; }\n", dir.path("main.o"), "1\n"},
        {"_Z7sc_mainiPPKc", "int sc_main(int, const char**) { return 0; }\n", dir.path("mangled.o"),
         "1\n"},
        {"none", "int helper(int x) { return x + 1; }\nint sc_main_not;\n", dir.path("none.o"),
         "0\n"},
    };
    for (const Case& c : cases) {
        // The source is written beside its object, for example "sc main.o.cpp", so the compiler
        // meets the odd directory name as well.
        std::string source = c.object + ".cpp";
        writeText(source, c.source);
        ShellCommand compile;
        compile << "g++"
                << "-m32"
                << "-g"
                << "-gdwarf-4"
                << "-fno-pie"
                << "-c"
                << "-o" << c.object.c_str() << source.c_str();
        ASSERT_EQ(compile.system(), 0) << c.what;
        ShellCommand check;
        check << invoke().c_str() << "-v2-generic-perl-script"
              << "make/is_executable.pl" << c.object.c_str();
        EXPECT_EQ(output(check), c.expected) << c.what;
    }
    ShellCommand wrong;
    wrong << invoke().c_str() << "-unknown";
    int status = 0;
    output(wrong, &status);
    EXPECT_NE(status, 0);
    // system() gives the status in the form of wait(), with the exit code in the second byte: 2 <<
    // 8 is 512 and means exit code 2.
    EXPECT_EQ(wrong.system(), 2 << 8);
}

// The make file of a project as the program writes it, by hand.
std::string projectMakefile(const std::string& project) {
    const std::string home = sourceDir() + "/v2home";
    // The project's settings stand between the two includes, preMakefile first and postMakefile
    // last. Variables assigned with "=" are expanded when used, which is why PRJDIR may appear in
    // the build directory before its own definition. The text also holds awkward input: an include
    // directory and a definition with blanks, and top.cpp listed twice among the sources.
    return "include " + home +
           "/make/preMakefile\n\n"
           "export TELVA_PROJECT_NAME = demo\n"
           "v2_project_name = demo\n"
           "V2_PROJECT_BUILD_DIRECTORY = $(PRJDIR)/build\n"
           "V2_PROJECT_BRASKOLT_LIBRARY_PATH = $(PRJDIR)/$(PRJFILE_BASENAME)/interfaces\n\n"
           "PRJFILE = " +
           project +
           "/demo.v2p\n"
           "PRJDIR = " +
           project +
           "\n"
           "PRJFILE_BASENAME = demo\n"
           "PRJNAME = demo\n\n"
           "V2_PROJECT_SUPPORTS_TSV = 1\n"
           "V2_PROJECT_ALL_FILES_C_PLUS_PLUS = 1\n"
           "V2_PROJECT_COMPILATION_OPTIONS = -O0 -Wall\n"
           "V2_PROJECT_MAKE_OPTIONS = \n"
           "V2_PROJECT_INCLUDE_DIRECTORIES = \\\n\t\"$(PRJDIR)/inc dir\"\n\n"
           "V2_PROJECT_PREPROCESSOR_DEFINITIONS = \\\n"
           "\t\"GREETING=$(v2_dquote)hello world$(v2_dquote)\" \\\n\t\"PLAIN_VALUE=4\"\n\n"
           "V2_PROJECT_SOURCES = \\\n\t\"$(PRJDIR)/src/top.cpp\" \\\n"
           "\t\"$(PRJDIR)/src/counter.cpp\" \\\n\t\"$(PRJDIR)/src/top.cpp\"\n\n"
           "V2_PROJECT_MODELS =\n\n"
           "V2_PROJECT_PUBLIC_INCLUDES = \\\n\t\"$(PRJDIR)/inc dir/counter.h\"\n\n"
           "V2_PROJECT_SCHEMATICS_INCLUDES =\n\n"
           "V2_PROJECT_INCLUDES =\n\n"
           "V2_PROJECT_LINKED_BINARIES =\n\n"
           "V2_PROJECT_OTHER_BINARIES =\n\n"
           "V2_PROJECT_LINK_OPTIONS =\n\n"
           "V2_PROJECT_LINK_TYPE = static\n"
           "V2_PROJECT_LINKED_PACKAGES =\n\n"
           "V2_PROJECT_LINK_DEPENDENCIES =\n\n"
           "TELVA_INVOCATION_DIRECTORY = \"" +
           project +
           "\"\n"
           "include " +
           home + "/make/postMakefile\n";
}

// The steps depend on each other: the static build comes first, its program and types database are
// used next, and the code-file map at the end reads that same database. A dynamic build in between
// goes to another directory and leaves these files alone.
TEST_F(BuildRulesTest, AProjectBuildsARunningDesignAndItsTypesDatabase) {
    // The project's sources, copied; its make file in the working directory.
    const std::string project = dir.path("demo");
    // The build writes below the project directory, so it works on a copy and the source tree
    // stays as it was.
    ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/tests/project/demo").c_str() << project.c_str();
    ASSERT_EQ(copy.system(), 0);
    // Its include directory under a name with a blank.
    ASSERT_EQ(::rename((project + "/include").c_str(), (project + "/inc dir").c_str()), 0);
    ::mkdir(dir.path("work").c_str(), 0755);
    // The make file lies in work, outside the project directory. The second project's helper.gmake
    // is later written to the same place, where the dependency lookup finds it.
    const std::string makefile = dir.path("work/demo.gmake");
    writeText(makefile, projectMakefile(project));

    // The setting lasts to the end of the test, so the repeated build and the dynamic build run
    // with the same tool.
    testsupport::ScopedEnv typesDb("V2_TYPES_DB", V2_TYPES_DB_TOOL);
    std::string log;
    try {
        // Words with "=" are make variables given on the command line, which override assignments
        // in the make file; the last word is the goal.
        log = MakeRun::run(makefile, {"NEED_CHDIR=1", "TARGET_AFTER_CHDIR=all", "run_with_chdir"});
    } catch (_jyx_telva_utl::Exception* e) {
        FAIL() << e->toString().c_str();
    }
    const std::string build = project + "/build";
    EXPECT_TRUE(exists(build + "/top.o")) << log;
    EXPECT_TRUE(exists(build + "/counter.o"));
    EXPECT_TRUE(exists(build + "/libdemo.a"));
    // The executable and the database are asserted, not just expected, because the steps below run
    // the one and read the other.
    ASSERT_TRUE(exists(build + "/top")) << log;
    ASSERT_TRUE(exists(build + "/demo.tdb")) << log;

    ShellCommand archive;
    // "ar t" prints one member name a line, so the exact comparison also excludes a second copy of
    // an object.
    archive << "ar"
            << "t" << (build + "/libdemo.a").c_str();
    EXPECT_EQ(output(archive), "counter.o\n") << "the design's object stays out of the archive";

    // "-L /" makes qemu look for the 32-bit program loader under the root directory, where the
    // system's own i386 libraries are.
    ShellCommand simulate;
    simulate << "qemu-i386"
             << "-L"
             << "/" << (build + "/top").c_str();
    std::string printed = output(simulate);
    // The text is searched for, not compared whole, since the SystemC library may print a banner
    // of its own. "hello world" is also the value given to GREETING in the make file.
    EXPECT_NE(printed.find("hello world 10 10\n"), std::string::npos) << printed;

    ShellCommand dump;
    dump << V2_TYPES_DB_TOOL << "dump" << (build + "/demo.tdb").c_str();
    // Starting at -1 keeps a status that was never filled in from passing as success.
    int status = -1;
    std::string dumped = output(dump, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dumped.find("Counter"), std::string::npos);

    // A second build has nothing to do.
    std::string again =
        MakeRun::run(makefile, {"NEED_CHDIR=1", "TARGET_AFTER_CHDIR=all", "run_with_chdir"});
    // The log shows the commands make ran, so the absence of "g++" means that nothing was compiled
    // or linked again.
    EXPECT_EQ(again.find("g++"), std::string::npos) << again;

    // A dynamic link type: the project's own library is shared, found at
    // run time through the executable's run path.
    const std::string shared = project + "/build-dynamic";
    // $(PRJDIR) is passed as written and expanded by make. The separate build directory keeps
    // static objects from being taken as up to date for the shared library.
    MakeRun::run(makefile, {"NEED_CHDIR=1", "TARGET_AFTER_CHDIR=all", "run_with_chdir",
                            "V2_PROJECT_LINK_TYPE=dynamic",
                            "V2_PROJECT_BUILD_DIRECTORY=$(PRJDIR)/build-dynamic"});
    EXPECT_TRUE(exists(shared + "/libdemo.so"));
    ShellCommand simulateShared;
    simulateShared << "qemu-i386"
                   << "-L"
                   << "/" << (shared + "/top").c_str();
    printed = output(simulateShared);
    EXPECT_NE(printed.find("hello world 10 10\n"), std::string::npos) << printed;

    // The values the program asks for.
    auto value = [&](std::vector<std::string> extra, const char* text) {
        // The list is taken by value, so the goal and the expression can be added without changing
        // the caller's. The expression reaches make unexpanded, and make prints its value.
        extra.push_back("print_test_variable_value");
        extra.push_back(std::string("v2_test_variable=") + text);
        std::string line = MakeRun::run(makefile, extra);
        // Cuts the newline at the end. For empty output size() - 1 wraps round to the largest
        // value, and substr then simply gives the empty string.
        return line.substr(0, line.size() - 1);
    };
    EXPECT_EQ(value({}, "$(call v2_fix_for_win,$(V2_PROJECT_BUILD_DIRECTORY)/$(v2_dbfile))"),
              build + "/demo.tdb");
    EXPECT_EQ(value({}, "$(v2_project_archive)"), "libdemo.a");
    EXPECT_EQ(value({"V2_PROJECT_LINK_TYPE=dynamic"}, "$(v2_project_archive)"), "libdemo.so");
    EXPECT_EQ(value({}, "$(v2_all_libraries)"), build + "/libdemo.a");
    // With RUNLINK=1 the static libdemo.a drops out and the shared SystemC library comes in.
    EXPECT_EQ(value({"RUNLINK=1"}, "$(v2_all_libraries)"), "/usr/lib/i386-linux-gnu/libsystemc.so");
    // Another project's archive, named by that project's make file beside
    // this one.
    const std::string home = sourceDir() + "/v2home";
    // This make file is only read for its variables: /elsewhere need not exist, because the
    // library's name is put together from the build directory, project name and link type.
    writeText(dir.path("work/helper.gmake"),
              "include " + home +
                  "/make/preMakefile\nv2_project_name = helper\n"
                  "V2_PROJECT_BUILD_DIRECTORY = /elsewhere/helper/build\n"
                  "V2_PROJECT_LINK_TYPE = dynamic\ninclude " +
                  home + "/make/postMakefile\n");
    // The project's own archive comes first and the dependency's library after it.
    // "helper/LINKTYPE=dynamic" leads to helper.gmake and to libhelper.so.
    EXPECT_EQ(
        value({"V2_PROJECT_LINK_DEPENDENCIES=helper/LINKTYPE=dynamic"}, "$(v2_all_libraries)"),
        build + "/libdemo.a /elsewhere/helper/build/libhelper.so");
    // Under RUNLINK=1 the list holds the two shared libraries, helper's and SystemC's, and the
    // static libdemo.a is again left out.
    EXPECT_EQ(value({"V2_PROJECT_LINK_DEPENDENCIES=helper/LINKTYPE=dynamic", "RUNLINK=1"},
                    "$(v2_all_libraries)"),
              "/elsewhere/helper/build/libhelper.so /usr/lib/i386-linux-gnu/libsystemc.so");

    // The code-file map from the built types database: the project's listed
    // files under their own names, the database's spelling as the values.
    run(("source {" + sourceDir() + "/v2home/tcl/v2/types.tcl}").c_str());
    Document* main = makeWorkspaceDocument();
    Document* document = makeDocument(document_test::typeB(), "Project");
    // A project document reduced to what the map needs: the project name, the file list, the
    // holder of the types data, the map itself and the two links that fill it. The base class's
    // variables and links are created before the added ones.
    struct Builder : _jyx_telva_document::tcl::DocumentBuilder, _jyx_telva_v2::project::Interfaces {
        explicit Builder(Document* d) : DocumentBuilder(d) { buildDocumentWorkspace(); }
        void createVariables() override {
            DocumentBuilder::createVariables();
            addTclStringVariable(EnvProjectName, "EnvProjectName", "demo");
            // Braces stop Tcl from treating $(PRJDIR) as a variable. counter.cpp is left out on
            // purpose, so the last check has a code file that the project does not list.
            addTclListVariable(Files, "Files", TclObject("Sources {$(PRJDIR)/src/top.cpp}"));
            getDocument()->addModel(_jyx_telva_v2::types::TypesDataHolder::ID,
                                    new _jyx_telva_v2::types::TypesDataHolder);
            getDocument()->addModel(_jyx_telva_v2::project::CodeFileMapModel::ID,
                                    new _jyx_telva_v2::project::CodeFileMapModel);
        }
        void createLinks() override {
            DocumentBuilder::createLinks();
            new _jyx_telva_v2::project::ProjectFilesMapLink(getDocument());
            new _jyx_telva_v2::project::CodeFileMapLink(getDocument());
        }
    };
    Builder(document).doBuild(main);
    auto* map = document->getModel(_jyx_telva_v2::project::CodeFileMapModel::ID);
    EXPECT_EQ(map->size(), 0u) << "no types database loaded yet";
    auto* holder = dynamic_cast<_jyx_telva_v2::types::TypesDataHolder*>(
        document->getModel(_jyx_telva_v2::types::TypesDataHolder::ID));
    // The database is attached after the builder has run, so the entries checked below can only
    // come from an update, not from the first fill.
    holder->attach(String((build + "/demo.tdb").c_str()));
    ASSERT_NE(holder->getTypesData(), nullptr);
    EXPECT_EQ(str(map->getCodeFileName(String("$(PRJDIR)/src/top.cpp"))), project + "/src/top.cpp")
        << "the link rebuilt the map when the database came";
    // The reverse lookup: the full path from the database leads back to the name as the project
    // spells it.
    EXPECT_EQ(str(map->getProjectFileName(String((project + "/src/top.cpp").c_str()))),
              "$(PRJDIR)/src/top.cpp");
    EXPECT_EQ(str(map->getCodeFileName(String((project + "/src/counter.cpp").c_str()))),
              project + "/src/counter.cpp")
        << "a code file the project does not list is its own key";
}

}  // namespace
}  // namespace project_test
