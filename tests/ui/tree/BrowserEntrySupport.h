// What the test entries of the browser trees share (tests/ui/design/browser,
// tests/ui/library/browser, tests/ui/projectview/browser): the program's
// loader chain with Tk, BLT and [incr Tk], the ::Document:: commands, the
// script library's packages, a main document with a workspace (and the
// library lists where the entry asks), then the entry's test commands.
//
// An entry fills an EntrySettings and calls runBrowserEntry from main:
//
//   int main(int argc, char** argv) {
//       static const browser_entry::EntrySettings settings = {...};
//       return browser_entry::runBrowserEntry(argc, argv, settings);
//   }
//
// The workspace is the directory named by V2_TEST_WORKSPACE ("workspace"
// when unset or empty), made when missing.
//
// An entry whose test commands open browsers one at a time keeps them with
// keepBrowser and gets the commands
//   test::filtering ID   the identifier of the browser's filtering document
//                        (-1 when it has none)
//   test::release ID     drops the test's references to the browser ID and
//                        what was kept with it
// from createBrowserCommands; an ID the test does not keep is the error
// "no such test browser".
#ifndef TESTS_UI_TREE_BROWSERENTRYSUPPORT_H
#define TESTS_UI_TREE_BROWSERENTRYSUPPORT_H

#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "document/Document.h"
#include "document/tcl/DocumentBuilder.h"
#include "document/tcl/DocumentCommands.h"
#include "document/ui/ApplicationInterfaces.h"
#include "library_manager/LibraryHost.h"
#include "loader/UiLoader.h"
#include "project/Workspace.h"
#include "tcl/TclObject.h"
#include "tcl/net/Connection.h"
#include "utl/Exception.h"
#include "utl/LocalVariable.h"

namespace browser_entry {

struct EntrySettings {
    // The script library's packages loaded before the main document.
    std::vector<const char*> packages;
    // Whether the main document has the library lists
    // (library_manager::addLibraryListVariables).
    bool libraryLists;
    // Run once the main document is built, before the test commands; may
    // be null.
    void (*afterMainDocument)();
    // Creates the entry's test commands.
    void (*createTestCommands)();
};

// A browser the test keeps: its tree document, and a document kept with it
// (a design browser's run; may be null).
struct KeptBrowser {
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> tree;
    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> with;
};

// The kept browsers, by tree document identifier.
inline std::map<int, KeptBrowser>& keptBrowsers() {
    static auto* kept = new std::map<int, KeptBrowser>;
    return *kept;
}

// Keeps the browser `tree` and `with`; answers the tree's identifier.
inline int keepBrowser(_jyx_telva_document::Document* tree,
                       _jyx_telva_document::Document* with = nullptr) {
    int id = tree->getID();
    keptBrowsers()[id] = KeptBrowser{tree, with};
    return id;
}

// The kept browser named by the first argument (see the top).
inline KeptBrowser& browserArgument(const _jyx_telva_tcl::utl::TclObject& arguments) {
    auto found = keptBrowsers().find(arguments.getElement(0).getInteger_ex());
    if (found == keptBrowsers().end())
        _jyx_telva_utl::Exception::throwException("no such test browser");
    return found->second;
}

// test::filtering and test::release (see the top); `filteringOf` answers a
// tree document's filtering document.
inline void createBrowserCommands(
    _jyx_telva_document::Document* (*filteringOf)(_jyx_telva_document::Document*)) {
    using _jyx_telva_tcl::utl::TclObject;
    TclObject::createCommand("test::filtering", [filteringOf](const TclObject& arguments) {
        _jyx_telva_document::Document* filtering = filteringOf(browserArgument(arguments).tree);
        return TclObject(filtering == nullptr ? -1 : filtering->getID());
    });
    TclObject::createCommand("test::release", [](const TclObject& arguments) {
        browserArgument(arguments);
        keptBrowsers().erase(arguments.getElement(0).getInteger_ex());
        return TclObject();
    });
}

// The main document: a workspace, and the library lists when asked, as the
// program builds it.
class MainBuilder : public _jyx_telva_document::tcl::DocumentBuilder {
  public:
    MainBuilder(_jyx_telva_document::Document* document, std::string directory, bool libraryLists)
        : DocumentBuilder(document), directory(std::move(directory)), libraryLists(libraryLists) {
        buildDocumentWorkspace();
    }

  protected:
    void createVariables() override {
        DocumentBuilder::createVariables();
        if (libraryLists) _jyx_telva_v2::library_manager::addLibraryListVariables(*this);
        addTclStringVariable(_jyx_telva_v2::Interfaces::CurrentTopWindowWidgetName,
                             "CurrentTopWindowWidgetName", "");
        _jyx_telva_v2::installWorkspace(*this, directory.c_str());
    }

  private:
    std::string directory;
    bool libraryLists;
};

// The test level: the document framework's commands, the script library's
// packages, the main document and the test commands on top of the widget
// level.
class TestLevel : public _jyx_telva_tcl::ui::loader::Loader {
  public:
    // The running entry's settings (set by runBrowserEntry).
    static inline const EntrySettings* settings = nullptr;

    void postLoad() override {
        Loader::postLoad();
        if (_jyx_telva_document::tcl::createCommands() != 0)
            _jyx_telva_utl::Exception::throwException("Could not create Document Tcl commands");
        for (const char* package : settings->packages) {
            _jyx_telva_tcl::utl::TclObject call;
            call << "pelmar_package_require" << package;
            call.eval_ex();
        }
        _jyx_telva_tcl::net::ConnectionManager::singleton();
        const char* workspace = std::getenv("V2_TEST_WORKSPACE");
        std::string directory = workspace != nullptr && *workspace ? workspace : "workspace";
        ::mkdir(directory.c_str(), 0755);
        MainBuilder(_jyx_telva_document::Document::getMainDocument(), directory,
                    settings->libraryLists)
            .doBuild(nullptr);
        if (settings->afterMainDocument != nullptr) settings->afterMainDocument();
        settings->createTestCommands();
    }
};

// Runs the entry (Tk's main loop over the script given on the command line)
// with `settings`, which must outlive the call.
inline int runBrowserEntry(int argc, char** argv, const EntrySettings& settings) {
    using UiLevel = _jyx_telva_tcl::ui::loader::Loader;
    TestLevel::settings = &settings;
    _jyx_telva_utl::Local<bool> noScript(_jyx_telva_tcl::loader::Loader::ignoreDefaultScript, true);
    return UiLevel::call_Tk_Main(argc, argv, UiLevel::Local_Tcl_AppInit<TestLevel>);
}

}  // namespace browser_entry

#endif  // TESTS_UI_TREE_BROWSERENTRYSUPPORT_H
