// The script reader with its real program: files refused before they are
// read, bodies and descriptions that pass a bound (each named, the reader
// ended and started anew, this process untouched, nothing written outside),
// and descriptions whose calls and output reach the program in their order.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sandbox/Sandbox.h"
#include "support/Deadline.h"
#include "support/Files.h"
#include "support/TclTestSupport.h"
#include "support/TempDir.h"

namespace sandbox_test {
namespace {

namespace sandbox = _jyx_telva_sandbox;
using _jyx_telva_tcl::utl::TclObject;
using sandbox::Limits;
using tcl_test::text;

// This process's resident memory, in bytes.
long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atoll(line.c_str() + 6) * 1024;
    }
    return 0;
}

// The largest resident memory of a reader collected so far, in bytes.
long long largestReaderBytes() {
    struct rusage usage;
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// What a reader may hold: its bound, its own start (the sanitizer build's
// run time and shadow memory included) and slack.
const long long kReaderCeiling = Limits::kMemoryBytes + (192ll << 20);

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class SandboxTest : public tcl_test::TclTest {
  protected:
    testsupport::TempDir dir;

    std::string write(const std::string& name, const std::string& content) {
        std::string path = dir.path(name);
        EXPECT_TRUE(testsupport::writeFile(path, content)) << path;
        return path;
    }
    std::string fifo(const std::string& name) {
        std::string path = dir.path(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        return path;
    }
    // A sparse file larger than any script may be.
    std::string huge(const std::string& name) {
        std::string path = write(name, "add_port p x master\n");
        EXPECT_EQ(::truncate(path.c_str(), 5ll << 30), 0) << path;
        return path;
    }
};

// ---- Files -----------------------------------------------------------------------------------

TEST_F(SandboxTest, OnlyRegularFilesWithinTheBoundAreRead) {
    ASSERT_EQ(::symlink("loop", dir.path("loop").c_str()), 0);
    std::string exact(Limits::kScriptBytes, '#');
    // clang-format off
    const struct { std::string path; std::string reason; } rows[] = {
        {fifo("pipe.mb"),                   "it is not a regular file"},
        {"/dev/zero",                       "it is not a regular file"},
        {dir.path(""),                      "it is not a regular file"},
        {huge("huge.mb"),                   "it is larger than 1 MiB"},
        {write("one_more.mb", exact + "\n"), "it is larger than 1 MiB"},
        {dir.path("missing.mb"),            "No such file or directory"},
        {dir.path("loop"),                  "Too many levels of symbolic links"},
        {write("exact.mb", exact),          ""},
    };
    // clang-format on
    testsupport::withinSeconds(30, "the checks", [&] {
        for (const auto& row : rows) {
            std::string content;
            EXPECT_EQ(sandbox::readScriptFile(row.path.c_str(), content), row.reason) << row.path;
            EXPECT_EQ(sandbox::checkScriptFile(row.path.c_str()), row.reason) << row.path;
            EXPECT_EQ(content.size(), row.reason.empty() ? Limits::kScriptBytes : 0u) << row.path;
            sandbox::BodyReading reading = sandbox::readBody(row.path.c_str(), true, 1000);
            EXPECT_EQ(reading.problem, row.reason.empty() ? std::string()
                                                          : "Cannot read the model body " +
                                                                row.path + ": " + row.reason);
        }
    });
}

// ---- Bodies -----------------------------------------------------------------------------------

// The reason of a body whose memory ran out: Tcl ends the reader so.
const std::string kMemory = "its evaluation needed more than the 256 MiB of memory it may use (";

// 150 000 ports, each command quick enough for its time limit.
std::string manyPorts() {
    std::string body;
    for (int i = 0; i < 10; ++i)
        body +=
            "for {set i 0} {$i < 15000} {incr i} {add_port p" + std::to_string(i) + "_$i x m}\n";
    return body;
}

std::string deeplyNested() {
    std::string deep = "add_port ";
    for (int i = 0; i < 100000; ++i) deep += "[a ";
    return deep + "\n";
}

// A body that passes a bound is named with the bound; the reader ends, this
// process keeps its memory, and the next body is read by a new reader. A
// command that fails for want of memory without ending the reader (Tcl's
// `string repeat` says so) is an error like any other: the body reads on.
TEST_F(SandboxTest, BodiesThatPassABoundAreNamedAndTheNextIsRead) {
    // clang-format off
    const struct { const char* name; std::string body; std::string reason; } rows[] = {
        // Doubling copies more each time: on a loaded machine the body's
        // time may end it before its memory does; either bound holds it.
        {"append",  "set s x\nwhile 1 {append s $s}\n",                     "its evaluation "},
        {"concat",  "set s x\nwhile 1 {set s $s$s}\n",                       "its evaluation "},
        {"lrepeat", "set l [lrepeat 100000000 x]\n",                         kMemory},
        // Tcl pads a format slowly: its time or its memory ends it first.
        {"format",  "format %2000000000s x\n",                               "its evaluation "},
        {"binary",  "binary format a2000000000 x\n",                         kMemory},
        {"ports",   manyPorts(),                                             "it records more than 100000 ports"},
        {"words",   "set w [string repeat x 1000000]\n"
                    "for {set i 0} {$i < 20} {incr i} {add_port $w x m}\n",
                    "it gives its commands more than 16 MiB of words"},
        {"nested",  deeplyNested(),                                          "its evaluation stopped the reader ("},
        {"repeat",  "set s [string repeat ab 50000000]\nstring repeat $s 3\n"
                    "add_port after x master\n",                             ""},
    };
    // clang-format on
    std::string victim = write("victim", "keep me");
    const long long before = residentBytes();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = write(std::string(row.name) + ".mb", row.body);
        sandbox::BodyReading reading;
        // Each command may run as long as a body: its bound, not the time
        // of a loaded machine, ends it.
        testsupport::withinSeconds(60, row.name, [&] {
            reading = sandbox::readBody(path.c_str(), true, Limits::kEvaluationMilliseconds);
        });
        if (row.reason.empty()) {
            EXPECT_EQ(reading.problem, "");
            EXPECT_EQ(text(reading.records), "{after x master -line 3}");
        } else {
            EXPECT_EQ(
                reading.problem.rfind("Cannot read the model body " + path + ": " + row.reason, 0),
                0u)
                << reading.problem;
            EXPECT_EQ(reading.records.getElementCount(), 0);
        }
        // The next body, not plain, is read by a reader of its own.
        std::string next = write("next.mb", "set v 1\nadd_port $v x master\n");
        sandbox::BodyReading after = sandbox::readBody(next.c_str(), true, 1000);
        EXPECT_EQ(after.problem, "");
        EXPECT_EQ(text(after.records), "{1 x master -line 2}");
    }
    EXPECT_LT(residentBytes() - before, 128ll << 20) << "this process held what the bodies made";
    EXPECT_LT(largestReaderBytes(), kReaderCeiling);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
}

TEST_F(SandboxTest, ABodyThatOverrunsItsTimeIsCut) {
    // Each command cut at 200 ms: eighty of them pass the 10 s of a body.
    std::string loops;
    for (int i = 0; i < 80; ++i) loops += "while 1 {}\n";
    // Ten commands cut at 1 s each: the last one is cut by the body's bound
    // itself, and nothing comes after it.
    std::string lastLoops;
    for (int i = 0; i < 10; ++i) lastLoops += "while 1 {}\n";
    const struct {
        std::string path;
        long commandMilliseconds;
    } cases[] = {
        {write("slow.mb", "add_port early x master\n" + loops), 200},
        {write("last.mb", "add_port early x master\n" + lastLoops), 1000},
        // A huge number that Tcl's limit cannot cut, being one command: the
        // reader's alarm ends it. Its 317 million bits take minutes on any
        // processor (a tenth of them already took 6 s on a fast one), and
        // fit the reader's memory bound, so the time bound is what ends it.
        {write("stuck.mb", "expr {3**200000000}\n"), 200},
    };
    const std::string warm = write("warm.mb", "set v 1\n");
    for (const auto& c : cases) {
        // The reader runs before the clock starts (an overrun may have ended
        // the last one): only the evaluation is timed, not a start on a busy
        // machine.
        EXPECT_EQ(sandbox::readBody(warm.c_str(), false, 1000).problem, "");
        auto start = std::chrono::steady_clock::now();
        sandbox::BodyReading reading =
            sandbox::readBody(c.path.c_str(), true, c.commandMilliseconds);
        double seconds = secondsSince(start);
        EXPECT_EQ(reading.problem, "Cannot read the model body " + c.path +
                                       ": its evaluation took longer than 10 s");
        EXPECT_EQ(reading.records.getElementCount(), 0) << c.path;
        // The message's own truth: the reader says so only once its clock
        // passed the bound (or its alarm, later still, ended it), and its
        // clock runs inside this one. Load only makes the figure larger;
        // how soon past the bound the cut comes is the benchmark's figure.
        EXPECT_GE(seconds, 10.0) << c.path;
    }
}

TEST_F(SandboxTest, PlainBodiesAreScannedOthersEvaluatedAlike) {
    const char* body = "add_port a x master\n  add_port\tb y slave \n";
    std::string path = write("plain.mb", body);
    sandbox::BodyReading scanned = sandbox::readBody(path.c_str(), true, 1000);
    sandbox::BodyReading evaluated = sandbox::readBody(path.c_str(), false, 1000);
    EXPECT_EQ(text(scanned.records), "{a x master -line 1} {b y slave -line 2}");
    EXPECT_EQ(text(evaluated.records), text(scanned.records));
    // A variable one body sets is there for the bodies after it.
    std::string setter = write("setter.mb", "set shared [list a {b c}]\n");
    EXPECT_EQ(sandbox::readBody(setter.c_str(), true, 1000).problem, "");
    EXPECT_EQ(text(sandbox::getBodyVariable("shared")), "a {b c}");
    EXPECT_TRUE(sandbox::getBodyVariable("no_such").isNull());
    // Binary bytes and a NUL reach the reader as they are.
    std::string binary =
        write("binary.mb", std::string("set b \"\xff\x01\"\nadd_port [string length $b] x\n"));
    EXPECT_EQ(text(sandbox::readBody(binary.c_str(), true, 1000).records), "{2 x -line 2}");
}

// A body that breaks or takes over the commands of its interpreter changes
// no other body's ports: each body gets an interpreter of its own, and only
// the values of its global variables pass to the next.
TEST_F(SandboxTest, ABodyChangesNoOtherBodysPorts) {
    // clang-format off
    const struct { const char* name; const char* body; } rows[] = {
        {"inject",    "rename set __set\n"
                      "proc set {args} {add_port INJECTED sc_in<bool> slave; "
                      "uplevel 1 [linsert $args 0 __set]}\n"},
        {"no-set",    "rename set {}\n"},
        {"no-if",     "rename if {}\n"},
        {"no-proc",   "rename proc {}\n"},
        {"no-global", "namespace delete ::\n"},
        {"helper",    "proc width {} {add_port INJECTED x slave; return 8}\n"},
        {"trace",     "trace add execution set enter {apply {args {add_port INJECTED x m}}}\n"},
        {"unknown",   "proc unknown {args} {add_port INJECTED x slave}\n"},
        {"variable",  "set w 1\ntrace add variable w read {apply {args {add_port INJECTED x m}}}\n"},
    };
    // clang-format on
    // The victim uses set, if, proc, an unknown command and a helper name a
    // hostile body defined; only its own two ports may come out.
    const std::string victim = write("victim.mb",
                                     "set w 32\n"
                                     "proc helper {n} {return $n}\n"
                                     "if {$w == 32} {add_port bus x master -width [helper $w]}\n"
                                     "width\n"
                                     "no_such_command\n"
                                     "add_port irq y slave\n");
    const std::string expected = "{bus x master -width 32 -line 3} {irq y slave -line 6}";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string hostile =
            write(std::string(row.name) + ".mb", std::string(row.body) + "add_port own z slave\n");
        sandbox::BodyReading own = sandbox::readBody(hostile.c_str(), true, 1000);
        EXPECT_EQ(own.problem, "");
        sandbox::BodyReading after = sandbox::readBody(victim.c_str(), true, 1000);
        EXPECT_EQ(after.problem, "");
        EXPECT_EQ(text(after.records), expected);
        // A second time: nothing the first reading left changes it either.
        EXPECT_EQ(text(sandbox::readBody(victim.c_str(), true, 1000).records), expected);
    }
    // What passes is the variables' values, arrays included, and a body may
    // change or unset them for the bodies after it.
    std::string first = write("first.mb",
                              "set kept {a b}\narray set table {k v}\nset gone 1\n"
                              "rename set {}\n");
    std::string second = write("second.mb",
                               "unset gone\nadd_port $kept $table(k) slave\n"
                               "lappend kept c\n");
    EXPECT_EQ(sandbox::readBody(first.c_str(), true, 1000).problem, "");
    EXPECT_EQ(text(sandbox::readBody(second.c_str(), true, 1000).records),
              "{{a b} v slave -line 2}");
    EXPECT_EQ(text(sandbox::getBodyVariable("kept")), "a b c");
    EXPECT_EQ(text(sandbox::getBodyVariable("table(k)")), "v");
    EXPECT_TRUE(sandbox::getBodyVariable("table").isNull());
    EXPECT_TRUE(sandbox::getBodyVariable("gone").isNull());
}

