// Shared fixture of the project tests: a document test (a Tcl interpreter,
// documents) with the installation in force -- V2_HOME at the source tree's
// v2home, the script library's make escapes, path and message procedures
// loaded -- a throw-away directory, and a logging gmake first on PATH that
// records each run (its arguments and whether MAKELEVEL and MAKEFLAGS
// reached it) before it runs the real make.
#ifndef TESTS_PROJECT_PROJECTTESTSUPPORT_H
#define TESTS_PROJECT_PROJECTTESTSUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/DocumentTestSupport.h"
#include "document/tcl/DocumentBuilder.h"
#include "project/Workspace.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "utl/ShellCommand.h"
#include "utl/StringBuffer.h"

namespace project_test {

using _jyx_telva_document::Document;
using _jyx_telva_utl::String;

inline std::string str(const String& s) { return s.isNull() ? "<null>" : s.c_str(); }

inline std::string sourceDir() {
    const char* dir = std::getenv("V2_TEST_SOURCE_DIR");
    return dir != nullptr ? dir : "";
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The standard output of a command (run through ShellCommand, which quotes
// every word), and its status in `status`.
inline std::string output(_jyx_telva_utl::ShellCommand& command, int* status = nullptr) {
    _jyx_telva_utl::StringBuffer out(1024, true);
    int result = command.runAndReadOutput(out);
    if (status != nullptr) *status = result;
    return std::string(String(out).c_str());
}

inline bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies the sample project (samples/router) to the folder `project`, which
// must not exist yet; the status of the copy (0 when it was made).
inline int copySample(const std::string& project) {
    _jyx_telva_utl::ShellCommand copy;
    copy << "cp"
         << "-R" << (sourceDir() + "/samples/router").c_str() << project.c_str();
    return copy.system();
}

#ifdef V2_PROJECT_TOOL
// In a child process: becomes v2_project with `arguments` (exit status 121
// when it cannot be started).
[[noreturn]] inline void execProjectTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(V2_PROJECT_TOOL));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(V2_PROJECT_TOOL, argv.data());
    ::_exit(121);
}
#endif

using _jyx_telva_v2::WorkspaceBuilder;

class ProjectTest : public document_test::DocumentTest {
  protected:
    void SetUp() override {
        document_test::DocumentTest::SetUp();
        home.reset(new testsupport::ScopedEnv("V2_HOME", (sourceDir() + "/v2home").c_str()));
        for (const char* package : {"Utilities/Make.tcl", "UI/FullPath.tcl", "UI/Message.tcl"})
            run(("source {" + sourceDir() + "/v2home/tcl/" + package + "}").c_str());
        ::mkdir(dir.path("bin").c_str(), 0755);
        writeText(dir.path("bin/gmake"),
                  "#!/bin/sh\n"
                  "echo \"run MAKELEVEL=${MAKELEVEL-unset} MAKEFLAGS=${MAKEFLAGS-unset}\" >> \"" +
                      dir.path("make.log") +
                      "\"\n"
                      "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"" +
                      dir.path("make.args") +
                      "\"; done\n"
                      "exec /usr/bin/gmake \"$@\"\n");
        ::chmod(dir.path("bin/gmake").c_str(), 0755);
        const char* oldPath = std::getenv("PATH");
        path.reset(new testsupport::ScopedEnv(
            "PATH", (dir.path("bin") + ":" + (oldPath != nullptr ? oldPath : "")).c_str()));
    }
    void TearDown() override {
        path.reset();
        home.reset();
        document_test::DocumentTest::TearDown();
    }

    // The runs the logging gmake saw, one line each.
    std::vector<std::string> makeRuns() const {
        std::vector<std::string> runs;
        std::istringstream log(readText(dir.path("make.log")));
        for (std::string line; std::getline(log, line);) runs.push_back(line);
        return runs;
    }
    // Every argument of every run, in order.
    std::vector<std::string> makeArguments() const {
        std::vector<std::string> words;
        std::string all = readText(dir.path("make.args"));
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\0', start);
            words.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return words;
    }

    // A document with the workspace's variables and models, working in
    // `directory` (the test's directory "work" when empty).
    Document* makeWorkspaceDocument(std::string directory = "") {
        if (directory.empty()) directory = dir.path("work");
        Document* document = makeDocument(document_test::typeA(), "Workspace");
        WorkspaceBuilder(document, directory).doBuild(nullptr);
        return document;
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedEnv> home;
    std::unique_ptr<testsupport::ScopedEnv> path;
};

}  // namespace project_test

#endif  // TESTS_PROJECT_PROJECTTESTSUPPORT_H
