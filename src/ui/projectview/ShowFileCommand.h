// "ShowFileCommand" of the projects and library tree documents: what a
// double-click on a row asks for.
//
//   NodeArgument  the row number (the widget's entry number)
//
// A row that stands for a file (tree::ObjectWithFile, not a directory) asks
// the main document to show its file (Interfaces::showFile; a project's file
// row its entry expanded through the project, FileNodeObject::
// getExpandedFileName, since entries name files through path variables) at
// the row's
// "Line" when that is a positive integer, else with no position. Any other
// row, an unknown row number or a tree without rows asks for nothing.
//
// Main thread only: the command runs inside ::Document::runCommand.
#ifndef UI_PROJECTVIEW_SHOWFILECOMMAND_H
#define UI_PROJECTVIEW_SHOWFILECOMMAND_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "dynamic_tree/Tree.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

class ShowFileCommand : public _jyx_telva_document::CommandClass<ShowFileCommand>,
                        public _jyx_telva_tcl::dynamic_tree::Interfaces {
  public:
    static _jyx_telva_utl::LocalVariable<int> NodeArgument;

    _jyx_telva_utl::LocalVariable<int>* getIntegerArgumentVariable(const String& name) override;
    void run(_jyx_telva_document::Document* document) override;

  private:
    // Made only as the singleton.
    friend ShowFileCommand* _jyx_telva_document::commandSingleton<ShowFileCommand>();
    ShowFileCommand() {}
};

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2

#endif  // UI_PROJECTVIEW_SHOWFILECOMMAND_H
