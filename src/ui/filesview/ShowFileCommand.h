// "ShowFileCommand" of the projects tree, the library tree and the design
// browser: what a double-click on a row asks for.
//
//   NodeArgument  the row number (the widget's entry number)
//
// A row that stands for a file (tree::ObjectWithFile, not a directory,
// whose file exists: a project's file row, a design named by its top file)
// asks the main document to show its file (Interfaces::showFile) at the
// row's "Line" when that is a positive integer, else with no position; the
// file is the one the row's entry names in its project (FileNodeObject::
// getExpandedFileName, Project::guessExpandedFullPath), since entries name
// files through path variables. Any other row that shows a file and a line
// in its columns ("File" not empty, "Line" a positive integer: a class,
// function or method of the source code, a module, port or process of a
// design) asks for that file at that line. The row's project (that of its
// projects-tree row, or the project a design browser's run was made from)
// reads the file: a source file its types database records at the path it
// was built from is the project's own file of that name (a project moved or
// copied since its build has its sources elsewhere), a relative one is read
// in the project. When that file does not exist, the nearest document from
// the tree's up that has a status line ("ErrorMessage") says so ("Cannot
// show FILE: there is no such file."). Any other row (a run, a folder), an
// unknown row number or a tree without rows asks for nothing.
//
// The projects tree, the library tree and the design browser register it.
// Main thread only: the command runs inside ::Document::runCommand.
#ifndef UI_FILESVIEW_SHOWFILECOMMAND_H
#define UI_FILESVIEW_SHOWFILECOMMAND_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "dynamic_tree/Tree.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace filesview {

class ShowFileCommand : public _jyx_telva_document::CommandClass<ShowFileCommand>,
                        public _jyx_telva_tcl::dynamic_tree::Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"NodeArgument", NodeArgument}};

    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend ShowFileCommand* _jyx_telva_document::commandSingleton<ShowFileCommand>();
    ShowFileCommand() {}
};

}  // namespace filesview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_FILESVIEW_SHOWFILECOMMAND_H
