// The description document: its variables at creation, loading a
// description without packaging it, the script it writes (exactly, and
// refusing what the language could not say), stores that round-trip, a
// store that fails half way leaving the old file, where stores are
// registered, the plain-document fallback that evaluates nothing, the read
// of a top name that leaves no document behind, and the executable of a
// project's top.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "createvp/PackageTestSupport.h"
#include "createvp/vp/VirtualPrototype.h"
#include "document/TopLevelDocumentsModel.h"
#include "object/Finalizer.h"
#include "project/DesignTop.h"
#include "project/ProjectModelSupport.h"
#include "support/FailingWrites.h"
#include "support/ThrownText.h"
#include "tcl/EventWait.h"
#include "utl/StringBuffer.h"

namespace createvp_test {
namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_v2::createvp::CreateVP;
using _jyx_telva_v2::vp::VirtualPrototype;
using testsupport::thrownText;
using VP = _jyx_telva_v2::vp::Interfaces;

class VirtualPrototypeTest : public project_test::ProjectModelTest {
  protected:
    void SetUp() override {
        ProjectModelTest::SetUp();
        CreateVP::singleton()->clear();
        // The main document's list of descriptions of no loaded project.
        _jyx_telva_document::tcl::DocumentBuilder(main).addTclListVariable(
            _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes, "ExternalVirtualPrototypes");
        home.reset(new testsupport::ScopedEnv("HOME", dir.path("home").c_str()));
    }
    void TearDown() override {
        home.reset();
        CreateVP::singleton()->clear();
        ProjectModelTest::TearDown();
    }

    VirtualPrototype* make(const std::string& file, const char* project = "",
                           const char* top = "") {
        VirtualPrototype* document =
            VirtualPrototype::create(String(file.c_str()), String(project), String(top));
        hold(static_cast<Document*>(document));
        return document;
    }
    static std::string value(Document* d, const _jyx_telva_object::InterfaceID& id) {
        return var(d, id);
    }
    static void setList(Document* d, const _jyx_telva_object::InterfaceID& id, const char* list) {
        VP::setValueToModel<_jyx_telva_document::tcl::BasicModel>(d, id, TclObject(list));
    }
    std::string script(VirtualPrototype* document, bool check = false) {
        _jyx_telva_utl::StringBuffer out(256, true);
        document->generateScriptToStream_ex(out, check);
        return out.makeString();
    }

    std::unique_ptr<testsupport::ScopedEnv> home;
};

TEST_F(VirtualPrototypeTest, CreationSeedsTheVariablesAndTheDataList) {
    VirtualPrototype* empty = make("");
    EXPECT_EQ(value(empty, VP::VirtualPrototypeUseExternalExecutable), "1");
    EXPECT_EQ(value(empty, VP::VirtualPrototypeEnvironmentList), "");
    EXPECT_EQ(
        value(empty, VP::DataList),
        "VirtualPrototypeUseExternalExecutable VirtualPrototypeForWindows "
        "VirtualPrototypeExternalExecutableFile VirtualPrototypeProjectName VirtualPrototypeScMain "
        "VirtualPrototypeCommandLineArgs VirtualPrototypeWorkingDirectory "
        "VirtualPrototypeParametersFilePath VirtualPrototypeEnvironmentList "
        "VirtualPrototypeCopyFilesList VirtualPrototypeCopyDirectoriesList "
        "VirtualPrototypeMkdirList "
        "VirtualPrototypeResultExecutable");
    EXPECT_EQ(empty->typeName.c_str(), std::string("DocumentTypeVirtualPrototype"));
    VirtualPrototype* top = make("", "P", "T");
    EXPECT_EQ(value(top, VP::VirtualPrototypeUseExternalExecutable), "0");
    EXPECT_EQ(value(top, VP::VirtualPrototypeProjectName), "P");
    EXPECT_EQ(value(top, VP::VirtualPrototypeScMain), "T");
    EXPECT_EQ(value(make("", "P", ""), VP::VirtualPrototypeUseExternalExecutable), "1");
}

TEST_F(VirtualPrototypeTest, LoadingRunsTheDescriptionWithoutPackaging) {
    const std::string file = dir.path("d.vp");
    writeText(file,
              "for_windows 1\ndefault_behavior FORCE_INSTALL\ncmdline -a {b c}\nparams p.txt\n"
              "env default PATH /x\nenv unset FOO\nenv set S {}\n"
              "xcopy /src/d t -env DV\nmkdir out\ncopy /src/f.txt {} -env V\n"
              "project P\ntop T\nexecutable /bin/sim\nuse_top\ncd run\ngenerate ~/vp.exe\n");
    VirtualPrototype* document = make(file, "Given", "Top");
    struct Expected {
        const _jyx_telva_object::InterfaceID& id;
        std::string text;
    };
    const Expected expected[] = {
        {VP::VirtualPrototypeUseExternalExecutable, "0"},
        {VP::VirtualPrototypeForWindows, "1"},
        {VP::VirtualPrototypeExternalExecutableFile, "/bin/sim"},
        {VP::VirtualPrototypeProjectName, "P"},
        {VP::VirtualPrototypeScMain, "T"},
        {VP::VirtualPrototypeCommandLineArgs, "-a b c"},
        {VP::VirtualPrototypeWorkingDirectory, "run"},
        {VP::VirtualPrototypeParametersFilePath, "p.txt"},
        {VP::VirtualPrototypeEnvironmentList, "{PATH /x default} {FOO {} unset} {S {} set}"},
        {VP::VirtualPrototypeCopyFilesList, "{/src/f.txt {} V}"},
        {VP::VirtualPrototypeCopyDirectoriesList, "{/src/d t DV}"},
        {VP::VirtualPrototypeMkdirList, "{out {}}"},
        {VP::VirtualPrototypeResultExecutable, dir.path("home") + "/vp.exe"},
        {VP::VirtualPrototypeDefaultBehavior, "FORCE_INSTALL"},
        {VP::VirtualPrototypeFile, file},
    };
    for (const Expected& e : expected) EXPECT_EQ(value(document, e.id), e.text) << e.text;
    EXPECT_FALSE(exists(dir.path("home")));
    // An environment element written back keeps its three words for unset.
    EXPECT_NE(script(document).find("\nenv unset FOO\n"), std::string::npos) << script(document);
}

TEST_F(VirtualPrototypeTest, TheScriptIsTheDescriptionsOwnText) {
    VirtualPrototype* document = make("", "P", "T");
    setList(document, VP::VirtualPrototypeEnvironmentList,
            "{A 1 set} {{} {} set} {B 2 frobnicate} {C {} unset}");
    set(document, VP::VirtualPrototypeResultExecutable, "  R  ");
    EXPECT_EQ(script(document),
              "for_windows 0\nenv set A 1\nenv set B 2\nenv unset C\nproject P\ntop "
              "T\nuse_top\ngenerate R\n");

    setList(document, VP::VirtualPrototypeEnvironmentList, "");
    setList(document, VP::VirtualPrototypeCopyFilesList, "{{/a b/f.txt} {} V}");
    setList(document, VP::VirtualPrototypeMkdirList, "{{new dir} {}}");
    set(document, VP::VirtualPrototypeCommandLineArgs, "-x {y z}");
    set(document, VP::VirtualPrototypeDefaultBehavior, "RUN_VP");
    set(document, VP::VirtualPrototypeResultExecutable, "");
    EXPECT_EQ(script(document),
              "for_windows 0\ndefault_behavior RUN_VP\ncmdline {-x {y z}}\nmkdir {new dir}\n"
              "copy {/a b/f.txt} {} -env V\nproject P\ntop T\nuse_top\n");
}

TEST_F(VirtualPrototypeTest, WritingRefusesWhatTheLanguageCouldNotSay) {
    writeText(dir.path("exists.txt"), "x");
    struct Case {
        const _jyx_telva_object::InterfaceID& id;
        std::string value;
        bool check;
        std::string message;
    };
    const std::string absent = dir.path("never-made");
    const std::vector<Case> cases = {
        {VP::VirtualPrototypeEnvironmentList, "{{} v set}", false,
         "Environment key not specified."},
        {VP::VirtualPrototypeCopyDirectoriesList, "{/d {} {}}", false,
         "Either target path, or environment variable must be specified."},
        {VP::VirtualPrototypeCopyDirectoriesList, "{{} t {}}", false, CreateVP::Usage::xcopy},
        {VP::VirtualPrototypeCopyDirectoriesList, "{" + absent + " t {}}", true,
         "Source path " + absent + " is invalid."},
        {VP::VirtualPrototypeMkdirList, "{{} {}}", false,
         "Either target path, or environment variable must be specified."},
        {VP::VirtualPrototypeMkdirList, "{{} V}", false, CreateVP::Usage::mkdir},
        {VP::VirtualPrototypeMkdirList, "{-env V}", false, CreateVP::Usage::mkdir},
        {VP::VirtualPrototypeCopyFilesList, "{{} t {}}", false, "Source path must be specified."},
        {VP::VirtualPrototypeCopyFilesList, "{-env t {}}", false, CreateVP::Usage::copy},
        {VP::VirtualPrototypeCopyFilesList, "{/no/file t {}}", true,
         "Source path /no/file is invalid."},
        {VP::VirtualPrototypeDefaultBehavior, "run_vp", false, CreateVP::Usage::default_behavior},
        {VP::VirtualPrototypeParametersFilePath, "/no/params", true,
         "Parameters file path /no/params is invalid."},
        {VP::VirtualPrototypeScMain, "", false, "Top must be specified."},
        {VP::VirtualPrototypeProjectName, " ", false, "Project must be specified."},
        {VP::VirtualPrototypeResultExecutable, "", true, "Virtual Prototype file not specified."},
    };
    for (const Case& c : cases) {
        VirtualPrototype* document = make("", "P", "T");
        set(document, VP::VirtualPrototypeResultExecutable, "R");
        VP::setValueToModel<_jyx_telva_document::tcl::BasicModel>(document, c.id,
                                                                  TclObject(c.value.c_str()));
        EXPECT_EQ(thrownText([&] { script(document, c.check); }), c.message + "\n") << c.value;
        if (!c.check) {
            EXPECT_EQ(thrownText([&] { document->validate_ex(); }), c.message + "\n");
        }
    }
    VirtualPrototype* external = make("");
    EXPECT_EQ(thrownText([&] { script(external); }), "Executable path must be specified.\n");
    set(external, VP::VirtualPrototypeExternalExecutableFile, dir.path("exists.txt").c_str());
    EXPECT_EQ(thrownText([&] { script(external, true); }),
              "Executable path " + dir.path("exists.txt") + " is invalid.\n");
    EXPECT_EQ(thrownText([&] { external->validate_ex(); }), "");
}

TEST_F(VirtualPrototypeTest, AStoredDescriptionLoadsBackTheSame) {
    writeText(dir.path("sim"), "#!/bin/sh\n");
    ::chmod(dir.path("sim").c_str(), 0755);
    ::mkdir(dir.path("d").c_str(), 0755);
    writeText(dir.path("f.txt"), "f");
    writeText(dir.path("p.txt"), "p");
    VirtualPrototype* document = make("");
    set(document, VP::VirtualPrototypeExternalExecutableFile, dir.path("sim").c_str());
    set(document, VP::VirtualPrototypeForWindows, "1");
    set(document, VP::VirtualPrototypeCommandLineArgs, "-f {a b} \"q\"");
    set(document, VP::VirtualPrototypeWorkingDirectory, "work dir");
    set(document, VP::VirtualPrototypeParametersFilePath, dir.path("p.txt").c_str());
    set(document, VP::VirtualPrototypeDefaultBehavior, "DO_EVERYTHING");
    set(document, VP::VirtualPrototypeResultExecutable, dir.path("out/vp.exe").c_str());
    setList(document, VP::VirtualPrototypeEnvironmentList,
            "{PATH /x prepend} {D 1 default} {U {} unset} {S {a $b \"c\"} set} {L /y append}");
    setList(document, VP::VirtualPrototypeCopyFilesList,
            ("{" + dir.path("f.txt") + " t V} {" + dir.path("f.txt") + " {} W}").c_str());
    setList(document, VP::VirtualPrototypeCopyDirectoriesList,
            ("{" + dir.path("d") + " {} X}").c_str());
    setList(document, VP::VirtualPrototypeMkdirList, "{m {}} {n Y}");
    const std::string file = dir.path("stored/description.vp");
    document->store(String(file.c_str()), true);

    VirtualPrototype* loaded = make(file);
    for (const char* name :
         {"VirtualPrototypeUseExternalExecutable", "VirtualPrototypeForWindows",
          "VirtualPrototypeExternalExecutableFile", "VirtualPrototypeProjectName",
          "VirtualPrototypeScMain", "VirtualPrototypeCommandLineArgs",
          "VirtualPrototypeWorkingDirectory", "VirtualPrototypeParametersFilePath",
          "VirtualPrototypeEnvironmentList", "VirtualPrototypeCopyFilesList",
          "VirtualPrototypeCopyDirectoriesList", "VirtualPrototypeMkdirList",
          "VirtualPrototypeResultExecutable", "VirtualPrototypeDefaultBehavior",
          "VirtualPrototypeFile"}) {
        const _jyx_telva_object::InterfaceID* id = document->getInterfaceID(name);
        ASSERT_NE(id, nullptr) << name;
        EXPECT_EQ(value(loaded, *id), value(document, *id)) << name;
    }
    // Registered once with no project: in the main document's list.
    document->store(true);
    EXPECT_EQ(value(main, _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes), file);
}

TEST_F(VirtualPrototypeTest, AStoreThatFailsLeavesTheOldFileAndRegistersNothing) {
    const std::string file = dir.path("d.vp");
    writeText(file, "old description\n");
    VirtualPrototype* document = make("", "P", "T");
    set(document, VP::VirtualPrototypeResultExecutable, "R");
    testsupport::FailingWrites failing(10);
    _jyx_telva_utl::FileWrites::Replacement use(failing);
    const std::string thrown = thrownText([&] { document->store(String(file.c_str()), false); });
    EXPECT_EQ(thrown.rfind("Cannot write script.\nCannot write \"" + file + "\": ", 0), 0u)
        << thrown;
    EXPECT_EQ(readText(file), "old description\n");
    EXPECT_FALSE(exists(file + ".partial"));
    EXPECT_EQ(value(main, _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes), "");
    // Refused before writing: nothing touched either.
    set(document, VP::VirtualPrototypeScMain, "");
    EXPECT_EQ(thrownText([&] { document->store(true); }), "Top must be specified.\n");
    EXPECT_EQ(readText(file), "old description\n");
}

TEST_F(VirtualPrototypeTest, AStoreOfAKnownProjectIsRegisteredWithIt) {
    Document* project = createProject("P");
    ASSERT_NE(project, nullptr);
    VirtualPrototype* document = make("", "P", "T");
    const std::string file = dir.path("p.vp");
    document->store(String(file.c_str()), false);
    EXPECT_EQ(var(project, _jyx_telva_v2::project::Interfaces::VirtualPrototypes), file);
    EXPECT_EQ(value(main, _jyx_telva_v2::Interfaces::ExternalVirtualPrototypes), "");
}

TEST_F(VirtualPrototypeTest, AFileThatCannotRunIsReadAsDataOnly) {
    const std::string file = dir.path("plain.vp");
    writeText(file,
              "# telva document file\n"
              "VirtualPrototypeCommandLineArgs {[exec touch " +
                  dir.path("made-by-tcl") +
                  "]}\n"
                  "VirtualPrototypeProjectName FromFile\n");
    VirtualPrototype* document = make(file, "Given", "Top");
    EXPECT_EQ(value(document, VP::VirtualPrototypeCommandLineArgs),
              "[exec touch " + dir.path("made-by-tcl") + "]");
    EXPECT_EQ(value(document, VP::VirtualPrototypeProjectName), "Given");
    EXPECT_EQ(value(document, VP::VirtualPrototypeScMain), "Top");
    EXPECT_FALSE(exists(dir.path("made-by-tcl")));

    // A description whose commands reach outside: refused, nothing run.
    writeText(file, "cmdline [exec touch " + dir.path("made-by-tcl") + "]\n");
    make(file);
    EXPECT_FALSE(exists(dir.path("made-by-tcl")));
}

// A description that cannot run says why once per state of its file: the
// trees read it again at every listing, and an unchanged file would only
// repeat the same lines.
TEST_F(VirtualPrototypeTest, ALoadErrorIsSaidOncePerStateOfTheFile) {
    const std::string file = dir.path("broken.vp");
    const std::string other = dir.path("other.vp");
    writeText(file, "top {\n");
    writeText(other, "top {\n");
    auto said = [](const std::string& path, int reads) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < reads; ++i)
            VirtualPrototype::read_VirtualPrototypeScMain(String(path.c_str()));
        return testing::internal::GetCapturedStderr();
    };
    const std::string first = said(file, 1);
    // It names the description, then says why.
    const std::string named = "the description " + file + " cannot be loaded:\n";
    EXPECT_EQ(first.substr(0, named.size()), named) << first;
    EXPECT_GT(first.size(), named.size()) << first;
    EXPECT_EQ(said(file, 3), "");
    // Another file with the same fault has its own say, once for two reads.
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const std::string twice = said(other, 2);
    EXPECT_NE(twice, "");
    EXPECT_EQ(lines(twice), lines(first)) << twice;
    // A changed file is read anew, and so is its fault.
    writeText(file, "top {{\n");
    EXPECT_NE(said(file, 2), "");
    EXPECT_EQ(said(file, 2), "");
    // A description that is not there: one line that names it.
    const std::string missing = dir.path("missing.vp");
    EXPECT_EQ(said(missing, 2), "the description " + missing + " does not exist\n");
}

