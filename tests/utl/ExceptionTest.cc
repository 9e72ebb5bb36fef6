#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "utl/Debugger.h"
#include "utl/Exception.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {
namespace {

std::string text(const Exception* e) { return e->toString().c_str(); }

// Runs `f` and returns the printed lines of the Exception it throws.
template <class F>
std::string thrown(F f) {
    try {
        f();
    } catch (Exception* e) {
        EXPECT_EQ(Exception::current, e);
        return text(e);
    }
    return "no exception";
}

TEST(Exception, ThrowsAPointerOwnedAsCurrent) {
    Exception* first = nullptr;
    try {
        Exception::throwException("first");
    } catch (Exception* e) {
        first = e;
        EXPECT_EQ(Exception::current, e);
        ASSERT_EQ(1u, e->size());
        EXPECT_STREQ("first", e->front().c_str());
    }
    // The second throw frees the first; printing shows only its own line.
    EXPECT_EQ("second\n", thrown([] { Exception::throwException("second"); }));
    EXPECT_NE(nullptr, Exception::current);
    (void)first;
}

TEST(Exception, OneLineJoinsTheLinesLeavingOutEmptyOnes) {
    try {
        ExceptionLevel outer("A");
        ExceptionLevel empty("");
        Exception::throwException("M");
    } catch (Exception* e) {
        EXPECT_STREQ("A: M", e->toOneLine().c_str());
    }
    try {
        Exception::throwException("M");
    } catch (Exception* e) {
        EXPECT_STREQ("M", e->toOneLine().c_str());
    }
    // A lead-in that ends with its own colon takes no second one.
    try {
        ExceptionLevel where("commands.txt:5:");
        ExceptionLevel what("Cannot find hierarchical path:");
        Exception::throwException("top.x");
    } catch (Exception* e) {
        EXPECT_STREQ("commands.txt:5: Cannot find hierarchical path: top.x",
                     e->toOneLine().c_str());
    }
}

TEST(Exception, PrintWritesEveryLineWithANewline) {
    try {
        ExceptionLevel outer("A");
        Exception::throwException("M");
    } catch (Exception* e) {
        StringBuffer out;
        out << *e;
        EXPECT_STREQ("A\nM\n", out.makeString());
        StringBuffer direct;
        e->print(direct);
        EXPECT_STREQ("A\nM\n", direct.makeString());
    }
}

TEST(Exception, NestedLevelsPutTheirLinesInFront) {
    auto run = [] {
        ExceptionLevel a("A");
        {
            ExceptionLevel b("B");
            ExceptionLevel c("C");
            Exception::throwException("M");
        }
    };
    EXPECT_EQ("A\nB\nC\nM\n", thrown(run));
}

TEST(Exception, LevelOpenedAfterACatchForgetsTheException) {
    try {
        Exception::throwException("caught");
    } catch (Exception*) {
    }
    ASSERT_NE(nullptr, Exception::current);
    {
        ExceptionLevel level("later");
        EXPECT_EQ(nullptr, Exception::current);
    }
    EXPECT_EQ(nullptr, Exception::current);
}

TEST(Exception, LevelLeftNormallyAfterACaughtThrowStillPrefixes) {
    {
        ExceptionLevel level("outer");
        try {
            Exception::throwException("inner");
        } catch (Exception*) {
        }
    }
    ASSERT_NE(nullptr, Exception::current);
    EXPECT_EQ("outer\ninner\n", text(Exception::current));
}

TEST(Exception, MessageFromTheCurrentExceptionStaysValid) {
    try {
        Exception::throwException(String("reused ") + "line");
    } catch (Exception* e) {
        // The argument is a line of the exception that the throw frees.
        EXPECT_EQ("reused line\n", thrown([e] { Exception::throwException(e->front()); }));
    }
}

// A destructor that swallows a failure of its own (here through a level and a
// throw) while another exception propagates: with a keeper the propagating
// one arrives intact; the nested one is freed at the end of the scope.
struct SwallowingDestructor {
    ~SwallowingDestructor() {
        CurrentExceptionKeeper keep;
        try {
            ExceptionLevel level("Releasing");
            Exception::throwException("inner");
        } catch (Exception*) {
        }
    }
};

TEST(Exception, AKeeperLetsAPropagatingExceptionArriveIntact) {
    EXPECT_EQ("Loading\nouter\n", thrown([] {
                  ExceptionLevel level("Loading");
                  SwallowingDestructor d;
                  Exception::throwException("outer");
              }));
    // Outside propagation the keeper leaves no exception behind either.
    { SwallowingDestructor d; }
    EXPECT_EQ("Loading\nouter\n", text(Exception::current));
}

TEST(Exception, FormatAndSystemErrors) {
    EXPECT_EQ("Cannot open x at 12\n",
              thrown([] { Exception::throwExceptionFormat("Cannot open %s at %d", "x", 12); }));
    std::string longArg(500, 'q');
    EXPECT_EQ(longArg + "!\n",
              thrown([&longArg] { Exception::throwExceptionFormat("%s!", longArg.c_str()); }));

    errno = 0;
    EXPECT_EQ("Internal Error\n", thrown([] { Exception::throwSystemError(); }));
    errno = ENOENT;
    EXPECT_EQ(std::string(std::strerror(ENOENT)) + "\n",
              thrown([] { Exception::throwSystemError(); }));
}

TEST(Exception, CurrentIsPerThread) {
    Exception* mine = nullptr;
    try {
        Exception::throwException("main");
    } catch (Exception* e) {
        mine = e;
    }
    std::string workerText;
    Exception* workerCurrentBefore = mine;
    std::thread worker([&] {
        workerCurrentBefore = Exception::current;
        workerText = thrown([] {
            ExceptionLevel level("worker");
            Exception::throwException("failed");
        });
    });
    worker.join();
    EXPECT_EQ(nullptr, workerCurrentBefore);
    EXPECT_EQ("worker\nfailed\n", workerText);
    EXPECT_EQ(mine, Exception::current);
    EXPECT_EQ("main\n", text(Exception::current));
}

// ---------------------------------------------------------------- probes

// Three pages; the middle one can be made unreadable.
class ProbeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        page = size_t(sysconf(_SC_PAGESIZE));
        void* p =
            mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(MAP_FAILED, p);
        base = static_cast<char*>(p);
        ASSERT_EQ(0, mprotect(base + page, page, PROT_NONE));
    }
    void TearDown() override { munmap(base, 3 * page); }

    char* base = nullptr;
    size_t page = 0;
};