// ---- Descriptions -----------------------------------------------------------------------------

// The program's side of a test: every call recorded, `env` with one word
// refused as a wrong call, the output recorded where it came.
class Recorder : public sandbox::CallHandler {
  public:
    bool call(const TclObject& words, TclObject& result) override {
        events.push_back("call " + text(words));
        if (std::string(words.getElement(0).getString()) == "env" && words.getElementCount() == 2) {
            result = TclObject("Usage: env ...");
            return false;
        }
        result = TclObject("done");
        return true;
    }
    void output(const char* bytes, size_t length) override {
        if (!events.empty() && events.back().compare(0, 4, "out ") == 0)
            events.back().append(bytes, length);
        else
            events.push_back("out " + std::string(bytes, length));
    }
    std::vector<std::string> events;
};

const std::vector<std::string> kNames = {"env", "cmdline", "top"};

TEST_F(SandboxTest, ADescriptionsCallsAndOutputComeInTheirOrder) {
    std::string part = write("part.tcl", "top [string toupper t]\nreturn\ntop never\n");
    std::string description = write("good.tcl",
                                    "puts -nonewline a\ncmdline x {y z}\nputs b\n"
                                    "catch {env bogus} message\nputs $message\nputs [cmdline w]\n"
                                    "source " +
                                        part + "\nputs -nonewline [binary format c 255]\n");
    Recorder recorder;
    EXPECT_EQ(sandbox::runDescription(description, kNames, recorder), "");
    const std::vector<std::string> expected = {
        "out a",          "call cmdline x {y z}", "out b\n",
        "call env bogus", "out Usage: env ...\n", "call cmdline w",
        "out done\n",     "call top T",           "out \xc3\xbf"};
    EXPECT_EQ(recorder.events, expected);

    // An error a description does not catch is its end.
    std::string failing = write("failing.tcl", "cmdline ok\nenv bad\ncmdline never\n");
    Recorder second;
    EXPECT_EQ(sandbox::runDescription(failing, kNames, second), "Usage: env ...");
    EXPECT_EQ(second.events, (std::vector<std::string>{"call cmdline ok", "call env bad"}));
}

