// The commands every tree document registers for its tree view, and the
// printing of a tree as text.
//
//   "OpenNodeCommand"       NodeArgument: the row is expanded (its children
//                           made when they never were) and opened
//   "CloseNodeCommand"      NodeArgument: the row is closed; the rows below
//                           it are kept as an invisible root
//   "ViewRowsCommand"       Rows: the rows the widget shows, with a margin
//                           around them (TreeObject::setViewRows)
//   "OpenSelectionCommand"  Args: an empty chain, hence never enabled: the
//                           request is skipped
//   "PrintTreeViewCommand"  NodeArgument,
//                           PrintTreeViewCommand::ColumnListArgument,
//                           PrintTreeViewCommand::ColumnLabelsListArgument,
//                           TargetFileArgument, HeaderTextArgument: the rows
//                           below a row, as a table
// reached through ::Document::runCommand, which binds the arguments for the
// call. A row number is the serial number of the row's BLT node (the
// widget's entry number; the root is 0).
//
// The print format. Every field is Tcl's `format %-*.*s width width text`
// (left-justified, blank-padded and cut to exactly `width` characters)
// followed by a tab, the last field of a line too:
//   1. the header text and a newline, when a header is given (also empty);
//   2. 40 blanks, a tab, then each column label in a field of 20; newline;
//   3. one line per row visited below the row the print starts from
//      (Node::dispatch, pre-order; the start row itself has no line): the
//      row's viewable logical path joined by "." in a field of 40 (a path
//      of more than 40 characters: its last 40, as they are) for every row
//      but the tree's root, which has no path field; then the row's value
//      of each column key in a field of 20; newline.
// A failed Tcl command gives an empty field.
//
// Main thread only: the commands run inside ::Document::runCommand.
#ifndef DYNAMIC_TREE_TREECOMMANDS_H
#define DYNAMIC_TREE_TREECOMMANDS_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "dynamic_tree/Tree.h"
#include "object/InterfaceID.h"
#include "tcl/TclObject.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_utl {
class OutputStream;
}

namespace _jyx_telva_tcl {
namespace dynamic_tree {

class Node;

// A visitor of rows (Node::dispatch).
class NodeVisitor {
  public:
    virtual void preVisit(Node& node) = 0;
    virtual void postVisit(Node& node) = 0;
    virtual ~NodeVisitor() {}
};

// Writes one line per row in preVisit, but none for the first row visited
// (see the file comment).
class PrintTreeViewVisitor : public NodeVisitor {
  public:
    // `columns` is copied; `out` is not owned.
    PrintTreeViewVisitor(const _jyx_telva_tcl::utl::TclObject& columns,
                         _jyx_telva_utl::OutputStream* out);
    void preVisit(Node& node) override;
    void postVisit(Node& node) override;

    // Writes `text` in a field of `width` and a tab.
    static void printField(_jyx_telva_utl::OutputStream& out, int width, const char* text);

  private:
    _jyx_telva_tcl::utl::TclObject columns;
    _jyx_telva_utl::OutputStream* out;
    // Whether the start row was met.
    bool started;
};

class OpenNodeCommand : public _jyx_telva_document::CommandClass<OpenNodeCommand>,
                        public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NodeArgument", NodeArgument}};

    // Nothing without the document's tree or such a row. A row with an
    // object leaves the invisible-root list, makes its children when they
    // were never made, and opens; a row without object stays closed.
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend OpenNodeCommand* _jyx_telva_document::commandSingleton<OpenNodeCommand>();
    OpenNodeCommand() {}
};

class CloseNodeCommand : public _jyx_telva_document::CommandClass<CloseNodeCommand>,
                         public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NodeArgument", NodeArgument}};

    // Nothing without the document's tree or such a row. A row with an
    // object joins the invisible-root list at the back and hears doOnClose;
    // the row closes in the widget in any case.
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend CloseNodeCommand* _jyx_telva_document::commandSingleton<CloseNodeCommand>();
    CloseNodeCommand() {}
};

class ViewRowsCommand : public _jyx_telva_document::CommandClass<ViewRowsCommand>,
                        public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<TclObject> Rows;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Rows", Rows}};

    // Nothing without the document's tree object; otherwise the row
    // numbers of Rows (elements that are no row number are skipped) become
    // the rows in view.
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend ViewRowsCommand* _jyx_telva_document::commandSingleton<ViewRowsCommand>();
    ViewRowsCommand() {}
};

class OpenSelectionCommand
    : public _jyx_telva_document::CommandClass<OpenSelectionCommand,
                                               _jyx_telva_document::ChainCommand>,
      public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<TclObject> Args;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {{"Args", Args}};

  private:
    // Made only as the singleton.
    friend OpenSelectionCommand* _jyx_telva_document::commandSingleton<OpenSelectionCommand>();
    OpenSelectionCommand() {}
};

class PrintTreeViewCommand : public _jyx_telva_document::CommandClass<PrintTreeViewCommand>,
                             public Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    static _jyx_telva_utl::LocalVariable<TclObject> ColumnListArgument;
    static _jyx_telva_utl::LocalVariable<TclObject> ColumnLabelsListArgument;
    static _jyx_telva_utl::LocalVariable<String> TargetFileArgument;
    static _jyx_telva_utl::LocalVariable<String> HeaderTextArgument;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NodeArgument", NodeArgument},
        {"PrintTreeViewCommand::ColumnListArgument", ColumnListArgument},
        {"PrintTreeViewCommand::ColumnLabelsListArgument", ColumnLabelsListArgument},
        {"TargetFileArgument", TargetFileArgument},
        {"HeaderTextArgument", HeaderTextArgument}};

    // Discards kept rows down to 100, then prints from the row to the
    // target file (created or truncated) or to standard output. A target
    // file that cannot be opened throws "Cannot write the file ..." before
    // anything is printed.
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend PrintTreeViewCommand* _jyx_telva_document::commandSingleton<PrintTreeViewCommand>();
    PrintTreeViewCommand() {}
};

// The invisible-root limit of the update and print commands.
const int32_t kInvisibleRootLimit = 100;

}  // namespace dynamic_tree
}  // namespace _jyx_telva_tcl

#endif  // DYNAMIC_TREE_TREECOMMANDS_H
