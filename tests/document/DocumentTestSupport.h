// Shared fixture and helpers of the document tests: a Tcl interpreter per
// test (models live in Tcl variables, the deferred queue arms Tcl timers),
// the process-wide document state checked and reset around every test,
// commands and listeners that record what happens to them.
#ifndef TESTS_DOCUMENT_DOCUMENTTESTSUPPORT_H
#define TESTS_DOCUMENT_DOCUMENTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/Command.h"
#include "document/Document.h"
#include "document/RecordReplay.h"
#include "document/tcl/FlipFlop.h"
#include "object/Finalizer.h"
#include "object/InterfaceID.h"
#include "scheduler/SchedulerTestSupport.h"
#include "support/TclTestSupport.h"
#include "utl/Debugger.h"
#include "utl/OutputStream.h"

namespace document_test {

using _jyx_telva_document::Command;
using _jyx_telva_document::Document;
using _jyx_telva_document::EnableCommand;
using _jyx_telva_document::RecordReplay;
using _jyx_telva_object::Finalizer;
using _jyx_telva_object::InterfaceID;
using _jyx_telva_object::ObjRef;
using _jyx_telva_object::WeakObjRef;
using _jyx_telva_utl::String;

// Texts handed to Debugger::userBreakpoint during the current test.
inline std::vector<std::string>& reports() {
    static std::vector<std::string> texts;
    return texts;
}

// A model that is nothing but an object.
class PlainModel : public _jyx_telva_object::DefaultObject {};

// A log shared by the recording helpers of one test.
typedef std::vector<std::string> Log;

// A command that logs "<name>@<document type>" when it runs, with an
// optional enable rule and an optional body.
class LoggingCommand : public Command {
  public:
    LoggingCommand(Log& log, const char* name) : log(log), name(name) {}

    void run(Document* document) override {
        log.push_back(name + "@" +
                      std::string(document != nullptr ? document->typeName.c_str() : "null"));
        if (body) body(document);
    }
    bool isAlwaysEnabled(Document*) override { return !hasRule; }
    bool isEnabled(Document*) override { return enabled; }
    void printDisableReason(Document*, _jyx_telva_utl::OutputStream& out) override {
        out << reason.c_str();
    }

    // Gives the command an enable rule answering `isEnabled` with `value`.
    void setEnabled(bool value) {
        hasRule = true;
        enabled = value;
    }

    Log& log;
    std::string name;
    bool hasRule = false;
    bool enabled = true;
    std::string reason;
    std::function<void(Document*)> body;
};

// The fixture: a fresh interpreter, the debugger hook captured, and the
// process-wide state of the document framework as a fresh process has it.
class DocumentTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        reports().clear();
        previousHook = _jyx_telva_utl::Debugger::setUserBreakpointHook(
            [](const char* message) { reports().push_back(message); });
        resetRecordingState();
    }

    void TearDown() override {
        // Whatever a test left queued runs now, while its interpreter lives.
        _jyx_telva_document::tcl::FlipFlop* queue = _jyx_telva_document::tcl::FlipFlop::singleton();
        while (queue->getDisableCount() > 0) queue->enableDischarging();
        queue->discharge();
        queue->checkInvariants();
        held.clear();
        Finalizer::run();
        // An enable-replay action armed by a test would fire in a later one.
        _jyx_telva_scheduler::tcl::TclScheduler::singleton()->cancel(
            RecordReplay::getEnableReplayAction());
        EXPECT_EQ(RecordReplay::disableRequestsCount, 0) << "a recording hold was left";
        resetRecordingState();
        _jyx_telva_utl::Debugger::setUserBreakpointHook(previousHook);
        tcl_test::TclTest::TearDown();
    }

    static void resetRecordingState() {
        RecordReplay::setScheduler(nullptr);
        RecordReplay::disableRequestsCount = 0;
        RecordReplay::recordEnabledFlag = true;
        RecordReplay::replayEnabledFlag = true;
    }

    // A new document of the given type, held until the end of the test.
    Document* makeDocument(const InterfaceID& type, const char* typeName) {
        Document* document = new Document(type, typeName);
        held.emplace_back(document);
        return document;
    }

    // Objects the test keeps alive until its end.
    template <class T>
    T* hold(T* object) {
        held.emplace_back(object);
        return object;
    }

    std::vector<ObjRef<_jyx_telva_object::Object>> held;
    _jyx_telva_utl::Debugger::UserBreakpointHook previousHook = nullptr;
};

// The type identifiers of the test documents.
inline InterfaceID& typeA() {
    static InterfaceID id;
    return id;
}
inline InterfaceID& typeB() {
    static InterfaceID id;
    return id;
}

}  // namespace document_test

#endif  // TESTS_DOCUMENT_DOCUMENTTESTSUPPORT_H
