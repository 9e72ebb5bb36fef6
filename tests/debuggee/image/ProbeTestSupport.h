// Shared fixture of the probe tools' tests: the SystemC program's types
// database, imported once per suite into a throw-away folder, and the
// addresses of its objects from the harness's facts.
#ifndef TESTS_DEBUGGEE_IMAGE_PROBETESTSUPPORT_H
#define TESTS_DEBUGGEE_IMAGE_PROBETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DebuggeeFacts.h"
#include "support/Programs.h"
#include "support/TempDir.h"

class SystemCProbeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        directory = new testsupport::TempDir;
        const testsupport::ProgramRun import = testsupport::runProgram(
            std::string(V2_TYPES_DB_TOOL) + " import " + V2_SC_FIXTURE + " " + database());
        ASSERT_EQ(0, import.status) << import.err;
    }
    static void TearDownTestSuite() {
        delete directory;
        directory = nullptr;
    }
    static std::string database() { return directory->path("sc.tdb"); }
    // The object's address in the facts, "0x" hexadecimal.
    static std::string address(const char* object) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x",
                      debuggee::Facts::systemc().one("object", object).number("address"));
        return text;
    }

    static inline testsupport::TempDir* directory = nullptr;
};

#endif  // TESTS_DEBUGGEE_IMAGE_PROBETESTSUPPORT_H
