// Exceptions, context levels and the SIGSEGV guard of the probes.
#include "utl/Exception.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "utl/Debugger.h"
#include "utl/OutputStream.h"
#include "utl/StringBuffer.h"

namespace _jyx_telva_utl {

// ---------------------------------------------------------------- Exception

thread_local Exception* Exception::current = nullptr;

namespace impl {
namespace {

// Frees a thread's pending exception when the thread ends (worker threads
// throw too; the main thread's is freed at exit).
struct CurrentExceptionReaper {
    ~CurrentExceptionReaper() {
        delete Exception::current;
        Exception::current = nullptr;
    }
    void arm() {}
};
thread_local CurrentExceptionReaper reaper;

}  // namespace
}  // namespace impl

void Exception::discardCurrent() {
    delete current;
    current = nullptr;
}

CurrentExceptionKeeper::CurrentExceptionKeeper() : kept(Exception::current) {
    Exception::current = nullptr;
}

CurrentExceptionKeeper::~CurrentExceptionKeeper() {
    Exception::discardCurrent();
    Exception::current = kept;
}

void Exception::throwException(const String& message) {
    // The message may be a line of the exception freed below: share it first.
    String line(message);
    discardCurrent();
    impl::reaper.arm();
    Exception* e = new Exception();
    e->push_back(line);
    current = e;
    throw e;
}

void Exception::throwExceptionFormat(const char* format, ...) {
    String message;
    {
        StringBuffer buffer(80, true);
        va_list args;
        va_start(args, format);
        buffer.vprintf(format, args);
        va_end(args);
        message = buffer;
    }
    throwException(message);
}

void Exception::throwSystemError() {
    int error = errno;
    const char* text = error == 0 ? nullptr : std::strerror(error);
    throwException(text == nullptr ? "Internal Error" : text);
}

void Exception::print(OutputStream& out) const {
    for (const String& line : *this) out << line << "\n";
}

String Exception::toString() const {
    StringBuffer buffer(80, true);
    print(buffer);
    return buffer;
}

String Exception::toOneLine() const {
    StringBuffer buffer(80, true);
    const char* separator = nullptr;
    for (const String& line : *this) {
        if (line.isNull() || line.c_str()[0] == 0) continue;
        if (separator != nullptr) buffer << separator;
        buffer << line;
        separator = line.c_str()[std::strlen(line.c_str()) - 1] == ':' ? " " : ": ";
    }
    return buffer;
}

ExceptionLevel::ExceptionLevel(const String& line) : line(line) { Exception::discardCurrent(); }

ExceptionLevel::~ExceptionLevel() {
    if (Exception::current != nullptr) Exception::current->push_front(line);
}

// ---------------------------------------------------------------- SIGSEGV guard

bool CExceptionHandler::handlerInitialized = false;
struct sigaction CExceptionHandler::previous_action;
bool CExceptionHandler::hasPreviousSigaction = false;
bool CExceptionHandler::hasPreviousHandler = false;
thread_local sigjmp_buf* CExceptionHandler::current_jmp_buf = nullptr;
thread_local bool CExceptionHandler::handling_bad_pointer = false;
volatile int32_t CExceptionHandler::dummyData = 0;

namespace impl {
namespace {

std::mutex& installLock() {
    static std::mutex lock;
    return lock;
}

constexpr size_t kMinAlternateStack = 16384;
thread_local void* ownAlternateStack = nullptr;
thread_local size_t ownAlternateStackSize = 0;

// Gives the calling thread an alternate signal stack of at least 16 KiB and
// at least the system's minimum. A thread that already runs on a large enough
// one (set up by the runtime or a sanitizer, which frees it at thread end)
// keeps it: replacing it would make that owner release our block. Our own
// stack is never freed (the registration outlives the call); a thread that
// installs again reuses it.
void ensureAlternateStack() {
    long systemMinimum = sysconf(_SC_SIGSTKSZ);
    size_t size = kMinAlternateStack;
    if (systemMinimum > 0 && size_t(systemMinimum) > size) size = size_t(systemMinimum);
    if (size < size_t(MINSIGSTKSZ)) size = MINSIGSTKSZ;

    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= size)
        return;
    if (ownAlternateStack == nullptr || ownAlternateStackSize < size) {
        void* block = std::malloc(size);
        if (block == nullptr) return;  // the handler then runs on the thread's stack
        ownAlternateStack = block;
        ownAlternateStackSize = size;
    }
    stack_t stack;
    stack.ss_sp = ownAlternateStack;
    stack.ss_size = ownAlternateStackSize;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
}

void breakpointTrap() {
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("int3");
#else
    raise(SIGTRAP);
#endif
}

}  // namespace
}  // namespace impl

void CExceptionHandler::initHandler() {
    std::lock_guard<std::mutex> guard(impl::installLock());
    if (__atomic_load_n(&handlerInitialized, __ATOMIC_ACQUIRE)) return;

    // The handler runs on an alternate stack so that it still works when the
    // fault is a stack overflow.
    impl::ensureAlternateStack();

    hasPreviousSigaction = false;
    hasPreviousHandler = false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &CExceptionHandler::theHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART | SA_NODEFER;
    sigaction(SIGSEGV, &action, &previous_action);
    bool isFunction =
        previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN;
    if (isFunction) {
        if (previous_action.sa_flags & SA_SIGINFO) {
            hasPreviousSigaction = true;
        } else {
            hasPreviousHandler = true;
        }
    }
    __atomic_store_n(&handlerInitialized, true, __ATOMIC_RELEASE);
}