// A description is run once per state of its file, whatever its outcome:
// the window lists a project's descriptions several times as it opens, and
// one that loops takes its whole bound each time it runs. A changed file is
// run again.
TEST_F(VirtualPrototypeTest, AFileIsRunOncePerState) {
    // clang-format off
    const struct { const char* name; const char* text; const char* top; const char* changed; const char* changedTop; } rows[] = {
        {"good",    "top T\n",                 "T",  "top T2\n",              "T2"},
        // A loop: its bound ends it; the names given at creation stay.
        {"loop",    "top T\nwhile 1 {}\n",     "",   "top U\n",               "U"},
        {"error",   "top T\nno_such_command\n", "", "top V\nwhile 0 {}\n",   "V"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.path(std::string(row.name) + ".vp");
        writeText(file, row.text);
        testing::internal::CaptureStderr();
        const long before = VirtualPrototype::getDescriptionRuns();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(file.c_str()))),
                      row.top);
        VirtualPrototype* opened = make(file, "P", "");
        EXPECT_EQ(VirtualPrototype::getDescriptionRuns(), before + 1);
        EXPECT_EQ(value(opened, VP::VirtualPrototypeScMain), row.top);
        if (std::string(row.top).empty()) {
            EXPECT_EQ(value(opened, VP::VirtualPrototypeProjectName), "P");
        } else {
            EXPECT_EQ(value(opened, VP::VirtualPrototypeProjectName), "");
        }
        // The same file under another state: run again, once.
        writeText(file, row.changed);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(file.c_str()))),
                      row.changedTop);
        EXPECT_EQ(VirtualPrototype::getDescriptionRuns(), before + 2);
        const std::string said = testing::internal::GetCapturedStderr();
        if (std::string(row.top).empty()) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n') > 0, true) << said;
        }
    }
}

