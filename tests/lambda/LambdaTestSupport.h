// Shared fixture of the address-expression tests: a fresh interpreter per
// test, the finalization queue emptied before and after, the list caches
// cleared, the low arena handed back; debugger commands over the test
// process's own memory for hand-made containers; expressions kept alive
// for the duration of a test.
#ifndef TESTS_LAMBDA_LAMBDATESTSUPPORT_H
#define TESTS_LAMBDA_LAMBDATESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DebuggeeFacts.h"
#include "lambda/ContainerLambdas.h"
#include "lambda/LambdaKinds.h"
#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "support/ThrownText.h"
#include "tcl/TclObject.h"
#include "utl/Exception.h"

namespace lambda_test {

using namespace _jyx_telva_v2::lambda;
using _jyx_telva_tcl::utl::TclObject;
using _jyx_telva_utl::ByteBlock;
using _jyx_telva_utl::Exception;
using Bytes = std::vector<uint8_t>;

inline ByteBlock block(const Bytes& bytes) {
    return ByteBlock(bytes.data(), unsigned(bytes.size()));
}
inline Bytes bytesOf(const ByteBlock& b) { return Bytes(b.getData(), b.getData() + b.getLength()); }

using testsupport::thrownText;

class LambdaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _jyx_telva_object::CollectQueue::singleton();
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
        interp = debuggee::newInterpreter();
        StlListElementLambda::reset();
        StlListBackwardElementLambda::reset();
    }
    void TearDown() override {
        held.clear();
        debuggee::deleteInterpreter(interp);
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
        EXPECT_EQ(0u, _jyx_telva_object::Finalizer::getQueueLength());
        debuggee::resetArena();
    }

    // Holds `lambda` until the end of the test and returns it.
    template <class T>
    const T* keep(const T* lambda) {
        held.push_back(LambdaRef(lambda));
        return lambda;
    }

    // "gdb_read_mem" and "gdb_eval_silent" over this process's memory, each
    // call recorded in `calls` as its words joined by blanks.
    void useProcessMemoryAsDebugger() {
        TclObject::createCommand("gdb_read_mem", [this](const TclObject& words) {
            record("gdb_read_mem", words);
            uint32_t address = uint32_t(words.getElement(0).getLong_ex());
            unsigned count = unsigned(words.getElement(1).getInteger_ex());
            if (!_jyx_telva_utl::isRangeReadable(reinterpret_cast<void*>(uintptr_t(address)),
                                                 count)) {
                char message[64];
                std::snprintf(message, sizeof message, "Cannot access memory at address 0x%x",
                              address);
                Exception::throwException(message);
            }
            return TclObject(ByteBlock(reinterpret_cast<void*>(uintptr_t(address)), count));
        });
        TclObject::createCommand("gdb_eval_silent", [this](const TclObject& words) {
            record("gdb_eval_silent", words);
            unsigned address = 0;
            char type[8] = {};
            if (std::sscanf(words.getElement(0).getString(), "*(%7[a-z]*)(%u)", type, &address) !=
                2) {
                Exception::throwException("unexpected expression");
            }
            int32_t value;
            std::memcpy(&value, reinterpret_cast<void*>(uintptr_t(address)), 4);
            return TclObject(int(value));
        });
    }

    // Defines a Tcl procedure answering `answer` whatever its arguments, its
    // calls recorded in `calls`.
    void answer(const char* name, const TclObject& value) {
        TclObject::createCommand(name, [this, name, value](const TclObject& words) {
            record(name, words);
            return value;
        });
    }

    void record(const char* name, const TclObject& words) {
        std::string call = name;
        for (int i = 0; i < words.getElementCount(); ++i) {
            call += " ";
            call += words.getElement(i).getString();
        }
        calls.push_back(call);
    }

    Tcl_Interp* interp = nullptr;
    std::vector<std::string> calls;
    std::vector<LambdaRef> held;
};

}  // namespace lambda_test

#endif  // TESTS_LAMBDA_LAMBDATESTSUPPORT_H
