// The show-file request of the tree rows (see ShowFileCommand.h).
#include "ui/projectview/ShowFileCommand.h"

#include "document/Document.h"
#include "document/ui/ApplicationInterfaces.h"
#include "dynamic_tree/NodeObject.h"
#include "tcl/TclObject.h"
#include "ui/filesview/FileRows.h"
#include "ui/tree/RowMixins.h"
#include "ui/tree/TreeInterfaces.h"

namespace _jyx_telva_v2 {
namespace ui {
namespace projectview {

using _jyx_telva_document::Document;
using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::dynamic_tree::NodeObject;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::LocalVariable;

LocalVariable<int> ShowFileCommand::NodeArgument(0);

LocalVariable<int>* ShowFileCommand::getIntegerArgumentVariable(const String& name) {
    return name == "NodeArgument" ? &NodeArgument : nullptr;
}

void ShowFileCommand::run(Document* document) {
    if (document == nullptr) return;
    ObjRef<NodeObject> row(NodeObject::getNodeObjectByID(document, NodeArgument.get()));
    auto* withFile = dynamic_cast<tree::ObjectWithFile*>(static_cast<NodeObject*>(row));
    if (withFile == nullptr || withFile->isFileDirectory()) return;
    // A project's file row holds the entry as listed ("$MODELS/src/a.cpp"):
    // the file to show is the one the entry names in its project.
    auto* projectFile = dynamic_cast<filesview::FileNodeObject*>(withFile);
    String file =
        projectFile != nullptr ? projectFile->getExpandedFileName() : withFile->getFileName();
    if (file.isEmpty()) return;
    long line = row->getNodeData("Line").getLong(0);
    _jyx_telva_v2::Interfaces::showFile(file, line > 0 ? TclObject(line) : TclObject());
}

}  // namespace projectview
}  // namespace ui
}  // namespace _jyx_telva_v2