TEST_F(ProbeTest, NullIsUnreadableWithoutInstallingTheHandler) {
    CExceptionHandler::restoreOriginalHandler();
    EXPECT_FALSE(isPointerReadable(nullptr));
    EXPECT_FALSE(isStringReadable(nullptr));
    EXPECT_FALSE(isRangeReadable(nullptr, 4));
    EXPECT_FALSE(CExceptionHandler::handlerInitialized);
}

TEST_F(ProbeTest, PointerProbe) {
    EXPECT_TRUE(isPointerReadable(base));
    EXPECT_TRUE(CExceptionHandler::handlerInitialized);
    EXPECT_FALSE(CExceptionHandler::handling_bad_pointer);
    EXPECT_FALSE(isPointerReadable(base + page));
    EXPECT_FALSE(CExceptionHandler::handling_bad_pointer);
    EXPECT_EQ(nullptr, CExceptionHandler::current_jmp_buf);
    EXPECT_TRUE(isPointerReadable(base + 2 * page + 5));
}

TEST_F(ProbeTest, StringProbe) {
    EXPECT_TRUE(isStringReadable("abc"));
    // A string that runs into the unreadable page.
    char* end = base + page - 3;
    std::memset(end, 'x', 3);
    EXPECT_FALSE(isStringReadable(end));
    end[2] = '\0';
    EXPECT_TRUE(isStringReadable(end));
    EXPECT_FALSE(isStringReadable(base + page));
}

TEST_F(ProbeTest, RangeProbeReadsEveryPage) {
    struct Case {
        size_t offset;
        size_t length;
        bool readable;
    } cases[] = {
        {0, 1, true},
        {0, page, true},
        {0, page + 1, false},
        // First and last byte readable, the page between them is not.
        {0, 3 * page, false},
        {page - 1, page + 2, false},
        {2 * page, page, true},
        {page, 0, true},  // length 0 reads nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.readable, isRangeReadable(base + c.offset, unsigned(c.length)))
            << c.offset << "+" << c.length;
    }
    // A range that wraps around the address space.
    EXPECT_FALSE(isRangeReadable(reinterpret_cast<void*>(~uintptr_t(0) - 3), 16));
}

TEST_F(ProbeTest, ProbesNestInsideAGuardedRegion) {
    CExceptionHandler::initHandler();
    sigjmp_buf outer;
    sigjmp_buf* savedBuf = CExceptionHandler::current_jmp_buf;
    bool savedMode = CExceptionHandler::handling_bad_pointer;
    CExceptionHandler::current_jmp_buf = &outer;
    CExceptionHandler::handling_bad_pointer = true;
    volatile int stage = 0;
    volatile bool innerResult = true;
    if (sigsetjmp(outer, 0) == 0) {
        innerResult = isPointerReadable(base + page);
        stage = 1;
        // The inner probe restored the outer state: this fault comes here.
        CExceptionHandler::dummyData =
            CExceptionHandler::dummyData + *(volatile char*)(base + page);
        stage = 2;
    } else {
        stage = stage + 10;
    }
    bool modeAfter = CExceptionHandler::handling_bad_pointer;
    CExceptionHandler::current_jmp_buf = savedBuf;
    CExceptionHandler::handling_bad_pointer = savedMode;
    EXPECT_FALSE(innerResult);
    EXPECT_EQ(11, stage);
    EXPECT_TRUE(modeAfter);
}

TEST_F(ProbeTest, ThrowCException) {
    EXPECT_EQ("Unhandled C Exception\n", thrown([] { CExceptionHandler::throwCException(); }));

    // Inside a guarded region it jumps back instead of throwing.
    CExceptionHandler::initHandler();
    sigjmp_buf here;
    sigjmp_buf* savedBuf = CExceptionHandler::current_jmp_buf;
    bool savedMode = CExceptionHandler::handling_bad_pointer;
    CExceptionHandler::current_jmp_buf = &here;
    CExceptionHandler::handling_bad_pointer = true;
    volatile bool jumped = false;
    if (sigsetjmp(here, 0) == 0) {
        CExceptionHandler::throwCException();
    } else {
        jumped = true;
    }
    CExceptionHandler::current_jmp_buf = savedBuf;
    CExceptionHandler::handling_bad_pointer = savedMode;
    EXPECT_TRUE(jumped);
}

TEST_F(ProbeTest, ProbesWorkOnOtherThreads) {
    bool results[2] = {true, false};
    char* bad = base + page;
    char* good = base;
    std::thread worker([&] {
        results[0] = isPointerReadable(bad);
        results[1] = isPointerReadable(good);
    });
    worker.join();
    EXPECT_FALSE(results[0]);
    EXPECT_TRUE(results[1]);
}

// ---------------------------------------------------------------- fatal paths

// A fault outside probe mode, in a child process with our handler as the only
// one.
void faultWithFreshHandler(volatile char* bad) {
    CExceptionHandler::restoreOriginalHandler();
    std::signal(SIGSEGV, SIG_DFL);
    CExceptionHandler::initHandler();
    *bad = 1;
    _exit(99);  // not reached
}

void oneArgumentHandler(int) { _exit(42); }
void threeArgumentHandler(int, siginfo_t*, void*) { _exit(43); }

using ProbeDeathTest = ProbeTest;

TEST_F(ProbeDeathTest, UnguardedFaultStopsAtATrap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char* bad = base + page;
    EXPECT_EXIT(faultWithFreshHandler(bad), ::testing::KilledBySignal(SIGTRAP),
                "Stopped: Segmentation fault\\.");
}

TEST_F(ProbeDeathTest, TrapSwitches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char* bad = base + page;
    EXPECT_EXIT(
        {
            noTraps = 1;
            exitOnTraps = 1;
            faultWithFreshHandler(bad);
        },
        ::testing::ExitedWithCode(0), "Stopped: Segmentation fault\\.");
    // Neither trap nor exit: the fault takes its default action instead of
    // repeating forever.
    EXPECT_EXIT(
        {
            noTraps = 1;
            exitOnTraps = 0;
            faultWithFreshHandler(bad);
        },
        ::testing::KilledBySignal(SIGSEGV), "Stopped: Segmentation fault\\.");
}

TEST_F(ProbeDeathTest, UnguardedFaultGoesToThePreviousHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char* bad = base + page;
    auto withPrevious = [](volatile char* p, bool threeArguments) {
        CExceptionHandler::restoreOriginalHandler();
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        sigemptyset(&action.sa_mask);
        if (threeArguments) {
            action.sa_flags = SA_SIGINFO;
            action.sa_sigaction = threeArgumentHandler;
        } else {
            action.sa_handler = oneArgumentHandler;
        }
        sigaction(SIGSEGV, &action, nullptr);
        CExceptionHandler::initHandler();
        // Probes still work with a previous handler present.
        if (isPointerReadable(const_cast<char*>(p))) _exit(98);
        *p = 1;
        _exit(99);
    };
    EXPECT_EXIT(withPrevious(bad, false), ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(withPrevious(bad, true), ::testing::ExitedWithCode(43), "");
}

TEST(Exception, RestoreReinstallsThePreviousAction) {
    CExceptionHandler::initHandler();
    CExceptionHandler::restoreOriginalHandler();
    struct sigaction now;
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_NE(reinterpret_cast<void*>(&CExceptionHandler::theHandler),
              reinterpret_cast<void*>(now.sa_sigaction));
    EXPECT_FALSE(CExceptionHandler::handlerInitialized);
    CExceptionHandler::initHandler();
    sigaction(SIGSEGV, nullptr, &now);
    EXPECT_EQ(reinterpret_cast<void*>(&CExceptionHandler::theHandler),
              reinterpret_cast<void*>(now.sa_sigaction));
    stack_t stack;
    sigaltstack(nullptr, &stack);
    EXPECT_GE(stack.ss_size, size_t(16384));
}

// ---------------------------------------------------------------- debugger hook

std::vector<std::string>* reported = nullptr;

void recordReport(const char* message) { reported->push_back(message); }

TEST(Debugger, UserBreakpointReachesTheTestHook) {
    std::vector<std::string> messages;
    reported = &messages;
    Debugger::userBreakpoint("before the hook");  // does nothing
    Debugger::UserBreakpointHook previous = Debugger::setUserBreakpointHook(recordReport);
    Debugger::userBreakpoint("Compound Model cycle");
    EXPECT_EQ(recordReport, Debugger::setUserBreakpointHook(previous));
    Debugger::userBreakpoint("after the hook");
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Compound Model cycle", messages[0]);
    reported = nullptr;
}

}  // namespace
}  // namespace _jyx_telva_utl
