// A synthetic project of 5000 files: opening its project file into the
// workspace (LoadProjectCommand: the document built, the file read, the
// links run, the make file written, and the one make run that fetches the
// five texts a project needs most), and writing its make file again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/FlipFlop.h"
#include "project/Project.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectMaps.h"
#include "project/Workspace.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ProjectMapModel;
using _jyx_telva_v2::project::Project;
using _jyx_telva_v2::project::builder::LoadProjectCommand;

// Must stay a multiple of 10: setup() divides the files evenly over ten folders, 5000 / 10 = 500
// in each.
const int kFiles = 5000;

struct Setup {
    std::string directory;
    std::string projectFile;
};

// The interpreter with the script library, the main document's workspace
// and the project file, for the whole process.
const Setup& setup() {
    // The lambda runs on the first call only, so both benchmarks share one interpreter, workspace
    // and project file whichever of them runs first. The object is never deleted, which keeps the
    // returned reference valid until the process exits.
    static Setup* made = [] {
        _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr, _jyx_telva_tcl::utl::TclInit::Run);
        ::setenv("V2_HOME", V2_SOURCE_DIR "/v2home", 1);
        _jyx_telva_document::tcl::createCommands();
        // The braces around each path make it one Tcl word, even when the source directory has a
        // space in its name.
        for (const char* package :
             {"Utilities/Make.tcl", "Utilities/Files.tcl", "UI/FullPath.tcl", "Document/File.tcl"})
            TclObject::evalString(
                (std::string("source {" V2_SOURCE_DIR "/v2home/tcl/") + package + "}").c_str());
        // The namespace has to exist before the proc: Tcl refuses to create a procedure in an
        // unknown namespace. Messages go to stderr, so no window is needed.
        TclObject::evalString(
            "namespace eval ::UI::Message {}; "
            "proc ::UI::Message::errorMessage {args} {puts stderr $args}");
        // A relative TMPDIR is passed over for /tmp, because the paths built from it are still
        // used after the chdir below.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                              "/v2-project-bench-XXXXXX";
        auto* result = new Setup;
        // mkdtemp writes the chosen name over the X's, so it needs the string's own writable
        // buffer.
        result->directory = ::mkdtemp(&pattern[0]);
        ::setenv("PWD", result->directory.c_str(), 1);
        if (::chdir(result->directory.c_str()) != 0) std::abort();
        _jyx_telva_v2::WorkspaceBuilder(Document::getMainDocument(), result->directory + "/work")
            .doBuild(nullptr);
        // Ten folders of 500 sources and headers each, and include paths.
        TclObject files;
        files.makeEmptyList();
        for (int folder = 0; folder < 10; ++folder) {
            TclObject list;
            list.makeEmptyList();
            // The literal $PRJDIR stays in the text. Folder 3 with i = 7 gives
            // $PRJDIR/src/part3/file7.h; even numbers are .cpp.
            for (int i = 0; i < kFiles / 10; ++i)
                list << ("$PRJDIR/src/part" + std::to_string(folder) + "/file" + std::to_string(i) +
                         (i % 2 == 0 ? ".cpp" : ".h"))
                            .c_str();
            // Names and file lists alternate in one flat list, so ten folders make 20 elements,
            // the count BM_OpenProject5000Files checks.
            files << (folder == 0 ? "Sources" : ("Folder " + std::to_string(folder)).c_str())
                  << list;
        }
        result->projectFile = result->directory + "/big.v2p";
        // Being local, the stream is flushed and closed when the lambda returns, before open() has
        // the file read.
        std::ofstream out(result->projectFile);
        out << "# telva project file\n"
            << TclObject("ProjectName").getString() << " Big\n"
            << "Files {" << files.getString() << "}\n"
            << "IncludePaths {$PRJDIR/include /usr/include/extra}\n"
            << "ProjectWorkingDirectory {$PRJDIR/build}\n";
        return result;
    }();
    return *made;
}

ProjectMapModel* projects() { return Document::getMainDocument()->getModel(ProjectMapModel::ID); }

// Repeats because discharged work may queue more; ten rounds at most, so a queue that keeps
// refilling cannot hang the benchmark.
void discharge() {
    auto* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
    for (int i = 0; i < 10 && queue->getPendingCount() > 0; ++i) queue->discharge();
}

// run() receives only the document; the path reaches it through ProjectFile, so the Local has to
// be in place before the call. The deferred work is discharged here too and therefore counts in
// the measured time.
void open(const Setup& s) {
    _jyx_telva_utl::Local<String> file(LoadProjectCommand::ProjectFile,
                                       String(s.projectFile.c_str()));
    LoadProjectCommand::singleton()->run(Document::getMainDocument());
    discharge();
}

void BM_OpenProject5000Files(benchmark::State& state) {
    const Setup& s = setup();
    for (auto _ : state) {
        open(s);
        // The check and the removal are left out of the measured time.
        state.PauseTiming();
        Document* project = projects()->getFirstProjectDocument();
        if (project == nullptr ||
            Project::getListFromModel(project, Project::Files).getElementCount() != 20)
            state.SkipWithError("the project was not opened");
        // Removed in each iteration so that the next one opens the project anew. The key is the
        // bare file name, not the full path given to open().
        projects()->removeProjectDocument(String("big.v2p"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProject5000Files)->Unit(benchmark::kMillisecond);

void BM_WriteMakefile5000Files(benchmark::State& state) {
    const Setup& s = setup();
    // Opened once, before the loop, so the time covers the make file alone.
    open(s);
    Project* project = Project::getProject(projects()->getFirstProjectDocument());
    if (project == nullptr) {
        state.SkipWithError("the project was not opened");
        return;
    }
    for (auto _ : state) {
        // Without this, the make file from the open or the previous iteration could still count as
        // current, leaving nothing to write.
        project->invalidateMakefile();
        project->ensureMakefileCreation();
    }
    // The main document outlives this benchmark, so the project is taken out of its map again.
    projects()->removeProjectDocument(String("big.v2p"));
}
BENCHMARK(BM_WriteMakefile5000Files)->Unit(benchmark::kMillisecond);

}  // namespace