void CExceptionHandler::restoreOriginalHandler() {
    std::lock_guard<std::mutex> guard(impl::installLock());
    if (!__atomic_load_n(&handlerInitialized, __ATOMIC_ACQUIRE)) return;
    sigaction(SIGSEGV, &previous_action, nullptr);
    __atomic_store_n(&handlerInitialized, false, __ATOMIC_RELEASE);
    handling_bad_pointer = false;
}

void CExceptionHandler::theHandler(int signal, siginfo_t* info, void* context) {
    if (handling_bad_pointer) {
        // The probes jump without restoring the signal mask (sigsetjmp(.., 0)),
        // relying on SA_NODEFER; a runtime that calls this handler with the
        // signal blocked all the same (ThreadSanitizer's) would leave it
        // blocked, and the next fault would end the process.
        sigset_t faults;
        sigemptyset(&faults);
        sigaddset(&faults, signal);
        pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
        siglongjmp(*current_jmp_buf, 1);
    }
    if (hasPreviousSigaction) {
        previous_action.sa_sigaction(signal, info, context);
        return;
    }
    if (hasPreviousHandler) {
        previous_action.sa_handler(signal);
        return;
    }
    static const char message[] = "Stopped: Segmentation fault.\n";
    std::fwrite(message, 1, sizeof message - 1, stderr);
    OutputStream::flushall();
    if (noTraps == 0) {
        impl::breakpointTrap();
        return;  // a debugger continued: the fault comes again
    }
    if (exitOnTraps != 0) _exit(0);
    // No trap and no exit: returning would re-run the faulting instruction
    // forever. Let the fault take the default action instead.
    std::signal(SIGSEGV, SIG_DFL);
}

void CExceptionHandler::throwCException() {
    if (handling_bad_pointer) siglongjmp(*current_jmp_buf, 1);
    Exception::throwException("Unhandled C Exception");
}

// ---------------------------------------------------------------- probes

CExceptionGuard::CExceptionGuard(sigjmp_buf* here)
    : savedBuf(CExceptionHandler::current_jmp_buf),
      savedMode(CExceptionHandler::handling_bad_pointer) {
    if (!__atomic_load_n(&CExceptionHandler::handlerInitialized, __ATOMIC_ACQUIRE))
        CExceptionHandler::initHandler();
    CExceptionHandler::current_jmp_buf = here;
    CExceptionHandler::handling_bad_pointer = true;
}

CExceptionGuard::~CExceptionGuard() {
    CExceptionHandler::current_jmp_buf = savedBuf;
    CExceptionHandler::handling_bad_pointer = savedMode;
}

namespace impl {
namespace {

// The reads of a probe. They run between sigsetjmp and a possible
// siglongjmp: no objects with destructors, nothing that the sanitizers would
// check first.
typedef void (*ProbeReads)(const volatile char* p, size_t len);

__attribute__((no_sanitize_address, noinline)) void readOneByte(const volatile char* p, size_t) {
    CExceptionHandler::dummyData = CExceptionHandler::dummyData + p[0];
}

__attribute__((no_sanitize_address, noinline)) void readStringMiddle(const volatile char* s,
                                                                     size_t) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    CExceptionHandler::dummyData = CExceptionHandler::dummyData + s[n / 2];
}

size_t pageSize() {
    static const size_t size = [] {
        long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? size_t(page) : size_t(4096);
    }();
    return size;
}

__attribute__((no_sanitize_address, noinline)) void readEveryPage(const volatile char* p,
                                                                  size_t len) {
    uintptr_t first = reinterpret_cast<uintptr_t>(p);
    uintptr_t last = first + len - 1;
    int32_t sum = p[0];
    uintptr_t page = pageSize();
    for (uintptr_t at = (first & ~(page - 1)) + page; at <= last && at > first; at += page) {
        sum += *reinterpret_cast<const volatile char*>(at);
    }
    sum += *reinterpret_cast<const volatile char*>(last);
    CExceptionHandler::dummyData = CExceptionHandler::dummyData + sum;
}

bool guardedRead(ProbeReads reads, const void* p, size_t len) {
    volatile bool readable = false;
    sigjmp_buf here;
    CExceptionGuard guard(&here);
    if (sigsetjmp(here, 0) == 0) {
        reads(static_cast<const volatile char*>(p), len);
        readable = true;
    }
    return readable;
}

}  // namespace
}  // namespace impl

bool isPointerReadable(const void* p) {
    if (p == nullptr) return false;
    return impl::guardedRead(impl::readOneByte, p, 1);
}

bool isStringReadable(const char* s) {
    if (s == nullptr) return false;
    return impl::guardedRead(impl::readStringMiddle, s, 0);
}

bool isRangeReadable(const void* p, unsigned len) {
    if (p == nullptr) return false;
    if (len == 0) return true;
    uintptr_t first = reinterpret_cast<uintptr_t>(p);
    if (first + (len - 1) < first) return false;  // wraps around
    return impl::guardedRead(impl::readEveryPage, p, len);
}

}  // namespace _jyx_telva_utl
