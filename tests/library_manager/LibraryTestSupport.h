// The fixture of the library-tree tests: one Tcl interpreter for the whole
// test process (the main document's variables and the program's commands
// live in the interpreter current when they are made) with Tcl's library, the
// ::Document:: commands and the source tree's script library (v2home)
// loaded; the main document built once with the library list models; a
// throw-away directory per test in which the tests lay out libraries.
//
// Each test registers what it needs on the main document (a LibraryManager
// and a Librarian through installManager) and the fixture takes the models
// off again at the end, so tests do not see one another's trees.
#ifndef TESTS_LIBRARY_MANAGER_LIBRARYTESTSUPPORT_H
#define TESTS_LIBRARY_MANAGER_LIBRARYTESTSUPPORT_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tcl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/tcl/StructuredModels.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/DirectoryMonitor.h"
#include "library_manager/Librarian.h"
#include "library_manager/LibraryHost.h"
#include "library_manager/LibraryManager.h"
#include "library_manager/LibraryNodes.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "tcl/EventWait.h"
#include "tcl/TclObject.h"
#include "utl/Env.h"

namespace library_test {

using _jyx_telva_document::Document;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;
using _jyx_telva_v2::library_manager::Librarian;
using _jyx_telva_v2::library_manager::LibraryManager;
using _jyx_telva_v2::library_manager::TelvaAFSNode;

// The source tree (CTest sets V2_TEST_SOURCE_DIR; the build's own otherwise).
inline std::string sourceDirectory() {
    const char* directory = getenv("V2_TEST_SOURCE_DIR");
    return directory != nullptr && *directory != '\0' ? directory : V2_SOURCE_DIR;
}

// The process-wide interpreter and main document, made at the first call.
inline Tcl_Interp* sharedInterpreter() {
    static Tcl_Interp* interp = [] {
        Tcl_Interp* made = tcl_test::newInterpreter();
        if (made == nullptr) return made;
        TclObject::initInterpreter(made);
        std::string home = sourceDirectory() + "/v2home";
        ::setenv("V2_HOME", home.c_str(), 1);
        _jyx_telva_document::tcl::createCommands();
        std::string init = home + "/tcl/Basics/init.tcl";
        Tcl_Obj* words[] = {Tcl_NewStringObj("source", -1), Tcl_NewStringObj(init.c_str(), -1)};
        if (Tcl_EvalObjEx(made, Tcl_NewListObj(2, words), TCL_EVAL_GLOBAL) != TCL_OK)
            ADD_FAILURE() << "could not load the script library: " << Tcl_GetStringResult(made);
        _jyx_telva_object::CollectQueue::singleton();
        _jyx_telva_v2::library_manager::LibraryListsBuilder(Document::getMainDocument())
            .doBuild(nullptr);
        return made;
    }();
    return interp;
}

using _jyx_telva_tcl::utl::waitUntil;

// Whether the process runs (a zombie does not); reaps it when it is ours.
inline bool alive(long pid) {
    if (pid <= 0) return false;
    int status;
    ::waitpid(pid_t(pid), &status, WNOHANG);
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    size_t paren = text.rfind(')');
    return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
}

// The texts of a Tcl list.
inline std::vector<std::string> strings(const TclObject& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.getElementCount(); ++i) out.push_back(list.getElement(i).getString());
    return out;
}

// The path strings of the nodes pushed (an out-iterator is a collector
// that never stops).
class PathCollector : public TelvaAFSNode::NodeOutIterator {
  public:
    void push(const TelvaAFSNode* node) override {
        paths.push_back(node->getTelvaAFSNodePathString().c_str());
    }
    std::vector<std::string> paths;
};