// Read aside (the window's way): a load starts the one run of the file's
// state on a thread of its own and returns at once with what the document
// was created with; later loads of that state start nothing; the commands'
// calls, an error a `catch` takes included, run on this thread as the event
// loop serves them; the outcome is kept and the listeners told. A load with
// reading aside off waits for that same run through the event loop.
TEST_F(VirtualPrototypeTest, ADescriptionReadAsideIsRunOnceAndFillsIn) {
    struct Aside {
        Aside() { VirtualPrototype::setLoadingAside(true); }
        ~Aside() { VirtualPrototype::setLoadingAside(false); }
    } aside;
    static std::vector<std::string> told;
    static bool listening = false;
    if (!listening) {
        listening = true;
        VirtualPrototype::addLoadedListener(
            [](const String& file) { told.push_back(file.c_str()); });
    }
    told.clear();
    const std::string file = dir.path("aside.vp");
    const std::string package = dir.path("out/package.exe");
    writeText(file,
              "env set A 1\ntop T\nif {[catch {params} message]} {cmdline $message}\n"
              "params p.txt\ngenerate " +
                  package + "\n");
    const long before = VirtualPrototype::getDescriptionRuns();
    VirtualPrototype* first = make(file, "P", "");
    EXPECT_TRUE(VirtualPrototype::isLoading(String(file.c_str())));
    EXPECT_EQ(value(first, VP::VirtualPrototypeProjectName), "P");
    EXPECT_EQ(value(first, VP::VirtualPrototypeScMain), "");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(file.c_str()))), "");
    EXPECT_EQ(VirtualPrototype::getDescriptionRuns(), before + 1);
    EXPECT_EQ(CreateVP::getDescriptionsAside(), 1);
    // The singleton is not where a run aside collects.
    EXPECT_TRUE(CreateVP::singleton()->topName.isNull());

    ASSERT_TRUE(_jyx_telva_tcl::utl::waitUntil(
        [&] { return !VirtualPrototype::isLoading(String(file.c_str())); }, 120000));
    EXPECT_EQ(told, std::vector<std::string>{file});
    EXPECT_EQ(CreateVP::getDescriptionsAside(), 0);
    VirtualPrototype* loaded = make(file, "P", "");
    EXPECT_EQ(value(loaded, VP::VirtualPrototypeScMain), "T");
    EXPECT_EQ(value(loaded, VP::VirtualPrototypeParametersFilePath), "p.txt");
    EXPECT_EQ(value(loaded, VP::VirtualPrototypeCommandLineArgs),
              std::string(CreateVP::Usage::params) + "\n");
    EXPECT_EQ(value(loaded, VP::VirtualPrototypeEnvironmentList), "{A 1 set}");
    // Loading packages nothing, aside as elsewhere.
    EXPECT_EQ(value(loaded, VP::VirtualPrototypeResultExecutable), package);
    EXPECT_NE(::access(package.c_str(), F_OK), 0);
    EXPECT_NE(::access(dir.path("out").c_str(), F_OK), 0);
    EXPECT_EQ(VirtualPrototype::getDescriptionRuns(), before + 1);

    // More descriptions than run aside at once: those that wait their turn
    // run too.
    std::vector<std::string> many;
    for (int i = 0; i < 7; ++i) {
        many.push_back(dir.path("many" + std::to_string(i) + ".vp"));
        writeText(many.back(), "top M" + std::to_string(i) + "\n");
        make(many.back());
    }
    EXPECT_EQ(CreateVP::getDescriptionsAside(), 7);
    ASSERT_TRUE(_jyx_telva_tcl::utl::waitUntil(
        [&] { return CreateVP::getDescriptionsAside() == 0; }, 120000));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(many[i].c_str()))),
                  "M" + std::to_string(i));
    told.clear();

    // A changed file, started aside, then loaded with reading aside off: the
    // load waits for that run and starts none of its own.
    writeText(file, "top T2\n");
    make(file);
    EXPECT_TRUE(VirtualPrototype::isLoading(String(file.c_str())));
    VirtualPrototype::setLoadingAside(false);
    EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(file.c_str()))), "T2");
    EXPECT_EQ(VirtualPrototype::getDescriptionRuns(), before + 9);
    EXPECT_EQ(told, std::vector<std::string>{file});
}