TEST_F(SandboxTest, DescriptionsThatPassABoundAreRefused) {
    std::string victim = write("victim", "keep me");
    std::string pipe = fifo("pipe.tcl");
    std::string fifoDescription = fifo("description.tcl");
    const std::string& memory = kMemory;
    // clang-format off
    const struct { const char* name; std::string script; std::string error; } rows[] = {
        {"loop",      "while 1 {}\n",                 "its evaluation took longer than 10 s"},
        {"fifo",      "source " + pipe + "\n",        "couldn't read file \"" + pipe + "\": it is not a regular file"},
        {"zero",      "source /dev/zero\n",           "couldn't read file \"/dev/zero\": it is not a regular file"},
        {"huge",      "source " + huge("big.tcl") + "\n", "it is larger than 1 MiB"},
        // Doubling: its memory, or on a loaded machine its time, ends it.
        {"append",    "set s x\nwhile 1 {append s $s}\n", "Cannot run the description "},
        {"concat",    "set s x\nwhile 1 {set s $s$s}\n", "Cannot run the description "},
        {"lrepeat",   "cmdline [lrepeat 100000000 x]\n",   memory},
        {"words",     "set s [string repeat x 1000000]\nwhile 1 {cmdline $s}\n",
                      "it gives its commands more than 16 MiB of words"},
        {"vwait",     "vwait forever\n",              "invalid command name \"vwait\""},
        {"escape",    "open " + victim + " w\n",      "invalid command name \"open\""},
        {"itself",    "",                             "couldn't read file \"" + fifoDescription + "\": it is not a regular file"},
    };
    // clang-format on
    const long long before = residentBytes();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = std::string(row.name) == "itself"
                               ? fifoDescription
                               : write(std::string(row.name) + ".tcl", row.script);
        std::string error;
        Recorder recorder;
        testsupport::withinSeconds(
            60, row.name, [&] { error = sandbox::runDescription(path, kNames, recorder); });
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        if (error.find("its ") != std::string::npos) {
            EXPECT_EQ(error.rfind("Cannot run the description " + path + ": ", 0), 0u) << error;
        }
    }
    // What the program may receive is bounded (the words of its commands,
    // 16 MiB); the sanitizer build keeps freed blocks a while.
    EXPECT_LT(residentBytes() - before, 256ll << 20) << "this process held what a description made";
    EXPECT_LT(largestReaderBytes(), kReaderCeiling);
    EXPECT_EQ(testsupport::readFile(victim), "keep me");
}

