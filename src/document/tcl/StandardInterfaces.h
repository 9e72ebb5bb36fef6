// The standard vocabulary of windows and dialogs: the interface identifiers
// that the framework's own code and the script library agree on, and typed
// access to a document's models by identifier.
//
// Each identifier names a model kind the framework expects to find under it
// (the interface name is the identifier's name; builders register both):
//
//   LastCommandResult             string   where commands leave their result
//   WidgetName                    string   Tk path of the document's window
//   ParentWidgetName              string   window the dialogs and help belong to
//   WindowList                    list     the application's windows
//   Title                         string   window title
//   ErrorMessage                  string   status or error line; a dialog stays
//                                          open while it is not empty after Apply
//   HelpTopic                     string   the document's help topic
//   DocumentBuilt                 boolean  0 while the builder runs, then 1
//   ReadDocumentDialogInitialFile string   } what the read dialog shows
//   ReadDocumentDialogTitle       string   }
//   ReadDocumentDialogTypes       list     }
//   DocumentFile                  string   file the document is read from
//   SubDocumentForSaveID          integer  a sub-document read along (> 0)
//   SubDocumentForSaveTag         string   its tag
//   SaveOnlySubDocument           integer  whether only it is saved
//   CurrentTopWindowWidgetName    string   set by application builders
// and the names SearchDirList, XCoord, YCoord, WindowWidth, WindowHeight,
// HistoryList, HistoryCurrentIndex, HistoryCurrentSelection and DataList,
// whose kinds the builders that use them choose.
//
// The get and set helpers (static templates over the model class M) look the
// identifier up with Document::getModel (own, weak and inherited models); a
// null document, a missing model or a model that is no M gives the fallback
// named with each. Every set goes through the model's setValue, so the write
// is validated, passes the variable's trace and notifies the listeners.
//
// Main thread only; the helpers evaluate Tcl (the variables' traces), which
// may re-enter the program.
#ifndef DOCUMENT_TCL_STANDARDINTERFACES_H
#define DOCUMENT_TCL_STANDARDINTERFACES_H

#include "document/Document.h"
#include "document/DocumentHolder.h"
#include "document/tcl/StructuredModels.h"
#include "document/tcl/VariableModels.h"
#include "object/InterfaceID.h"
#include "shell/Shell.h"
#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

class StandardInterfaces : public _jyx_telva_shell::Shell {
  public:
    // (No String or TclObject names here: the commands derive from both this
    // class and Command, which has its own.)
    typedef _jyx_telva_object::InterfaceID InterfaceID;
    template <class M>
    using ModelID = _jyx_telva_object::ModelID<M>;

    // ---- The identifiers (see the file comment) ------------------------------

    static ModelID<StringVariableModel> LastCommandResult;
    static ModelID<StringVariableModel> WidgetName;
    static ModelID<StringVariableModel> ParentWidgetName;
    static ModelID<ListVariableModel> WindowList;
    static ModelID<StringVariableModel> Title;
    static ModelID<StringVariableModel> ErrorMessage;
    static ModelID<StringVariableModel> HelpTopic;
    static ModelID<BooleanVariableModel> DocumentBuilt;
    static ModelID<StringVariableModel> ReadDocumentDialogInitialFile;
    static ModelID<StringVariableModel> ReadDocumentDialogTitle;
    static ModelID<ListVariableModel> ReadDocumentDialogTypes;
    static ModelID<StringVariableModel> DocumentFile;
    static ModelID<IntegerVariableModel> SubDocumentForSaveID;
    static ModelID<StringVariableModel> SubDocumentForSaveTag;
    static ModelID<IntegerVariableModel> SaveOnlySubDocument;
    static ModelID<StringVariableModel> CurrentTopWindowWidgetName;
    static InterfaceID SearchDirList;
    static InterfaceID XCoord;
    static InterfaceID YCoord;
    static InterfaceID WindowWidth;
    static InterfaceID WindowHeight;
    static InterfaceID HistoryList;
    static InterfaceID HistoryCurrentIndex;
    static InterfaceID HistoryCurrentSelection;
    static InterfaceID DataList;

    // ---- Reading models --------------------------------------------------------

