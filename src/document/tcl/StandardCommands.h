// The commands every window and dialog shares: read and write the document's
// file, open help, raise, hide or destroy the window, and OK and Apply.
//
// Each is a stateless singleton registered by builders under its class name
// ("ReadDocumentCommand", "WriteDocumentCommand", "HelpCommand", "OKCommand",
// "HideWindowCommand", "DestroyCommand", "ApplyCommand", ...) and run from Tcl
// with ::Document::runCommand, which binds its argument variables for the
// call. Their work on the screen is done by procedures of the script library:
//
//   ReadDocumentCommand  ::Document::readDocumentFile FILE DOCID ?SUBID TAG ONLYSUB?
//   ReadDocumentDialog   ::UI::open_file_command INITIALFILE TITLE TYPES, then
//                        the read
//   WriteDocumentCommand ::Document::writeDocumentFile FILE DOCID DATALIST
//   HelpCommand          the help program (tcl/HelpUtilities.h)
//   RaiseCommand         ::UI::raiseWindow WIDGET
//   HideWindowCommand    ::UI::hideWindow WIDGET
//   DestroyCommand       ::UI::silentDestroyWidget WIDGET
//   ApplyCommand         ::UI::Message::errorMessage MESSAGE
//
// Arguments (process-wide dynamically scoped variables, null or 0 unless
// bound; a command's getter answers the variable of that exact name):
//
//   ReadDocumentDialog    "BatchCommandFlag", "OpenFileResult" (strings)
//   WriteDocumentCommand  "FileName", "DataList" (strings)
//   HelpCommand           "TopicArg" (string), "TopicIDArg" (integer)
//
// All are always enabled except OKCommand, which is enabled exactly when the
// document's Apply command is (a dialog without one: always). Errors of the
// script-library procedures are ignored, except those of
// ::Document::writeDocumentFile, which reach the caller as an Exception.
//
// Main thread only; every command evaluates Tcl, which may re-enter the
// program.
#ifndef DOCUMENT_TCL_STANDARDCOMMANDS_H
#define DOCUMENT_TCL_STANDARDCOMMANDS_H

#include "document/Command.h"
#include "document/CommandClass.h"
#include "document/tcl/StandardInterfaces.h"
#include "utl/LocalVariable.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

// Reads the document from the file named by its "DocumentFile".
class ReadDocumentCommand : public CommandClass<ReadDocumentCommand>, public StandardInterfaces {
  public:
    // readDocumentFile with the document's "DocumentFile" (null when missing).
    void run(Document* document) override;

    // Nothing for a null document or a null or empty name. Evaluates
    // ::Document::readDocumentFile with the name and the document's
    // identifier, followed, when the document's "SubDocumentForSaveID" is
    // above 0, by that identifier, "SubDocumentForSaveTag" and
    // "SaveOnlySubDocument"; the answer and any error are ignored.
    static void readDocumentFile(Document* document, const char* fileName);
};

// Asks for a file with the script library's open dialog, then reads it. The
// outcome is recorded as the arguments "BatchCommandFlag" 1 and
// "OpenFileResult" FILE, so that a replayed run reads the same file without a
// dialog.
class ReadDocumentDialog : public CommandClass<ReadDocumentDialog, ReadDocumentCommand> {
  public:
    static _jyx_telva_utl::LocalVariable<String> BatchCommandFlag;
    static _jyx_telva_utl::LocalVariable<String> OpenFileResult;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"BatchCommandFlag", BatchCommandFlag}, {"OpenFileResult", OpenFileResult}};

    // With "BatchCommandFlag" bound to "1" the file is "OpenFileResult";
    // otherwise ::UI::open_file_command with the document's
    // "ReadDocumentDialogInitialFile", "ReadDocumentDialogTitle" and
    // "ReadDocumentDialogTypes" chooses it. An empty choice (cancelled)
    // reads nothing; otherwise "DocumentFile" is set to it and the document
    // is read (ReadDocumentCommand::run).
    void run(Document* document) override;
};

// Writes the document into a file.
class WriteDocumentCommand : public CommandClass<WriteDocumentCommand>, public StandardInterfaces {
  public:
    static _jyx_telva_utl::LocalVariable<String> FileName;
    static _jyx_telva_utl::LocalVariable<String> DataList;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"FileName", FileName}, {"DataList", DataList}};

    // writeDocumentFile with the "FileName" and "DataList" arguments.
    void run(Document* document) override;

    // Nothing for a null document or a null or empty name. Evaluates
    // ::Document::writeDocumentFile FILE DOCID DATALIST; a Tcl error throws
    // its message. An answer that is not the boolean true (not written) sets
    // the document's "ErrorMessage", when it has one, to "Cannot write to "
    // followed by the file name.
    static void writeDocumentFile(Document* document, const char* fileName, const char* dataList);
};

// Opens a help topic: "TopicArg" when not empty, else "TopicIDArg" in
// decimal when not 0, else the document's "HelpTopic"; shown over the
// document's "ParentWidgetName".
class HelpCommand : public CommandClass<HelpCommand>, public StandardInterfaces {
  public:
    static _jyx_telva_utl::LocalVariable<String> TopicArg;
    static _jyx_telva_utl::LocalVariable<int> TopicIDArg;
    static inline const _jyx_telva_document::CommandArgument kArguments[] = {
        {"TopicArg", TopicArg}, {"TopicIDArg", TopicIDArg}};

    void run(Document* document) override;
};

// Raise, hide and destroy: the script-library procedure of each with the
// document's "WidgetName"; nothing when the document has none or it is empty.
class RaiseCommand : public CommandClass<RaiseCommand> {
  public:
    void run(Document* document) override;
};

class HideWindowCommand : public CommandClass<HideWindowCommand>, public StandardInterfaces {
  public:
    void run(Document* document) override;
};

class DestroyCommand : public CommandClass<DestroyCommand>, public StandardInterfaces {
  public:
    void run(Document* document) override;
};

// A dialog's own work. run: "ErrorMessage" emptied, apply, and a message
// left there other than "not confirmed" shown with
// ::UI::Message::errorMessage. An exception of apply passes out unchanged.
class ApplyCommand : public CommandClass<ApplyCommand>, public StandardInterfaces {
  public:
    void run(Document* document) override;
    // The dialog's work; reports problems by writing "ErrorMessage" or by
    // throwing.
    virtual void apply(Document* document) = 0;

    // Evaluates `script` (not when null; the outcome is ignored), then
    // throws the Exception "not confirmed": how an apply gives up after
    // asking the user.
    [[noreturn]] static void throwApplyError(const TclObject& script);
};

// OK: the document's Apply (the command under ApplyCommand::ID), then, when
// that left no message in "ErrorMessage", the document's Destroy. An
// Exception of Apply is put into an empty "ErrorMessage" (its printed lines)
// and keeps the window open. The enable rule is Apply's; OK has no disable
// reason of its own.
class OKCommand : public CommandClass<OKCommand>, public StandardInterfaces {
  public:
    // Apply's isAlwaysEnabled; true without Apply.
    bool isAlwaysEnabled(Document* document) override;
    // Apply's isExecutionEnabled; false without Apply.
    bool isEnabled(Document* document) override;
    // Apply's setupListeners; nothing without Apply.
    void setupListeners(Document* document, EnableCommand* enabler) override;
    void run(Document* document) override;

  private:
    static Command* getApplyCommand(Document* document);
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_STANDARDCOMMANDS_H