class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        interp = sharedInterpreter();
        ASSERT_NE(interp, nullptr) << "no Tcl 8.6 interpreter";
        main = Document::getMainDocument();
        removeModels();
        setList(_jyx_telva_v2::Interfaces::LibrariesMap, {});
        setList(_jyx_telva_v2::Interfaces::StandardLibrariesMap, {});
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    }

    void TearDown() override {
        removeModels();
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
    }

    void removeModels() {
        main->removeModel(LibraryManager::ID);
        main->removeModel(Librarian::ID);
        main->removeModel(_jyx_telva_directory_monitor::DirectoryMonitor::ID);
    }

    // A LibraryManager and a Librarian registered on the main document.
    LibraryManager* installManager() {
        manager = new LibraryManager();
        main->addModel(LibraryManager::ID, manager);
        librarian = new Librarian(main);
        main->addModel(Librarian::ID, librarian);
        return manager;
    }

    // Writes a list model of the main document from name/path pairs.
    void setList(const _jyx_telva_object::InterfaceID& id,
                 const std::vector<std::pair<std::string, std::string>>& pairs) {
        TclObject list;
        list.makeEmptyList();
        for (const auto& pair : pairs) list << pair.first.c_str() << pair.second.c_str();
        auto* model =
            dynamic_cast<_jyx_telva_document::tcl::ListVariableModel*>(main->getModel(id));
        ASSERT_NE(model, nullptr);
        model->setValue(list);
    }

    // The normal libraries NAME=PATH (and standard ones), read by the
    // Librarian; the tree's root is dropped.
    void setLibraries(const std::vector<std::pair<std::string, std::string>>& normal,
                      const std::vector<std::pair<std::string, std::string>>& standard = {}) {
        setList(_jyx_telva_v2::Interfaces::LibrariesMap, normal);
        setList(_jyx_telva_v2::Interfaces::StandardLibrariesMap, standard);
        if (librarian != nullptr) librarian->update();
    }

    // One normal library "lib" in a fresh directory of the test; its path.
    std::string makeLibrary(const std::string& name = "lib") {
        std::string path = dir.path(name);
        ::mkdir(path.c_str(), 0755);
        return path;
    }

    // Writes `content` to `path` (directories above made as needed).
    void write(const std::string& path, const std::string& content = "") {
        for (size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            ::mkdir(path.substr(0, slash).c_str(), 0755);
        }
        ASSERT_TRUE(testsupport::writeFile(path, content)) << path;
    }

    // What `telva_find WORDS...` answers: {status, text} with status 0 for
    // a result and 1 for an error.
    std::pair<int, std::string> find(const std::vector<std::string>& words) {
        TclObject command;
        command.makeEmptyList();
        command << "telva_find";
        for (const std::string& word : words) command << word.c_str();
        int code = Tcl_EvalObjEx(interp, command.getTclObj(), TCL_EVAL_GLOBAL);
        return {code == TCL_OK ? 0 : 1, Tcl_GetStringResult(interp)};
    }

    // The lines of a find that must succeed.
    std::vector<std::string> findLines(const std::vector<std::string>& words) {
        auto answer = find(words);
        EXPECT_EQ(answer.first, 0) << answer.second;
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < answer.second.size()) {
            size_t end = answer.second.find('\n', start);
            if (end == std::string::npos) end = answer.second.size();
            lines.push_back(answer.second.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // The node of a path of the registered manager (no wildcards), or null.
    const TelvaAFSNode* node(const std::string& path) {
        return LibraryManager::getTelvaAFSNodeByVisiblePath(String(path.c_str()));
    }

    // The path strings of the node's children, in order.
    std::vector<std::string> children(const TelvaAFSNode* parent) {
        PathCollector collector;
        if (parent != nullptr) parent->getTelvaAFSNodeChildren(collector);
        return collector.paths;
    }

    // Runs a script at global level; its result text (a failure is a test
    // failure and gives "").
    std::string run(const std::string& script) {
        if (Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL) != TCL_OK) {
            ADD_FAILURE() << "script failed: " << script << ": " << Tcl_GetStringResult(interp);
            return "";
        }
        return Tcl_GetStringResult(interp);
    }

    // The interpreter's current result text.
    std::string result() const { return Tcl_GetStringResult(interp); }

    Tcl_Interp* interp = nullptr;
    Document* main = nullptr;
    LibraryManager* manager = nullptr;
    Librarian* librarian = nullptr;
    testsupport::TempDir dir;
};

}  // namespace library_test

#endif  // TESTS_LIBRARY_MANAGER_LIBRARYTESTSUPPORT_H
