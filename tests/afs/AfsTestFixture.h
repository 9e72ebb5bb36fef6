// The fixture of the namespace tests: a fresh Tcl interpreter (paths are
// parsed by Tcl) and an empty finalization queue before and after each test.
#ifndef TESTS_AFS_AFSTESTFIXTURE_H
#define TESTS_AFS_AFSTESTFIXTURE_H

#include "object/CollectQueue.h"
#include "object/Finalizer.h"
#include "support/TclTestSupport.h"

namespace afs_test {

class AfsTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        _jyx_telva_object::CollectQueue::singleton();
        ASSERT_TRUE(_jyx_telva_object::Finalizer::run());
        TclTest::SetUp();
    }
    void TearDown() override {
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
        TclTest::TearDown();
        EXPECT_TRUE(_jyx_telva_object::Finalizer::run());
    }
};

}  // namespace afs_test

#endif  // TESTS_AFS_AFSTESTFIXTURE_H