// The run's clock, moved by the calls of the test below.
long long fakeNow = 0;
long long fakeClock() { return fakeNow; }

// Each call takes two seconds of the run's clock, inside a paused scope
// (a build of the user's) or not.
class SlowCalls : public Recorder {
  public:
    explicit SlowCalls(bool paused) : paused(paused) {}
    bool call(const TclObject& words, TclObject& result) override {
        if (paused) {
            sandbox::PausedDescriptionClock scope;
            fakeNow += 2000;
        } else {
            fakeNow += 2000;
        }
        return Recorder::call(words, result);
    }
    bool paused;
};

// A description is bounded as a whole, the time and the number of its calls
// included, and not only by its own evaluation's time.
TEST_F(SandboxTest, ADescriptionsWholeRunIsBounded) {
    struct ClockBack {
        ~ClockBack() { sandbox::setRunClock(nullptr); }
    } back;
    fakeNow = 0;
    sandbox::setRunClock(fakeClock);
    const std::string forever = write("forever.tcl", "while 1 {top x}\n");
    const std::string hundred = write("hundred.tcl", "for {set i 0} {$i < 100} {incr i} {top x}\n");
    // clang-format off
    const struct { const char* name; std::string path; int slow; std::string error; size_t calls; } rows[] = {
        // 31 calls reach 62 s: the 32nd is refused.
        {"slow",    forever, 1, "it ran longer than 60 s, its commands included", 31},
        {"many",    forever, 0, "it calls its commands more than 10000 times",    10000},
        {"paused",  hundred, 2, "",                                               100},
        {"quick",   hundred, 0, "",                                               100},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Recorder> handler;
        if (row.slow > 0)
            handler.reset(new SlowCalls(row.slow == 2));
        else
            handler.reset(new Recorder());
        std::string error;
        testsupport::withinSeconds(
            120, row.name, [&] { error = sandbox::runDescription(row.path, kNames, *handler); });
        if (row.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error, "Cannot run the description " + row.path + ": " + row.error);
        EXPECT_EQ(handler->events.size(), row.calls);
    }
}

}  // namespace
}  // namespace sandbox_test
