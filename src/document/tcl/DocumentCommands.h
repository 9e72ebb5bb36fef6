// The ::Document:: Tcl command family: how the windows and dialogs of the
// script library reach the documents.
//
// A script names a document by its identifier (docID) and an interface by
// its name or by an interface path through sub-documents (Variables.h).
// With these commands it runs document commands with key/value arguments
// (::Document::runCommand, the road every click and keystroke takes), asks
// for variable names, tests names and values, lists documents and
// interfaces, keeps documents alive, and controls the deferred command
// queue, recording and replay. createCommands registers the family in the
// current interpreter, defines ::Document::runCommandWithResult, gives the
// record hub its scheduler, starts the recorders' listeners and loads the
// script-library package "Document".
//
// Every command binds the calling interpreter as the current one and holds
// object finalization off for the call (objects released meanwhile are
// finalized by a later pass), resets the result, checks its word count
// (Tcl's "wrong # args" with the usage text), and reports errors as the Tcl
// error result; no C++ exception leaves a command. Commands may nest: a
// command run by ::Document::runCommand may evaluate Tcl that runs another.
//
// Counters that scripts move are kept balanced per script: ::Document::
// unlockDocument drops only a reference ::Document::lockDocument took (an
// extra one is an error), and an extra ::Document::enableFlipFlopDischarging
// or ::Document::enableRecording is an error instead of a negative count.
//
// Recording goes to the Tcl recorder (TclRecorder.h), hook generation to
// the transaction recorder and the post-hook collection
// (TransactionRecorder.h, PostHooks.h); createCommands starts the replayer
// and the busy-window listener (BusyWindows.h), which owns
// ::Document::blockBusyWindows. ::Document::startRecording with a file that
// cannot be opened, and ::Document::startHookGenerator with a directory
// whose loader cannot be written, are errors that start nothing.
//
// Main thread only.
#ifndef DOCUMENT_TCL_DOCUMENTCOMMANDS_H
#define DOCUMENT_TCL_DOCUMENTCOMMANDS_H

#include <string>
#include <vector>

namespace _jyx_telva_document {

class Document;

namespace tcl {

// Registers the family in the current interpreter (see the file comment).
// 0 on success; a failure of one of its steps throws an Exception.
int createCommands();

// Runs the document command `name` of `document` as the windows run it
// (::Document::runCommand), with its arguments (key value ...); a failure
// throws its message.
void runDocumentCommand(Document* document, const char* name,
                        const std::vector<std::string>& arguments = {});

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_DOCUMENTCOMMANDS_H
