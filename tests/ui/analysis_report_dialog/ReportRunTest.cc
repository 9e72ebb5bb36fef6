// The report tools' command lines and their background start
// (src/ui/analysis_report_dialog/ReportRun.h): the printed line with the
// shell's quoting, and a start that hands every word over unchanged
// whatever it holds, running nothing but the tool.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"
#include "support/ProcessTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"
#include "ui/analysis_report_dialog/ReportRun.h"
#include "utl/ShellCommand.h"

namespace {

using _jyx_telva_utl::ShellCommand;
using _jyx_telva_utl::String;
using _jyx_telva_v2::ui::analysis_report_dialog::printReportCommandLine;
using _jyx_telva_v2::ui::analysis_report_dialog::ReportOutcome;
using _jyx_telva_v2::ui::analysis_report_dialog::startReportInBackground;

ShellCommand commandOf(const std::vector<const char*>& words, const char* output) {
    ShellCommand command;
    for (const char* word : words) command << word;
    if (output != nullptr) command.stdoutFile = output;
    return command;
}

TEST(ReportCommandLineTest, WordsAreQuotedAsTheShellNeedsThem) {
    struct Case {
        std::vector<const char*> words;
        const char* output;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {{"telva_dump_events", "/runs/r1", "-units", "ns"}, "/tmp/rep.txt",
         "telva_dump_events /runs/r1 -units ns > /tmp/rep.txt &"},
        {{"telva_dump_events", "/runs/r1", "-kind", "attribute", "-name", "top.cpu*", "-from", "10",
          "-to", "20", "-units", "ns"}, "/tmp/rep.txt",
         "telva_dump_events /runs/r1 -kind attribute -name 'top.cpu*' -from 10 -to 20 -units ns"
         " > /tmp/rep.txt &"},
        {{"telva_summary_report", "/runs/r1"}, "/tmp/rep.txt",
         "telva_summary_report /runs/r1 > /tmp/rep.txt &"},
        // An empty unit is an empty word; an output path with a blank is quoted.
        {{"telva_dump_events", "/runs/r1", "-units", ""}, "/tmp/my rep.txt",
         "telva_dump_events /runs/r1 -units '' > '/tmp/my rep.txt' &"},
        {{"telva_summary_report", "/runs/a b", "-name", "it's*"}, "/tmp/$(x).txt",
         "telva_summary_report '/runs/a b' -name 'it'\"'\"'s*' > '/tmp/$(x).txt' &"},
        // No output file: no redirection.
        {{"telva_summary_report", "/runs/r1"}, nullptr, "telva_summary_report /runs/r1 &"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ShellCommand command = commandOf(c.words, c.output);
        EXPECT_EQ(std::string(printReportCommandLine(command, true).c_str()), c.line);
        std::string foreground = c.line;
        foreground.resize(foreground.size() - 2);
        EXPECT_EQ(std::string(printReportCommandLine(command, false).c_str()), foreground);
    }
    EXPECT_EQ(std::string(printReportCommandLine(ShellCommand(), true).c_str()), "");
}

// A directory on PATH with a fake report tool that records its words (each
// ended by a NUL byte) in "argv" and writes "report" to its standard output.
class ReportStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bin = dir.path("bin");
        ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
        work = dir.path("work");
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        record = dir.path("argv");
        std::string tool = bin + "/telva_dump_events";
        ASSERT_TRUE(testsupport::writeFile(
            tool,
            "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$REPORT_ARGV.tmp\"\n"
            "echo report\nmv \"$REPORT_ARGV.tmp\" \"$REPORT_ARGV\"\n"));
        ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
        const char* oldPath = std::getenv("PATH");
        path.reset(new testsupport::ScopedEnv(
            "PATH", (bin + ":" + (oldPath != nullptr ? oldPath : "/usr/bin:/bin")).c_str()));
        argv.reset(new testsupport::ScopedEnv("REPORT_ARGV", record.c_str()));
    }

