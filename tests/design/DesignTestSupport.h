// What the design database tests share: a fixture with a Tcl interpreter
// (paths are split with Tcl) that finalizes the objects a test left, designs
// made from description text (design/DescriptionSupport.h), and the content
// of a design memory as bytes.
#ifndef TESTS_DESIGN_DESIGNTESTSUPPORT_H
#define TESTS_DESIGN_DESIGNTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "design/DescriptionSupport.h"
#include "design/DesignElementPointer.h"
#include "design/DesignMemory.h"
#include "object/Finalizer.h"
#include "object/Object.h"
#include "support/TclTestSupport.h"
#include "utl/InputStream.h"
#include "utl/StringBuffer.h"
#include "v2-design/DesignTool.h"

namespace design_test {

using _jyx_telva_object::ObjRef;
using _jyx_telva_v2::design::DesignElementKinds;
using _jyx_telva_v2::design::DesignElementPointer;
using _jyx_telva_v2::design::DesignMemory;

class DesignTest : public tcl_test::TclTest {
  protected:
    void TearDown() override {
        _jyx_telva_object::Finalizer::run();
        tcl_test::TclTest::TearDown();
    }
};

// The uncompressed content of `memory` with the random value `r`.
inline std::string contentOf(DesignMemory& memory, int32_t r) {
    _jyx_telva_utl::StringBuffer out(80);
    memory.write(out, r);
    return std::string(out.getBuffer(), out.getLength());
}

// A design memory read from content bytes.
inline DesignMemory* readContent(const std::string& bytes) {
    _jyx_telva_utl::ByteBlockInputStream in(bytes.data(), unsigned(bytes.size()));
    return DesignMemory::read(in);
}

// The dump of `memory` (tools/v2-design/DesignTool.h).
inline std::string dumpOf(DesignMemory& memory, int32_t r) {
    _jyx_telva_utl::StringBuffer out(80);
    _jyx_telva_v2::design_tool::dumpDesign(memory, r, out);
    return std::string(out.getBuffer(), out.getLength());
}

}  // namespace design_test

#endif  // TESTS_DESIGN_DESIGNTESTSUPPORT_H
