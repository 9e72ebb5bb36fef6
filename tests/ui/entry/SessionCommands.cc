// Test-only commands over analysis sessions and table icons (see
// SessionCommands.h).
#include "ui/entry/SessionCommands.h"

#include <memory>
#include <string>

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/DocumentManager.h"
#include "dynamic_tree/NodeIcons.h"
#include "dynamic_tree/NodeObject.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "support/FailingWrites.h"
#include "tcl/TclList.h"
#include "tcl/TclObject.h"
#include "ui/analysis/window/AnalysisWindow.h"
#include "ui/entry/EntryArguments.h"
#include "utl/Exception.h"
#include "utl/FileWrites.h"
#include "utl/LocalVariable.h"

namespace testentry {

using _jyx_telva_document::Document;
using _jyx_telva_document::DocumentManager;
using _jyx_telva_tcl::dynamic_tree::NodeIcons;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::dynamic_tree::Tree;
using _jyx_telva_tcl::utl::TclList;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::analysis::window::AnalysisWindow;

namespace {

// Keeps a null String apart from an empty one in the answer: null is written as the word null,
// while "" stays an empty element.
TclObject sessionText(const String& value) {
    return TclObject(value.isNull() ? "null" : value.c_str());
}

// What the reports dialog registers on a window, as far as the window uses
// it: a command with the directory argument, here recording each run.
class ReportsStandIn : public _jyx_telva_document::CommandClass<ReportsStandIn> {
  public:
    // Static, so there is one binding for the class: a caller sets it through the pointer that
    // getStringArgumentVariable hands out, and run() reads the same variable.
    static LocalVariable<String> SimulationDirectoryArg;
    // Answers the one argument this command has; for another name the caller gets nullptr.
    LocalVariable<String>* getStringArgumentVariable(const String& name) override {
        return name == "SimulationDirectoryArg" ? &SimulationDirectoryArg : nullptr;
    }
    void run(Document*) override {
        const String& directory = SimulationDirectoryArg.get();
        // The call is built as a Tcl list, so a directory with spaces, braces or brackets stays
        // one element and is not evaluated. lappend creates ::reportsAsked if the first run finds
        // no such variable.
        TclList append;
        append << "lappend"
               << "::reportsAsked" << (directory.isNull() ? "unbound" : directory.c_str());
        append.eval_ex();
    }
};

LocalVariable<String> ReportsStandIn::SimulationDirectoryArg;

// A row of the framework itself (no database row), made under another.
class PlainRow : public _jyx_telva_tcl::dynamic_tree::DefaultNodeObject {};

// The failing file writes in force ("failWrites"), and their replacement.
struct FailingWritesInForce {
    explicit FailingWritesInForce(size_t budget) : writes(budget), use(writes) {}
    // Must stay declared before use: members are constructed in this order and destroyed in
    // reverse, so the replacement is set up on a live object and is gone before that object is
    // destroyed.
    testsupport::FailingWrites writes;
    _jyx_telva_utl::FileWrites::Replacement use;
};
// Null while file writes work normally. It is kept at file level because one call of the command
// starts the failures and a later call ends them.
std::unique_ptr<FailingWritesInForce> failingWrites;

TclObject sessionCommand(const TclObject& arguments) {
    std::string operation = arguments.getElement(0).getString("");
    if (operation == "failWrites") {
        // Read before the reset below, which destroys the counter. For example, "failWrites 100"
        // after "off" answers 0, and the next "failWrites off" answers how many files were opened
        // under the budget of 100.
        TclObject opened(failingWrites ? failingWrites->writes.filesOpened() : 0);
        // Ends the old replacement before a new one is made; passing the new object straight to
        // reset() would construct it while the old one was still in force.
        failingWrites.reset();
        std::string budget = arguments.getElement(1).getString("");
        if (budget != "off")
            failingWrites.reset(
                new FailingWritesInForce(size_t(arguments.getElement(1).getLong_ex())));
        return opened;
    }
    if (operation == "icons") {
        Document* table = documentArgument(arguments, 1);
        Tree tree = Tree::ofDocument(table);
        auto* treeObject = tree.getTreeObject();
        if (treeObject == nullptr) Exception::throwException("no tree");
        NodeObject* row = treeObject->getRowObject(
            static_cast<unsigned>(arguments.getElement(2).getInteger_ex()));
        // Declared outside the block below so that the reference keeps the made row alive until
        // the resolver has run; row itself is only a plain pointer.
        _jyx_telva_object::ObjRef<NodeObject> child;
        // The presence of a fourth element is what counts, not its text. The new row is tied to
        // the table's row only by logicalParent.
        if (arguments.getElementCount() > 3) {
            child = new PlainRow;
            child->logicalParent = row;
            row = child;
        }
        NodeIcons icons;
        // Without a resolver the answer comes from the NodeIcons as constructed.
        if (auto* resolver = tree.getIconResolver()) resolver->resolveIcon(row, icons);
        return icons.getOpenIcons();
    }
    // The operations from here on work on a window. Those above must stay ahead of this line,
    // because their argument 1 is a byte budget or a table.
    AnalysisWindow& window = windowArgument(arguments, 1);
    if (operation == "store") {
        TclObject list;
        list << sessionText(window.storeDirectory) << sessionText(window.storePrefix);
        return list;
    }
    if (operation == "tracking") return TclObject(window.isDirtyTrackingOn() ? 1 : 0);
    if (operation == "load") {
        window.loadSession(String(arguments.getElement(2).getString("")));
        return TclObject();
    }
    if (operation == "postLoad") {
        window.postLoad();
        return TclObject();
    }
    if (operation == "reports") {
        window.addCommand(ReportsStandIn::ID, new ReportsStandIn);
        // The name leads to the ID the command was added under, so both calls must use the same
        // ID.
        window.addName("OpenAnalysisReportsCommand", ReportsStandIn::ID);
        return TclObject();
    }
    Exception::throwException("unknown test::session operation");
    return TclObject();
}

}  // namespace

void createSessionTestCommands() { TclObject::createCommand("test::session", sessionCommand); }

}  // namespace testentry
