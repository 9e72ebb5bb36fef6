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
// The recorders themselves (the Tcl recorder writing record scripts, the
// transaction recorder with its post hooks, the busy-window listener and
// the replayer) live in their own module and plug in through
// RecorderHooks. Until a hook is installed, the commands that need it fail
// with "<command>: recording is not available in this program"; the stop
// commands then do nothing (nothing can be running).
//
// Main thread only.
#ifndef DOCUMENT_TCL_DOCUMENTCOMMANDS_H
#define DOCUMENT_TCL_DOCUMENTCOMMANDS_H

#include "tcl/TclObject.h"
#include "utl/String.h"

namespace _jyx_telva_document {
namespace tcl {

// Registers the family in the current interpreter (see the file comment).
// 0 on success; a failure of one of its steps throws an Exception.
int createCommands();

// What the recording commands call of the recorders' module.
struct RecorderHooks {
    typedef _jyx_telva_tcl::utl::TclObject TclObject;
    typedef _jyx_telva_utl::String String;

    // ::Document::startRecording filename / ::Document::stopRecording.
    void (*startRecording)(const char* fileName) = nullptr;
    void (*stopRecording)() = nullptr;
    // ::Document::startHookGenerator hookDirectory namespaceName /
    // ::Document::stopHookGenerator.
    void (*startHookGenerator)(const String& hookDirectory, const String& namespaceName) = nullptr;
    void (*stopHookGenerator)() = nullptr;
    // ::Document::addHookToCollection hookName arguments body.
    void (*addHookToCollection)(const char* hookName, const char* arguments,
                                const TclObject& body) = nullptr;
    // ::Document::blockBusyWindows with its argument words; its answer is
    // the command's result.
    TclObject (*blockBusyWindows)(const TclObject& arguments) = nullptr;
    // Called by every createCommands once the commands exist: starts the
    // replayer and registers the busy-window listener with the record hub.
    void (*startListeners)() = nullptr;
};

// The installed hooks (all null at start).
RecorderHooks& recorderHooks();

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_DOCUMENTCOMMANDS_H
