// The Tcl recorder and the Tcl replayer: the two listeners that connect the
// record and replay hub (document/RecordReplay.h) with Tcl.
//
// TclRecorder writes the user's actions into a record script between
// ::Document::startRecording FILE and ::Document::stopRecording. The script
// is plain text written as events arrive (unbuffered: each record is on disk
// once its event is handled), nothing before the first record and nothing
// after the last. Every record is a Tcl command whose words are put together
// as a Tcl list (a plain word bare, others braced or escaped); identifiers
// are decimal:
//
//   document created     "\n" {::Document::replayUpdateLastDocument ID TYPE} "\n"
//                        (always, recording on or off)
//   command run from a   "\n" {::Document::replayCommand ID INTERFACE}, then
//   widget               " " WORD for each key and value word; no newline, so
//                        that argument records can extend the line (only
//                        while recording is on)
//   argument added by a  " " {NAME VALUE}; no newline (always)
//   running command
//   model variable       "\n" {::Document::replaySet ID INTERFACE VALUE} "\n"
//   written from a       (only while recording is on, and only for
//   widget               variables "Model_<interface>"; VALUE is the value
//                        as recorded, already one quoted list element)
//
// A command runs with recording off, so what it does in turn writes no
// record, except the documents it creates, announced right after its line.
//
// TclReplayer keeps the script library informed, recording or not, so that
// a replayed script can map recorded identifiers to live ones:
//
//   document created     ::Document::lastDocument(TYPE) := ID
//   inheritance set up   ::Document::setRelations PARENT PTYPE CHILD CTYPE
//   replay enabled       ::Document::replayEnabledModel notifyListeners
//                        REPLAY_ENABLED; ::Document::deleteRelationsBeforeSet := 1
//   replay disabled      ::Document::replayEnabledModel notifyListeners
//                        REPLAY_DISABLED
// (outcomes ignored; the interpreter's result is kept around each).
//
// At most one recorder and one replayer listen at a time; each class keeps
// its current instance in a static strong reference. The hub holds its
// listeners weakly. Main thread only; the replayer evaluates Tcl inside
// notifications, which may re-enter the program.
#ifndef DOCUMENT_TCL_TCLRECORDER_H
#define DOCUMENT_TCL_TCLRECORDER_H

#include "document/RecordReplay.h"
#include "utl/OutputStream.h"

namespace _jyx_telva_document {
namespace tcl {

class TclRecorder : public RecordReplayListener {
  public:
    // Records into `out` (owned: deleted, and so closed, with the recorder).
    explicit TclRecorder(_jyx_telva_utl::OutputStream* out);
    ~TclRecorder() override;

    // Nothing for a null name. Opens the file for writing (truncated,
    // unbuffered); when it cannot be opened, throws "Cannot record into
    // <file>: <reason>" and the current recording (if any) goes on.
    // Otherwise stops the current recording and records into the file.
    static void start(const char* fileName);
    // Stops the current recording: the recorder leaves the hub and is
    // released (its file closes when it is finalized). Nothing without one.
    static void stop();
    // The current recorder; null when none.
    static TclRecorder* getStandardRecorder();

    void fire(const RecordDocumentEvent& event) override;
    void fire(const RecordArgumentEvent& event) override;
    void fire(const RecordCommandEvent& event) override;
    void fire(const VariableSetEvent& event) override;
    using RecordReplayListener::fire;

  private:
    _jyx_telva_utl::OutputStream* out;
};

class TclReplayer : public RecordReplayListener {
  public:
    // Replaces the current replayer by a fresh one listening to the hub.
    static void start();
    // The current replayer leaves the hub; nothing without one.
    static void stop();
    static TclReplayer* getStandardReplayer();

    void fire(const RecordDocumentEvent& event) override;
    void fire(const RecordInheritDocumentEvent& event) override;
    void fire(const ReplayEnabledEvent& event) override;
    void fire(const ReplayDisabledEvent& event) override;
    using RecordReplayListener::fire;
};

}  // namespace tcl
}  // namespace _jyx_telva_document

#endif  // DOCUMENT_TCL_TCLRECORDER_H
