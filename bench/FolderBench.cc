// Adding 1000 files to a project folder of 5000 (all real files, in a
// throw-away directory): the same-file tests examine each folder element
// once per call, so the cost grows with the files added plus the folder,
// not with their product. BM_PairwiseSameFileTests is what the pairwise
// test (ShellUtilities::areFilesSame of every new file against every
// listed one) costs for the same sizes.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "document/tcl/Variables.h"
#include "project/FolderOperations.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "utl/ShellUtilities.h"

namespace {

using _jyx_telva_document::Document;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using Interfaces = _jyx_telva_v2::project::Interfaces;
namespace folders = _jyx_telva_v2::project::folders;

constexpr int kListed = 5000;
constexpr int kAdded = 1000;

// Texts hold no make variables: nothing to expand.
class PlainProject : public folders::ProjectAccess {
  public:
    // Hands its argument back, so the paths the set-up builds reach the folder code exactly as
    // they were written.
    TclObject expandStrings(const TclObject& texts) override { return texts; }
    String getProjectFileDirectory() override { return String("/"); }
    String guessExpandedFullPath(const String& path) override { return path; }
};

InterfaceID ProjectType;

// Holds the state both benchmarks share: the real files on disk, their two path lists and one
// document with a file list model. The interpreter is made first, because the later steps evaluate
// scripts and build Tcl values.
struct Setup {
    Setup() {
        _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr, _jyx_telva_tcl::utl::TclInit::Run);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr ? tmp : "/tmp") + "/v2-folder-bench-XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer and
        // not a literal.
        directory = ::mkdtemp(&pattern[0]);
        listed.makeEmptyList();
        added.makeEmptyList();
        // Files f0.cpp to f4999.cpp go to the listed paths and f5000.cpp to f5999.cpp to the added
        // ones. No path is in both lists, which the final count relies on.
        for (int i = 0; i < kListed + kAdded; ++i) {
            std::string file = directory + "/f" + std::to_string(i) + ".cpp";
            // Opening for writing creates an empty file; closing it at once keeps 6000 descriptors
            // from piling up.
            std::fclose(std::fopen(file.c_str(), "w"));
            (i < kListed ? listed : added) << file.c_str();
        }
        document = new Document(ProjectType, "Project");
        document->inherit(Document::getMainDocument());
        // For a document with ID 7 this evaluates "namespace eval ::document::Document7 {}". Tcl
        // refuses to create a variable in a namespace that does not exist, so this comes before
        // the models.
        TclObject::evalString(
            ("namespace eval ::document::Document" + std::to_string(document->getID()) + " {}")
                .c_str());
        // Reads the document member when called, so it is usable only after the document has been
        // assigned.
        auto name = [this](const char* variable) {
            return _jyx_telva_document::tcl::Variables::getModelVariableName(document, variable);
        };
        document->addName("Files", Interfaces::Files);
        files = new Interfaces::ListVariableModel(name("Files"), TclObject(""));
        document->addModel(Interfaces::Files, files);
        document->addName("ErrorMessage", Interfaces::ErrorMessage);
        document->addModel(Interfaces::ErrorMessage,
                           new Interfaces::StringVariableModel(name("ErrorMessage"), ""));
    }
    ~Setup() { TclObject::evalString(("file delete -force {" + directory + "}").c_str()); }

    std::string directory;
    TclObject listed;
    TclObject added;
    ObjRef<Document> document;
    Interfaces::ListVariableModel* files;
    PlainProject project;
};

// The first caller pays for making the files, before its timing loop starts; later callers get the
// same object.
Setup& setup() {
    static Setup* made = new Setup;
    return *made;
}

void BM_AddThousandFilesToFolderOfFiveThousand(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the folder back to its 5000 files, untimed. Without this, a second iteration would
        // find the 1000 files already there and measure a different case.
        TclObject pairs;
        pairs << "Sources" << s.listed;
        s.files->setValue(pairs);
        state.ResumeTiming();
        folders::addFilesToFolder(s.document, &s.project, String("Sources"), s.added, true,
                                  String(), String(), String());
    }
    // Checks what the last iteration left: 5000 + 1000 = 6000 entries, so a dropped or doubled
    // file fails the run.
    TclObject now = s.files->getValue().getKeyedValue(TclObject("Sources"));
    if (now.getElementCount() != kListed + kAdded) state.SkipWithError("files lost");
}
BENCHMARK(BM_AddThousandFilesToFolderOfFiveThousand)->Unit(benchmark::kMillisecond);

// One iteration makes 1000 * 5000 = 5,000,000 same-file tests.
void BM_PairwiseSameFileTests(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        int same = 0;
        for (int i = 0; i < kAdded; ++i) {
            const char* file = s.added.getElement(i).getString();
            for (int j = 0; j < kListed; ++j)
                same += _jyx_telva_utl::ShellUtilities::areFilesSame(
                    s.listed.getElement(j).getString(), file);
        }
        benchmark::DoNotOptimize(same);
    }
}
// Fixed at one pass, since the library would otherwise choose the number of repeats itself.
BENCHMARK(BM_PairwiseSameFileTests)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
