// The project's file and folder lookups: folder patterns, same-file tests,
// schematics headers and the model builder's file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "project/ProjectInterfaces.h"
#include "project/ProjectTestSupport.h"

namespace project_test {
namespace {

using _jyx_telva_tcl::utl::TclObject;
using Interfaces = _jyx_telva_v2::project::Interfaces;

class FolderOperationsTest : public ProjectTest {};

TEST_F(FolderOperationsTest, PatternsTakeFilesInOrder) {
    struct Case {
        const char* file;
        const char* patterns;
        int expected;
    };
    // clang-format off
    const Case cases[] = {
        {"a.cpp",         "*.c *.cpp *.C *.cxx *.cc", 1},
        {"src/a.cc",      "*.c *.cpp *.C *.cxx *.cc", 1},
        {"a.h",           "*.c *.cpp",                0},
        {"a.h",           "* *.h",                    2},  // the catch-all answers first
        {"a.h",           "*.h *",                    1},
        {"notes.txt",     "*",                        2},
        {"x.mb",          "{}",                       0},  // Schematics: one empty pattern
        {"x.mb",          "",                         0},
        {"$PRJDIR/b.cpp", "*.cpp",                    1},
        {"a.CPP",         "*.cpp",                    0},  // case counts
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(Interfaces::doesFileMatchFolder(TclObject(c.file), TclObject("ignored"),
                                                  TclObject(c.patterns)),
                  c.expected)
            << c.file << " against " << c.patterns;
    }
}

TEST_F(FolderOperationsTest, SameFilesAreFoundThroughLinksAndVariables) {
    writeText(dir.path("a.cpp"), "");
    writeText(dir.path("b.cpp"), "");
    ASSERT_EQ(::symlink(dir.path("a.cpp").c_str(), dir.path("link.cpp").c_str()), 0);
    testsupport::ScopedEnv variable("V2_FOLDER_TEST_DIR", dir.path().c_str());
    TclObject folder;
    folder << dir.path("b.cpp").c_str() << "$V2_FOLDER_TEST_DIR/a.cpp";
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("a.cpp").c_str())));
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("link.cpp").c_str())));
    EXPECT_TRUE(Interfaces::existInFolder(folder, String(dir.path("./b.cpp").c_str())));
    EXPECT_FALSE(Interfaces::existInFolder(folder, String(dir.path("missing.cpp").c_str())));
    EXPECT_FALSE(Interfaces::existInFolder(TclObject(""), String(dir.path("a.cpp").c_str())));
    EXPECT_FALSE(Interfaces::existInFolder(folder, String()));
}

TEST_F(FolderOperationsTest, SchematicsHeadersAreRecognisedByTheLibrary) {
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String("any.h"))) << "no procedure: false";
    run(("source {" + sourceDir() + "/v2home/tcl/v2/project.tcl}").c_str());
    writeText(dir.path("drawn.h"), "#pragma once\n// Generated from schematic top.sch\n");
    writeText(dir.path("plain.h"), "// A header written by hand\n");
    EXPECT_TRUE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())));
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("plain.h").c_str())));
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("none.h").c_str())));
    run("proc ::v2::project::recognize_schematics_h_file {file} { return maybe }");
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())))
        << "an answer that is no boolean";
    run("proc ::v2::project::recognize_schematics_h_file {file} { error broken }");
    EXPECT_FALSE(Interfaces::isRecognizedSchematicsHfile(String(dir.path("drawn.h").c_str())));
}

TEST_F(FolderOperationsTest, ModelFilesAreNamedAfterTheModel) {
    EXPECT_EQ(
        std::string(_jyx_telva_v2::project::get_model_files(String("/x/y/cpu.mb")).getString()),
        "cpu_model.h cpu_model.cpp cpu_power_model.h cpu_power_model.cpp cpu_t.h cpu_t.cpp "
        "cpu_pv.h cpu_pv.cpp cpu_user_pvt.cpp cpu_pvt.h");
    EXPECT_EQ(std::string(_jyx_telva_v2::project::get_model_files(String("$PRJDIR/bus.v2.mb"))
                              .getElement(0)
                              .getString()),
              "bus.v2_model.h");
}

}  // namespace
}  // namespace project_test
