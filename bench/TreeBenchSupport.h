// What the benchmarks of the trees share (DesignTreeBench.cc,
// DynamicTreeBench.cc, LibraryTreeBench.cc, ProjectTreeBench.cc): the interpreter of the run,
// and a tree document shown in a real blt::treeview when there is a
// display.
//
// Tk's header is left out: Xlib's macros (None, CurrentTime) clash with the
// program's names; the two entry points needed are declared here.
#ifndef BENCH_TREEBENCHSUPPORT_H
#define BENCH_TREEBENCHSUPPORT_H

#include <tcl.h>

#include <cstdlib>
#include <string>

#include "document/Document.h"
#include "document/tcl/FlipFlop.h"
#include "document/tcl/VariableModels.h"
#include "dynamic_tree/Tree.h"
#include "dynamic_tree/TreeCommands.h"
#include "dynamic_tree/UpdateTreeCommand.h"
#include "object/Finalizer.h"
#include "tcl/StandaloneInterpreter.h"
#include "tcl/TclObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/LocalVariable.h"

extern "C" int Blt_Init(Tcl_Interp* interp);
extern "C" int(Tk_Init)(Tcl_Interp* interp);
extern "C" const char* Tk_InitStubs(Tcl_Interp* interp, const char* version, int exact);

namespace tree_bench {

// The script library's image procedures as stand-ins that make no picture.
inline constexpr const char* NoPictures =
    "namespace eval ::UI {}\n"
    "proc ::UI::getcombinedimage {names} {return {}}\n";

struct Interpreter {
    Tcl_Interp* interp = nullptr;
    // Whether DISPLAY names a display: the trees are shown in widgets.
    bool withWidget = false;
};

// What the last startInterpreter found (false before).
inline bool& withWidgets() {
    static bool shown = false;
    return shown;
}

// The interpreter for the whole run: Tcl, Tk when DISPLAY names a display
// (its main window withdrawn), BLT, then `shownStandIns` with a display, or
// `hiddenStandIns` and a `winfo` that answers 0 without one. Aborts when any
// of it fails.
inline Interpreter startInterpreter(const char* shownStandIns = NoPictures,
                                    const char* hiddenStandIns = NoPictures) {
    Interpreter made;
    made.interp =
        _jyx_telva_tcl::utl::newStandaloneInterpreter(nullptr, _jyx_telva_tcl::utl::TclInit::Run);
    if (made.interp == nullptr) std::abort();
    const char* display = std::getenv("DISPLAY");
    made.withWidget = display != nullptr && *display != '\0';
    if (made.withWidget) {
        if ((Tk_Init)(made.interp) != TCL_OK || Tk_InitStubs(made.interp, "8.6", 0) == nullptr)
            std::abort();
    }
    if (Blt_Init(made.interp) != TCL_OK) std::abort();
    std::string script =
        made.withWidget ? std::string("wm withdraw .\n") + shownStandIns
                        : std::string(hiddenStandIns) + "\nproc winfo {option path} {return 0}\n";
    if (Tcl_Eval(made.interp, script.c_str()) != TCL_OK) std::abort();
    withWidgets() = made.withWidget;
    return made;
}

// Opens the row `node` of the tree of `document` (OpenNodeCommand).
inline void openRow(_jyx_telva_document::Document* document, Blt_TreeNode node) {
    _jyx_telva_utl::Local<int> row(_jyx_telva_tcl::dynamic_tree::OpenNodeCommand::NodeArgument,
                                   int(Blt_TreeNodeId(node)));
    _jyx_telva_tcl::dynamic_tree::OpenNodeCommand::singleton()->execute(document);
}

// The number of rows directly below `node`.
inline long childCount(Blt_TreeNode node) {
    long count = 0;
    for (Blt_TreeNode child = Blt_TreeFirstChild(node); child != nullptr;
         child = Blt_TreeNextSibling(child))
        ++count;
    return count;
}

// What the benchmark's label says of the widget.
inline const char* widgetLabel(bool withWidget) {
    return withWidget ? "blt::treeview" : "no widget";
}

// A tree document bound to a widget path (".tv<ID>"), which is a real
// blt::treeview over the document's "Tree" when the interpreter was started
// with a display (withWidgets). Without a display the path is bound all the
// same (Always: the rows' drawing is timed, into no widget) or not at all
// (OnlyShown: the tree has no widget). The destructor
// destroys the widget, drops the document and runs the finalizer twice (the
// rows, then what they held).
struct ShownTree {
    enum Binding { Always, OnlyShown };

    explicit ShownTree(_jyx_telva_document::Document* tree, Binding binding = Always)
        : document(tree) {
        if (binding == OnlyShown && !withWidgets()) return;
        auto* model = document->getModel(_jyx_telva_tcl::dynamic_tree::Interfaces::Tree);
        std::string widget = ".tv" + std::to_string(document->getID());
        if (withWidgets()) {
            _jyx_telva_tcl::utl::TclObject command;
            command << "blt::treeview" << widget.c_str() << "-tree" << model->getVariableName();
            command.eval_ex();
            path = widget;
        }
        static_cast<_jyx_telva_document::tcl::BasicModel*>(model)->setValue(
            _jyx_telva_tcl::utl::TclObject(widget.c_str()));
    }
    ~ShownTree() {
        if (!path.empty()) _jyx_telva_tcl::utl::TclObject(("destroy " + path).c_str()).eval();
        document = nullptr;
        _jyx_telva_object::Finalizer::run();
        _jyx_telva_object::Finalizer::run();
    }
    ShownTree(const ShownTree&) = delete;
    ShownTree& operator=(const ShownTree&) = delete;

    // The whole tree updated (UpdateTreeCommand scheduled, the deferred
    // commands discharged).
    void update() {
        _jyx_telva_tcl::dynamic_tree::UpdateTreeCommand::schedule(document.operator->());
        _jyx_telva_document::tcl::FlipFlop::singleton()->discharge();
    }

    _jyx_telva_object::ObjRef<_jyx_telva_document::Document> document;
    // The widget's path; empty without one.
    std::string path;
};

}  // namespace tree_bench

#endif  // BENCH_TREEBENCHSUPPORT_H
