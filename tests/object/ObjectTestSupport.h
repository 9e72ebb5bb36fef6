// Shared fixture of the object-model tests: a clean finalization queue before
// and after every test, the debugger hook captured, and objects that record
// their destruction.
#ifndef TESTS_OBJECT_OBJECTTESTSUPPORT_H
#define TESTS_OBJECT_OBJECTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "utl/Debugger.h"

namespace object_test {

using namespace _jyx_telva_object;

// Texts handed to Debugger::userBreakpoint during the current test.
inline std::vector<std::string>& reports() {
    static std::vector<std::string> texts;
    return texts;
}
inline void recordReport(const char* message) { reports().push_back(message); }

// Names of the Tracked objects destroyed, in order.
inline std::vector<std::string>& destroyed() {
    static std::vector<std::string> names;
    return names;
}

// An object that records its name when its destructor runs.
class Tracked : public DefaultObject {
  public:
    explicit Tracked(const char* name) : name(name) {}
    ~Tracked() override { destroyed().push_back(name); }
    const std::string name;
};

// How many times the named object was destroyed.
inline int destructions(const std::string& name) {
    int n = 0;
    for (const std::string& d : destroyed()) n += d == name;
    return n;
}

// The start of the heap block of a live object (its most-derived address).
inline void* blockOf(const Object* o) { return dynamic_cast<void*>(const_cast<Object*>(o)); }

class ObjectModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Built on first use, the queue model would otherwise show up as a
        // queue entry in the first test that makes an object.
        CollectQueue::singleton();
        ASSERT_TRUE(Finalizer::run());
        reports().clear();
        destroyed().clear();
        previousHook = _jyx_telva_utl::Debugger::setUserBreakpointHook(&recordReport);
    }
    void TearDown() override {
        EXPECT_TRUE(Finalizer::run());
        EXPECT_EQ(0u, Finalizer::getQueueLength());
        Finalizer::checkInvariants();
        _jyx_telva_utl::Debugger::setUserBreakpointHook(previousHook);
    }

    _jyx_telva_utl::Debugger::UserBreakpointHook previousHook = nullptr;
};

}  // namespace object_test

#endif  // TESTS_OBJECT_OBJECTTESTSUPPORT_H
