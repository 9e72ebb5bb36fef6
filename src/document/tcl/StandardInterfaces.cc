// The standard interface identifiers and the reading of a document from its
// file (see StandardInterfaces.h).
#include "document/tcl/StandardInterfaces.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ModelID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

// Defines the shared identifiers under which windows and dialogs find a document's models, and
// reads a document from its file through a Tcl procedure. The typed identifiers carry the model
// class expected under them, while the plain ones at the end leave that class open. Loading takes
// the file name from the document's own model, so that model must be filled before the call.
ModelID<StringVariableModel> StandardInterfaces::LastCommandResult;
ModelID<StringVariableModel> StandardInterfaces::WidgetName;
ModelID<StringVariableModel> StandardInterfaces::ParentWidgetName;
ModelID<ListVariableModel> StandardInterfaces::WindowList;
ModelID<StringVariableModel> StandardInterfaces::Title;
ModelID<StringVariableModel> StandardInterfaces::ErrorMessage;
ModelID<StringVariableModel> StandardInterfaces::HelpTopic;
ModelID<BooleanVariableModel> StandardInterfaces::DocumentBuilt;
ModelID<StringVariableModel> StandardInterfaces::ReadDocumentDialogInitialFile;
ModelID<StringVariableModel> StandardInterfaces::ReadDocumentDialogTitle;
ModelID<ListVariableModel> StandardInterfaces::ReadDocumentDialogTypes;
ModelID<StringVariableModel> StandardInterfaces::DocumentFile;
ModelID<IntegerVariableModel> StandardInterfaces::SubDocumentForSaveID;
ModelID<StringVariableModel> StandardInterfaces::SubDocumentForSaveTag;
ModelID<IntegerVariableModel> StandardInterfaces::SaveOnlySubDocument;
ModelID<StringVariableModel> StandardInterfaces::CurrentTopWindowWidgetName;
InterfaceID StandardInterfaces::SearchDirList;
InterfaceID StandardInterfaces::XCoord;
InterfaceID StandardInterfaces::YCoord;
InterfaceID StandardInterfaces::WindowWidth;
InterfaceID StandardInterfaces::WindowHeight;
InterfaceID StandardInterfaces::HistoryList;
InterfaceID StandardInterfaces::HistoryCurrentIndex;
InterfaceID StandardInterfaces::HistoryCurrentSelection;
InterfaceID StandardInterfaces::DataList;

// Turns a null value, which a missing model leads to, into a real empty list, so the list getter
// built on this does not hand out null.
TclObject StandardInterfaces::listCopy(const TclObject& list) {
    if (list.getElementCount() > 0) return list;
    TclObject empty;
    empty.makeEmptyList();
    return empty;
}

bool StandardInterfaces::loadFromFile(Document* document) {
    String file = getStringFromModel(document, DocumentFile);
    // This test also covers a null document: the lookup then gives a null name, so the method
    // returns here, before getID is called on the pointer.
    if (file.c_str() == nullptr || file.c_str()[0] == '\0') return false;
    TclObject read;
    // The command is built element by element, so a file name with spaces stays one argument.
    read << "::Document::readDocumentFile" << file << document->getID();
    TclObject answer = read.eval();
    // Only an integer answer other than 0 is a document read: a failed
    // evaluation (a null answer) and an answer that is no integer read as 0.
    return answer.getInteger(0) != 0;
}

}  // namespace tcl
}  // namespace _jyx_telva_document