    // The model of `id` as an M; null when there is none.
    template <class M>
    static M* findModel(Document* document, const InterfaceID& id) {
        if (document == nullptr) return nullptr;
        return dynamic_cast<M*>(document->getModel(id));
    }

    // The cached text (StringVariableModel and BltTreeModel); null as fallback.
    template <class M = StringVariableModel>
    static _jyx_telva_utl::String getStringFromModel(Document* document, const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        return model != nullptr ? model->getString() : _jyx_telva_utl::String();
    }
    // The value as an int (0 when it is none); 0 as fallback.
    template <class M = IntegerVariableModel>
    static int getIntegerFromModel(Document* document, const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        return model != nullptr ? model->getValue().getInteger(0) : 0;
    }
    // The value as a 64-bit integer (0 when it is none); 0 as fallback.
    template <class M = LongLongVariableModel>
    static long long getLongLongFromModel(Document* document, const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        return model != nullptr ? model->getValue().getLongLong(0) : 0;
    }
    // Whether the value read as an int is not 0; false as fallback.
    template <class M = BooleanVariableModel>
    static bool getBooleanFromModel(Document* document, const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->getValue().getInteger(0) != 0;
    }
    // A copy of the list (a new empty list when it has no elements); an
    // empty list as fallback.
    template <class M = ListVariableModel>
    static _jyx_telva_tcl::utl::TclObject getListFromModel(Document* document,
                                                           const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        _jyx_telva_tcl::utl::TclObject list;
        if (model != nullptr) list = model->getValue();
        return listCopy(list);
    }
    // The model's getValue() (ListVariableModel, BooleanVariableModel); the
    // null value as fallback.
    template <class M = ListVariableModel>
    static _jyx_telva_tcl::utl::TclObject getValueFromModel(Document* document,
                                                            const InterfaceID& id) {
        M* model = findModel<M>(document, id);
        return model != nullptr ? model->getValue() : _jyx_telva_tcl::utl::TclObject();
    }
    // The document a DocumentHolder holds; null as fallback.
    static Document* getSubdocument(Document* document, const InterfaceID& id) {
        DocumentHolder* holder = findModel<DocumentHolder>(document, id);
        return holder != nullptr ? holder->getDocument() : nullptr;
    }

    // ---- Writing models (each answers the model's setValue; false as
    // fallback) --------------------------------------------------------------------

    // A null text is written as the empty text.
    template <class M = StringVariableModel>
    static bool setStringToModel(Document* document, const InterfaceID& id, const char* text) {
        M* model = findModel<M>(document, id);
        return model != nullptr &&
               model->setValue(_jyx_telva_tcl::utl::TclObject(text != nullptr ? text : ""));
    }
    template <class M = IntegerVariableModel>
    static bool setIntegerToModel(Document* document, const InterfaceID& id, int value) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->setValue(_jyx_telva_tcl::utl::TclObject(value));
    }
    template <class M = LongLongVariableModel>
    static bool setLongLongToModel(Document* document, const InterfaceID& id, long long value) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->setValue(_jyx_telva_tcl::utl::TclObject(value));
    }
    // Written as 0 or 1.
    template <class M = BooleanVariableModel>
    static bool setBooleanToModel(Document* document, const InterfaceID& id, bool value) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->setValue(_jyx_telva_tcl::utl::TclObject(value ? 1 : 0));
    }
    template <class M = ListVariableModel>
    static bool setListToModel(Document* document, const InterfaceID& id,
                               const _jyx_telva_tcl::utl::TclObject& list) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->setValue(list);
    }
    template <class M = ListVariableModel>
    static bool setValueToModel(Document* document, const InterfaceID& id,
                                const _jyx_telva_tcl::utl::TclObject& value) {
        M* model = findModel<M>(document, id);
        return model != nullptr && model->setValue(value);
    }

    // ---- Reading a document from its file --------------------------------------

    // Evaluates ::Document::readDocumentFile with the document's
    // "DocumentFile" and identifier. True only when the procedure answers an
    // integer other than 0; false for a null document, a null or empty
    // file name, a Tcl error or an answer that is no integer.
    static bool loadFromFile(Document* document);

  private:
    // A copy of `list` as a list (an empty list for null or no elements).
    static _jyx_telva_tcl::utl::TclObject listCopy(const _jyx_telva_tcl::utl::TclObject& list);
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_STANDARDINTERFACES_H