TEST_F(VirtualPrototypeTest, ReadingATopNameLeavesNoDocumentBehind) {
    const std::string file = dir.path("t.vp");
    writeText(file, "project P\ntop {$PRJDIR/designs/one.cpp}\nuse_top\n");
    auto count = [] {
        struct Count {
            void push(Document* d) {
                if (&d->getType() == &VP::DocumentTypeVirtualPrototype) ++n;
            }
            int n = 0;
        } sink;
        _jyx_telva_document::TopLevelDocumentsModel::singleton()->getDocuments().getElements(sink);
        return sink.n;
    };
    EXPECT_EQ(str(VirtualPrototype::read_VirtualPrototypeScMain(String(file.c_str()))),
              "$PRJDIR/designs/one.cpp");
    // Released, it goes at the next finalization pass.
    EXPECT_EQ(count(), 1);
    _jyx_telva_object::Finalizer::run();
    EXPECT_EQ(count(), 0);
}

TEST_F(VirtualPrototypeTest, TheTopOfALoadedProjectNamesItsExecutable) {
    const std::string project = dir.path("projects/router");
    _jyx_telva_utl::ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/samples/router").c_str() << project.c_str();
    ASSERT_EQ(copy.system(), 0);
    _jyx_telva_v2::project::installDesignTops();
    load(project + "/router.v2p");
    VirtualPrototype* document = make("", "router", "$PRJDIR/designs/one_initiator.cpp");
    EXPECT_EQ(str(document->getExecutable()), project + "/build/one_initiator");
    set(document, VP::VirtualPrototypeForWindows, "1");
    EXPECT_EQ(str(document->getExecutable()), project + "/build/one_initiator_vp");
    set(document, VP::VirtualPrototypeScMain, "designs/none.cpp");
    EXPECT_EQ(str(document->getExecutable()), "<null>");

    // The description language finds the same through its collected state.
    CreateVP* state = CreateVP::singleton();
    state->projectName = String("router");
    state->topName = String("$PRJDIR/designs/two_initiators.cpp");
    state->useTop = true;
    EXPECT_EQ(str(state->getExecutable()), project + "/build/two_initiators");
}

}  // namespace
}  // namespace createvp_test