    // The words the tool received after its name; fails after 20 s.
    std::vector<std::string> recordedWords() {
        for (int i = 0; i < 400 && ::access(record.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string text = testsupport::readFile(record);
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            words.push_back(text.substr(start, end - start));
        EXPECT_FALSE(words.empty()) << "the tool did not run";
        if (!words.empty()) words.erase(words.begin());
        return words;
    }

    // Waits up to 20 s for `path` to exist.
    static void waitFor(const std::string& path) {
        for (int i = 0; i < 400 && ::access(path.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    static std::set<std::string> entries(const std::string& directory) {
        std::set<std::string> names;
        DIR* listing = ::opendir(directory.c_str());
        if (listing == nullptr) return names;
        while (dirent* entry = ::readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(listing);
        return names;
    }

    testsupport::TempDir dir;
    std::string bin;
    std::string work;
    std::string record;
    std::unique_ptr<testsupport::ScopedEnv> path;
    std::unique_ptr<testsupport::ScopedEnv> argv;
};

TEST_F(ReportStartTest, HostileWordsReachTheToolUnchangedAndRunNothingElse) {
    // Each of these would run a command or redirect output if it reached a
    // shell as syntax; "pwned" files would appear in the work directory.
    const std::vector<std::string> hostile = {
        "a & touch pwned1",        "a | touch pwned2",   "`touch pwned3`",
        "a; touch pwned4",         "'; touch pwned5; '", "\"; touch pwned6; \"",
        "with  blanks\tand\ttabs", "$(touch pwned7)",    "line\nbreak > pwned8",
    };
    ASSERT_EQ(::chdir(work.c_str()), 0);
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(hostile[i]);
        ::unlink(record.c_str());
        std::string output = work + "/out " + std::to_string(i) + " " + hostile[i];
        std::string instance = "top." + hostile[i] + "*";
        ShellCommand command = commandOf(
            {"telva_dump_events", hostile[i].c_str(), "-name", instance.c_str(), "-units", ""},
            output.c_str());
        ASSERT_EQ(startReportInBackground(command), 0);
        std::vector<std::string> expected = {hostile[i], "-name", instance, "-units", ""};
        EXPECT_EQ(recordedWords(), expected);
        // The report appears once the tool has ended.
        waitFor(output);
        EXPECT_EQ(testsupport::readFile(output), "report\n");
    }
    std::set<std::string> names = entries(work);
    for (const std::string& name : names) EXPECT_EQ(name.rfind("out ", 0), 0u) << name;
    EXPECT_EQ(names.size(), hostile.size());
}

TEST_F(ReportStartTest, TheLineGoesToTheDebugStreamWithoutTheAmpersand) {
    std::string output = work + "/my report.txt";
    ShellCommand command = commandOf(
        {"telva_dump_events", "/runs/r1", "-name", "top.cpu*", "-units", "ns"}, output.c_str());
    testsupport::DebugLog log;
    ASSERT_EQ(startReportInBackground(command), 0);
    recordedWords();
    EXPECT_NE(log.text().find("system_background: telva_dump_events /runs/r1 -name 'top.cpu*' "
                              "-units ns > '" +
                              output + "'\n"),
              std::string::npos)
        << log.text();
}

TEST_F(ReportStartTest, AFailedStartIsOneLineOnStandardError) {
    std::string unwritable = work + "/no/such/dir/rep.txt";
    testsupport::ChildResult missing = testsupport::runInChild([&] {
        startReportInBackground(
            commandOf({"telva_no_such_report_tool", "/runs/r1"}, (work + "/m.txt").c_str()));
    });
    EXPECT_CHILD_OK(missing);
    EXPECT_EQ(missing.err, "telva_no_such_report_tool: cannot start: No such file or directory\n");
    testsupport::ChildResult file = testsupport::runInChild([&] {
        startReportInBackground(commandOf({"telva_dump_events", "/runs/r1"}, unwritable.c_str()));
    });
    EXPECT_CHILD_OK(file);
    EXPECT_EQ(file.err,
              "Cannot write the report to " + unwritable + ": No such file or directory\n");
}

TEST_F(ReportStartTest, AToolMissingFromThePathOrAnUnwritableFileStartsNothing) {
    ShellCommand missing =
        commandOf({"telva_no_such_report_tool", "/runs/r1"}, (work + "/missing.txt").c_str());
    EXPECT_EQ(startReportInBackground(missing), ENOENT);

    ShellCommand unwritable = commandOf({"telva_dump_events", "/runs/r1", "-units", "ns"},
                                        (work + "/no/such/dir/rep.txt").c_str());
    EXPECT_EQ(startReportInBackground(unwritable), ENOENT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(::access(record.c_str(), F_OK), 0) << "the tool ran";

    EXPECT_EQ(startReportInBackground(ShellCommand()), EINVAL);
}

// What becomes of a report, told from the event loop: a tool that ends well
// replaces the report file whole (keeping the mode of the file it
// replaces); one that fails or is killed leaves nothing of its own, and a
// report it was to replace as it was; the message is the confirmation, the
// tool's last line on its standard error, or how it ended.
class ReportOutcomeTest : public tcl_test::TclTest {
  protected:
    void SetUp() override {
        tcl_test::TclTest::SetUp();
        work = dir.path("work");
        ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
        tool = dir.path("tool");
        ASSERT_TRUE(testsupport::writeFile(tool,
                                           "#!/bin/sh\n"
                                           "echo report\n"
                                           "case $1 in\n"
                                           "  fail) echo 'tool: warming up' >&2; echo \"tool: $2: "
                                           "no simulation run\" >&2; exit 1 ;;\n"
                                           "  killed) kill -9 $$ ;;\n"
                                           "esac\n"));
        ASSERT_EQ(::chmod(tool.c_str(), 0700), 0);
    }

    // Runs the tool with `mode` writing `report`; the outcome once told
    // (within 20 s).
    ReportOutcome run(const char* mode, const std::string& report) {
        ShellCommand command = commandOf({tool.c_str(), mode, "/runs/r1"}, report.c_str());
        bool told = false;
        ReportOutcome outcome;
        std::string failure;
        int started = startReportInBackground(
            command,
            [&](const ReportOutcome& o) {
                told = true;
                outcome = o;
            },
            &failure);
        EXPECT_EQ(started, 0) << failure;
        for (int i = 0; i < 2000 && started == 0 && !told; ++i) {
            while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(told || started != 0) << mode;
        return outcome;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        DIR* listing = ::opendir(work.c_str());
        while (dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        if (listing != nullptr) ::closedir(listing);
        return found;
    }

    testsupport::TempDir dir;
    std::string work;
    std::string tool;
};

TEST_F(ReportOutcomeTest, AReportIsWrittenWholeOrNotAtAll) {
    const std::string report = work + "/rep.txt";
    struct Case {
        const char* mode;
        const char* before;  // the report file's text before; null: none
        bool written;
        std::string message;
        const char* after;  // null: no file
    };
    const std::vector<Case> cases = {
        {"ok", nullptr, true, "Report written to " + report + ".", "report\n"},
        {"ok", "old\n", true, "Report written to " + report + ".", "report\n"},
        {"fail", nullptr, false, "tool: /runs/r1: no simulation run", nullptr},
        {"fail", "old\n", false, "tool: /runs/r1: no simulation run", "old\n"},
        {"killed", nullptr, false, tool + " was stopped by signal 9", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.before != nullptr ? " over a report" : ""));
        ::unlink(report.c_str());
        if (c.before != nullptr) {
            ASSERT_TRUE(testsupport::writeFile(report, c.before));
            ASSERT_EQ(::chmod(report.c_str(), 0604), 0);
        }
        testing::internal::CaptureStderr();
        ReportOutcome outcome = run(c.mode, report);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome.written, c.written);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.fromTool, std::string(c.mode) == "fail");
        // The tool's own lines reach standard error as they were.
        EXPECT_EQ(said, std::string(c.mode) == "fail"
                            ? "tool: warming up\ntool: /runs/r1: no simulation run\n"
                            : "");
        if (c.after == nullptr) {
            EXPECT_TRUE(names().empty()) << names().front();
        } else {
            EXPECT_EQ(names(), std::vector<std::string>{"rep.txt"});
            EXPECT_EQ(testsupport::readFile(report), c.after);
            struct stat info;
            ASSERT_EQ(::stat(report.c_str(), &info), 0);
            if (c.before != nullptr) {
                EXPECT_EQ(info.st_mode & 07777, 0604u);
            }
        }
    }
}

// A report file that cannot be written is refused at once, with the line
// the caller shows, and nothing is started or left.
TEST_F(ReportOutcomeTest, AnUnwritableReportIsRefusedAtOnce) {
    for (const std::string& report : {work, work + "/no/such/dir/rep.txt"}) {
        std::string failure;
        testing::internal::CaptureStderr();
        int error = startReportInBackground(
            commandOf({tool.c_str(), "ok"}, report.c_str()),
            [](const ReportOutcome&) { ADD_FAILURE(); }, &failure);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(error, 0);
        EXPECT_EQ(failure.rfind("Cannot write the report to " + report + ": ", 0), 0u) << failure;
        EXPECT_EQ(said, failure + "\n");
        EXPECT_TRUE(names().empty());
    }
}

}  // namespace
