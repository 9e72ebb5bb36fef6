// The tree view commands and tree printing (see TreeCommands.h).
#include "dynamic_tree/TreeCommands.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "document/Document.h"
#include "document/tcl/StructuredModels.h"
#include "dynamic_tree/Node.h"
#include "dynamic_tree/NodeObject.h"
#include "tcl/blt/BltTreeApi.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/OneTime.h"
#include "utl/OutputStream.h"
#include "utl/SystemIO.h"

namespace _jyx_telva_tcl {
namespace dynamic_tree {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;

namespace {

// Width of the path field. run writes the same number of blanks above that column, so heading and
// rows line up only while both use this constant.
const int kPathWidth = 40;
const int kColumnWidth = 20;

// The row `number` of the document's tree, built on the tree's token and
// the "Tree" model's value: null without document, tree or such a row.
Node rowOf(Document* document, int number) {
    // A null document becomes a null row here, so callers have a single test, isNull, for every
    // reason a row can be absent.
    if (document == nullptr) return Node();
    return Node(document, number);
}

}  // namespace

// ---- Printing -----------------------------------------------------------------------------------

PrintTreeViewVisitor::PrintTreeViewVisitor(const TclObject& columns,
                                           _jyx_telva_utl::OutputStream* out)
    : columns(columns), out(out), started(false) {}

// Shared by the heading in PrintTreeViewCommand::run and the rows in preVisit, so that both get
// the same padding and cut. It is static because the heading is printed before a visitor exists.
void PrintTreeViewVisitor::printField(_jyx_telva_utl::OutputStream& out, int width,
                                      const char* text) {
    TclObject command;
    // The two stars take `width` twice, first as the minimum and then as the precision. With width
    // 20 a text of 3 characters gets 17 blanks after it, and one of 25 loses its last 5.
    command << "format"
            << "%-*.*s" << width << width << text;
    out << command.eval().getString() << '\t';
}

void PrintTreeViewVisitor::preVisit(Node& node) {
    if (out == nullptr) return;
    // The row the print starts from is the table's heading, not one of its
    // lines (the root of a report would print as a line of blank cells).
    if (!started) {
        started = true;
        return;
    }
    if (node.getParent() != nullptr) {
        String path = node.getViewableLogicalPath('.');
        // Counts characters up to the terminating null, not bytes, because `string range` below
        // indexes by character. A byte count would cut a path with non-ASCII text in the wrong
        // place.
        int length = Tcl_NumUtfChars(path.c_str(), -1);
        if (length > kPathWidth) {
            TclObject tail;
            // printField would keep the start of a long path, so the tail is cut here instead: a
            // path of 45 characters gives the range 5 to end, which is exactly 40. No padding is
            // needed then, only the tab.
            tail << "string"
                 << "range" << path << (length - kPathWidth) << "end";
            *out << tail.eval().getString() << '\t';
        } else {
            printField(*out, kPathWidth, path.c_str());
        }
    }
    TclObject values = node.getRequestedColumnsData(columns);
    // The number of fields follows the values the row returns, not the labels in the heading.
    int count = values.getElementCount();
    for (int i = 0; i < count; ++i)
        printField(*out, kColumnWidth, values.getElement(i).getString());
    *out << '\n';
}

// A line is complete before the row's children are visited, so nothing is left to do after them.
void PrintTreeViewVisitor::postVisit(Node&) {}

// ---- OpenNodeCommand --------------------------------------------------------------------------

LocalVariable<int> OpenNodeCommand::NodeArgument(0);

void OpenNodeCommand::run(Document* document) {
    Node row = rowOf(document, NodeArgument.get());
    if (row.isNull()) return;
    // The reference is held to the end of the run, across updateChildren and the opening of the
    // row.
    ObjRef<NodeObject> object(row.getNodeObject());
    if (object == nullptr) return;
    // An open row must not stay among the kept rows, which cleanupInvisibleRoots discards down to
    // its limit.
    object->removeFromInvisibleRootsList();
    if (!object->childrenCreated) {
        // Set before the update, so a nested open of the same row during updateChildren would not
        // start making the children again. Later opens skip this block; fresh children then come
        // from UpdateTreeCommand.
        object->childrenCreated = true;
        object->updateChildren();
    }
    row.open();
}

// ---- CloseNodeCommand -------------------------------------------------------------------------

LocalVariable<int> CloseNodeCommand::NodeArgument(0);

void CloseNodeCommand::run(Document* document) {
    Node row = rowOf(document, NodeArgument.get());
    if (row.isNull()) return;
    if (ObjRef<NodeObject> object = row.getNodeObject()) {
        // The counterpart of removeFromInvisibleRootsList in OpenNodeCommand. This command does
        // not reset childrenCreated itself; the list entry is what lets a later
        // cleanupInvisibleRoots discard the kept rows.
        object->addAsInvisibleRoot(TreeObject::BACK);
        object->doOnClose();
    }
    row.close();
}

// ---- ViewRowsCommand --------------------------------------------------------------------------

LocalVariable<TclObject> ViewRowsCommand::Rows;

void ViewRowsCommand::run(Document* document) {
    TreeObject* treeObject = Tree::ofDocument(document).getTreeObject();
    if (treeObject == nullptr) return;
    const TclObject list = Rows.get();
    std::vector<unsigned> rows;
    // A null Rows ends the loop at once, and setViewRows is still called, with no rows.
    for (int i = 0; !list.isNull() && i < list.getElementCount(); ++i) {
        // The default of -1 sends elements that are no number the same way as negative ones: the
        // list {0 7 x -3} gives the rows 0 and 7. The test must come before the cast, which would
        // turn -1 into a huge row number.
        const long number = list.getElement(i).getLong(-1);
        if (number >= 0) rows.push_back(unsigned(number));
    }
    ObjRef<TreeObject> held(treeObject);
    held->setViewRows(rows);
}

// ---- OpenSelectionCommand ---------------------------------------------------------------------

LocalVariable<TclObject> OpenSelectionCommand::Args;

// ---- PrintTreeViewCommand ----------------------------------------------------------------------

LocalVariable<int> PrintTreeViewCommand::NodeArgument(0);
LocalVariable<TclObject> PrintTreeViewCommand::ColumnListArgument;
LocalVariable<TclObject> PrintTreeViewCommand::ColumnLabelsListArgument;
LocalVariable<String> PrintTreeViewCommand::TargetFileArgument;
LocalVariable<String> PrintTreeViewCommand::HeaderTextArgument;

void PrintTreeViewCommand::run(Document* document) {
    Node row = rowOf(document, NodeArgument.get());
    if (TreeObject* treeObject = row.tree.getTreeObject()) {
        treeObject->cleanupInvisibleRoots(kInvisibleRootLimit);
        // The cleanup may have taken the row.
        row.node = Node::getNodeById(row.tree.token, NodeArgument.get());
    }
    // An empty name leaves `file` null, and that null is what selects standard output below.
    const String& target = TargetFileArgument.get();
    std::unique_ptr<_jyx_telva_utl::FileOutputStream> file;
    if (!target.isEmpty()) {
        // An open that fails without setting errno would otherwise be reported with the cause of
        // some earlier failure.
        errno = 0;
        file.reset(new _jyx_telva_utl::FileOutputStream(
            target.c_str(), _jyx_telva_utl::FileOutputStream::WRITE_TEXT));
        // A print that cannot reach its file is an error, not an empty print.
        if (file->getFile() == nullptr) {
            // Copied before the message is built, since the string operations may change errno.
            int error = errno;
            _jyx_telva_utl::Exception::throwException(
                String("Cannot write the file \"") + target +
                "\": " + (error != 0 ? std::strerror(error) : "it cannot be opened") + ".");
        }
    }
    // The cast gives both arms the same type, so `out` binds to the chosen stream itself. `file`
    // keeps ownership and must outlive every use of `out`.
    _jyx_telva_utl::OutputStream& out = file != nullptr
                                            ? static_cast<_jyx_telva_utl::OutputStream&>(*file)
                                            : _jyx_telva_utl::SystemIO::out();
    const String& header = HeaderTextArgument.get();
    if (!header.isNull()) out << header.c_str() << '\n';
    TclObject blanks;
    blanks << "string"
           << "repeat"
           << " " << kPathWidth;
    out << blanks.eval().getString() << '\t';
    const TclObject& labels = ColumnLabelsListArgument.get();
    int count = labels.getElementCount();
    // Labels and columns are matched by position only. The two lists arrive as separate arguments
    // and their lengths are not compared, so the caller must pass them in the same order.
    for (int i = 0; i < count; ++i) {
        PrintTreeViewVisitor::printField(out, kColumnWidth, labels.getElement(i).getString());
    }
    out << '\n';
    PrintTreeViewVisitor visitor(ColumnListArgument.get(), &out);
    // Without a row the output is the heading alone.
    if (!row.isNull()) row.dispatch(visitor);
    out.flush();
}

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl
