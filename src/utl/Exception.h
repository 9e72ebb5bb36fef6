// The one error type of the system, its context levels, and the guarded
// reading of memory that may be invalid.
//
// Exceptions are thrown as pointers (`throw Exception*`) and never deleted by
// a catcher. The latest one belongs to `Exception::current` (one per thread)
// and is freed when the same thread throws the next one or enters the next
// ExceptionLevel, so a catcher must not keep the pointer beyond those points.
//
//   try {
//       ExceptionLevel level("Reading types database");
//       ...  // throws "Read failed"
//   } catch (Exception* e) {
//       *out << *e;  // "Reading types database\nRead failed\n"
//   }
//
// Guarded reads: the probes install a SIGSEGV handler on an alternate stack
// that, in probe mode, jumps back into the probe (sigsetjmp/siglongjmp)
// instead of crashing. Outside probe mode a segmentation fault goes to the
// handler that was installed before, or is fatal ("Stopped: Segmentation
// fault.", then a breakpoint trap).
#ifndef UTL_EXCEPTION_H
#define UTL_EXCEPTION_H

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <list>

#include "utl/String.h"

namespace _jyx_telva_utl {

class OutputStream;

// A list of message lines, outermost context first, the thrown message last.
class Exception : public std::list<String> {
  public:
    // Frees the calling thread's current exception, makes a new one holding
    // the single line `message` current and throws its pointer. A message
    // that is a line of the current exception stays valid.
    [[noreturn]] static void throwException(const String& message);
    // Formats printf-style (into a StringBuffer of capacity 80) and throws
    // the text as throwException does.
    [[noreturn]] static void throwExceptionFormat(const char* format, ...)
        __attribute__((format(printf, 1, 2)));
    // Throws strerror(errno); "Internal Error" when errno is 0 or strerror
    // gives no text.
    [[noreturn]] static void throwSystemError();

    // Writes every line in order, each followed by "\n".
    void print(OutputStream& out) const;
    // The text `print` writes.
    String toString() const;
    // The lines joined by ": " into one, empty ones left out (a tool's
    // message on one line); a line that ends with a colon already (a
    // lead-in such as "FILE:LINE:") is followed by a space only.
    String toOneLine() const;

    // The exception most recently thrown by this thread through
    // throwException; owned by the mechanism, null when none is pending.
    static thread_local Exception* current;

  private:
    Exception() = default;
    // Releases all lines and frees the calling thread's current exception.
    static void discardCurrent();
    friend class ExceptionLevel;
    friend class CurrentExceptionKeeper;
};

// Keeps the calling thread's current exception, which may be on its way up
// right now, alive while the scope runs code that throws and catches
// exceptions of its own (a destructor that swallows a failure, or that opens
// an ExceptionLevel): those become current meanwhile and are freed when the
// scope ends, and the kept one is current again. Without it such a nested
// throw would free the exception that is propagating. Nothing may leave the
// scope by an exception: the scope catches what it throws.
class CurrentExceptionKeeper {
  public:
    CurrentExceptionKeeper();
    ~CurrentExceptionKeeper();
    CurrentExceptionKeeper(const CurrentExceptionKeeper&) = delete;
    CurrentExceptionKeeper& operator=(const CurrentExceptionKeeper&) = delete;

  private:
    Exception* kept;
};

// A context line put in front of every exception that leaves its scope.
// Lives on the stack of the code that opens it.
class ExceptionLevel {
  public:
    // Keeps `line`; forgets (frees) an exception caught before the level
    // opened.
    explicit ExceptionLevel(const String& line);
    // Puts `line` at the front of the current exception, if any.
    ~ExceptionLevel();

    ExceptionLevel(const ExceptionLevel&) = delete;
    ExceptionLevel& operator=(const ExceptionLevel&) = delete;

  private:
    String line;
};

// The SIGSEGV handling behind the probes. Code that must turn faults of its
// own reads into a failure result uses the same mechanism as the probes:
//
//   sigjmp_buf here;
//   sigjmp_buf* savedBuf = CExceptionHandler::current_jmp_buf;
//   bool savedMode = CExceptionHandler::handling_bad_pointer;
//   CExceptionHandler::current_jmp_buf = &here;
//   CExceptionHandler::handling_bad_pointer = true;
//   if (sigsetjmp(here, 0) == 0) { ...reads; no objects with destructors... }
//   else { ...a fault or throwCException came back here... }
//   CExceptionHandler::current_jmp_buf = savedBuf;
//   CExceptionHandler::handling_bad_pointer = savedMode;
//
// The probe state is per thread (a fault is delivered to the thread that
// caused it); installation is process-wide.
class CExceptionHandler {
  public:
    // Registers an alternate signal stack of at least 16 KiB (and at least
    // the system's minimum) for the calling thread and installs theHandler
    // for SIGSEGV, remembering the previous action. Once per process.
    static void initHandler();
    // Reinstalls the previous SIGSEGV action and leaves probe mode; the
    // alternate stack stays registered.
    static void restoreOriginalHandler();
    // The SIGSEGV handler: in probe mode, jumps back to the probe; else hands
    // the signal to the previous handler; else writes "Stopped: Segmentation
    // fault.\n" to stderr, flushes every C stream and traps (see the trap
    // switches in utl/Debugger.h).
    static void theHandler(int signal, siginfo_t* info, void* context);
    // In probe mode, jumps back to the probe (which then fails); otherwise
    // throws "Unhandled C Exception".
    [[noreturn]] static void throwCException();

    static bool handlerInitialized;
    static struct sigaction previous_action;
    static bool hasPreviousSigaction;  // previous handler takes (int, siginfo_t*, void*)
    static bool hasPreviousHandler;    // previous handler takes (int)
    static thread_local sigjmp_buf* current_jmp_buf;
    static thread_local bool handling_bad_pointer;
    // Probes add the bytes they read here so the reads are not optimised away.
    static volatile int32_t dummyData;
};

// Arms the bad-pointer guard for a scope: the thread's jump buffer becomes
// `here` and probe mode is on (the handler installed first when it is not
// yet); both are restored when the scope ends, also by an exception. The
// caller then calls sigsetjmp(*here, 0): a bad pointer met below jumps back
// there. What runs between the sigsetjmp and a jump makes no object with a
// destructor (the jump passes over it).
class CExceptionGuard {
  public:
    explicit CExceptionGuard(sigjmp_buf* here);
    ~CExceptionGuard();
    CExceptionGuard(const CExceptionGuard&) = delete;
    CExceptionGuard& operator=(const CExceptionGuard&) = delete;

  private:
    sigjmp_buf* savedBuf;
    bool savedMode;
};

// Whether one byte at `p` can be read; false for null.
bool isPointerReadable(const void* p);
// Whether the C string `s` can be read: walks it to its NUL and reads its
// middle byte; false for null.
bool isStringReadable(const char* s);
// Whether `len` bytes from `p` can be read: reads one byte in every page the
// range touches; false for null or a range that wraps around the address
// space; true for `len` 0 (nothing is read).
bool isRangeReadable(const void* p, unsigned len);

}  // namespace _jyx_telva_utl

#endif  // UTL_EXCEPTION_H
