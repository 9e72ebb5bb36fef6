// Shared fixture of the types database tests: a fresh Tcl interpreter (the
// source index and the object-file queries evaluate Tcl), a clean
// finalization queue before and after each test, a throw-away directory,
// and small helpers to capture dumps and compare texts.
#ifndef TESTS_TYPES_TYPESTESTSUPPORT_H
#define TESTS_TYPES_TYPESTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "object/Finalizer.h"
#include "storage/filedb/FileDbTestSupport.h"
#include "storage/indexed_memory/CountedString.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "support/ThrownText.h"
#include "types/SetCurrentTypesData.h"
#include "types/TypesData.h"
#include "types/build/TypesBuilder.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace types_test {

// The record maker's names (TypesBuilder, named, byWord, ...), unqualified.
using namespace _jyx_telva_v2::types::build;

using _jyx_telva_utl::Exception;
using _jyx_telva_utl::String;
using _jyx_telva_utl::StringBuffer;
using _jyx_telva_v2::types::SetCurrentTypesData;
using namespace _jyx_telva_v2::types::ondisk;

// The text of a String, "<null>" for the null String.
inline std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }
inline std::string str(const char* s) { return s == nullptr ? "<null>" : s; }

// What `print` writes to a text buffer.
template <class Print>
std::string capture(const Print& print) {
    StringBuffer buffer;
    print(buffer);
    return buffer.makeString();
}

using testsupport::thrownText;

// The handle of the interned text in the current memory (0 when the text
// is not interned); takes no reference.
inline uint32_t handleOfText(const char* text) {
    using _jyx_telva_v2::types::impl::TypeUtilities;
    uint32_t handle = TypeUtilities::internString(text);
    uint32_t copy = handle;
    TypeUtilities::dropString(copy);
    return handle;
}

// The handle of the interned byte block in the current memory; takes no
// reference.
inline uint32_t handleOfBytes(const Bytes& bytes) {
    _jyx_telva_utl::indexed_memory::CountedBinaryData block;
    block.doSet(bytes.data(), uint32_t(bytes.size()));
    return block.getHandle().getIndex();
}

// A number as the Hex integer format prints it: "0x" and uppercase digits.
inline std::string hexText(uint32_t value) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "0x%X", unsigned(value));
    return buffer;
}

class TypesTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        TclTest::SetUp();
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
    }
    void TearDown() override {
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
        TclTest::TearDown();
    }

    // Defines the three source-index filters of the stand-in installation
    // (v2home/tcl/v2/types.tcl) in the test's interpreter.
    void loadStandInFilters() {
        run((std::string("source ") + V2_SOURCE_DIR + "/v2home/tcl/v2/types.tcl").c_str());
    }

    std::string path(const std::string& name) const { return dir.path(name); }

    testsupport::TempDir dir;
};

}  // namespace types_test

#endif  // TESTS_TYPES_TYPESTESTSUPPORT_H
