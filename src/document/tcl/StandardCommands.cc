// The standard window and dialog commands (see StandardCommands.h).
#include "document/tcl/StandardCommands.h"

#include <cstring>

#include "document/DocumentManager.h"
#include "document/RecordReplay.h"
#include "tcl/HelpUtilities.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::InterfaceID;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::Exception;
using _jyx_telva_utl::LocalVariable;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;

namespace {

bool isEmptyText(const char* text) { return text == nullptr || *text == '\0'; }

// Evaluates {procedure widget} with the document's "WidgetName"; nothing
// when there is none or it is empty. The outcome is ignored.
void evalOnWidget(Document* document, const char* procedure) {
    String widget =
        StandardInterfaces::getStringFromModel(document, StandardInterfaces::WidgetName);
    // A document without a window is skipped here, so the raise, hide and destroy commands need no
    // check of their own.
    if (isEmptyText(widget.c_str())) return;
    TclObject command;
    command << procedure << widget;
    command.eval();
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------------------

void ReadDocumentCommand::run(Document* document) {
    // A missing "DocumentFile" needs no test here, as readDocumentFile returns on a null or empty
    // name.
    readDocumentFile(document, getStringFromModel(document, DocumentFile));
}

void ReadDocumentCommand::readDocumentFile(Document* document, const char* fileName) {
    if (document == nullptr || isEmptyText(fileName)) return;
    TclObject read;
    read << "::Document::readDocumentFile" << fileName << document->getID();
    int subdocument = getIntegerFromModel(document, SubDocumentForSaveID);
    // The three extra words go together or not at all, since the procedure takes them by position.
    // With file a.doc, document 7, subdocument 3, tag T and flag 1 the arguments are "a.doc 7 3 T
    // 1"; with subdocument 0 they are "a.doc 7".
    if (subdocument > 0) {
        read << subdocument << getStringFromModel(document, SubDocumentForSaveTag)
             << getIntegerFromModel(document, SaveOnlySubDocument);
    }
    read.eval();
}

LocalVariable<String> ReadDocumentDialog::BatchCommandFlag;
LocalVariable<String> ReadDocumentDialog::OpenFileResult;

void ReadDocumentDialog::run(Document* document) {
    // Tested before anything is recorded, so a call without a document leaves no arguments in the
    // recording.
    if (document == nullptr) return;
    // Whatever happens below, a replay of this call takes the recorded file
    // and shows no dialog.
    RecordReplay::recordArgument("BatchCommandFlag", "1");
    String chosen;
    // Only the exact text "1" skips the dialog; null or another value opens it.
    if (BatchCommandFlag.get() == "1") {
        chosen = OpenFileResult.get();
    } else {
        TclObject dialog;
        dialog << "::UI::open_file_command"
               << getStringFromModel(document, ReadDocumentDialogInitialFile)
               << getStringFromModel(document, ReadDocumentDialogTitle)
               << getListFromModel(document, ReadDocumentDialogTypes);
        TclObject answer = dialog.eval();
        // A null answer leaves the choice null, which ends below like a cancelled dialog.
        if (!answer.isNull()) chosen = String(answer.getString());
    }
    // Recorded before the test for an empty choice, so a cancelled dialog is recorded too: its
    // replay gets "" and reads nothing. Null is recorded as "" as well.
    RecordReplay::recordArgument("OpenFileResult", chosen.c_str() != nullptr ? chosen.c_str() : "");
    if (isEmptyText(chosen.c_str())) return;
    // The model must be set first, because the run below takes the file name from "DocumentFile"
    // and not from an argument.
    setStringToModel(document, DocumentFile, chosen);
    // The qualified name calls the base version directly; a virtual call would come back to this
    // method and ask again.
    ReadDocumentCommand::run(document);
}

// ---- Writing ------------------------------------------------------------------------------------

LocalVariable<String> WriteDocumentCommand::FileName;
LocalVariable<String> WriteDocumentCommand::DataList;

void WriteDocumentCommand::run(Document* document) {
    writeDocumentFile(document, FileName.get(), DataList.get());
}

void WriteDocumentCommand::writeDocumentFile(Document* document, const char* fileName,
                                             const char* dataList) {
    if (document == nullptr || isEmptyText(fileName)) return;
    TclObject write;
    write << "::Document::writeDocumentFile" << fileName << document->getID() << dataList;
    // Unlike the other commands here this one uses eval_ex, so a Tcl error leaves as an exception
    // and "ErrorMessage" is not written. The default of false makes an answer that is no boolean
    // count as not written.
    if (write.eval_ex().getBoolean(false)) return;
    StringBuffer message(80, true);
    message << "Cannot write to " << fileName;
    setStringToModel(document, ErrorMessage, message.makeString());
}

// ---- Help ---------------------------------------------------------------------------------------

LocalVariable<String> HelpCommand::TopicArg;
LocalVariable<int> HelpCommand::TopicIDArg(0);

void HelpCommand::run(Document* document) {
    String topic = TopicArg.get();
    if (isEmptyText(topic.c_str())) {
        // 0 stands for an unbound argument, so topic 0 can be asked for only as the text "0" in
        // "TopicArg". An identifier of 42 becomes the topic "42".
        if (TopicIDArg.get() != 0) {
            StringBuffer number(80, true);
            number << TopicIDArg.get();
            topic = number.makeString();
        } else {
            topic = getStringFromModel(document, HelpTopic);
        }
    }
    String parent = getStringFromModel(document, ParentWidgetName);
    _jyx_telva_utl::help::HelpUtilities::open_online_help(topic, parent);
}

// ---- Raise, hide, destroy -----------------------------------------------------------------------

void RaiseCommand::run(Document* document) { evalOnWidget(document, "::UI::raiseWindow"); }

void HideWindowCommand::run(Document* document) { evalOnWidget(document, "::UI::hideWindow"); }

void DestroyCommand::run(Document* document) {
    evalOnWidget(document, "::UI::silentDestroyWidget");
}

// ---- Apply and OK -------------------------------------------------------------------------------

namespace {

// The message that shows no message box: the user declined.
const char* const kNotConfirmed = "not confirmed";

}  // namespace

void ApplyCommand::run(Document* document) {
    if (document == nullptr) return;
    // Emptied first so that a message from an earlier run is neither shown again nor taken by
    // OKCommand::run as a failure of this one.
    setStringToModel(document, ErrorMessage, "");
    // When this throws, the rest is skipped and no message box appears; under OK the exception is
    // caught in OKCommand::run.
    apply(document);
    String message = getStringFromModel(document, ErrorMessage);
    // A declined confirmation is no error to report, so its text stays in the model without a box.
    if (isEmptyText(message.c_str()) || message == kNotConfirmed) return;
    TclObject show;
    show << "::UI::Message::errorMessage" << message;
    show.eval();
}

void ApplyCommand::throwApplyError(const TclObject& script) {
    if (!script.isNull()) script.eval();
    // Under OK this text lands in an empty "ErrorMessage", which keeps the window open without a
    // box from ApplyCommand::run.
    Exception::throwException(kNotConfirmed);
}

Command* OKCommand::getApplyCommand(Document* document) {
    // Looked up anew on each call, so OK holds no state and one instance serves all documents.
    return document != nullptr ? document->getCommand(ApplyCommand::ID) : nullptr;
}

bool OKCommand::isAlwaysEnabled(Document* document) {
    Command* apply = getApplyCommand(document);
    // Without an Apply command this answers true while isEnabled answers false, so the two answers
    // must not be swapped for one another.
    return apply == nullptr || apply->isAlwaysEnabled(document);
}

bool OKCommand::isEnabled(Document* document) {
    Command* apply = getApplyCommand(document);
    return apply != nullptr && apply->isExecutionEnabled(document);
}

void OKCommand::setupListeners(Document* document, EnableCommand* enabler) {
    // OK's state follows from Apply's, so the enabler passed in has to watch whatever Apply's own
    // rule depends on.
    if (Command* apply = getApplyCommand(document)) apply->setupListeners(document, enabler);
}

void OKCommand::run(Document* document) {
    if (document == nullptr) return;
    if (Command* apply = getApplyCommand(document)) {
        try {
            // Goes through execute and not run, so Apply's enable rule is asked again at this
            // point.
            apply->execute(document);
        } catch (Exception* e) {
            // The window stays open; an error Apply wrote itself wins.
            if (isEmptyText(getStringFromModel(document, ErrorMessage).c_str())) {
                StringBuffer printed(80, true);
                e->print(printed);
                setStringToModel(document, ErrorMessage, printed.makeString());
            }
            return;
        }
        // Apply may also report a problem by message alone, without throwing. ApplyCommand::run
        // has then dealt with showing it, so OK only leaves the window open.
        if (!isEmptyText(getStringFromModel(document, ErrorMessage).c_str())) return;
    }
    // Reached after an Apply that left no message, or at once when the document has no Apply.
    // Without a Destroy command the window stays.
    if (Command* destroy = document->getCommand(DestroyCommand::ID)) destroy->execute(document);
}

}  // namespace tcl
}  // namespace _jyx_telva_document
