// The Tcl recorder and replayer (see TclRecorder.h).
#include "document/tcl/TclRecorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/Document.h"
#include "document/tcl/Variables.h"
#include "tcl/TclObject.h"
#include "tcl/Utilities.h"
#include "utl/Exception.h"
#include "utl/FileUtilities.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_document {
namespace tcl {

using _jyx_telva_object::ObjRef;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::String;

namespace {

ObjRef<TclRecorder>& standardRecorder() {
    // Created on first use and never deleted, so no static destructor releases a listener while
    // the process exits.
    static auto* held = new ObjRef<TclRecorder>;
    return *held;
}

ObjRef<TclReplayer>& standardReplayer() {
    static auto* held = new ObjRef<TclReplayer>;
    return *held;
}

// Takes `held` off the hub's listeners and releases it.
template <class L>
void stopListener(ObjRef<L>& held) {
    if (held == nullptr) return;
    // Leaves the hub while the reference still keeps the listener alive; clearing the reference
    // first could destroy it before the call.
    RecordReplay::getModelSingleton()->removeListener(held);
    held = nullptr;
}

// Makes `listener` the held one and a listener of the hub.
template <class L>
void startListener(ObjRef<L>& held, L* listener) {
    // The strong reference is taken first because the hub holds listeners weakly. An earlier
    // listener is overwritten without leaving the hub, so callers run stop beforehand.
    held = listener;
    RecordReplay::getModelSingleton()->addListener(listener);
}

const char* const kModelPrefix = "Model_";

}  // namespace

// ---- TclRecorder --------------------------------------------------------------------------------

TclRecorder::TclRecorder(_jyx_telva_utl::OutputStream* out) : out(out) {}

TclRecorder::~TclRecorder() { delete out; }

void TclRecorder::start(const char* fileName) {
    if (fileName == nullptr) return;
    // Opened before anything changes: a file that cannot be written is the
    // caller's error, and the recording in progress goes on.
    FILE* file = _jyx_telva_utl::FileUtilities::fopen(fileName, "w");
    if (file == nullptr) {
        _jyx_telva_utl::StringBuffer message(80, true);
        message << "Cannot record into " << fileName << ": " << std::strerror(errno);
        _jyx_telva_utl::Exception::throwException(message.makeString());
    }
    // Has to come before the first output on the stream, as the C library requires of setbuf.
    std::setbuf(file, nullptr);
    auto* recorder = new TclRecorder(new _jyx_telva_utl::FileOutputStream(file, true));
    stop();
    startListener(standardRecorder(), recorder);
}

void TclRecorder::stop() { stopListener(standardRecorder()); }

TclRecorder* TclRecorder::getStandardRecorder() { return standardRecorder(); }

void TclRecorder::fire(const RecordDocumentEvent& event) {
    // No test of the recording flag: documents are created by commands, which run with recording
    // off, and replay needs their identifiers. The leading newline in the output ends a command
    // line that may still be open; otherwise it leaves a blank line, which Tcl skips.
    TclObject line;
    line << "::Document::replayUpdateLastDocument" << event.document.getID()
         << event.document.typeName;
    *out << "\n" << line.getString() << "\n";
}

void TclRecorder::fire(const RecordArgumentEvent& event) {
    // The list text is written without outer braces, so it adds two words to the open command
    // line: name x with value "a b" gives x {a b}. The recording flag is not tested because
    // arguments arrive while the command runs with recording off.
    TclObject pair;
    pair << event.name << event.value;
    *out << " " << pair.getString();
}

void TclRecorder::fire(const RecordCommandEvent& event) {
    if (!RecordReplay::recordEnabledFlag || event.interfaceName == nullptr) return;
    TclObject head;
    head << "::Document::replayCommand" << event.document.getID() << event.interfaceName;
    *out << "\n" << head.getString();
    // Each argument is quoted into exactly one word. Document 7, interface run and arguments -x
    // and "a b" give ::Document::replayCommand 7 run -x {a b}, with the line left open for
    // argument records.
    for (unsigned i = 0; i < event.arguments.size(); ++i) {
        *out << " " << Variables::quoteListElement(event.arguments[i]);
    }
}

void TclRecorder::fire(const VariableSetEvent& event) {
    // The null tests also protect the string functions below, which need real text.
    if (!RecordReplay::recordEnabledFlag || event.documentId == nullptr ||
        event.variableName == nullptr || event.value == nullptr) {
        return;
    }
    std::size_t prefix = std::strlen(kModelPrefix);
    // Variables without the prefix leave no record. For "Model_color" the six prefix characters
    // are skipped and the record names "color".
    if (std::strncmp(event.variableName, kModelPrefix, prefix) != 0) return;
    TclObject line;
    // Building the list quotes the value once more: a value recorded as {a b} appears as {{a b}},
    // so replaySet receives the quoted text {a b} unchanged.
    line << "::Document::replaySet" << event.documentId << event.variableName + prefix
         << event.value;
    *out << "\n" << line.getString() << "\n";
}

// ---- TclReplayer --------------------------------------------------------------------------------

namespace {

// Evaluates the word list `command` in the namespace ::Document; the outcome
// is ignored, and the interpreter's result is kept (the events come while
// commands run).
void evalInDocumentNamespace(const TclObject& command) {
    _jyx_telva_tcl::utl::SaveTclResult keep;
    TclObject eval;
    // The command goes in as one word. Given several words, namespace eval would join them with
    // spaces and parse the result again, splitting any word that contains a space.
    eval << "namespace"
         << "eval"
         << "::Document" << command;
    eval.eval();
}

}  // namespace

void TclReplayer::start() {
    // The old replayer must leave first, or two would answer every event.
    stop();
    startListener(standardReplayer(), new TclReplayer);
}

void TclReplayer::stop() { stopListener(standardReplayer()); }

TclReplayer* TclReplayer::getStandardReplayer() { return standardReplayer(); }

void TclReplayer::fire(const RecordDocumentEvent& event) {
    // The name is unqualified and relies on being evaluated inside ::Document. Type T with
    // identifier 7 runs set lastDocument(T) 7; as a list element the name stays one word even if
    // the type has spaces.
    String element = String("lastDocument(") + event.document.typeName + ")";
    evalInDocumentNamespace(TclObject() << "set" << element << event.document.getID());
}

void TclReplayer::fire(const RecordInheritDocumentEvent& event) {
    evalInDocumentNamespace(TclObject()
                            << "setRelations" << event.parent.getID() << event.parent.typeName
                            << event.child.getID() << event.child.typeName);
}

void TclReplayer::fire(const ReplayEnabledEvent&) {
    // One saved result covers both evaluations below. Their names are fully qualified, so they
    // need no namespace eval.
    _jyx_telva_tcl::utl::SaveTclResult keep;
    TclObject notify;
    notify << "::Document::replayEnabledModel"
           << "notifyListeners"
           << "REPLAY_ENABLED";
    notify.eval();
    // Set after the notification and whatever its outcome, so a Tcl listener that reads the
    // variable while being notified still sees the earlier value.
    TclObject reset;
    reset << "set"
          << "::Document::deleteRelationsBeforeSet" << 1;
    reset.eval();
}

void TclReplayer::fire(const ReplayDisabledEvent&) {
    // Only the notification is sent here; deleteRelationsBeforeSet keeps the value it has.
    _jyx_telva_tcl::utl::SaveTclResult keep;
    TclObject notify;
    notify << "::Document::replayEnabledModel"
           << "notifyListeners"
           << "REPLAY_DISABLED";
    notify.eval();
}

}  // namespace tcl
}  // namespace _jyx_telva_document
